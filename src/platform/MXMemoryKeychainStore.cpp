/*
 * Keeps items in a list in insertion order, numbering each item's id and created value from one
 * counter, so search returns them oldest first. store() and remove() fail through failed()
 * whenever a failure or unreachable message is set, while search() fails only when unreachable.
 * The *Later calls hand the base class's wrappers to answerAfter, which runs them now or after the
 * set delay.
 */
#include "MXMemoryKeychainStore.h"

#include <QTimer>

#include <algorithm>

bool MXMemoryKeychainStore::failed(QString *error) const
{
    // When both messages are set, the unreachable one wins. With neither set, error is left
    // untouched and the call goes ahead.
    const QString &message = m_unreachable.isEmpty() ? m_failure : m_unreachable;
    if (message.isEmpty())
        return false;
    if (error)
        *error = message;
    return true;
}

bool MXMemoryKeychainStore::store(const QString &service, const QString &account, const QString &generic,
                                  const QByteArray &secret, QString *error)
{
    if (failed(error))
        return false;
    const auto sameAccount = [&](const Item &item) { return item.service == service && item.account == account; };
    // The first item of that service and account is the one kept and updated. Any later duplicates
    // are removed below.
    const auto kept = std::find_if(m_items.begin(), m_items.end(), sameAccount);
    if (kept == m_items.end()) {
        // Fields in order: id empty, label and service both the service, account, generic, no
        // comment, secret, and created 0. insert() then assigns the id and created values.
        insert({QString(), service, service, account, generic, QString(), secret, 0});
        return true;
    }
    // Replaced in place, as the desktop keyring does: the item keeps its age.
    kept->label = service;
    kept->generic = generic;
    kept->comment.clear();
    kept->secret = secret;
    const QString keptId = kept->id;
    // Duplicates are matched by the kept item's id, which is copied first. removeIf reshuffles the
    // list, so the iterator cannot be relied on afterwards.
    m_items.removeIf([&](const Item &item) { return sameAccount(item) && item.id != keptId; });
    return true;
}

bool MXMemoryKeychainStore::search(const QString &service, const QString &account, QList<Item> *items,
                                   QString *error)
{
    // The output list is emptied even when the search then fails.
    items->clear();
    if (!m_unreachable.isEmpty()) {
        if (error)
            *error = m_unreachable;
        return false;
    }
    for (const Item &item : std::as_const(m_items)) {
        if (item.service == service && (account.isEmpty() || item.account == account))
            items->append(item);
    }
    return true;
}

bool MXMemoryKeychainStore::remove(const Item &item, QString *error)
{
    if (failed(error))
        return false;
    // Items are matched by id alone. A count of zero means the item was already deleted, for
    // example by an earlier remove().
    if (m_items.removeIf([&](const Item &held) { return held.id == item.id; }) == 0) {
        if (error)
            *error = QStringLiteral("The item no longer exists.");
        return false;
    }
    return true;
}

void MXMemoryKeychainStore::insert(const Item &item)
{
    Item held = item;
    held.id = QString::number(m_nextId);
    // created reuses the id counter, so ages rise strictly with insertion: 1, 2, 3 and so on.
    held.created = m_nextId;
    ++m_nextId;
    m_items.append(held);
}

namespace {

// Runs the call when the answer is due: at once, or later on the main loop.
void answerAfter(int delayMs, QObject *context, std::function<void()> call)
{
    // Zero still defers to the main loop. QTimer::singleShot with a context never calls the
    // functor if that context is destroyed first.
    if (delayMs < 0)
        call();
    else
        QTimer::singleShot(delayMs, context, std::move(call));
}

} // namespace

void MXMemoryKeychainStore::storeLater(const QString &service, const QString &account, const QString &generic,
                                       const QByteArray &secret, QObject *context, Done done)
{
    // Arguments are captured by value because the call may run after the caller's objects are
    // gone. The base wrapper then checks context again before calling done.
    answerAfter(m_answerDelayMs, context, [=, this] {
        MXKeychainStore::storeLater(service, account, generic, secret, context, done);
    });
}

void MXMemoryKeychainStore::searchLater(const QString &service, const QString &account, QObject *context, Done done)
{
    answerAfter(m_answerDelayMs, context, [=, this] { MXKeychainStore::searchLater(service, account, context, done); });
}

void MXMemoryKeychainStore::removeLater(const Item &item, QObject *context, Done done)
{
    answerAfter(m_answerDelayMs, context, [=, this] { MXKeychainStore::removeLater(item, context, done); });
}
