#include "MXPictureDownload.h"

#include "net/MXRedaction.h"
#include "net/MXURLConnection.h"
#include "platform/MXPictureReader.h"
#include "platform/MXWebAddress.h"

#include <QLoggingCategory>
#include <QNetworkRequest>

Q_LOGGING_CATEGORY(lcPictureDownload, "murmex.pictures", QtInfoMsg)

MXPictureDownload::MXPictureDownload(QObject *parent)
    : QObject(parent)
{
}

MXPictureDownload::~MXPictureDownload()
{
    if (m_connection)
        m_connection->close();
}

void MXPictureDownload::stop()
{
    if (m_connection)
        m_connection->close();
    m_connection = nullptr;
}

void MXPictureDownload::start(const QUrl &url, int timeoutMs)
{
    stop();
    // The address came with an answer: only a web address is fetched.
    const QUrl address = MXWebAddress::fetchable(url);
    if (address.isEmpty())
        return;
    MXURLRequest request;
    request.request = QNetworkRequest(address);
    request.request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.request.setTransferTimeout(timeoutMs);
    m_connection = MXURLConnection::start(request, this, address.toString(QUrl::FullyEncoded));
}

void MXPictureDownload::connectionDidReceiveData(MXURLConnection *connection, const QByteArray &data)
{
    connection->appendData(data);
}

void MXPictureDownload::connectionDidFinishLoading(MXURLConnection *connection)
{
    QString refusal;
    const QImage picture = MXPictureReader::read(connection->data(), MXPictureReader::small(), &refusal);
    if (picture.isNull())
        notPicture(connection->URL(), refusal);
    closeConnection(connection);
    Q_EMIT finished(picture);
}

void MXPictureDownload::connectionDidFailWithError(MXURLConnection *connection, const MXError &error)
{
    const QUrl url = connection->URL();
    // A body past the bound is no picture anybody shows: it ends as data
    // that is no picture does.
    if (error.isTooLarge()) {
        notPicture(url, error.description);
        closeConnection(connection);
        Q_EMIT finished(QImage());
        return;
    }
    // A slow picture host is asked again for as long as it keeps timing out;
    // any other failure ends the download.
    if (error.isTimeout())
        connection->start();
    else
        closeConnection(connection);
    Q_EMIT failed(error, url);
}

void MXPictureDownload::closeConnection(MXURLConnection *connection)
{
    if (connection == m_connection)
        m_connection = nullptr;
    connection->close();
}

void MXPictureDownload::notPicture(const QUrl &url, const QString &why)
{
    qCWarning(lcPictureDownload).noquote() << MXRedaction::notPictureLine(url.toString(QUrl::FullyEncoded), why);
}
