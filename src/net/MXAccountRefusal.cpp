/*
 * Builds the messages shown when a service refuses the signed-in account, and recognises such a
 * refusal in a social-network JSON answer by its error code.
 */
#include "MXAccountRefusal.h"

#include "platform/MXPlainText.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The codes of a token that no longer holds: invalid or expired (190), and
// the older "session key invalid or no longer valid" (102).
constexpr qint64 kInvalidToken = 190;
constexpr qint64 kInvalidSession = 102;

} // namespace

QString MXAccountRefusal::accountWords(const QString &account)
{
    // A name that is blank once its whitespace is simplified falls back to the generic words,
    // rather than giving "the account " with nothing after it.
    const QString name = MXPlainText::shownName(account).simplified();
    return name.isEmpty() ? QStringLiteral("the signed-in account") : QStringLiteral("the account %1").arg(name);
}

QString MXAccountRefusal::notice(const QString &service, const QString &account)
{
    return QStringLiteral("%1 refused %2: its sign-in has expired or was revoked. Sign in again in Preferences ▸ "
                          "Accounts.")
        .arg(service, accountWords(account));
}

QString MXAccountRefusal::shortNotice(const QString &service)
{
    return QStringLiteral("%1 refused the account: sign in again in Preferences ▸ Accounts.").arg(service);
}

bool MXAccountRefusal::isFacebookRefusal(const QString &answer)
{
    // Text that is not JSON, or JSON whose top level is not an object, gives an empty object. The
    // code is then undefined, toInteger() yields -1, and the answer is not a refusal. Both
    // {"error":{"code":190}} and {"error_code":102} are refusals.
    const QJsonObject object = QJsonDocument::fromJson(answer.toUtf8()).object();
    const QJsonValue graphError = object.value(QLatin1String("error"));
    const QJsonValue code = graphError.isObject() ? graphError.toObject().value(QLatin1String("code"))
                                                  : object.value(QLatin1String("error_code"));
    const qint64 number = code.toInteger(-1);
    return number == kInvalidToken || number == kInvalidSession;
}
