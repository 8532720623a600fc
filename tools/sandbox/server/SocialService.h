#pragma once

#include "FakeResponse.h"
#include "Fql.h"
#include "SandboxCall.h"
#include "SandboxWorld.h"

#include <QJsonObject>

// The social network: its Graph API, its older REST method API with the
// query language, the OAuth 2.0 sign-in dialog with its landing address, and
// the web site's pages. Every call but the dialog needs the account's access
// token.
class SocialService
{
public:
    explicit SocialService(SandboxWorld &world) : m_world(world) {}

    FakeResponse answer(const SandboxCall &call);

    // The tables the query language reads, as the given user sees them.
    Fql::Tables tables(qint64 viewer, const SandboxCall &call) const;

private:
    FakeResponse graph(const SandboxCall &call);
    FakeResponse rest(const SandboxCall &call);
    FakeResponse dialog(const SandboxCall &call);
    FakeResponse web(const SandboxCall &call);
    FakeResponse picture(const SandboxCall &call, const QString &id);
    FakeResponse restError(const SandboxCall &call, int code, const QString &message) const;
    FakeResponse graphError(int status, const QString &message) const;
    std::optional<qint64> viewerOf(const SandboxCall &call) const;

    QJsonArray events(qint64 viewer, const SandboxCall &call) const;
    QJsonObject albumGraph(const SandboxWorld::Album &album, const SandboxCall &call) const;
    QJsonObject albumRest(const SandboxWorld::Album &album, const SandboxCall &call) const;
    QJsonObject photoGraph(const SandboxWorld::Photo &photo, const SandboxWorld::Album &album, const SandboxCall &call) const;
    QJsonObject photoRest(const SandboxWorld::Photo &photo, const SandboxWorld::Album &album, const SandboxCall &call) const;
    QJsonObject commentRow(const SandboxWorld::Comment &comment, const QString &on, const SandboxCall &call) const;
    QJsonObject streamRow(const SandboxWorld::Post &post, qint64 viewer, const SandboxCall &call) const;
    QJsonObject attachmentOf(const SandboxWorld::Post &post, const SandboxCall &call) const;
    QString squarePicture(qint64 id, const SandboxCall &call) const;
    QString appIcon(qint64 app, const SandboxCall &call) const;
    QString photoPicture(const SandboxWorld::Photo &photo, const SandboxCall &call, bool big) const;
    QString albumLink(const SandboxWorld::Album &album, const SandboxCall &call) const;
    QString photoLink(const SandboxWorld::Photo &photo, const SandboxWorld::Album &album, const SandboxCall &call) const;
    QString nameOf(qint64 id) const;

    SandboxWorld &m_world;
};
