#include "MXFBAVItem.h"

#include "net/MXURLConnection.h"

namespace {

int thumbnailTimeoutMs = MXFBAVItem::kThumbnailTimeoutMs;

} // namespace

MXFBAVItem::MXFBAVItem(QObject *parent)
    : QObject(parent)
{
}

MXFBAVItem::~MXFBAVItem()
{
    // A download outliving its item would wait for ever, holding the
    // token-bearing address.
    if (m_download)
        m_download->close();
}

void MXFBAVItem::setThumbnailTimeoutMs(int ms)
{
    thumbnailTimeoutMs = ms;
}

void MXFBAVItem::setPid(const QString &pid)
{
    m_pid = pid;
    if (m_download)
        m_download->close();
    MXURLRequest request;
    request.request = QNetworkRequest(QUrl(pid));
    request.request.setTransferTimeout(thumbnailTimeoutMs);
    m_download = MXURLConnection::start(request, this, pid);
}

bool MXFBAVItem::isDownloading() const
{
    return !m_download.isNull();
}

void MXFBAVItem::setImage(const QImage &image)
{
    m_image = image;
    Q_EMIT imageChanged();
}

void MXFBAVItem::connectionDidReceiveData(MXURLConnection *connection, const QByteArray &data)
{
    connection->appendData(data);
}

void MXFBAVItem::connectionDidFinishLoading(MXURLConnection *connection)
{
    const QImage image = QImage::fromData(connection->data());
    if (connection == m_download)
        m_download = nullptr;
    connection->close();
    setImage(image);
}

void MXFBAVItem::connectionDidFailWithError(MXURLConnection *connection, const MXError &error)
{
    // A slow picture host gets asked again for as long as it keeps timing
    // out; any other failure leaves the tile without its picture.
    if (error.isTimeout()) {
        connection->start();
        return;
    }
    if (connection == m_download)
        m_download = nullptr;
    connection->close();
}
