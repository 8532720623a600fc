#pragma once

#include <QString>

// What the user is told when a service refuses the signed-in account itself:
// its sign-in no longer holds, and only signing in again mends it.
namespace MXAccountRefusal {

// The HTTP status of a refusal: of the account's sign-in, or of a feed
// closed to the account (a protected user's).
inline constexpr int kUnauthorized = 401;

// "the account ada", or "the signed-in account" without a name.
QString accountWords(const QString &account);

// "Twitter refused the account ada: …".
QString notice(const QString &service, const QString &account);

// The notice where a line has little room: a status bar, a window's field.
QString shortNotice(const QString &service);

// Whether a social-network answer says the account's token no longer holds
// (expired, revoked, or the session ended): the method API's error_code, or
// the Graph API's error object, 190 or 102.
bool isFacebookRefusal(const QString &answer);

} // namespace MXAccountRefusal
