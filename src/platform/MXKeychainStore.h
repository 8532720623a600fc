#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The desktop keyring as the program uses it: generic-password items, each
// filed under a service and an account, with a kind word ("generic") and an
// optional comment. Every call is synchronous; a keyring that has to ask the
// user for access blocks until the user answers.
class MXKeychainStore
{
public:
    struct Item
    {
        QString id;         // the store's own handle, for remove()
        QString label;
        QString service;
        QString account;
        QString generic;
        QString comment;    // empty when the item carries none
        QByteArray secret;  // always whole, however long
        qint64 created = 0; // seconds since the Unix epoch
    };

    virtual ~MXKeychainStore() = default;

    // Writes the secret for the account, labelled with the service. An item of
    // the same service and account is replaced only once the new secret is
    // safely written, so a failed write leaves the old credential in place;
    // afterwards exactly one item of that account remains.
    virtual bool store(const QString &service, const QString &account, const QString &generic,
                       const QByteArray &secret, QString *error) = 0;

    // Every item of the service, or only the account's items when an account
    // is given, oldest first: the order stays the same from one search to the
    // next, so index 0 names the same item until it is deleted.
    virtual bool search(const QString &service, const QString &account, QList<Item> *items, QString *error) = 0;

    // Deletes the item that search() returned.
    virtual bool remove(const Item &item, QString *error) = 0;
};
