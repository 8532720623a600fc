#pragma once

#include "MXFeedRetries.h"
#include "MXTab.h"
#include "net/KPTwitterEngineDelegate.h"

#include <QDateTime>
#include <QJsonArray>
#include <QMap>
#include <QTimer>

#include <memory>

class MXListController;
class MXTwitterRequest;

// The tab of every microblogging feed: the main tab (home timeline, direct
// messages and mentions of the signed-in account), a user's timeline with
// its mentions and favourites, a search, the user's favourites and a list.
// It owns its lists and timers, sends its requests to the microblogging
// engine, turns the answers into items and reports unread counts to the hub.
class MXTwitterTab : public MXTab, public KPTwitterEngineDelegate
{
    Q_OBJECT
public:
    // The code the window gives for the main tab.
    static constexpr qint32 kMainTabCode = 999;
    // A status deleted by the user; the engine has no call of this type.
    static constexpr qint32 kDeleteRequest = 106;

    static constexpr int kFirstRefreshDelayMs = 270;
    static constexpr int kHeaderTextDelayMs = 100;
    static constexpr int kRetryDelayMs = 5000;
    static constexpr int kRecountDelayMs = 5000;
    // Timer intervals, each times the "refreshRate" setting except trends.
    static constexpr int kTimelineIntervalMs = 120000;
    static constexpr int kFavoritesIntervalMs = 210000;
    static constexpr int kMessagesIntervalMs = 180000;
    static constexpr int kTrendsIntervalMs = 1200000;
    // With a refresh rate of 1 the lists are emptied and refilled after this
    // many refreshes, about once an hour.
    static constexpr qint32 kRebuildPasses = 30;

    MXTwitterTab(const QString &query, qint32 code, QObject *parent = nullptr);
    ~MXTwitterTab() override;

    QString selfID() const { return m_selfID; }
    bool userInformationLoaded() const { return m_userInformationLoaded; }
    bool bookmarkedTab() const { return m_bookmarkedTab; }
    MXListController *mainTimeline() const { return m_mainTimeline.get(); }
    MXListController *messageTimeline() const { return m_messageTimeline.get(); }
    MXListController *otherTimeline() const { return m_otherTimeline.get(); }
    // The lists a rebuild asked for, until their answers take the places of
    // mainTimeline(), messageTimeline() and otherTimeline(); null when none
    // is on its way. A rebuild for another segment or after a delete
    // replaces the lists at once instead.
    MXListController *freshTimeline() const { return m_freshTimeline.get(); }
    MXListController *freshMessages() const { return m_freshMessages.get(); }
    MXListController *freshMentions() const { return m_freshMentions.get(); }
    const QTimer &timelineTimer() const { return m_timelineTimer; }
    const QTimer &messagesTimer() const { return m_messagesTimer; }
    const QTimer &trendsTimer() const { return m_trendsTimer; }
    // Until when the service asked the tab to keep away (in UTC); invalid
    // when it did not. The tab's refreshes ask nothing before then.
    QDateTime waitUntil() const { return m_waitUntil; }

    // What the tab tells the user when the service asks to wait (until a
    // local time; an invalid time when it named none).
    static QString waitNotice(const QDateTime &until, const QDateTime &now);
    // What the tab tells the user when the service keeps a feed that is not
    // the account's own from it (another user's posts or favorites, a list,
    // a search) while the account itself is fine. The name is the user's,
    // the list's or the search's words.
    static QString closedFeedNotice(qint32 type, const QString &name, const QString &account);

    void updateTimeline() override;
    void updateMessages();
    void updateMentions();
    void updateIndexes();
    void updateTrends();
    // Hands the request to the engine and logs it; returns whether the
    // engine took it.
    bool newMXTRequest(const std::shared_ptr<MXTwitterRequest> &request);

    void setActiveArray(qint32 index) override;
    void setListController(MXListController *list) override;
    void setTitle(const QString &title) override;
    void forceReload() override;
    void adjustSizes() override;
    void markRead() override;
    void updateCount() override;
    void close() override;

    // The signed-in account changed (main tab).
    void userChanged();
    // Turns statuses, newest first, into items appended to the target list.
    void handleNewData(const QJsonArray &statuses, const std::shared_ptr<MXTwitterRequest> &request,
                       MXListController *target);

    void requestSucceeded(const std::shared_ptr<MXTwitterRequest> &request) override;
    void requestFailed(const std::shared_ptr<MXTwitterRequest> &request, const MXError &error) override;
    void statusesReceived(const QJsonValue &statuses, const std::shared_ptr<MXTwitterRequest> &request) override;
    void directMessagesReceived(const QJsonValue &messages,
                                const std::shared_ptr<MXTwitterRequest> &request) override;
    void searchesReceived(const QJsonValue &results, const std::shared_ptr<MXTwitterRequest> &request) override;

protected:
    // For tabs with a construction of their own: a microblogging tab with
    // nothing set up, no lists, timers or content view.
    struct Bare
    {
    };
    MXTwitterTab(Bare, QObject *parent = nullptr);
    void setMainTimeline(std::unique_ptr<MXListController> list);
    std::unique_ptr<MXListController> newList();

private:
    void setUpSecondaryTab(qint32 code);
    void setUpMainTab();
    static QString layoutFor(qint32 code);
    QString headerText() const;
    void firstFetch();
    QString signedInUser() const;
    void rebuildLists(bool atOnce);
    void rebuildMainTabLists();
    void dropFreshLists();
    void takeFreshList(const QJsonValue &answer, const std::shared_ptr<MXTwitterRequest> &request);
    void replaceList(std::unique_ptr<MXListController> &slot, std::unique_ptr<MXListController> &&with);
    std::shared_ptr<MXTwitterRequest> makeRequest(qint32 type) const;
    void sendSelfFeed(qint32 type, MXListController *list);
    QList<MXListController *> ownLists() const;
    // All three lists of the main tab take a new theme, not only the shown one.
    QList<MXListController *> themedLists() const override { return ownLists(); }
    void fillProfile(const QJsonArray &statuses);
    int interval(int baseMs) const;
    // Whether the answer belongs in a list the tab shows now: the list it
    // was asked for is still there and still holds that feed. An answer
    // that does not is dropped, and its list's newest id stays as it was.
    bool isCurrent(const std::shared_ptr<MXTwitterRequest> &request) const;
    // A time-out or a 503: the same request goes again after kRetryDelayMs.
    static bool isRetried(const MXError &error);
    void retryLater(const std::shared_ptr<MXTwitterRequest> &request);
    // The feed a request asks for, whose retries it shares: its type.
    static QString feedOf(const std::shared_ptr<MXTwitterRequest> &request);
    // The service refused the request (401): the account's sign-in no
    // longer holds, or the feed is closed to the account.
    static bool isRefusal(const MXError &error);
    static bool credentialsFailed(const QString &serviceText);
    static bool isClosableFeed(const MXTwitterRequest &request);
    QString closedFeedName(const MXTwitterRequest &request) const;
    // Too many requests: the service asks to wait.
    static bool isTooManyRequests(const MXError &error);
    void tellRefusal(const std::shared_ptr<MXTwitterRequest> &request, const MXError &error);
    // Names the tab's user in the header by the screen name when no post of
    // theirs gave the profile, and says why in the Info pane.
    void nameUser(const MXTwitterRequest &request, const QString &note, bool askFollowing);
    void tellWait(qint32 feed, const QDateTime &until);
    void setUpWaitEnd();
    void awaitWaitEnd();
    void waitEnded();
    // What a request's notice is kept under: its feed, or none.
    static qint32 noticeKey(const std::shared_ptr<MXTwitterRequest> &request);
    // Shows the notice of the feed in the tab, and logs it when it is new
    // there.
    void tell(qint32 feed, const QString &notice);
    bool isWaiting() const;
    // A feed came: what the tab said of that feed's failure no longer holds.
    void feedAnswered(const std::shared_ptr<MXTwitterRequest> &request);
    void forgetNotices();
    // Shows the newest notice left, or none.
    void showNotices();

    QString m_selfID;
    bool m_userInformationLoaded = false;
    bool m_bookmarkedTab = false;
    std::unique_ptr<MXListController> m_mainTimeline;
    std::unique_ptr<MXListController> m_messageTimeline;
    std::unique_ptr<MXListController> m_otherTimeline;
    std::unique_ptr<MXListController> m_freshTimeline;
    std::unique_ptr<MXListController> m_freshMessages;
    std::unique_ptr<MXListController> m_freshMentions;
    // What the tab says of each feed (by request type) that failed, until
    // it answers well.
    QMap<qint32, QString> m_notices;
    // A mentions fetch failed: the next home refresh asks again.
    bool m_mentionsDue = false;
    MXFeedRetries m_retries;
    QDateTime m_waitUntil;
    QTimer m_timelineTimer;
    QTimer m_messagesTimer;
    QTimer m_trendsTimer;
    // Ends the wait the service asked for.
    QTimer m_waitEnd;
    qint32 m_refreshRate = 1;
};
