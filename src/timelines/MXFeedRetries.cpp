/*
 * Tracks, per feed name, the newest request and the turn of its single waiting retry; isDue() lets
 * a retry go only while its turn is still the one recorded, and sent() calls it off.
 */
#include "MXFeedRetries.h"

#include "net/MXRequest.h"

void MXFeedRetries::sent(const QString &feed, const std::shared_ptr<MXRequest> &request)
{
    Feed &entry = m_feeds[feed];
    entry.newest = request;
    entry.waiting = 0;
}

std::optional<MXFeedRetries::Turn> MXFeedRetries::retry(const QString &feed, const std::shared_ptr<MXRequest> &request)
{
    Feed &entry = m_feeds[feed];
    // A request sent some other way than through sent() counts as the newest.
    const std::shared_ptr<MXRequest> newest = entry.newest.lock();
    if (newest && newest != request)
        return std::nullopt;
    entry.newest = request;
    // Turns start at 1, leaving 0 for none; a newer turn makes the older one's isDue() fail.
    entry.waiting = ++m_lastTurn;
    return entry.waiting;
}

bool MXFeedRetries::isDue(const QString &feed, Turn turn)
{
    const auto found = m_feeds.find(feed);
    if (found == m_feeds.end() || found->waiting != turn)
        return false;
    found->waiting = 0;
    return true;
}

void MXFeedRetries::clear()
{
    m_feeds.clear();
}
