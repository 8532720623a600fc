#pragma once

#include "client/SandboxClient.h"
#include "server/SandboxServer.h"

#include <QFile>
#include <QJsonObject>
#include <QString>

// The sandbox inside the test process, on a free port, with the program's
// endpoints pointed at it the way murmex-sandboxed points them.
struct LocalSandbox
{
    SandboxServer server;
    QString error;

    bool start()
    {
        QFile data(QStringLiteral(MURMEX_SANDBOX_DATA));
        if (!data.open(QIODevice::ReadOnly)) {
            error = data.errorString();
            return false;
        }
        return server.start(0, data.readAll(), &error) && SandboxClient::apply(config(), &error);
    }

    QJsonObject config() const
    {
        return {{QStringLiteral("origin"), server.origin()},
                {QStringLiteral("settings"), server.settings()},
                {QStringLiteral("accounts"), server.storedAccounts()}};
    }

    QString url(const QString &path) const { return server.origin() + path; }
};
