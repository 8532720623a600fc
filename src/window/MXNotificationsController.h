#pragma once

#include "net/MXFacebookDelegate.h"
#include "timelines/MXNotificationsFeed.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class MXFacebookEngine;
class MXImageController;
class MXLogSink;
class MXNotificationObject;
class MXNotificationsModel;
class QAbstractButton;
class QAbstractScrollArea;
class QButtonGroup;
class QLabel;
class QListView;
class QListWidget;
class QPushButton;
class QWidget;

// The social network's notifications panel: notifications, events, friend
// invites, messages and friends' birthdays, each in a grid of entries, with
// a segmented control that switches between the five lists and shows how
// many items of each are unread. It sends the unread total to the main
// window's notifications button and marks notifications read on the service.
//
// It fetches nothing on a schedule of its own: the main social-network tab
// hands it the notification, invite and birthday rows of its own queries and
// sends the messages query and the events request with the panel as their
// delegate. The panel lives as long as the process; every rebuild replaces a
// whole list, and the counts keep their last values until the next rows.
class MXNotificationsController : public QObject, public MXFacebookDelegate, public MXNotificationsFeed
{
    Q_OBJECT
public:
    // The segments of the selection bar, which are also the lists shown.
    enum Segment {
        NotificationsSegment = 0,
        EventsSegment = 1,
        InvitesSegment = 2,
        MessagesSegment = 3,
        BirthdaysSegment = 4,
    };
    static constexpr int kSegmentCount = 5;

    // Posted after every recount, with the unread total as "%d" text.
    static const QString kUpdateCountNotification;

    static constexpr int kViewWidth = 360;
    static constexpr int kViewHeight = 460;
    // The pop-up's arrow takes the bottom of the view.
    static constexpr int kArrowHeight = 20;

    // Marking read goes through the engine, icons through the image cache;
    // without either, that part does nothing.
    explicit MXNotificationsController(MXFacebookEngine *engine, MXImageController *images,
                                       QObject *parent = nullptr);
    ~MXNotificationsController() override;

    // Where rows and answers that cannot be read are reported.
    void setLog(MXLogSink *log);

    // Builds the "Notifications" view once and sets the panel up.
    void loadView();
    // What the main window's notifications pop-up shows; null before
    // loadView().
    QWidget *view() const { return m_view.data(); }

    // ---- What the main social-network tab hands the panel ----

    // The rows of the "notifications" and "apps" queries, under those names.
    void newNotifications(const QJsonObject &rows) override;
    // The rows of the friend-request query, each with "uid_from".
    void setRequests(const QJsonArray &rows);
    // Today's and this month's rows of the birthdays query.
    void setBdaysForToday(const QJsonArray &today, const QJsonArray &month) override;

    // The answers of the requests the tab sends with the panel as delegate:
    // the messages query (type 0), the events (type 3) and marking read
    // (type 107).
    void requestSucceeded(const QString &text, const std::shared_ptr<MXFacebookRequest> &request) override;
    // The messages and events are asked for by the main social-network tab,
    // whose own feed is refused alike and says so: nothing to add here.
    bool requestRefused(const std::shared_ptr<MXFacebookRequest> &request) override;
    QObject *answerDelegate() override { return this; }

    void setEvents(const QJsonArray &rows);
    void setMessages(const QJsonArray &rows);
    // Rows with "id" and "name": the names of message authors and invite
    // senders.
    void setUsers(const QJsonArray &rows);

    // Writes the five counts into the segments and posts the unread total.
    void updateRead();

    // ---- Actions ----

    // Shows the list of the selection bar's chosen segment.
    void changeSelection();
    // Sends the ids of the unread notifications to be marked read.
    void markRead();
    // Opens the person's profile page in the user's browser.
    void bdayGoTo(const QString &userID);

    // ---- State ----

    int displayedArray() const { return m_displayedArray; }
    void setDisplayedArray(int segment) { m_displayedArray = segment; }
    const QList<MXNotificationObject *> &notificationsArray() const { return m_notificationsArray; }
    const QList<MXNotificationObject *> &eventsArray() const { return m_eventsArray; }
    const QList<MXNotificationObject *> &invitesArray() const { return m_invitesArray; }
    const QList<MXNotificationObject *> &messagesArray() const { return m_messagesArray; }
    const QJsonArray &bdayTodayArray() const { return m_bdayTodayArray; }
    const QJsonArray &bdayMonthArray() const { return m_bdayMonthArray; }
    // Application id (decimal text) -> icon address.
    const QHash<QString, QString> &iconStorage() const { return m_iconStorage; }
    // User id (decimal text) -> name, kept as names are shown.
    const QHash<QString, QString> &messageUsers() const { return m_messageUsers; }
    qint32 totalUnread() const { return m_totalUnread; }
    qint32 unreadNotifs() const { return m_unreadNotifs; }
    qint32 unreadEvents() const { return m_unreadEvents; }
    qint32 unreadInvites() const { return m_unreadInvites; }
    qint32 unreadMessages() const { return m_unreadMessages; }
    qint32 unreadBdays() const { return m_unreadBdays; }

    // ---- The view's parts ----

    QListView *collectionView() const { return m_collectionView; }
    QListWidget *collectionViewB() const { return m_collectionViewB; }
    QListWidget *collectionViewC() const { return m_collectionViewC; }
    QAbstractButton *segment(int segment) const;
    // The chosen segment; -1 before the view is loaded.
    int selectedSegment() const;
    void setSelectedSegment(int segment);
    QLabel *displaying() const { return m_displaying; }
    QPushButton *markButton() const { return m_markButton; }
    QWidget *bdayView() const { return m_bdayView; }
    MXNotificationsModel *model() const { return m_model; }

    // The vertical scroller of the panel's three grids.
    static void installScroller(QAbstractScrollArea *scrollView);

private:
    void buildView();
    QWidget *buildSelectionBar();
    QWidget *buildBirthdaysView();
    static QWidget *makeBackgroundView();
    static void setUpGrid(QListView *grid);
    QListWidget *makeBirthdayGrid();
    void entryClicked(const QModelIndex &index);

    void storeAppIcons(const QJsonArray &apps);
    MXNotificationObject *notificationEntry(const QJsonObject &row);
    MXNotificationObject *eventEntry(const QJsonObject &row, const QDateTime &now);
    MXNotificationObject *messageEntry(const QJsonObject &row);
    MXNotificationObject *inviteEntry(const QJsonObject &row);
    void giveCachedIcon(MXNotificationObject *entry, const QString &address);
    // The name of someone met in an answer, or the id of someone not met.
    QString userName(const QString &id) const;
    void replaceEntries(QList<MXNotificationObject *> &list, const QList<MXNotificationObject *> &fresh);
    QList<MXNotificationObject *> *listForSegment(int segment);
    void showBirthdays(QListWidget *grid, const QList<QJsonObject> &rows);

    static bool isRefusal(const QString &text);
    void messagesAnswered(const QString &text);
    void eventsAnswered(const QString &text);
    void markReadAnswered(const QString &text, const QString &sentIDs);

    // The object rows of a list; rows of any other kind are skipped with one
    // log line naming what they were meant to be.
    QList<QJsonObject> objectRows(const QJsonArray &rows, const QString &what);
    void logError(const QString &text) const;

    QPointer<MXFacebookEngine> m_engine;
    QPointer<MXImageController> m_images;
    QPointer<MXLogSink> m_log;

    QPointer<QWidget> m_view;
    QListView *m_collectionView = nullptr;
    QListWidget *m_collectionViewB = nullptr;
    QListWidget *m_collectionViewC = nullptr;
    QButtonGroup *m_selectionBar = nullptr;
    QLabel *m_displaying = nullptr;
    QPushButton *m_markButton = nullptr;
    QWidget *m_bdayView = nullptr;
    MXNotificationsModel *m_model = nullptr;

    QList<MXNotificationObject *> m_notificationsArray;
    QList<MXNotificationObject *> m_messagesArray;
    QList<MXNotificationObject *> m_eventsArray;
    QList<MXNotificationObject *> m_invitesArray;
    QJsonArray m_bdayTodayArray;
    QJsonArray m_bdayMonthArray;
    QHash<QString, QString> m_iconStorage;
    QHash<QString, QString> m_messageUsers;
    qint32 m_totalUnread = 0;
    qint32 m_unreadNotifs = 0;
    qint32 m_unreadMessages = 0;
    qint32 m_unreadEvents = 0;
    qint32 m_unreadInvites = 0;
    qint32 m_unreadBdays = 0;
    qint32 m_displayedArray = 0;
};
