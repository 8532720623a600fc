/*
 * Builds and signs an OAuth 1.0 request. prepare() assembles the protocol parameters and joins
 * them with the pairs of the address's query and, for a form body, the body's pairs. It signs all
 * of them with the consumer and token secrets and writes the protocol parameters and signature
 * into the Authorization header. It also stores in the MXURLRequest a signAgain function that can
 * later sign the request as it then stands.
 */
#include "MXOAuthRequest.h"

#include <QDateTime>
#include <QOAuth1Signature>
#include <QRandomGenerator>

namespace {

// A body's pairs are signed only when the content type equals this exact value, which setBody()
// sets.
const QByteArray kFormContentType = QByteArrayLiteral("application/x-www-form-urlencoded");
const QString kSignatureMethod = QStringLiteral("HMAC-SHA1");
const QString kVersion = QStringLiteral("1.0");
constexpr int kNonceLength = 32;

// Maps the method onto the signer's enum; any other method, such as PATCH, becomes Custom, and
// computeSignature() then sets its text on the signer.
QOAuth1Signature::HttpRequestMethod signatureMethod(const QByteArray &method)
{
    if (method == "GET")
        return QOAuth1Signature::HttpRequestMethod::Get;
    if (method == "POST")
        return QOAuth1Signature::HttpRequestMethod::Post;
    if (method == "PUT")
        return QOAuth1Signature::HttpRequestMethod::Put;
    if (method == "DELETE")
        return QOAuth1Signature::HttpRequestMethod::Delete;
    if (method == "HEAD")
        return QOAuth1Signature::HttpRequestMethod::Head;
    return QOAuth1Signature::HttpRequestMethod::Custom;
}

} // namespace

MXOAuthRequest::MXOAuthRequest(const QUrl &url, const MXOAuthConsumer &consumer, const MXOAuthToken &token)
    : m_consumer(consumer)
    , m_token(token)
{
    m_request.request.setUrl(url);
}

void MXOAuthRequest::setMethod(const QByteArray &method)
{
    // Upper-cased so that a method set as "post" maps to POST in signatureMethod().
    m_request.method = method.toUpper();
}

void MXOAuthRequest::setBody(const QByteArray &formEncodedBody)
{
    m_request.body = formEncodedBody;
    m_request.request.setHeader(QNetworkRequest::ContentTypeHeader, kFormContentType);
}

void MXOAuthRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    m_request.request.setRawHeader(name, value);
}

void MXOAuthRequest::setTransferTimeout(int ms)
{
    m_request.request.setTransferTimeout(ms);
}

void MXOAuthRequest::prepare()
{
    // The protocol parameters are built once and used for both the signature and the header.
    // Otherwise the header would carry a different nonce and timestamp than the ones that were
    // signed, since each call draws them afresh.
    const auto protocol = protocolParameters();
    m_signature = computeSignature(signedPairs(protocol));
    m_request.request.setRawHeader("Authorization", authorizationHeader(protocol, m_signature));
    // The lambda captures copies of the consumer and token rather than this object, so it stays
    // usable after this MXOAuthRequest is gone. Its new MXOAuthRequest starts with no fixed nonce
    // or timestamp, so each re-signing draws fresh ones.
    m_request.signAgain = [consumer = m_consumer, token = m_token](MXURLRequest &request) {
        MXOAuthRequest again(request.request.url(), consumer, token);
        // Copying the whole MXURLRequest keeps the method, body, headers and timeout; prepare()
        // then replaces the old Authorization header.
        again.m_request = request;
        again.prepare();
        request = again.m_request;
    };
}

QList<QPair<QString, QString>> MXOAuthRequest::protocolParameters() const
{
    QList<QPair<QString, QString>> protocol{
        {QStringLiteral("oauth_consumer_key"), m_consumer.key},
        {QStringLiteral("oauth_nonce"), m_nonce.isEmpty() ? freshNonce() : m_nonce},
        {QStringLiteral("oauth_signature_method"), kSignatureMethod},
        {QStringLiteral("oauth_timestamp"),
         m_timestamp.isEmpty() ? QString::number(QDateTime::currentSecsSinceEpoch()) : m_timestamp},
    };
    // Without an account (the first step of a sign-in) there is no token to name.
    if (!m_token.key().isEmpty())
        protocol.append({QStringLiteral("oauth_token"), m_token.key()});
    // The order here does not matter: the signer takes the parameters through a QMultiMap, and
    // authorizationHeader() sorts its fields.
    protocol.append({QStringLiteral("oauth_version"), kVersion});
    return protocol;
}

QList<QPair<QString, QString>> MXOAuthRequest::signedPairs(const QList<QPair<QString, QString>> &protocol) const
{
    QList<QPair<QString, QString>> pairs = protocol;
    // The fully encoded query is decoded by formPairs(), so "q=a%20b" is signed as q = "a b".
    pairs += formPairs(url().query(QUrl::FullyEncoded).toLatin1());
    if (m_request.request.header(QNetworkRequest::ContentTypeHeader).toByteArray() == kFormContentType)
        pairs += formPairs(m_request.body);
    return pairs;
}

QByteArray MXOAuthRequest::computeSignature(const QList<QPair<QString, QString>> &pairs) const
{
    // A QMultiMap keeps repeated names, such as an "id" in both the query and the body, as two
    // parameters.
    QMultiMap<QString, QVariant> parameters;
    for (const auto &[name, value] : pairs)
        parameters.insert(name, value);
    // The base URL drops the query and fragment, since their pairs are already among the
    // parameters.
    QOAuth1Signature signer(url().adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment), m_consumer.secret,
                            m_token.secret(), signatureMethod(m_request.method), parameters);
    if (signer.httpRequestMethod() == QOAuth1Signature::HttpRequestMethod::Custom)
        signer.setCustomMethodString(m_request.method);
    return signer.hmacSha1().toBase64();
}

QByteArray MXOAuthRequest::authorizationHeader(const QList<QPair<QString, QString>> &protocol,
                                               const QByteArray &signature)
{
    QList<QPair<QString, QString>> fields = protocol;
    fields.append({QStringLiteral("oauth_signature"), QString::fromLatin1(signature)});
    // The fields are sorted by name, then by value. Each value is percent-encoded below, so a
    // quote or comma in a value cannot break the header's syntax.
    std::sort(fields.begin(), fields.end());
    QByteArrayList parts;
    for (const auto &[name, value] : fields)
        parts.append(name.toUtf8() + "=\"" + QUrl::toPercentEncoding(value) + '"');
    return "OAuth " + parts.join(", ");
}

QString MXOAuthRequest::freshNonce()
{
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString nonce;
    nonce.reserve(kNonceLength);
    for (int i = 0; i < kNonceLength; ++i)
        nonce.append(alphabet.at(QRandomGenerator::system()->bounded(int(alphabet.size()))));
    return nonce;
}

QList<QPair<QString, QString>> MXOAuthRequest::formPairs(const QByteArray &encoded)
{
    QList<QPair<QString, QString>> pairs;
    for (QByteArray part : encoded.split('&')) {
        // Empty parts, as between "a=1&&b=2", are skipped.
        if (part.isEmpty())
            continue;
        // The '+' is turned into a blank before percent-decoding, so an encoded plus "%2B" still
        // decodes to '+'.
        part.replace('+', ' ');
        const qsizetype eq = part.indexOf('=');
        const QByteArray name = eq < 0 ? part : part.left(eq);
        // A part without '=' yields its name with an empty value: "flag" gives ("flag", "").
        const QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
        pairs.append({QString::fromUtf8(QByteArray::fromPercentEncoding(name)),
                      QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
    }
    return pairs;
}
