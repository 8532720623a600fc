#pragma once

#include <QString>

// What the user is told when a service refuses the signed-in account itself:
// its sign-in no longer holds, and only signing in again mends it.
namespace MXAccountRefusal {

// "the account ada", or "the signed-in account" without a name.
QString accountWords(const QString &account);

// "Twitter refused the account ada: …".
QString notice(const QString &service, const QString &account);

} // namespace MXAccountRefusal
