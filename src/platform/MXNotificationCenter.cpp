/*
 * Keeps a list of observers per name; each observer holds a guarded receiver, a callback and an
 * increasing id. post() walks a snapshot of the list but checks each entry against the live list
 * by id before calling it. That way, removals during a post take effect at once, while additions
 * wait for the next post. Observers of destroyed receivers are pruned lazily, by post, observe and
 * removeObserver, not at the moment the receiver dies.
 */
#include "MXNotificationCenter.h"

#include <algorithm>

Q_GLOBAL_STATIC(MXNotificationCenter, s_defaultCenter)

MXNotificationCenter *MXNotificationCenter::defaultCenter()
{
    return s_defaultCenter();
}

void MXNotificationCenter::post(const QString &name, const QVariant &object)
{
    // Work on a copy: callbacks may add or remove observers, and one added
    // now only hears the next post.
    const QList<Observer> snapshot = m_observers.value(name);
    for (const Observer &observer : snapshot) {
        // Removed by an earlier callback of this post, or its receiver died.
        const auto live = m_observers.constFind(name);
        // If a callback removed the name's last observer, the entry is erased, so the rest of the
        // snapshot is skipped.
        if (live == m_observers.cend())
            break;
        // Matching by id rather than by receiver tells two registrations of the same receiver
        // apart, so removing one does not silence the other.
        const bool stillObserving = std::any_of(live->cbegin(), live->cend(), [&](const Observer &entry) {
            return entry.id == observer.id && !entry.receiver.isNull();
        });
        if (stillObserving)
            observer.callback(object);
    }
    pruneDead(name);
}

void MXNotificationCenter::observe(const QString &name, QObject *receiver, Callback callback)
{
    // A null receiver or an empty callback is refused with a warning, and nothing is registered.
    if (!receiver || !callback) {
        qWarning("MXNotificationCenter: an observer of \"%s\" needs a receiver and a callback", qPrintable(name));
        return;
    }
    pruneDead(name);
    m_observers[name].append(Observer{receiver, std::move(callback), m_nextId++});
}

void MXNotificationCenter::removeObserver(QObject *receiver, const QString &name)
{
    const auto it = m_observers.find(name);
    if (it == m_observers.end())
        return;
    it->removeIf([receiver](const Observer &entry) {
        // Entries whose receivers are already destroyed are dropped in the same pass.
        return entry.receiver.isNull() || entry.receiver.data() == receiver;
    });
    if (it->isEmpty())
        m_observers.erase(it);
}

void MXNotificationCenter::removeObserver(QObject *receiver)
{
    for (auto it = m_observers.begin(); it != m_observers.end();) {
        it->removeIf([receiver](const Observer &entry) {
            return entry.receiver.isNull() || entry.receiver.data() == receiver;
        });
        if (it->isEmpty())
            it = m_observers.erase(it);
        else
            ++it;
    }
}

int MXNotificationCenter::observerCount(const QString &name) const
{
    const auto it = m_observers.constFind(name);
    if (it == m_observers.cend())
        return 0;
    // Dead entries can linger until the next prune, so only live receivers are counted.
    return int(std::count_if(it->cbegin(), it->cend(), [](const Observer &entry) {
        return !entry.receiver.isNull();
    }));
}

void MXNotificationCenter::pruneDead(const QString &name)
{
    const auto it = m_observers.find(name);
    if (it == m_observers.end())
        return;
    it->removeIf([](const Observer &entry) { return entry.receiver.isNull(); });
    if (it->isEmpty())
        m_observers.erase(it);
}
