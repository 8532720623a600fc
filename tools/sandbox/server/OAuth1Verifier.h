#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

// Checks OAuth 1.0a signatures (HMAC-SHA1) the way the service does, written
// from the protocol rather than with the program's own signer, so that a
// fault in the program's signing shows as a refused request.
namespace OAuth1Verifier {

using Pairs = QList<QPair<QString, QString>>;

// The fields of an "Authorization: OAuth ..." header, decoded; empty when the
// header is not an OAuth one.
QMap<QString, QString> parseAuthorization(const QByteArray &header);

// RFC 3986 percent-encoding of every character but A-Z a-z 0-9 - . _ ~.
QByteArray encode(const QString &text);

// Name/value pairs of a query or form body, decoded ('+' as a blank).
Pairs parseForm(const QByteArray &encoded);

// The signature base string: method, base address and the sorted pairs of
// the protocol fields (without the signature), the query and the form body.
QByteArray baseString(const QByteArray &method, const QString &baseAddress, const Pairs &pairs);

QByteArray sign(const QByteArray &baseString, const QString &consumerSecret, const QString &tokenSecret);

struct Check
{
    QByteArray method;
    // scheme://host[:port]/path exactly as the client addressed it.
    QString baseAddress;
    QByteArray rawQuery;
    // The body, when it is a form (application/x-www-form-urlencoded).
    QByteArray formBody;
    QByteArray authorization;
};

struct Result
{
    bool valid = false;
    QString consumerKey;
    QString token;
    // Why a request was refused, for the sandbox's own log.
    QString reason;
};

// secretOf gives the secret of a token known to the service, or nothing.
Result verify(const Check &check, const QString &consumerKey, const QString &consumerSecret,
              const std::function<std::optional<QString>(const QString &token)> &secretOf);

} // namespace OAuth1Verifier
