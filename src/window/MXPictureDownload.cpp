#include "MXPictureDownload.h"

#include "net/MXURLConnection.h"

#include <QNetworkRequest>

MXPictureDownload::MXPictureDownload(QObject *parent)
    : QObject(parent)
{
}

MXPictureDownload::~MXPictureDownload()
{
    if (m_connection)
        m_connection->close();
}

void MXPictureDownload::start(const QUrl &url, int timeoutMs)
{
    if (m_connection)
        m_connection->close();
    MXURLRequest request;
    request.request = QNetworkRequest(url);
    request.request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.request.setTransferTimeout(timeoutMs);
    m_connection = MXURLConnection::start(request, this, url.toString(QUrl::FullyEncoded));
}

void MXPictureDownload::connectionDidReceiveData(MXURLConnection *connection, const QByteArray &data)
{
    connection->appendData(data);
}

void MXPictureDownload::connectionDidFinishLoading(MXURLConnection *connection)
{
    const QImage picture = QImage::fromData(connection->data());
    if (connection == m_connection)
        m_connection = nullptr;
    connection->close();
    Q_EMIT finished(picture);
}

void MXPictureDownload::connectionDidFailWithError(MXURLConnection *connection, const MXError &error)
{
    const QUrl url = connection->URL();
    // A slow picture host is asked again for as long as it keeps timing out;
    // any other failure ends the download.
    if (error.isTimeout()) {
        connection->start();
    } else {
        if (connection == m_connection)
            m_connection = nullptr;
        connection->close();
    }
    Q_EMIT failed(error, url);
}
