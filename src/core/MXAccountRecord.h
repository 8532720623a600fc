#pragma once

#include <QMap>
#include <QString>

// One stored account as the rest of the program sees it: a string dictionary.
// A microblogging account has "username", "key", "secret", "account" and
// "protocol" ("Twitter"); a social-network account has "username", "account",
// "password", "service", "comment" and "protocol" ("Facebook"). "account" is
// the name the keychain item is filed under ("tw-alice", "fa-Home").
using MXAccountRecord = QMap<QString, QString>;
