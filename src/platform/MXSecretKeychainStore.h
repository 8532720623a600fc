#pragma once

#include "MXKeychainStore.h"

// The keyring of the desktop session, reached through the Secret Service
// (libsecret). Items use one schema, "org.murmex.Account", with the string
// attributes "service", "account", "generic" and "comment"; the label is the
// service. Items made by other tools in this form are found as well, since
// searches do not insist on the schema's name.
class MXSecretKeychainStore : public MXKeychainStore
{
public:
    bool store(const QString &service, const QString &account, const QString &generic, const QByteArray &secret,
               QString *error) override;
    bool search(const QString &service, const QString &account, QList<Item> *items, QString *error) override;
    bool remove(const Item &item, QString *error) override;
    void storeLater(const QString &service, const QString &account, const QString &generic,
                    const QByteArray &secret, QObject *context, Done done) override;
    void searchLater(const QString &service, const QString &account, QObject *context, Done done) override;
    void removeLater(const Item &item, QObject *context, Done done) override;

    // Older first; items made within the same second by the keyring's own
    // numbering, which grows with every new item.
    static bool isOlder(const Item &a, const Item &b);

private:
    bool removeOtherItems(const QString &service, const QString &account, const QString &generic,
                          const QByteArray &secret, QString *error);
};
