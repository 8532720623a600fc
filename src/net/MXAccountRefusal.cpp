#include "MXAccountRefusal.h"

#include "platform/MXPlainText.h"

QString MXAccountRefusal::accountWords(const QString &account)
{
    const QString name = MXPlainText::shownName(account).simplified();
    return name.isEmpty() ? QStringLiteral("the signed-in account") : QStringLiteral("the account %1").arg(name);
}

QString MXAccountRefusal::notice(const QString &service, const QString &account)
{
    return QStringLiteral("%1 refused %2: its sign-in has expired or was revoked. Sign in again in Preferences ▸ "
                          "Accounts.")
        .arg(service, accountWords(account));
}
