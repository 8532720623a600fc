#include "MXURLConnection.h"

#include "MXURLConnectionDelegate.h"
#include "platform/MXNetworkAccess.h"

#include <QNetworkReply>

MXURLConnection *MXURLConnection::start(const MXURLRequest &request, MXURLConnectionDelegate *delegate,
                                        const QString &identifier)
{
    auto *connection = new MXURLConnection(request, delegate, identifier);
    connection->start();
    return connection;
}

MXURLConnection::MXURLConnection(const MXURLRequest &request, MXURLConnectionDelegate *delegate,
                                 const QString &identifier)
    : m_request(request)
    , m_delegate(delegate)
    , m_delegateObject(dynamic_cast<QObject *>(delegate))
    , m_identifier(identifier)
    , m_url(request.request.url())
{
    // Nobody could use what this connection would still fetch for a delegate
    // that has gone, nor close it: it closes itself.
    if (m_delegateObject)
        connect(m_delegateObject, &QObject::destroyed, this, &MXURLConnection::close);
}

MXURLConnection::~MXURLConnection()
{
    dropReply();
}

void MXURLConnection::start()
{
    if (m_closed)
        return;
    dropReply();
    m_data.clear();
    m_received = 0;
    m_responseSent = false;
    m_reply = MXNetworkAccess::send(m_request);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &MXURLConnection::onMetaDataChanged);
    connect(m_reply, &QNetworkReply::readyRead, this, &MXURLConnection::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &MXURLConnection::onFinished);
}

void MXURLConnection::appendData(const QByteArray &bytes)
{
    if (!m_closed)
        m_data.append(bytes);
}

void MXURLConnection::close()
{
    if (m_closed)
        return;
    m_closed = true;
    // The answer may hold private data: leave no copy of it in freed memory.
    m_data.fill('\0');
    m_data.clear();
    m_identifier.clear();
    m_url.clear();
    dropReply();
    deleteLater();
}

MXURLConnectionDelegate *MXURLConnection::liveDelegate() const
{
    return (m_delegateObject && !m_closed) ? m_delegate : nullptr;
}

void MXURLConnection::dropReply()
{
    MXNetworkAccess::dropReply(m_reply, this);
}

// The first header is the answer's; should another come, it may announce
// a body past the bound.
void MXURLConnection::onMetaDataChanged()
{
    if (!m_responseSent)
        reportResponse();
    else if (m_reply && MXNetworkAccess::announcesMoreThan(m_reply, m_request.maximumBodySize))
        failTooLarge();
}

void MXURLConnection::reportResponse()
{
    if (m_responseSent || !m_reply || !MXNetworkAccess::hasHttpStatus(m_reply))
        return;
    m_responseSent = true;
    if (MXNetworkAccess::announcesMoreThan(m_reply, m_request.maximumBodySize)) {
        failTooLarge();
        return;
    }
    if (auto *delegate = liveDelegate())
        delegate->connectionDidReceiveResponse(this, m_reply);
}

void MXURLConnection::onReadyRead()
{
    const QPointer<MXURLConnection> alive(this);
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    reportResponse();
    if (!alive || m_reply != reply)
        return;
    const std::optional<QByteArray> bytes = MXNetworkAccess::readWithin(reply, m_request.maximumBodySize, &m_received);
    if (!bytes)
        failTooLarge();
    else if (auto *delegate = liveDelegate(); delegate && !bytes->isEmpty())
        delegate->connectionDidReceiveData(this, *bytes);
}

void MXURLConnection::failTooLarge()
{
    // Nothing more is read: the transfer ends here, and the delegate hears
    // of it as of any other failure.
    dropReply();
    m_data.fill('\0');
    m_data.clear();
    if (auto *delegate = liveDelegate())
        delegate->connectionDidFailWithError(this, MXNetworkAccess::tooLarge(m_request.maximumBodySize));
}

void MXURLConnection::onFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    // Some statuses (a 401 among them) are only known once the reply ends.
    if (MXNetworkAccess::hasHttpStatus(reply)) {
        const QPointer<MXURLConnection> alive(this);
        onReadyRead();
        // The delegate restarted or closed us meanwhile, or the body passed
        // its bound.
        if (!alive || m_reply != reply)
            return;
    }
    m_reply = nullptr;
    reply->deleteLater();
    MXURLConnectionDelegate *delegate = liveDelegate();
    if (!delegate)
        return;
    if (MXNetworkAccess::isCompleteAnswer(reply))
        delegate->connectionDidFinishLoading(this);
    else
        delegate->connectionDidFailWithError(this, MXNetworkAccess::failure(reply));
}
