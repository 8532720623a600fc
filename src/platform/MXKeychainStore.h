#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

// The desktop keyring as the program uses it: generic-password items, each
// filed under a service and an account, with a kind word ("generic") and an
// optional comment. The plain calls wait for the keyring; the *Later calls
// hand their result to a callback on the main loop, so that a keyring that
// asks the user something (unlock it, make a new one) never stops a window.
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
        // Still locked after the keyring was asked to unlock it (its prompt
        // was dismissed): nothing but its handle can be trusted.
        bool locked = false;
    };

    // Why a call failed, for what the user is told to do about it.
    enum class Failure {
        None,
        Refused,         // the keyring answered with an error
        Unreachable,     // no keyring answered: none runs, or the bus is gone
        PromptDismissed, // it asked the user something (its password), who cancelled
    };

    // The outcome of a call made with a *Later function.
    struct Result
    {
        bool ok = false;
        Failure failure = Failure::None;
        QString error;      // the keyring's own words when !ok
        QList<Item> items;  // searchLater only
    };
    using Done = std::function<void(const Result &)>;

    virtual ~MXKeychainStore() = default;

    // Writes the secret for the account, labelled with the service. An item of
    // the same service and account is replaced only once the new secret is
    // safely written, so a failed write leaves the old credential in place;
    // afterwards exactly one item of that account remains.
    virtual bool store(const QString &service, const QString &account, const QString &generic,
                       const QByteArray &secret, QString *error) = 0;

    // Every item of the service, or only the account's items when an account
    // is given, oldest first: the order stays the same from one search to the
    // next, so index 0 names the same item until it is deleted. Locked items
    // are unlocked first; those the user leaves locked come back marked.
    virtual bool search(const QString &service, const QString &account, QList<Item> *items, QString *error) = 0;

    // Deletes the item that search() returned.
    virtual bool remove(const Item &item, QString *error) = 0;

    // The same three without waiting: done runs once, unless context is gone
    // by then. Unless a store overrides them they run the plain call and
    // answer before they return.
    virtual void storeLater(const QString &service, const QString &account, const QString &generic,
                            const QByteArray &secret, QObject *context, Done done);
    virtual void searchLater(const QString &service, const QString &account, QObject *context, Done done);
    virtual void removeLater(const Item &item, QObject *context, Done done);
};
