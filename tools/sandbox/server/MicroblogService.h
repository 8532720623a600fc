#pragma once

#include "FakeResponse.h"
#include "OAuth1Verifier.h"
#include "SandboxCall.h"
#include "SandboxWorld.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>

// The microblogging service: its REST API (every call signed with OAuth
// 1.0a and checked), search and trends, the three-step sign-in with its
// authorisation pages, and the web site's pages.
class MicroblogService
{
public:
    explicit MicroblogService(SandboxWorld &world) : m_world(world) {}

    FakeResponse answer(const SandboxCall &call);

    // The forms the program reads, for the other services (the image hosts
    // check the same signatures).
    QJsonObject userJson(const SandboxWorld::MicroUser &user, const QString &viewer, const SandboxCall &call) const;
    QJsonObject statusJson(const SandboxWorld::Status &status, const QString &viewer, const SandboxCall &call) const;
    // The signed-in user of a request signed with the given address and
    // header, or nothing when the signature does not hold.
    std::optional<QString> signedUser(const SandboxCall &call, const QString &address, const QByteArray &authorization,
                                      QString *reason = nullptr) const;
    std::optional<QString> signedUser(const OAuth1Verifier::Check &check, QString *reason = nullptr) const;

    static QString createdAt(const QDateTime &time);
    static QString searchCreatedAt(const QDateTime &time);

    // Until then the REST API answers every call with 429 and a Retry-After,
    // as the service does when it gets too many requests.
    void setBusyUntil(const QDateTime &until) { m_busyUntil = until; }

private:
    FakeResponse api(const SandboxCall &call);
    FakeResponse apiAsUser(const SandboxCall &call, const QString &viewer);
    FakeResponse search(const SandboxCall &call);
    FakeResponse trends(const SandboxCall &call);
    FakeResponse signIn(const SandboxCall &call);
    FakeResponse web(const SandboxCall &call);

    FakeResponse timeline(const SandboxCall &call, const QString &viewer, const QList<SandboxWorld::Status> &statuses,
                          const QString &countKey);
    FakeResponse update(const SandboxCall &call, const QString &viewer);
    FakeResponse directMessage(const SandboxCall &call, const QString &viewer, const QString &to, const QString &text);
    FakeResponse lists(const SandboxCall &call, const QString &viewer, const QString &owner, bool subscriptions);
    FakeResponse listStatuses(const SandboxCall &call, const QString &viewer, const QString &owner, const QString &list);
    FakeResponse error(const SandboxCall &call, int status, const QString &message) const;
    // A protected user's posts and favourites are hers alone.
    static bool isClosedTo(const SandboxWorld::MicroUser &user, const QString &viewer);
    FakeResponse withAllowance(FakeResponse response, const QString &viewer);

    QJsonObject messageJson(const SandboxWorld::DirectMessage &message, const QString &viewer, const SandboxCall &call) const;
    QJsonObject listJson(const SandboxWorld::MicroList &list, const QString &viewer, const SandboxCall &call) const;
    QString sourceOf(const QString &source, const SandboxCall &call) const;
    QString avatarOf(const QString &screenName, const SandboxCall &call) const;
    QList<SandboxWorld::Status> authoredBy(const QString &user) const;
    bool mentions(const SandboxWorld::Status &status, const QString &user) const;
    QString plainText(const SandboxWorld::Status &status) const;

    SandboxWorld &m_world;
    QDateTime m_busyUntil;
    // Requests each token made in the current hour, for the allowance headers.
    QHash<QString, int> m_used;
    qint64 m_usedHour = -1;
};
