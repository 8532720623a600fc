#pragma once

#include "core/MXBuiltInResources.h"
#include "core/MXPreferencesController.h"
#include "platform/MXPropertyList.h"
#include "platform/MXSecretKeychainStore.h"
#include "platform/MXUserDefaults.h"

#include <cstdio>

// What the preview programs do before the hub starts: the first start's
// settings and one stored account in the session keyring.
namespace PreviewStart {

// Every seed of "defaults.plist" written as a user setting, as the first
// start would leave them.
inline void seedSettings()
{
    MXUserDefaults *defaults = MXUserDefaults::standard();
    const auto seed = MXPropertyList::readFile(MXBuiltInResources::defaultsPath());
    const QVariantMap values = seed.value.toMap();
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        defaults->setObject(it.key(), it.value());
}

// account is the keychain name ("tw-alice", "fa-Carol"), service the
// service word ("Twitter", "Facebook").
inline bool storeAccount(const QString &account, const QString &service, const QByteArray &secret)
{
    QString error;
    MXSecretKeychainStore keyring;
    if (keyring.store(MXPreferencesController::kKeychainService, account, service, secret, &error))
        return true;
    std::fprintf(stderr, "No session keyring to store the account in: %s\n", qPrintable(error));
    return false;
}

} // namespace PreviewStart
