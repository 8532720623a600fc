/*
 * Parses the OAuth header, the query and the form body into name/value pairs, builds the signature
 * base string from them and recomputes the HMAC-SHA1 signature. verify checks the header fields in
 * a fixed order and stops at the first failure with a reason. consumerKey and token are filled in
 * as soon as the header parses, so a refused result still names them. Token secrets come from the
 * caller's secretOf.
 */
#include "OAuth1Verifier.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QUrl>

#include <algorithm>

namespace OAuth1Verifier {

namespace {

QString decode(QByteArray part)
{
    // '+' becomes a blank before percent-decoding, so a literal plus survives only as %2B:
    // "a+b%2Bc" decodes to "a b+c".
    part.replace('+', ' ');
    return QUrl::fromPercentEncoding(part);
}

} // namespace

QMap<QString, QString> parseAuthorization(const QByteArray &header)
{
    QMap<QString, QString> fields;
    const QByteArray trimmed = header.trimmed();
    // Any other scheme yields an empty map, which verify treats as no authorization at all.
    if (!trimmed.startsWith("OAuth "))
        return fields;
    for (const QByteArray &field : trimmed.mid(6).split(',')) {
        const qsizetype equals = field.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray name = field.left(equals).trimmed();
        QByteArray value = field.mid(equals + 1).trimmed();
        // Quotes are stripped only when both ends carry one.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        // A repeated name keeps its last value, since the map replaces it.
        fields.insert(QUrl::fromPercentEncoding(name), QUrl::fromPercentEncoding(value));
    }
    return fields;
}

QByteArray encode(const QString &text)
{
    return text.toUtf8().toPercentEncoding();
}

Pairs parseForm(const QByteArray &encoded)
{
    Pairs pairs;
    if (encoded.isEmpty())
        return pairs;
    for (const QByteArray &item : encoded.split('&')) {
        if (item.isEmpty())
            continue;
        const qsizetype equals = item.indexOf('=');
        if (equals < 0)
            pairs.append({decode(item), QString()});
        else
            pairs.append({decode(item.left(equals)), decode(item.mid(equals + 1))});
    }
    return pairs;
}

QByteArray baseString(const QByteArray &method, const QString &baseAddress, const Pairs &pairs)
{
    QList<QPair<QByteArray, QByteArray>> encoded;
    for (const auto &pair : pairs)
        encoded.append({encode(pair.first), encode(pair.second)});
    // Sorting the encoded pairs orders by name, then by value: a=2 and a=1 give "a=1&a=2".
    std::sort(encoded.begin(), encoded.end());
    QByteArray parameters;
    for (const auto &pair : encoded) {
        if (!parameters.isEmpty())
            parameters += '&';
        parameters += pair.first + '=' + pair.second;
    }
    // The joined parameters are encoded a second time, so their '=' and '&' appear as %3D and %26;
    // the method is upper-cased, so "post" signs like "POST".
    return method.toUpper() + '&' + encode(baseAddress) + '&' + encode(QString::fromUtf8(parameters));
}

QByteArray sign(const QByteArray &base, const QString &consumerSecret, const QString &tokenSecret)
{
    // With no token the key still ends in '&', e.g. "csecret&".
    const QByteArray key = encode(consumerSecret) + '&' + encode(tokenSecret);
    return QMessageAuthenticationCode::hash(base, key, QCryptographicHash::Sha1).toBase64();
}

Result verify(const Check &check, const QString &consumerKey, const QString &consumerSecret,
              const std::function<std::optional<QString>(const QString &token)> &secretOf)
{
    Result result;
    const QMap<QString, QString> fields = parseAuthorization(check.authorization);
    if (fields.isEmpty()) {
        result.reason = QStringLiteral("no OAuth authorization");
        return result;
    }
    result.consumerKey = fields.value(QStringLiteral("oauth_consumer_key"));
    result.token = fields.value(QStringLiteral("oauth_token"));
    if (fields.value(QStringLiteral("oauth_signature_method")) != QLatin1String("HMAC-SHA1")) {
        result.reason = QStringLiteral("signature method is not HMAC-SHA1");
        return result;
    }
    if (fields.value(QStringLiteral("oauth_timestamp")).isEmpty() || fields.value(QStringLiteral("oauth_nonce")).isEmpty()) {
        result.reason = QStringLiteral("timestamp or nonce missing");
        return result;
    }
    if (result.consumerKey != consumerKey) {
        result.reason = QStringLiteral("unknown consumer key");
        return result;
    }
    QString tokenSecret;
    // An empty token skips the lookup and signs with an empty token secret; an unknown token is
    // refused before any signature is computed.
    if (!result.token.isEmpty()) {
        const std::optional<QString> secret = secretOf(result.token);
        if (!secret) {
            result.reason = QStringLiteral("unknown token");
            return result;
        }
        tokenSecret = *secret;
    }

    Pairs pairs;
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        // Every other header field goes into the base string, together with the query and form
        // pairs.
        if (it.key() != QLatin1String("oauth_signature") && it.key() != QLatin1String("realm"))
            pairs.append({it.key(), it.value()});
    }
    pairs += parseForm(check.rawQuery);
    pairs += parseForm(check.formBody);
    const QByteArray expected = sign(baseString(check.method, check.baseAddress, pairs), consumerSecret, tokenSecret);
    if (expected != fields.value(QStringLiteral("oauth_signature")).toLatin1()) {
        result.reason = QStringLiteral("signature does not match");
        return result;
    }
    result.valid = true;
    return result;
}

} // namespace OAuth1Verifier
