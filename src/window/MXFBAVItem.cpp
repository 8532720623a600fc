#include "MXFBAVItem.h"

#include "MXPictureDownload.h"

namespace {

int thumbnailTimeoutMs = MXFBAVItem::kThumbnailTimeoutMs;

} // namespace

MXFBAVItem::MXFBAVItem(QObject *parent)
    : QObject(parent)
    , m_download(new MXPictureDownload(this))
{
    // A broken picture leaves the tile without one, as does any failure;
    // the album viewer reports none of them.
    connect(m_download, &MXPictureDownload::finished, this, [this](const QImage &picture) {
        setImage(picture);
        Q_EMIT thumbnailEnded();
    });
    // A time-out is asked again; any other failure ends the download.
    connect(m_download, &MXPictureDownload::failed, this, [this] {
        if (!m_download->isRunning())
            Q_EMIT thumbnailEnded();
    });
}

void MXFBAVItem::setThumbnailTimeoutMs(int ms)
{
    thumbnailTimeoutMs = ms;
}

void MXFBAVItem::setPid(const QString &pid, Fetch fetch)
{
    m_pid = pid;
    m_fetchLater = fetch == WhenShown;
    if (!m_fetchLater)
        m_download->start(QUrl(pid), thumbnailTimeoutMs);
}

void MXFBAVItem::fetchThumbnail()
{
    if (!m_fetchLater)
        return;
    m_fetchLater = false;
    m_download->start(QUrl(m_pid), thumbnailTimeoutMs);
}

void MXFBAVItem::releaseThumbnail()
{
    if (m_pid.isEmpty() || (m_image.isNull() && !m_download->isRunning()))
        return;
    m_download->stop();
    m_image = QImage();
    m_fetchLater = true;
}

bool MXFBAVItem::isDownloading() const
{
    return m_download->isRunning();
}

void MXFBAVItem::setImage(const QImage &image)
{
    m_image = image;
    Q_EMIT imageChanged();
}
