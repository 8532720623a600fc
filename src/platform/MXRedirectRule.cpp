/*
 * Decides whether an HTTP reply's redirect is followed, and builds the next request when it is.
 * follow resolves the Location value against the sent request's address and refuses any move from
 * https to a plain address. It turns the method into GET where the status calls for it. A move
 * within the same site keeps the credentials and re-signs through signAgain. A move to another
 * site is refused when the request carries an Authorization header or a body. The other functions
 * sort statuses and word the lines shown for each failure.
 */
#include "MXRedirectRule.h"

#include "MXWebAddress.h"

namespace {

const QString kHttp = QStringLiteral("http");
const QString kHttps = QStringLiteral("https");
constexpr int kHttpPort = 80;
constexpr int kHttpsPort = 443;

// Headers that speak for the request's own site.
const QByteArray kEchoHeader = "X-Verify-Credentials-Authorization";
const QByteArray kSignatureHeader = "Authorization";

int portOf(const QUrl &url)
{
    return url.port(url.scheme() == kHttps ? kHttpsPort : kHttpPort);
}

// Where a redirect leads, for a line: the site alone, as its path and
// query may carry anything.
QString siteOf(const QUrl &url)
{
    // An address that is not a web address is named only by its kind.
    if (!MXWebAddress::isWebAddress(url))
        return MXWebAddress::kindOf(url);
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString(QUrl::FullyEncoded);
}

} // namespace

// 304 is left out here, as isAnswer counts it as an answer.
bool MXRedirectRule::isRedirect(int status)
{
    switch (status) {
    case 301:
    case 302:
    case 303:
    case 307:
    case 308:
        return true;
    default:
        return false;
    }
}

// Statuses 1xx and the redirect statuses other than 304 are neither answers nor errors here.
bool MXRedirectRule::isAnswer(int status)
{
    constexpr int kNotModified = 304;
    return (status >= 200 && status < 300) || status == kNotModified || status >= 400;
}

bool MXRedirectRule::isInterim(int status)
{
    return status >= 100 && status < 200;
}

bool MXRedirectRule::isSameSite(const QUrl &from, const QUrl &to)
{
    if (from.host().compare(to.host(), Qt::CaseInsensitive) != 0 || !MXWebAddress::isWebAddress(from)
        || !MXWebAddress::isWebAddress(to))
        return false;
    if (from.scheme() == to.scheme())
        return portOf(from) == portOf(to);
    // Only the move up to https: the move down is never followed.
    const bool upgrade = from.scheme() == kHttp && to.scheme() == kHttps;
    // An explicit port is needed: -1 means none was written, and two missing ports fall to
    // defaultPorts instead.
    const bool samePort = from.port() == to.port() && from.port() != -1;
    const bool defaultPorts = portOf(from) == kHttpPort && portOf(to) == kHttpsPort;
    return upgrade && (samePort || defaultPorts);
}

MXRedirectRule::Step MXRedirectRule::refuse(const QString &why, const QUrl &to, QNetworkReply::NetworkError error)
{
    Step step;
    step.refusal = QStringLiteral("The answer redirects to %1, %2; it is not followed.").arg(siteOf(to), why);
    step.error = error;
    return step;
}

MXRedirectRule::Step MXRedirectRule::fail(const QString &line)
{
    Step step;
    step.refusal = line;
    step.error = QNetworkReply::ProtocolFailure;
    return step;
}

// 303 turns every method but GET and HEAD into GET. 301 and 302 change only POST. 307 and 308 keep
// the method and its body.
bool MXRedirectRule::becomesGet(int status, const QByteArray &method)
{
    if (status == 303)
        return method != "GET" && method != "HEAD";
    return (status == 301 || status == 302) && method == "POST";
}

MXRedirectRule::Step MXRedirectRule::follow(const MXURLRequest &sent, int status, const QByteArray &location)
{
    const QUrl from = sent.request.url();
    // Surrounding whitespace is dropped, so a Location made only of spaces counts as missing.
    const QByteArray written = location.trimmed();
    if (written.isEmpty())
        return fail(noAnswer(status));
    const QUrl target = QUrl::fromEncoded(written, QUrl::StrictMode);
    if (!target.isValid())
        return fail(unusableAddress(status));
    // A relative target such as "/b" is resolved against the sent address, and the fragment is
    // dropped.
    const QUrl to = from.resolved(target).adjusted(QUrl::RemoveFragment);
    if (!MXWebAddress::hasWebScheme(to))
        return refuse(QStringLiteral("which is not a web address"), to, QNetworkReply::ProtocolUnknownError);
    // "https://", "http:" or "//" lead to no site at all.
    if (!MXWebAddress::isWebAddress(to))
        return fail(noHost(status));
    // This runs before the same-site test, so no downgrade passes, even to the same host.
    if (from.scheme() == kHttps && to.scheme() != kHttps)
        return refuse(QStringLiteral("an address that is not encrypted"), to, QNetworkReply::InsecureRedirectError);

    Step step;
    step.next = sent;
    step.next.request.setUrl(to);
    // An empty method means GET. Upper-casing lets becomesGet compare with "POST" and "GET"
    // exactly.
    const QByteArray method = sent.method.isEmpty() ? QByteArray("GET") : sent.method.toUpper();
    step.next.method = method;
    if (becomesGet(status, method)) {
        step.next.method = "GET";
        step.next.body.clear();
        // The content type is removed together with the body it described.
        step.next.request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
    }
    if (isSameSite(from, to)) {
        // The request is signed again over its new address before it goes on.
        if (step.next.signAgain)
            step.next.signAgain(step.next);
        return step;
    }
    // For another site, a signed request is refused outright; its Authorization header is not
    // stripped and sent on.
    if (sent.request.hasRawHeader(kSignatureHeader))
        return refuse(QStringLiteral("another site than the one that holds the request's credentials"), to,
                      QNetworkReply::InsecureRedirectError);
    if (!step.next.body.isEmpty())
        return refuse(QStringLiteral("another site, to which the request's body would be sent again"), to,
                      QNetworkReply::InsecureRedirectError);
    // The echo header is emptied, so the request's own site's credentials do not reach the other
    // site.
    step.next.request.setRawHeader(kEchoHeader, QByteArray());
    return step;
}

QString MXRedirectRule::tooManyRedirects()
{
    return QStringLiteral("Too many redirects: the answer redirects more than %1 times, or in a loop; it is not "
                          "followed.")
        .arg(kMaximumRedirects);
}

QString MXRedirectRule::noAnswer(int status)
{
    if (isRedirect(status))
        return QStringLiteral("The answer redirects (HTTP %1) without an address to go to; nothing came.").arg(status);
    if (status <= 0)
        return QStringLiteral("The service's reply carries no status; nothing came.");
    return QStringLiteral("The service's reply (HTTP %1) is no answer; nothing came.").arg(status);
}

QString MXRedirectRule::unreadableHeader(int status)
{
    return QStringLiteral("The answer redirects (HTTP %1), but its header could not be read (too large, or empty); "
                          "it is not followed.")
        .arg(status);
}

QString MXRedirectRule::unusableAddress(int status)
{
    return QStringLiteral("The answer redirects (HTTP %1) to an address that cannot be used; it is not followed.")
        .arg(status);
}

QString MXRedirectRule::noHost(int status)
{
    return QStringLiteral("The answer redirects (HTTP %1) to an address without a host; it is not followed.")
        .arg(status);
}
