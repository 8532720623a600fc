#include "MXNotificationsController.h"

MXNotificationsController::MXNotificationsController(QObject *parent)
    : QObject(parent)
{
}

void MXNotificationsController::loadView()
{
}

void MXNotificationsController::newNotifications(const QJsonObject &rows)
{
    Q_UNUSED(rows);
}

void MXNotificationsController::setBdaysForToday(const QJsonArray &today, const QJsonArray &month)
{
    Q_UNUSED(today);
    Q_UNUSED(month);
}

void MXNotificationsController::requestSucceeded(const QString &text, const std::shared_ptr<MXFacebookRequest> &request)
{
    Q_UNUSED(text);
    Q_UNUSED(request);
}
