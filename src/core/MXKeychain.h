#pragma once

#include "MXAccountRecord.h"
#include "platform/MXKeychainStore.h"

class MXPreferencesController;

// Reads the keychain once, when made: every item filed under the service is
// handed to the preferences controller (foundUser) as an item dictionary with
// "username" (the stored account), "service", "comment", "protocol" (the kind
// word, when there is one) and "password". The controller's doneLoading
// follows after its delay.
class MXKeychain
{
public:
    // Attribute values this long or longer are left out of the dictionary.
    static constexpr qsizetype kAttributeLimit = 1024;

    MXKeychain(MXKeychainStore &store, const QString &service, MXPreferencesController *preferences);

    // The dictionary handed on for one item.
    static MXAccountRecord dictionaryFor(const MXKeychainStore::Item &item);
};
