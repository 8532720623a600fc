#include "MXNotificationObject.h"

#include "MXPictureDownload.h"
#include "core/MXBuiltInImages.h"
#include "core/MXLogController.h"
#include "core/MXMurmex.h"
#include "core/MXSharedMurmex.h"
#include "net/MXRedaction.h"
#include "platform/MXNotificationCenter.h"
#include "platform/MXPlainText.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXWebAddress.h"
#include "timelines/MXRelativeTime.h"
#include "window/MXWindowController.h"

#include <QHash>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcNotificationEntry, "murmex.notifications", QtInfoMsg)

namespace {

const QString kEmptyBody = QStringLiteral("...");
const QString kDownloadingIcon = QStringLiteral("clock_16");
const QString kWaitingIcon = QStringLiteral("notificationsIcon");

} // namespace

MXNotificationObject::MXNotificationObject(QObject *parent)
    : QObject(parent)
{
}

void MXNotificationObject::setRead(bool read)
{
    if (m_read == read)
        return;
    m_read = read;
    Q_EMIT readChanged();
}

void MXNotificationObject::setTitle(const QString &title)
{
    m_title = MXPlainText::shownField(title);
}

void MXNotificationObject::setBody(const QString &body)
{
    m_body = body.isEmpty() ? kEmptyBody : MXPlainText::shownField(body);
}

void MXNotificationObject::setDate(const QString &seconds)
{
    m_date = seconds;
    bool ok = false;
    const QDateTime date = QDateTime::fromSecsSinceEpoch(seconds.trimmed().toLongLong(&ok), Qt::UTC);
    m_dateString = ok && date.isValid() ? fancyDate(date) : QString();
}

QString MXNotificationObject::fancyDate(const QDateTime &date)
{
    return MXRelativeTime::fancyDate(date);
}

QImage MXNotificationObject::namedImage(const QString &name)
{
    // Every entry of a kind shows the same few pictures: render each once.
    static QHash<QString, QImage> rendered;
    auto found = rendered.constFind(name);
    if (found != rendered.constEnd())
        return *found;
    const QImage image = MXBuiltInImages::icon(name).pixmap(kNamedImageSize, kNamedImageSize).toImage();
    rendered.insert(name, image);
    return image;
}

void MXNotificationObject::setImage(const QImage &image)
{
    if (!image.isNull())
        showImage(image);
}

void MXNotificationObject::setImage(const QUrl &url)
{
    // Addresses come from the service's answers: only web addresses are
    // fetched, never local files or other schemes.
    if (!MXWebAddress::isWebAddress(url))
        return;
    showImage(namedImage(kDownloadingIcon));
    if (!m_download) {
        m_download = new MXPictureDownload(this);
        connect(m_download, &MXPictureDownload::finished, this, qOverload<const QImage &>(&MXNotificationObject::setImage));
        connect(m_download, &MXPictureDownload::failed, this, &MXNotificationObject::logFailure);
    }
    m_download->start(url, MXTimelineDelays::scaled(kIconTimeoutMs));
}

bool MXNotificationObject::isDownloading() const
{
    return m_download && m_download->isRunning();
}

void MXNotificationObject::setImage(const QString &cacheKey)
{
    if (cacheKey.isEmpty())
        return;
    showImage(namedImage(kWaitingIcon));
    m_cacheKey = cacheKey;
    MXNotificationCenter::defaultCenter()->observe(cacheKey, this,
                                                   [this](const QVariant &picture) { imageAnnounced(picture); });
}

void MXNotificationObject::imageAnnounced(const QVariant &picture)
{
    stopWaiting();
    // Data that was no picture is announced with none: the placeholder stays.
    setImage(picture.value<QImage>());
}

void MXNotificationObject::stopWaiting()
{
    MXNotificationCenter::defaultCenter()->removeObserver(this);
    m_cacheKey.clear();
}

void MXNotificationObject::showImage(const QImage &image)
{
    m_image = image;
    Q_EMIT imageChanged();
}

void MXNotificationObject::goTo()
{
    MXMurmex *hub = murmex();
    // The target comes from the service's answer: anything but a web page
    // ("javascript:", "file:", "data:" ...) would reach the link router as
    // a user's name to look up, or worse.
    if (!MXWebAddress::isWebAddress(m_href)) {
        MXLogSink::logTo(hub ? hub->logController() : nullptr,
                         QStringLiteral("Notification link not followed: %1 is not a web page.")
                             .arg(MXWebAddress::kindOf(m_href)));
        return;
    }
    if (MXWindowController *window = hub ? hub->mainController() : nullptr)
        window->linkClicked(m_href);
}

// The system log, not the log console: a missing icon is no news for the
// user. A failed download leaves the clock in place.
void MXNotificationObject::logFailure(const MXError &error, const QUrl &url)
{
    // Invite pictures carry the access token in their address: the line
    // names the address without its query.
    const QString failure = QStringLiteral("Error Domain=%1 Code=%2 URL=%3")
                                .arg(error.domain)
                                .arg(error.code)
                                .arg(url.toString(QUrl::RemoveQuery));
    qCWarning(lcNotificationEntry).noquote()
        << MXRedaction::redact(MXRedaction::withoutUrlQueries(QStringLiteral("%1 | %2").arg(failure, error.description)));
}
