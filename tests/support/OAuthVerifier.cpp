/*
 * Checks a recorded request's OAuth signature by running a Python script under /usr/bin/python3.
 * The request's address, method, body, Authorization header and both secrets go to the script as
 * one JSON object on standard input, and its printed verdict comes back as text, followed by
 * anything it wrote to standard error.
 */
#include "OAuthVerifier.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");
// Reads the JSON and rebuilds the request, adding a form content type when there is a body. It
// collects the query, body and header parameters without oauth_signature, then prints whether
// oauthlib's HMAC-SHA1 check accepts the signature.
const char kVerifier[] = R"PY(
import json, sys
from urllib.parse import urlparse
from oauthlib.common import Request
from oauthlib.oauth1.rfc5849 import signature, utils
d = json.load(sys.stdin)
headers = {"Authorization": d["authorization"]}
body = d["body"] or None
if body:
    headers["Content-Type"] = "application/x-www-form-urlencoded"
request = Request(d["uri"], http_method=d["method"], body=body, headers=headers)
request.params = signature.collect_parameters(uri_query=urlparse(d["uri"]).query, body=body,
                                              headers=headers, exclude_oauth_signature=True)
request.signature = utils.unescape(dict(utils.parse_authorization_header(d["authorization"]))["oauth_signature"])
ok = signature.verify_hmac_sha1(request, d["consumer_secret"], d["token_secret"])
print("verified" if ok else "rejected")
)PY";

} // namespace

namespace OAuthVerifier {

QString verify(const QString &uri, const RecordedRequest &sent, const QByteArray &body,
               const QString &consumerSecret, const QString &tokenSecret)
{
    const QJsonObject input{
        {"uri", uri},
        {"method", QString::fromLatin1(sent.method)},
        {"body", QString::fromLatin1(body)},
        {"authorization", QString::fromLatin1(sent.header("Authorization"))},
        {"consumer_secret", consumerSecret},
        {"token_secret", tokenSecret},
    };
    QProcess python;
    python.start(kPython, {QStringLiteral("-c"), QString::fromLatin1(kVerifier)});
    if (!python.waitForStarted())
        return QStringLiteral("python did not start");
    python.write(QJsonDocument(input).toJson());
    // Closing the input ends json.load's read; without this the script would keep waiting for
    // more.
    python.closeWriteChannel();
    python.waitForFinished();
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed()
        + QString::fromUtf8(python.readAllStandardError()).trimmed();
}

} // namespace OAuthVerifier
