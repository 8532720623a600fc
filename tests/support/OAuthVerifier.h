#pragma once

#include "RecordedRequest.h"

#include <QString>

// Checks an OAuth 1.0 signature the way a service would, with an independent
// implementation: Debian's python3 with python3-oauthlib (called as
// /usr/bin/python3, not whatever python3 comes first on the path). It
// collects the address's query, the form body and the header's oauth_*
// fields itself and recomputes the HMAC-SHA1 signature.
namespace OAuthVerifier {

// "verified" or "rejected", or what went wrong. The uri is the whole address
// the request went to; body is the request's body (possibly changed by the
// test, to show that the check can fail).
QString verify(const QString &uri, const RecordedRequest &sent, const QByteArray &body,
               const QString &consumerSecret, const QString &tokenSecret);

} // namespace OAuthVerifier
