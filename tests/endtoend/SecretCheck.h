#pragma once

#include "ProgramSession.h"
#include "platform/MXUserDefaults.h"

#include <QFile>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// What the end-to-end suites check at their end: no secret the program has
// held (the application's credentials, every stored account's token and
// secret) shows on the console, in the log or in the settings file.
namespace SecretCheck {

// Every secret of the session: the build's credentials and the stored
// accounts' secrets, also as they travel decoded.
inline QStringList secretsOf(const ProgramSession &session)
{
    QStringList secrets;
    const QJsonObject settings = session.config().value(QLatin1String("settings")).toObject();
    for (const char *name : {"MURMEX_CONSUMER_KEY", "MURMEX_CONSUMER_SECRET", "MURMEX_SHORTENER_LOGIN",
                             "MURMEX_SHORTENER_API_KEY", "MURMEX_IMAGE1_API_KEY", "MURMEX_IMAGE2_API_KEY"})
        secrets << settings.value(QLatin1String(name)).toString();
    for (const QByteArray &secret : ProgramSession::storedAccounts()) {
        for (const QByteArray &part : secret.split(','))
            secrets << QString::fromUtf8(part.split('&').first());
    }
    // The tokens also travel decoded ("%7C" read as "|").
    for (const QString &secret : QStringList(secrets))
        if (secret.contains(QLatin1String("%7C")))
            secrets << QString(secret).replace(QLatin1String("%7C"), QLatin1String("|"));
    return secrets;
}

// Empty when no secret is found; otherwise where the first one is, with the
// secret's first characters only.
inline QString findSecret(const ProgramSession &session, const QString &log, const QString &console)
{
    MXUserDefaults::standard()->synchronize();
    QFile settingsFile(MXUserDefaults::standardFilePath());
    if (!settingsFile.open(QIODevice::ReadOnly))
        return QStringLiteral("the settings file cannot be read");
    const QString written = QString::fromUtf8(settingsFile.readAll());
    for (const QString &secret : secretsOf(session)) {
        if (secret.size() < 8)
            return QStringLiteral("a secret shorter than 8 characters: %1").arg(secret.left(2));
        if (console.contains(secret))
            return QStringLiteral("on the console: ") + secret.left(4);
        if (log.contains(secret))
            return QStringLiteral("in the log: ") + secret.left(4);
        if (written.contains(secret))
            return QStringLiteral("in the settings: ") + secret.left(4);
    }
    return QString();
}

} // namespace SecretCheck
