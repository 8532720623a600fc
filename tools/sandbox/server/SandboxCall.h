#pragma once

#include "FakeResponse.h"
#include "RecordedRequest.h"
#include "SandboxSites.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// One request as the sandbox's services see it: the site it was sent to, the
// path below that site, and the address the sandbox answers from.
struct SandboxCall
{
    const RecordedRequest &request;
    SandboxSites::Site site = SandboxSites::None;
    // Below the site's own path; "/" at least.
    QString path;
    // "http://127.0.0.1:<port>": where links in answers point.
    QString origin;

    QString query(const QString &key) const { return request.queryValue(key); }
    bool hasQuery(const QString &key) const { return request.query().hasQueryItem(key); }
    // A form field of the body, else a query value, as the services took both.
    QString param(const QString &key) const;
    QString siteUrl(SandboxSites::Site other) const { return SandboxSites::urlOf(other, origin); }
    // The address the client signed: its own Host header, the whole path.
    QString signedAddress() const;
    bool isPost() const { return request.method == "POST"; }
};

// Answers in the forms the services use.
namespace Answer {

FakeResponse json(const QJsonDocument &document, int status = 200);
FakeResponse json(const QJsonObject &object, int status = 200);
FakeResponse json(const QJsonArray &array, int status = 200);
FakeResponse text(const QByteArray &body, int status = 200);
FakeResponse html(const QByteArray &page, int status = 200);
FakeResponse png(const QByteArray &bytes);
FakeResponse redirect(const QString &location, int status = 302);
FakeResponse notFound(const SandboxCall &call);

} // namespace Answer
