#pragma once

#include "MXKeychainStore.h"

#include <functional>

// A keyring held in memory, for tests of the classes that use one. It keeps
// the same promises as the desktop keyring, and can be told to refuse writes
// to show what a failing keyring does.
class MXMemoryKeychainStore : public MXKeychainStore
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

    // Puts an item in as another program might have, with any attributes and
    // label, behind every item already held.
    void insert(const Item &item);

    // While set, store() and remove() fail with this message.
    void setFailure(const QString &message) { m_failure = message; }
    // While set, every call fails with this message, as when there is no
    // keyring to reach.
    void setUnreachable(const QString &message) { m_unreachable = message; }

    QList<Item> allItems() const { return m_items; }

    // From now on the *Later calls answer this much later, on the main loop,
    // as a keyring that first asks the user something; below 0 (as made)
    // they answer before they return.
    void setAnswerDelay(int ms) { m_answerDelayMs = ms; }

private:
    bool failed(QString *error) const;

    QList<Item> m_items;
    QString m_failure;
    QString m_unreachable;
    qint64 m_nextId = 1;
    int m_answerDelayMs = -1;
};
