/*
 * Implements the request helpers the services share and the Answer builders, each of which wraps a
 * body in a FakeResponse with the content type its service would send.
 */
#include "SandboxCall.h"

#include "HtmlPage.h"

QString SandboxCall::param(const QString &key) const
{
    const QByteArray type = request.header("Content-Type");
    // The body is read only when the content type says it is a form. An empty form value falls
    // back to the query, so a query status=x with an empty form field still yields x.
    if (type.startsWith("application/x-www-form-urlencoded")) {
        const QString value = request.formValue(key);
        if (!value.isEmpty())
            return value;
    }
    return query(key);
}

QString SandboxCall::signedAddress() const
{
    const QString host = QString::fromLatin1(request.header("Host")).toLower();
    // Always http, the Host header lower-cased with its port, then the raw target up to the first
    // '?'. The path keeps the client's own encoding, as signature checks need.
    return QStringLiteral("http://") + host + QString::fromLatin1(request.rawTarget.split('?').first());
}

namespace Answer {

FakeResponse json(const QJsonDocument &document, int status)
{
    return FakeResponse::withBody("application/json; charset=utf-8", document.toJson(QJsonDocument::Compact), status);
}

FakeResponse json(const QJsonObject &object, int status)
{
    return json(QJsonDocument(object), status);
}

FakeResponse json(const QJsonArray &array, int status)
{
    return json(QJsonDocument(array), status);
}

FakeResponse text(const QByteArray &body, int status)
{
    return FakeResponse::withBody("text/plain; charset=utf-8", body, status);
}

FakeResponse html(const QByteArray &page, int status)
{
    return FakeResponse::withBody("text/html; charset=utf-8", page, status);
}

FakeResponse png(const QByteArray &bytes)
{
    FakeResponse response = FakeResponse::withBody("image/png", bytes);
    // Pictures may be cached for an hour.
    response.headers.emplaceBack(QByteArray("Cache-Control"), "max-age=3600");
    return response;
}

FakeResponse redirect(const QString &location, int status)
{
    // The link in the body is HTML-escaped, while the Location header carries the address
    // unescaped.
    FakeResponse response = html(HtmlPage::page(QStringLiteral("Moved"),
                                                QStringLiteral("<p>Moved to <a href=\"%1\">%1</a>.</p>")
                                                    .arg(HtmlPage::escape(location))),
                                 status);
    response.headers.emplaceBack(QByteArray("Location"), location.toUtf8());
    return response;
}

FakeResponse notFound(const SandboxCall &call)
{
    return html(HtmlPage::page(QStringLiteral("Not found"),
                               QStringLiteral("<h1>Not found</h1><p>The sandbox has nothing at %1.</p>")
                                   .arg(HtmlPage::escape(call.request.path))),
                404);
}

} // namespace Answer
