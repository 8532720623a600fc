#include "KPTwitterHTTPURLConnection.h"

#include "KPTwitterEngine.h"
#include "platform/MXNetworkAccess.h"

#include <QNetworkReply>
#include <QUuid>

KPTwitterHTTPURLConnection::KPTwitterHTTPURLConnection(const MXURLRequest &request, KPTwitterEngine *delegate,
                                                       qint32 requestType, qint32 responseType)
    : QObject(delegate)
    , m_delegate(delegate)
    , m_requestType(requestType)
    , m_responseType(responseType)
    , m_identifier(QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_url(request.request.url())
    , m_maximumBodySize(request.maximumBodySize)
{
    m_reply = MXNetworkAccess::send(request);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &KPTwitterHTTPURLConnection::onMetaDataChanged);
    connect(m_reply, &QNetworkReply::readyRead, this, &KPTwitterHTTPURLConnection::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &KPTwitterHTTPURLConnection::onFinished);
}

KPTwitterHTTPURLConnection::~KPTwitterHTTPURLConnection()
{
    dropReply();
}

void KPTwitterHTTPURLConnection::cancel()
{
    dropReply();
}

void KPTwitterHTTPURLConnection::dropReply()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    // Destroying a reply stops its transfer. An abort() here instead would
    // clash with Qt's own error report when we stop at an error status.
    reply->deleteLater();
}

void KPTwitterHTTPURLConnection::reportResponse()
{
    if (m_responseReported || !m_reply || !MXNetworkAccess::hasHttpStatus(m_reply))
        return;
    m_responseReported = true;
    if (m_delegate)
        m_delegate->connectionDidReceiveResponse(this, m_reply);
    checkAnnouncedLength();
}

void KPTwitterHTTPURLConnection::checkAnnouncedLength()
{
    // The engine may have ended the call at the header.
    if (m_reply && MXNetworkAccess::announcesMoreThan(m_reply, m_maximumBodySize))
        failTooLarge();
}

void KPTwitterHTTPURLConnection::failTooLarge()
{
    // Nothing more is read: the transfer ends here.
    dropReply();
    m_data.clear();
    if (m_delegate)
        m_delegate->connectionDidFailWithError(this, MXNetworkAccess::tooLarge(m_maximumBodySize));
}

// The first header is the answer's; should another come, it may announce
// a body past the bound.
void KPTwitterHTTPURLConnection::onMetaDataChanged()
{
    if (!m_responseReported)
        reportResponse();
    else
        checkAnnouncedLength();
}

void KPTwitterHTTPURLConnection::onReadyRead()
{
    const QPointer<KPTwitterHTTPURLConnection> alive(this);
    reportResponse();
    // The engine may have ended the call at the header, or gone altogether.
    if (!alive || !m_reply)
        return;
    const std::optional<QByteArray> bytes = MXNetworkAccess::readWithin(m_reply, m_maximumBodySize, &m_received);
    if (!bytes)
        failTooLarge();
    else if (m_delegate && !bytes->isEmpty())
        m_delegate->connectionDidReceiveData(this, *bytes);
}

void KPTwitterHTTPURLConnection::onFinished()
{
    if (!m_reply)
        return;
    // Some statuses (a 401 among them) are only known once the reply ends.
    const bool answered = MXNetworkAccess::hasHttpStatus(m_reply);
    if (answered) {
        const QPointer<KPTwitterHTTPURLConnection> alive(this);
        onReadyRead();
        if (!alive || !m_reply)
            return;
    }
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    if (!m_delegate)
        return;
    if (MXNetworkAccess::isCompleteAnswer(reply))
        m_delegate->connectionDidFinishLoading(this);
    else
        m_delegate->connectionDidFailWithError(this, MXNetworkAccess::failure(reply));
}
