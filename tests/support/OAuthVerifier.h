#pragma once

#include "RecordedRequest.h"

#include <QByteArray>
#include <QString>

// Checks an OAuth 1.0 HMAC-SHA1 signature the way a service would, with an
// implementation that is not ours: Debian's python3 with python3-oauthlib
// (called as /usr/bin/python3, since another python3 may come first on the
// path without it). The checker collects the address's query, the form body
// and the header's oauth_* fields itself and recomputes the signature.
namespace OAuthVerifier {

// "verified" or "rejected"; anything else is what went wrong.
QString verify(const QString &uri, const QByteArray &method, const QByteArray &formBody,
               const QByteArray &authorization, const QString &consumerSecret, const QString &tokenSecret);

// The same for a request the fake service recorded; body is what to check as
// its body (a test may change it, to show that the check can fail).
inline QString verify(const QString &uri, const RecordedRequest &sent, const QByteArray &body,
                      const QString &consumerSecret, const QString &tokenSecret)
{
    return verify(uri, sent.method, body, sent.header("Authorization"), consumerSecret, tokenSecret);
}

} // namespace OAuthVerifier
