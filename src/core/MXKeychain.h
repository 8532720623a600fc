#pragma once

#include "MXAccountRecord.h"
#include "platform/MXKeychainStore.h"

#include <QObject>

#include <memory>

class MXPreferencesController;

// Reads the keychain once, when made, without waiting for it: a keyring that
// asks the user to unlock it answers when the user has dealt with its prompt.
// The result goes to the preferences controller (keychainRead), which hands
// every item to foundUser as an item dictionary with "username" (the stored
// account), "service", "comment", "protocol" (the kind word, when there is
// one) and "password"; its doneLoading follows after its delay. A reader
// dropped before the keychain answers hands nothing on.
class MXKeychain
{
public:
    // Attribute values this long or longer are left out of the dictionary.
    static constexpr qsizetype kAttributeLimit = 1024;

    MXKeychain(MXKeychainStore &store, const QString &service, MXPreferencesController *preferences);

    // The keychain has answered and the answer was handed on.
    bool finished() const { return m_finished; }

    // The dictionary handed on for one item.
    static MXAccountRecord dictionaryFor(const MXKeychainStore::Item &item);

private:
    void handOn(const MXKeychainStore::Result &result);

    MXPreferencesController *m_preferences;
    bool m_finished = false;
    // The answer's context: gone with the reader, so a read that was started
    // again drops the answer of the one before.
    std::unique_ptr<QObject> m_alive = std::make_unique<QObject>();
};
