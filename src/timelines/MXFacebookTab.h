#pragma once

#include "MXFeedRetries.h"
#include "MXTab.h"
#include "net/MXFacebookDelegate.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <optional>

class MXFacebookEngine;
class MXFacebookRequest;
class MXListController;

// The tab of the social network: the main tab shows the signed-in user's
// news feed, or one of its filtered views, and feeds the notifications panel
// (notifications, application icons, messages, friend requests, events,
// birthdays); a wall tab shows one person's wall. Every refresh is one FQL
// multiquery: a JSON object whose members are FQL queries, sent by the
// social-network engine, whose answer text comes back here.
class MXFacebookTab : public MXTab, public MXFacebookDelegate
{
    Q_OBJECT
public:
    // The code the window gives for the main tab.
    static constexpr qint32 kMainTabCode = 999;

    static constexpr int kFirstRefreshDelayMs = 500;
    static constexpr int kRefreshIntervalMs = 190000;   // times "refreshRate"
    // After each refresh of the main tab, the messages follow this much later.
    static constexpr int kMessagesDelayMs = 20000;
    // After a sign-in, the messages and events wait for the feed.
    static constexpr int kSignInPanelDelayMs = 10000;
    // An answer that says the service timed out, or refused the token for
    // now, is asked again this much later.
    static constexpr int kRetryDelayMs = 15000;
    static constexpr int kRecountDelayMs = 5000;
    // With a refresh rate of 1 the main tab empties and refills its list
    // after this many refreshes, about once an hour.
    static constexpr qint32 kRebuildPasses = 20;

    // The feed filters of the header's segments.
    enum Segment : qint32 { NewsFeed = 0, StatusUpdates = 1, GroupsPages = 2, PhotoAlbums = 3 };

    // code is kMainTabCode for the main tab; anything else makes the wall
    // tab of the user whose id is the query.
    MXFacebookTab(const QString &query, qint32 code, QObject *parent = nullptr);
    ~MXFacebookTab() override;

    // The user whose feed is read: the signed-in user on the main tab, the
    // wall's owner on a wall tab.
    QString selfID() const { return m_selfID; }
    MXListController *list() const { return m_list.get(); }
    // The list a rebuild asked for, until its answer takes the place of
    // list(); null when none is on its way.
    MXListController *freshList() const { return m_freshList.get(); }

    void updateTimeline() override;
    // Sends the feed's multiquery.
    void updateStream();
    // The three parts of the feed's multiquery, as sent.
    QString streamQuery() const;
    QString actorQuery() const;
    QString notificationsQuery() const;
    // The main tab's fetches for the notifications panel.
    void updateMessages();
    void updateEvents();
    void updateBirthdays();
    // The signed-in account changed (main tab).
    void userChanged();

    void setActiveArray(qint32 index) override;
    void forceReload() override;
    void updateCount() override;
    void close() override;

    void requestSucceeded(const QString &text, const std::shared_ptr<MXFacebookRequest> &request) override;
    void requestDropped(const std::shared_ptr<MXFacebookRequest> &request) override;
    bool requestRefused(const std::shared_ptr<MXFacebookRequest> &request) override;

    // ---- The texts and rules, for tests ----

    // One member of a multiquery: its name and query as JSON strings,
    // joined by a colon.
    static QString member(const QString &name, const QString &query);
    // The stream's WHERE condition for a header segment.
    static QString feedCondition(qint32 segment, bool mainTab, const QString &selfID);
    // The "user_stream" member: newer than since when the list holds posts,
    // else the page's posts (older than pageBound past the first page).
    static QString streamMember(const QString &condition, std::optional<qint64> since, qint32 page,
                                std::optional<qint64> pageBound);
    static QString actorMember(bool mainTab, const QString &selfID);
    static QString notificationsMember(bool mainTab, const QString &selfID);
    static QString messagesQuery(const QString &selfID);
    static QString birthdaysQuery(const QString &selfID);
    // The user id of an access token: what stands between its first "-" and
    // the next "%7C"; none when either is missing.
    static std::optional<QString> userIDFromToken(const QString &token);
    // Only decimal digits make a user id that may stand in a query.
    static bool isUserID(const QString &text);
    // Today's birthdays and this month's, from the rows' "birthday_date"
    // (MM/dd or MM/dd/yyyy); today's are in both.
    struct Birthdays
    {
        QJsonArray today;
        QJsonArray month;
    };
    static Birthdays birthdays(const QJsonArray &rows, const QDate &today);
    // Seconds since 1970 written as a number or as decimal text; none
    // otherwise.
    static std::optional<qint64> seconds(const QString &text);

protected:
    // For the comments tab, which sets itself up: no list, timer, content
    // view or observation yet.
    struct Bare
    {
    };
    MXFacebookTab(Bare, QObject *parent = nullptr);
    void setList(std::unique_ptr<MXListController> list);
    std::unique_ptr<MXListController> newList();
    void sendRequest(const std::shared_ptr<MXFacebookRequest> &request);
    static MXFacebookEngine *engine();
    // Replaces the shown list by a new empty one.
    void rebuildList();
    // Asks for the feed into a new list that replaces the shown one once
    // its answer comes.
    void askForFreshList();
    // The answer, JSON-decoded, when it is one; logs one line when not.
    static std::optional<QJsonDocument> decode(const QString &text);

private:
    void readFeedAnswer(const QString &text, const std::shared_ptr<MXFacebookRequest> &request);
    static bool isStream(const std::shared_ptr<MXFacebookRequest> &request);
    // An answer that says the service timed out or turned the token away
    // for now: asked again a little later.
    static bool isPassingTrouble(const QString &text);
    void serviceTrouble(const QString &text, const std::shared_ptr<MXFacebookRequest> &request);
    void retryLater(const std::shared_ptr<MXFacebookRequest> &request);
    // The feed a request asks for, whose retries it shares: the stream, or
    // the query of any other.
    static QString feedOf(const std::shared_ptr<MXFacebookRequest> &request);
    void refused(const std::shared_ptr<MXFacebookRequest> &request);
    void tellRefusal();
    // The feed answered well: what the tab said of its failure is past.
    void feedAnswered();
    MXListController *askedList() const;
    void takeFreshList(const std::shared_ptr<MXFacebookRequest> &request);
    void pageNotShown(const std::shared_ptr<MXFacebookRequest> &request);
    QHash<QString, QJsonArray> resultSets(const QJsonArray &answer) const;
    void readBirthdays(const QJsonArray &rows);
    void readProfiles(const QJsonArray &rows);
    void readApps(const QJsonArray &rows, QJsonObject &panel);
    void readStream(const QJsonArray &rows);
    void readNotifications(const QJsonArray &rows, QJsonObject &panel);
    void readSelf(const QJsonArray &rows);
    void nameWallOwner(const std::shared_ptr<MXFacebookRequest> &request);
    void afterAnswer();
    // Whether the answer's posts belong in the list shown now: the list the
    // request was made for is still the tab's (no filter or page change, no
    // rebuild since). Posts of one that is not are dropped, and the list's
    // newest time stays as it was.
    bool isCurrent(const std::shared_ptr<MXFacebookRequest> &request) const;
    // The request of the feed the tab shows now, whose answer ends its
    // busy state.
    bool isShownFeed(const std::shared_ptr<MXFacebookRequest> &request) const;
    std::shared_ptr<MXFacebookRequest> multiquery(const QString &queries, QObject *delegate) const;
    bool checkedSelfID();

    std::unique_ptr<MXListController> m_list;
    std::unique_ptr<MXListController> m_freshList;
    QString m_selfID;
    // The server-trouble line is in the log for the trouble under way.
    bool m_troubleTold = false;
    MXFeedRetries m_retries;
    // The page whose posts the list shows.
    qint32 m_listPage = 1;
    // The wall's header names its owner.
    bool m_ownerNamed = false;
};
