#pragma once

#include "FakeWebService.h"
#include "MediaService.h"
#include "MicroblogService.h"
#include "SandboxWorld.h"
#include "SocialService.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>

#include <memory>

// The sandbox: one local HTTP server on 127.0.0.1 answering for every site
// of both services from the sample data, plus its own address book under
// "/_sandbox" (the build settings and stored accounts that point the program
// at it, and what the program has changed).
class SandboxServer : public QObject
{
    Q_OBJECT

public:
    explicit SandboxServer(QObject *parent = nullptr);
    ~SandboxServer() override;

    // Listens at the port (0: any free one) and reads the sample data;
    // false with the reason when either fails.
    bool start(quint16 port, const QByteArray &sampleData, QString *error);
    // Reads the sample data for a sandbox at the port without listening
    // there: settings() then point at that port, whether a sandbox runs
    // there already or is started later.
    bool describe(quint16 port, const QByteArray &sampleData, QString *error);

    quint16 port() const;
    // "http://127.0.0.1:<port>".
    QString origin() const;
    // The program's build settings that point it here, by name.
    QJsonObject settings() const;
    // The accounts to store in the keyring so that the program starts signed in.
    QJsonArray storedAccounts() const;

    SandboxWorld &world() { return m_world; }
    // One line per request on standard output, without query or secrets.
    void setLogging(bool log) { m_logging = log; }

private:
    FakeResponse answer(const RecordedRequest &request);
    FakeResponse control(const SandboxCall &call);
    QString siteAddress(const QString &word) const;

    std::unique_ptr<FakeWebService> m_server;
    // The port described, when the sandbox does not listen itself.
    quint16 m_describedPort = 0;
    SandboxWorld m_world;
    MicroblogService m_microblog{m_world};
    SocialService m_social{m_world};
    MediaService m_media{m_world, m_microblog};
    bool m_logging = false;
    // The latest requests, without their queries (which carry tokens).
    QList<QJsonObject> m_served;
    // Paths whose next answer waits this many milliseconds, by path.
    QHash<QString, int> m_delays;
};
