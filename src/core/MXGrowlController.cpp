#include "MXGrowlController.h"

#include "MXMurmex.h"
#include "MXSharedMurmex.h"

MXGrowlController::MXGrowlController(QObject *parent)
    : QObject(parent)
{
    MXMurmex *hub = murmex();
    m_lastGrowled = hub ? hub->readDate() : QDateTime();
    if (!m_lastGrowled.isValid())
        m_lastGrowled = QDateTime::currentDateTimeUtc();
}

void MXGrowlController::newTweet(const QString &text, const QImage &image, const QString &user)
{
    Q_UNUSED(text);
    Q_UNUSED(image);
    Q_UNUSED(user);
}

void MXGrowlController::newGrowl(const QString &text)
{
    Q_UNUSED(text);
}
