#pragma once

#include "MXOAuthConsumer.h"
#include "MXOAuthToken.h"
#include "MXURLRequest.h"

#include <QList>
#include <QPair>
#include <QUrl>

// A web request signed with OAuth 1.0 (HMAC-SHA1, no realm). Set the method,
// body and headers first, then prepare(): the signature covers the request
// exactly as it stands then, the address's own query and the body's pairs
// included, so nothing that changes them may follow.
class MXOAuthRequest
{
public:
    MXOAuthRequest(const QUrl &url, const MXOAuthConsumer &consumer, const MXOAuthToken &token);

    QUrl url() const { return m_request.request.url(); }
    QByteArray method() const { return m_request.method; }
    void setMethod(const QByteArray &method);
    QByteArray body() const { return m_request.body; }
    // A form-encoded body ("a=1&b=2"); it is sent with that content type and
    // its pairs are signed.
    void setBody(const QByteArray &formEncodedBody);
    void setHeader(const QByteArray &name, const QByteArray &value);
    void setTransferTimeout(int ms);

    // Fixed one-off values instead of fresh ones, so that a signature can be
    // compared with a known one. Empty means fresh at prepare().
    void setNonce(const QString &nonce) { m_nonce = nonce; }
    void setTimestamp(const QString &timestamp) { m_timestamp = timestamp; }

    // Signs the request and sets its Authorization header; the request
    // also knows how to sign itself again (MXURLRequest::signAgain).
    void prepare();
    // The base64 HMAC-SHA1 signature of the last prepare().
    QByteArray signature() const { return m_signature; }

    // What goes on the wire.
    const MXURLRequest &urlRequest() const { return m_request; }

    // The name/value pairs of a form-encoded text, decoded ("+" is a blank),
    // in their order.
    static QList<QPair<QString, QString>> formPairs(const QByteArray &encoded);

private:
    QList<QPair<QString, QString>> protocolParameters() const;
    QList<QPair<QString, QString>> signedPairs(const QList<QPair<QString, QString>> &protocol) const;
    QByteArray computeSignature(const QList<QPair<QString, QString>> &pairs) const;
    static QByteArray authorizationHeader(const QList<QPair<QString, QString>> &protocol,
                                          const QByteArray &signature);
    static QString freshNonce();

    MXURLRequest m_request;
    MXOAuthConsumer m_consumer;
    MXOAuthToken m_token;
    QString m_nonce;
    QString m_timestamp;
    QByteArray m_signature;
};
