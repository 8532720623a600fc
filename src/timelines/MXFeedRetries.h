#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

class MXRequest;

// The retries of a tab's feeds. A retry belongs to its feed: a feed has at
// most one retry waiting, a new request of the feed (a refresh) takes the
// place of a retry still waiting, and a request that a newer one of its feed
// has replaced is not asked again. However long a feed fails, it is asked
// once per retry delay, not once more for every refresh since it began.
class MXFeedRetries
{
public:
    using Turn = quint64;

    // The feed's request goes out; a retry of the feed still waiting is
    // called off, since this request stands for it.
    void sent(const QString &feed, const std::shared_ptr<MXRequest> &request);
    // The request failed and would be asked again: the turn of its retry,
    // or nothing when a newer request of its feed has gone out since.
    std::optional<Turn> retry(const QString &feed, const std::shared_ptr<MXRequest> &request);
    // Whether the retry of that turn is still the feed's to send; once it
    // is, it waits no more.
    bool isDue(const QString &feed, Turn turn);
    // The tab closes: nothing waits any more.
    void clear();

private:
    struct Feed
    {
        std::weak_ptr<MXRequest> newest;
        // The turn of the retry waiting; 0 for none.
        Turn waiting = 0;
    };
    QHash<QString, Feed> m_feeds;
    Turn m_lastTurn = 0;
};
