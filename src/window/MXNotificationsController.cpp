/*
 * Runs the notifications panel. It builds the panel's widgets on the first loadView, turns the
 * service's JSON answers into lists of MXNotificationObject entries or birthday items, keeps an
 * unread count per segment, posts the total, and sends the mark-read request. The segments other
 * than birthdays each own a list of entries; changeSelection hands the chosen list to the one
 * shared model and list view, while the birthdays segment shows two list widgets instead. Answers
 * arrive through requestSucceeded, which picks a parser by request type. The parser rebuilds a
 * list through replaceEntries, and the counts and shown list are then refreshed. Each rebuild
 * deletes the previous entries only after the model holds the new ones.
 */
#include "MXNotificationsController.h"

#include "MXNotificationItemDelegate.h"
#include "MXNotificationObject.h"
#include "MXNotificationsModel.h"
#include "core/MXImageController.h"
#include "net/MXAccountRefusal.h"
#include "net/MXAnswerPage.h"
#include "net/MXEndpoints.h"
#include "net/MXFacebookEngine.h"
#include "net/MXFacebookRequest.h"
#include "net/MXLogSink.h"
#include "net/MXStringValue.h"
#include "net/MXURLEscaping.h"
#include "platform/MXNotificationCenter.h"
#include "platform/MXPlainText.h"
#include "timelines/MXScroller.h"

#include <QButtonGroup>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

// Posted after each count change, with the total unread count as its text.
const QString MXNotificationsController::kUpdateCountNotification = QStringLiteral("Update Notifications Count");

namespace {

// Where a birthday item keeps the person's user id.
constexpr int kUserIDRole = Qt::UserRole + 100;

// Indexed by segment number, which is also each button's id in the selection bar, so the order of
// these arrays must follow the segment numbering.
const QString kHeaders[MXNotificationsController::kSegmentCount] = {
    QStringLiteral("Displaying Notifications"), QStringLiteral("Displaying Events"),
    QStringLiteral("Displaying Friend Invites"), QStringLiteral("Displaying Messages"),
    QStringLiteral("Displaying Birthdays"),
};
const QString kSegmentNames[MXNotificationsController::kSegmentCount] = {
    QStringLiteral("Notifications"), QStringLiteral("Events"), QStringLiteral("Friend Invites"),
    QStringLiteral("Messages"), QStringLiteral("Birthdays"),
};
const QString kSegmentIcons[MXNotificationsController::kSegmentCount] = {
    QStringLiteral("notificationsIcon"), QStringLiteral("clock_16"), QStringLiteral("system-users"),
    QStringLiteral("letter_16"), QStringLiteral("star"),
};

const QString kNoTitle = QStringLiteral("(No Title)");
const QString kUnknownHost = QStringLiteral("(Unknown Host)");
const QString kNoSubject = QStringLiteral("(No Subject)");
const QString kInviteFrom = QStringLiteral("Friend Invite From:");
const QString kInviteBody = QStringLiteral("...");
// "When: %a, %b %d at %I:%M %p" in Qt's letters.
const QString kEventDateFormat = QStringLiteral("'When: 'ddd, MMM dd 'at' hh:mm AP");
const QString kEventIcon = QStringLiteral("clock_16");
const QString kMessageIcon = QStringLiteral("letter_16");
const QString kBirthdayIcon = QStringLiteral("star");

// The grids' scroller background and the panel's own.
const QColor kScrollerBackground = QColor::fromRgbF(1.0, 1.0, 1.0, 0.9);
// Panel background colour, set on the root widget's Window palette role in makeBackgroundView.
const QColor kPanelBackground = QColor::fromRgbF(0.9, 0.9, 0.9);
// The five segments drawn as one capsule, the chosen one pressed in.
const QString kSelectionBarStyle = QStringLiteral(
    "QToolButton { border: 1px solid #8e8e8e; border-left-width: 0; padding: 2px 8px;"
    " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfdfd, stop:1 #e2e2e2); }"
    "QToolButton:checked { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #b9c4d3, stop:1 #d6dde7); }"
    "QToolButton#segment0 { border-left-width: 1px; border-top-left-radius: 4px; border-bottom-left-radius: 4px; }"
    "QToolButton#segment4 { border-top-right-radius: 4px; border-bottom-right-radius: 4px; }");
constexpr int kMargin = 10;
constexpr int kSegmentIconSize = 16;

// The web site's address, a slash, then the page; an empty page gives the site's root with a
// trailing slash.
QString socialPage(const QString &page)
{
    return MXEndpoints::url(MXEndpoints::SocialWeb) + QLatin1Char('/') + page;
}

// An id from the service put into one of its pages' addresses: an ordinary
// id passes unchanged, anything else cannot change the address's shape.
QString pageValue(const QJsonValue &value)
{
    return encodeQueryValue(stringValue(value));
}

// An id put into a Graph path, where a "/" or ".." of its own would lead
// the token elsewhere.
QString pathValue(const QJsonValue &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(stringValue(value)));
}

// A number the service may send as a number, a text or a flag.
qint64 integerValue(const QJsonValue &value)
{
    // Anything that does not read as a whole number, including a missing member, gives 0.
    return stringValue(value).trimmed().toLongLong();
}

// A count the service sends: never below 0, and never past what a count of
// this program holds.
qint32 countValue(const QJsonValue &value)
{
    // Widens first, then clamps: -3 gives 0, and 5000000000 gives 2147483647.
    return qint32(std::clamp<qint64>(integerValue(value), 0, std::numeric_limits<qint32>::max()));
}

// The member's text, or the fallback when it is missing, null or empty.
QString textOr(const QJsonValue &value, const QString &fallback)
{
    const QString text = stringValue(value);
    return text.isEmpty() ? fallback : text;
}

// A name of an answer, as an entry shows it.
QString nameOr(const QJsonValue &value, const QString &fallback)
{
    return MXPlainText::shownName(textOr(value, fallback));
}

// Counts the entries whose read flag is false.
qint32 unreadCount(const QList<MXNotificationObject *> &entries)
{
    return qint32(std::count_if(entries.cbegin(), entries.cend(),
                                [](const MXNotificationObject *entry) { return !entry->read(); }));
}

QJsonArray arrayOf(const QJsonValue &value)
{
    // Any value that is not an array, such as a missing member, null or an object, reads as an
    // empty array.
    return value.isArray() ? value.toArray() : QJsonArray();
}

} // namespace

MXNotificationsController::MXNotificationsController(MXFacebookEngine *engine, MXImageController *images,
                                                     QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_images(images)
{
}

MXNotificationsController::~MXNotificationsController()
{
    // The pop-up that shows the view may hold it; it goes with the panel.
    delete m_view.data();
}

void MXNotificationsController::setLog(MXLogSink *log)
{
    m_log = log;
}

// ---- The view ----

void MXNotificationsController::loadView()
{
    // Builds only once; later calls keep the existing widgets and their contents.
    if (m_view)
        return;
    buildView();
    m_unreadNotifs = 0;
    m_displayedArray = NotificationsSegment;
    // The button must be checked before changeSelection, which reads the checked id; setChecked
    // does not emit idClicked, so changeSelection is called directly.
    setSelectedSegment(NotificationsSegment);
    changeSelection();
    const QList<QAbstractScrollArea *> scrollViews{m_collectionView, m_collectionViewB, m_collectionViewC};
    // The scrollers are installed after the grids exist, since each one replaces a grid's vertical
    // scroll bar.
    for (QAbstractScrollArea *scrollView : scrollViews)
        installScroller(scrollView);
}

QWidget *MXNotificationsController::makeBackgroundView()
{
    auto *view = new QWidget;
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, kPanelBackground);
    view->setPalette(palette);
    return view;
}

void MXNotificationsController::installScroller(QAbstractScrollArea *scrollView)
{
    auto *scroller = new MXScroller;
    // The background is set through a static call, so it applies to every scroller, not just this
    // one.
    MXScroller::setBackground(kScrollerBackground);
    scrollView->setVerticalScrollBar(scroller);
    // Switching the scroller off and on makes the scroll view lay itself out
    // again around the new one.
    scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollView->viewport()->update();
}

void MXNotificationsController::buildView()
{
    m_view = makeBackgroundView();
    m_view->setObjectName(QStringLiteral("Notifications"));
    // The panel has a fixed size; the grids scroll rather than grow.
    m_view->setFixedSize(kViewWidth, kViewHeight);

    m_displaying = new QLabel;
    m_displaying->setObjectName(QStringLiteral("displaying"));
    QFont bold = m_displaying->font();
    bold.setBold(true);
    m_displaying->setFont(bold);

    m_markButton = new QPushButton(tr("Mark as Read"));
    m_markButton->setObjectName(QStringLiteral("markButton"));
    // The header keeps its height whether the button shows or not.
    QSizePolicy keepSpace = m_markButton->sizePolicy();
    // A hidden button still takes its space, so switching away from Notifications does not shift
    // the header or the grid.
    keepSpace.setRetainSizeWhenHidden(true);
    m_markButton->setSizePolicy(keepSpace);
    connect(m_markButton, &QPushButton::clicked, this, &MXNotificationsController::markRead);

    auto *header = new QHBoxLayout;
    header->addWidget(m_displaying, 1);
    header->addWidget(m_markButton);

    // The model is parented to the controller, and so are the entries; the model only holds
    // pointers to them.
    m_model = new MXNotificationsModel(this);
    m_collectionView = new QListView;
    m_collectionView->setObjectName(QStringLiteral("collectionView"));
    m_collectionView->setModel(m_model);
    setUpGrid(m_collectionView);
    connect(m_collectionView, &QListView::clicked, this, &MXNotificationsController::entryClicked);

    auto *layout = new QVBoxLayout(m_view);
    // The extra bottom margin leaves room for the arrow area of height kArrowHeight below the
    // content.
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin + kArrowHeight);
    layout->addWidget(buildSelectionBar(), 0, Qt::AlignHCenter);
    layout->addLayout(header);
    layout->addWidget(m_collectionView, 1);
    // The shared grid and the birthdays view both take the stretch; changeSelection always shows
    // exactly one of them.
    layout->addWidget(buildBirthdaysView(), 1);
}

QWidget *MXNotificationsController::buildSelectionBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("selectionBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_selectionBar = new QButtonGroup(bar);
    // Only one segment can be checked at a time, so checkedId names a single segment.
    m_selectionBar->setExclusive(true);
    for (int index = 0; index < kSegmentCount; ++index) {
        auto *button = new QToolButton;
        // The names segment0 and segment4 are what the style sheet matches to round the capsule's
        // two ends.
        button->setObjectName(QStringLiteral("segment%1").arg(index));
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIcon(QIcon(QPixmap::fromImage(MXNotificationObject::namedImage(kSegmentIcons[index]))));
        button->setIconSize(QSize(kSegmentIconSize, kSegmentIconSize));
        button->setToolTip(kSegmentNames[index]);
        // The count text stays 0 until updateRead writes the real numbers.
        button->setText(QStringLiteral("0"));
        m_selectionBar->addButton(button, index);
        row->addWidget(button);
    }
    connect(m_selectionBar, &QButtonGroup::idClicked, this, [this] { changeSelection(); });
    bar->setStyleSheet(kSelectionBarStyle);
    return bar;
}

QWidget *MXNotificationsController::buildBirthdaysView()
{
    m_bdayView = new QWidget;
    m_bdayView->setObjectName(QStringLiteral("bdayView"));
    m_collectionViewB = makeBirthdayGrid();
    m_collectionViewB->setObjectName(QStringLiteral("collectionViewB"));
    m_collectionViewC = makeBirthdayGrid();
    m_collectionViewC->setObjectName(QStringLiteral("collectionViewC"));
    auto *column = new QVBoxLayout(m_bdayView);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(tr("Today")));
    column->addWidget(m_collectionViewB, 1);
    column->addWidget(new QLabel(tr("This Month")));
    // The month grid gets twice the stretch of today's grid.
    column->addWidget(m_collectionViewC, 2);
    return m_bdayView;
}

// Items fill the width and grow with their texts; a click opens an item,
// nothing is selected, and the item under the pointer is lit.
void MXNotificationsController::setUpGrid(QListView *grid)
{
    // The delegate is parented to the grid, which lets its itemWidth fall back to this grid's
    // viewport width.
    grid->setItemDelegate(new MXNotificationItemDelegate(grid));
    // Adjust lays the items out again when the grid is resized, so their widths and wrapped
    // heights follow the new width.
    grid->setResizeMode(QListView::Adjust);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setMouseTracking(true);
}

QListWidget *MXNotificationsController::makeBirthdayGrid()
{
    auto *grid = new QListWidget;
    setUpGrid(grid);
    // A birthday item carries the person's user id, shown in its tool tip.
    connect(grid, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { bdayGoTo(item->data(kUserIDRole).toString()); });
    return grid;
}

QAbstractButton *MXNotificationsController::segment(int segment) const
{
    // Before the view is built there is no bar, and every segment reads as missing.
    return m_selectionBar ? m_selectionBar->button(segment) : nullptr;
}

int MXNotificationsController::selectedSegment() const
{
    // Gives -1 before the view is built, or when no button is checked.
    return m_selectionBar ? m_selectionBar->checkedId() : -1;
}

void MXNotificationsController::setSelectedSegment(int segment)
{
    if (QAbstractButton *button = this->segment(segment))
        button->setChecked(true);
}

void MXNotificationsController::entryClicked(const QModelIndex &index)
{
    // entryAt may give null for a row it does not hold; such a click does nothing.
    if (MXNotificationObject *entry = m_model->entryAt(index.row()))
        entry->goTo();
}

// ---- Switching lists ----

QList<MXNotificationObject *> *MXNotificationsController::listForSegment(int segment)
{
    // Birthdays and any other number have no entry list; changeSelection then gives the model an
    // empty one.
    switch (segment) {
    case NotificationsSegment:
        return &m_notificationsArray;
    case EventsSegment:
        return &m_eventsArray;
    case InvitesSegment:
        return &m_invitesArray;
    case MessagesSegment:
        return &m_messagesArray;
    default:
        return nullptr;
    }
}

void MXNotificationsController::changeSelection()
{
    if (!m_view)
        return;
    const int chosen = selectedSegment();
    // Ignores the call when no button is checked.
    if (chosen < 0 || chosen >= kSegmentCount)
        return;
    m_displayedArray = chosen;
    m_displaying->setText(kHeaders[chosen]);
    const QList<MXNotificationObject *> *list = listForSegment(chosen);
    // The model gets a copy of the chosen list, so a later rebuild must hand it the new list;
    // replaceEntries does this.
    m_model->setEntries(list ? *list : QList<MXNotificationObject *>());
    const bool birthdays = chosen == BirthdaysSegment;
    m_collectionView->setVisible(!birthdays);
    m_bdayView->setVisible(birthdays);
    m_markButton->setVisible(chosen == NotificationsSegment);
    // The button is enabled only while unread notifications remain, and changeSelection must run
    // again after the count changes for this to follow.
    m_markButton->setEnabled(m_unreadNotifs != 0);
}

// ---- Counting ----

void MXNotificationsController::updateRead()
{
    // In segment order, matching the buttons' ids.
    const qint32 counts[kSegmentCount] = {m_unreadNotifs, m_unreadEvents, m_unreadInvites, m_unreadMessages,
                                          m_unreadBdays};
    for (int index = 0; index < kSegmentCount; ++index) {
        if (QAbstractButton *button = segment(index))
            button->setText(QString::number(counts[index]));
    }
    // Events to come are shown as unread but are not waiting for the user.
    m_totalUnread = qint32(qMin<qint64>(qint64(m_unreadNotifs) + m_unreadInvites + m_unreadMessages + m_unreadBdays,
                                        std::numeric_limits<qint32>::max()));
    MXNotificationCenter::defaultCenter()->post(kUpdateCountNotification, QString::number(m_totalUnread));
}

// ---- Lists the tab hands over ----

void MXNotificationsController::newNotifications(const QJsonObject &rows)
{
    // App icons are stored first, so each notification built below can find its application's icon
    // address.
    storeAppIcons(arrayOf(rows.value(QLatin1String("apps"))));
    QList<MXNotificationObject *> fresh;
    for (const QJsonObject &row : objectRows(arrayOf(rows.value(QLatin1String("notifications"))),
                                             QStringLiteral("notifications")))
        fresh.append(notificationEntry(row));
    replaceEntries(m_notificationsArray, fresh);
    // The unread count comes from the new entries' flags, before updateRead shows it and
    // changeSelection shows the new list.
    m_unreadNotifs = unreadCount(fresh);
    updateRead();
    changeSelection();
}

void MXNotificationsController::storeAppIcons(const QJsonArray &apps)
{
    // Rows without an app id or icon address are skipped.
    for (const QJsonObject &app : objectRows(apps, QStringLiteral("applications"))) {
        const QString appID = stringValue(app.value(QLatin1String("app_id")));
        const QString icon = stringValue(app.value(QLatin1String("icon_url")));
        // The first address an application is seen with stays.
        if (!appID.isEmpty() && !icon.isEmpty() && !m_iconStorage.contains(appID))
            m_iconStorage.insert(appID, icon);
    }
}

MXNotificationObject *MXNotificationsController::notificationEntry(const QJsonObject &row)
{
    // Each entry is parented to the controller; replaceEntries deletes it at the next rebuild.
    auto *entry = new MXNotificationObject(this);
    // Only a text is a link; anything else opens the web site's home page.
    const QString href = row.value(QLatin1String("href")).toString();
    // A non-empty href is kept as given; goTo later refuses any target that is not a web page.
    entry->setHref(QUrl(href.isEmpty() ? socialPage(QString()) : href));
    entry->setTitle(stringValue(row.value(QLatin1String("title_text"))));
    entry->setDate(stringValue(row.value(QLatin1String("created_time"))));
    entry->setObjectID(stringValue(row.value(QLatin1String("notification_id"))));
    const QJsonValue body = row.value(QLatin1String("body_text"));
    // A body that is not a text is not set, so the entry's body stays as it was.
    if (body.isString())
        entry->setBody(body.toString());
    // A row with no app id, or an app with no stored address, gives an empty address, and the
    // entry keeps no icon.
    giveCachedIcon(entry, m_iconStorage.value(stringValue(row.value(QLatin1String("app_id")))));
    // is_unread above 0 means unread; a missing or unreadable value reads as 0, so read.
    entry->setRead(integerValue(row.value(QLatin1String("is_unread"))) <= 0);
    return entry;
}

// The image cache's rule: a picture it holds is used at once; otherwise the
// entry waits for the address's announcement, and the download is started
// when nobody has started it yet.
void MXNotificationsController::giveCachedIcon(MXNotificationObject *entry, const QString &address)
{
    if (address.isEmpty())
        return;
    // The address is normalised to its fully encoded form, so the key matches the image
    // controller's cache keys.
    const QString key = QUrl(address).toString(QUrl::FullyEncoded);
    const QVariant cached = m_images ? m_images->cache().value(key) : QVariant();
    // Three cases: a cached picture is used at once; otherwise the entry waits on the key; and a
    // download is asked for only when the cache holds nothing at all for the key.
    if (cached.typeId() == QMetaType::QImage) {
        entry->setImage(cached.value<QImage>());
        return;
    }
    entry->setImage(key);
    if (m_images && !cached.isValid())
        m_images->getImage(QUrl(key));
}

void MXNotificationsController::setRequests(const QJsonArray &rows)
{
    QList<MXNotificationObject *> fresh;
    for (const QJsonObject &row : objectRows(rows, QStringLiteral("friend requests")))
        fresh.append(inviteEntry(row));
    replaceEntries(m_invitesArray, fresh);
    // Every invite entry is made unread, so the count is simply the number of rows.
    m_unreadInvites = qint32(fresh.size());
    changeSelection();
}

QString MXNotificationsController::userName(const QString &id) const
{
    // An id with no known name shows the id itself.
    return MXPlainText::shownName(m_messageUsers.value(id, id));
}

MXNotificationObject *MXNotificationsController::inviteEntry(const QJsonObject &row)
{
    auto *entry = new MXNotificationObject(this);
    const QJsonValue sender = row.value(QLatin1String("uid_from"));
    const QString senderID = stringValue(sender);
    entry->setHref(QUrl(socialPage(QStringLiteral("?sk=ff"))));
    // The title is on two lines: the fixed label, then the sender's name indented by a space.
    entry->setTitle(QStringLiteral("%1\n %2").arg(kInviteFrom, userName(senderID)));
    entry->setDateString(QString());
    entry->setBody(kInviteBody);
    // Without a sender id, no picture is fetched and the entry keeps no icon.
    if (!senderID.isEmpty()) {
        const QString token = m_engine ? m_engine->accessToken() : QString();
        // The sender id is percent-encoded before it goes into the path; the access token is
        // appended as a query value.
        entry->setImage(QUrl(MXEndpoints::url(MXEndpoints::Graph)
                             + QStringLiteral("/%1/picture?access_token=%2").arg(pathValue(sender), token)));
    }
    entry->setRead(false);
    return entry;
}

void MXNotificationsController::setBdaysForToday(const QJsonArray &today, const QJsonArray &month)
{
    const QList<QJsonObject> todayRows = objectRows(today, QStringLiteral("today's birthdays"));
    const QList<QJsonObject> monthRows = objectRows(month, QStringLiteral("this month's birthdays"));
    // The raw rows are kept alongside the items built from them.
    m_bdayTodayArray = QJsonArray();
    for (const QJsonObject &row : todayRows)
        m_bdayTodayArray.append(row);
    m_bdayMonthArray = QJsonArray();
    for (const QJsonObject &row : monthRows)
        m_bdayMonthArray.append(row);
    showBirthdays(m_collectionViewB, todayRows);
    showBirthdays(m_collectionViewC, monthRows);
    // Only today's birthdays count as unread; this month's are shown as read.
    m_unreadBdays = qint32(todayRows.size());
    updateRead();
}

void MXNotificationsController::showBirthdays(QListWidget *grid, const QList<QJsonObject> &rows)
{
    if (!grid)
        return;
    grid->clear();
    // Items in today's grid get the unread tint, and items in the month grid do not.
    const bool today = grid == m_collectionViewB;
    const QImage icon = MXNotificationObject::namedImage(kBirthdayIcon);
    for (const QJsonObject &row : rows) {
        auto *item = new QListWidgetItem(grid);
        item->setData(MXNotificationsModel::TitleRole, nameOr(row.value(QLatin1String("name")), QString()));
        item->setData(MXNotificationsModel::BodyRole, stringValue(row.value(QLatin1String("birthday_date"))));
        item->setData(MXNotificationsModel::IconRole, icon);
        item->setData(MXNotificationsModel::ReadRole, !today);
        // The id the service gave is shown as the text it is, and kept
        // apart for opening the person's page.
        const QString uid = stringValue(row.value(QLatin1String("uid")));
        // Kept in its own role for bdayGoTo, separate from the displayed texts.
        item->setData(kUserIDRole, uid);
        item->setToolTip(MXPlainText::toolTip(uid));
    }
}

void MXNotificationsController::setEvents(const QJsonArray &rows)
{
    // Taken once, so every event is compared with the same instant.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<MXNotificationObject *> fresh;
    for (const QJsonObject &row : objectRows(rows, QStringLiteral("events")))
        fresh.append(eventEntry(row, now));
    replaceEntries(m_eventsArray, fresh);
    // Events to come count as unread.
    m_unreadEvents = unreadCount(fresh);
    changeSelection();
}

MXNotificationObject *MXNotificationsController::eventEntry(const QJsonObject &row, const QDateTime &now)
{
    auto *entry = new MXNotificationObject(this);
    entry->setHref(QUrl(socialPage(QStringLiteral("event.php?eid=") + pageValue(row.value(QLatin1String("eid"))))));
    entry->setTitle(QStringLiteral("%1\n-%2").arg(nameOr(row.value(QLatin1String("name")), kNoTitle),
                                                 nameOr(row.value(QLatin1String("host")), kUnknownHost)));
    bool known = false;
    // start_time must read as whole seconds since 1970 (UTC) for the event to count as dated.
    const qint64 start = stringValue(row.value(QLatin1String("start_time"))).trimmed().toLongLong(&known);
    const QDateTime startDate = QDateTime::fromSecsSinceEpoch(start, Qt::UTC);
    known = known && startDate.isValid();
    // An event without a start date is shown without one and waits for no one.
    entry->setDateString(known ? QLocale::system().toString(startDate.toLocalTime(), kEventDateFormat) : QString());
    // Events still to come are unread; past events and undated ones are read. For example, a start
    // an hour ahead shows the tint.
    entry->setRead(!known || startDate <= now);
    // The clock stays when the event has no picture, or one that is not on
    // the web.
    entry->setImage(MXNotificationObject::namedImage(kEventIcon));
    const QString picture = stringValue(row.value(QLatin1String("pic_small")));
    if (!picture.isEmpty())
        entry->setImage(QUrl(picture));
    entry->setBody(stringValue(row.value(QLatin1String("description"))));
    return entry;
}

void MXNotificationsController::setMessages(const QJsonArray &rows)
{
    QList<MXNotificationObject *> fresh;
    for (const QJsonObject &row : objectRows(rows, QStringLiteral("message threads")))
        fresh.append(messageEntry(row));
    // The unread count comes from the mailbox, not from these threads.
    replaceEntries(m_messagesArray, fresh);
    // m_unreadMessages is left unchanged here; messagesAnswered sets it from the mailbox set.
    changeSelection();
}

MXNotificationObject *MXNotificationsController::messageEntry(const QJsonObject &row)
{
    auto *entry = new MXNotificationObject(this);
    entry->setHref(
        QUrl(socialPage(QStringLiteral("?sk=messages&tid=") + pageValue(row.value(QLatin1String("thread_id"))))));
    const QString author = stringValue(row.value(QLatin1String("snippet_author")));
    entry->setTitle(QStringLiteral("%1\n-%2").arg(textOr(row.value(QLatin1String("subject")), kNoSubject),
                                                 userName(author)));
    // updated_time is handed over as text; setDate shows it relative to now, or shows no date when
    // it does not read as seconds.
    entry->setDate(stringValue(row.value(QLatin1String("updated_time"))));
    entry->setImage(MXNotificationObject::namedImage(kMessageIcon));
    entry->setBody(stringValue(row.value(QLatin1String("snippet"))));
    // An unread value above 0 marks the thread unread; missing or unreadable values read as 0, so
    // read.
    entry->setRead(integerValue(row.value(QLatin1String("unread"))) <= 0);
    return entry;
}

void MXNotificationsController::setUsers(const QJsonArray &rows)
{
    // A later row with the same id replaces the name an earlier one gave.
    for (const QJsonObject &row : objectRows(rows, QStringLiteral("people"))) {
        const QString id = stringValue(row.value(QLatin1String("id")));
        if (!id.isEmpty())
            m_messageUsers.insert(id, MXPlainText::shownName(stringValue(row.value(QLatin1String("name")))));
    }
}

void MXNotificationsController::replaceEntries(QList<MXNotificationObject *> &list,
                                               const QList<MXNotificationObject *> &fresh)
{
    // The old pointers are copied before the list is replaced, so they can still be deleted
    // afterwards.
    const QList<MXNotificationObject *> old = list;
    list = fresh;
    // The grid lets go of the old entries before they are dropped.
    if (m_model && listForSegment(m_displayedArray) == &list)
        m_model->setEntries(list);
    // Entries of the shown list are passed to the model only when their segment is shown; other
    // lists are simply swapped.
    qDeleteAll(old);
}

QList<QJsonObject> MXNotificationsController::objectRows(const QJsonArray &all, const QString &what)
{
    // Each row becomes an entry, many with a picture to fetch: no set gives
    // more of them than the largest page holds.
    qsizetype dropped = 0;
    // Rows past the page maximum are dropped, and one line on the log gives how many.
    const QJsonArray rows = MXAnswerPage::take(all, MXAnswerPage::kFacebookMaximum, &dropped);
    if (dropped > 0)
        logError(MXAnswerPage::droppedLine(dropped, MXAnswerPage::kFacebookMaximum));
    QList<QJsonObject> objects;
    objects.reserve(rows.size());
    for (const QJsonValue &row : rows) {
        // Rows that are not JSON objects are skipped and counted below.
        if (row.isObject())
            objects.append(row.toObject());
    }
    if (const qsizetype skipped = rows.size() - objects.size())
        logError(QStringLiteral("**Error: %1 of the %2 rows of %3 could not be read and were skipped.")
                     .arg(skipped)
                     .arg(rows.size())
                     .arg(what));
    return objects;
}

// ---- Answers ----

bool MXNotificationsController::requestRefused(const std::shared_ptr<MXFacebookRequest> &request)
{
    // Gives true for every request except the mark-read one, and false for a null request.
    return request && request->type() != MXFacebookEngine::MarkNotificationsRead;
}

void MXNotificationsController::requestSucceeded(const QString &text, const std::shared_ptr<MXFacebookRequest> &request)
{
    if (!request)
        return;
    switch (request->type()) {
    case MXFacebookEngine::Events:
        eventsAnswered(text);
        break;
    case MXFacebookEngine::MarkNotificationsRead:
        markReadAnswered(text, request->objectID());
        break;
    case MXFacebookEngine::MultiQuery:
        messagesAnswered(text);
        break;
    default:
        break;
    }
    // The segment counts and the posted total are refreshed after each answer, whatever its type.
    updateRead();
}

// The messages and events of a refused account answer with the refusal
// itself, which the main tab tells: nothing here says otherwise.
bool MXNotificationsController::isRefusal(const QString &text)
{
    return MXAccountRefusal::isFacebookRefusal(text);
}

void MXNotificationsController::eventsAnswered(const QString &text)
{
    const QJsonDocument answer = QJsonDocument::fromJson(text.toUtf8());
    // A refusal answer is not logged; any other unreadable answer leaves one error line and
    // changes nothing.
    if (!answer.isArray()) {
        if (!isRefusal(text))
            logError(QStringLiteral("**Error: The events answer could not be read."));
        return;
    }
    setEvents(answer.array());
}

void MXNotificationsController::markReadAnswered(const QString &text, const QString &sentIDs)
{
    const QString answer = text.trimmed();
    // Only an answer of 1 or true counts as success; any other answer leaves the count and the
    // flags as they were.
    if (answer != QLatin1String("1") && answer != QLatin1String("true"))
        return;
    m_unreadNotifs = 0;
    // The entries shown say so too, until the next rows say it themselves.
    const QStringList marked = sentIDs.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (MXNotificationObject *entry : std::as_const(m_notificationsArray)) {
        if (marked.contains(entry->objectID()))
            entry->setRead(true);
    }
}

// The answer of the messages query: one result set per member, found by its
// name, so that an error answer or a missing set changes nothing.
void MXNotificationsController::messagesAnswered(const QString &text)
{
    const QJsonDocument answer = QJsonDocument::fromJson(text.toUtf8());
    if (!answer.isArray()) {
        if (!isRefusal(text))
            logError(QStringLiteral("**Error: The messages answer could not be read."));
        return;
    }
    QHash<QString, QJsonArray> sets;
    // A member that is not an object reads as an empty one and is skipped for lack of a name; a
    // later set with the same name replaces an earlier one.
    for (const QJsonValue &set : answer.array()) {
        const QJsonObject object = set.toObject();
        const QString name = stringValue(object.value(QLatin1String("name")));
        const QJsonValue rows = object.value(QLatin1String("fql_result_set"));
        if (!name.isEmpty() && rows.isArray())
            sets.insert(name, rows.toArray());
    }
    const QJsonArray mailbox = sets.value(QStringLiteral("mailbox"));
    // The unread count is read from the mailbox set's first row; it is left unchanged when that
    // set is missing or empty.
    if (!mailbox.isEmpty() && mailbox.first().isObject())
        m_unreadMessages = countValue(mailbox.first().toObject().value(QLatin1String("unread_count")));
    // Names are stored before the messages and the invites, whose titles look senders up by id.
    if (sets.contains(QStringLiteral("actor_info")))
        setUsers(sets.value(QStringLiteral("actor_info")));
    if (sets.contains(QStringLiteral("messages")))
        setMessages(sets.value(QStringLiteral("messages")));
    if (sets.contains(QStringLiteral("requests")))
        setRequests(sets.value(QStringLiteral("requests")));
}

// ---- Marking read ----

void MXNotificationsController::markRead()
{
    // Nothing is sent when no notification is counted unread, or when there is no engine to send
    // it.
    if (m_unreadNotifs < 1 || !m_engine)
        return;
    QStringList ids;
    for (const MXNotificationObject *entry : std::as_const(m_notificationsArray)) {
        // Only unread entries that have an id are marked; with none, no request is made.
        if (!entry->read() && !entry->objectID().isEmpty())
            ids.append(entry->objectID());
    }
    if (ids.isEmpty())
        return;
    auto request = std::make_shared<MXFacebookRequest>();
    request->setType(MXFacebookEngine::MarkNotificationsRead);
    // The ids go as one comma-joined text, which markReadAnswered splits again.
    request->setObjectID(ids.join(QLatin1Char(',')));
    request->setDelegate(this);
    m_engine->sendRequest(request);
}

void MXNotificationsController::bdayGoTo(const QString &userID)
{
    if (userID.isEmpty())
        return;
    // The id is encoded as a query value, so it cannot change the address's shape.
    QDesktopServices::openUrl(QUrl(socialPage(QStringLiteral("profile.php?id=") + encodeQueryValue(userID))));
}

void MXNotificationsController::logError(const QString &text) const
{
    // Written through the sink set with setLog; before setLog, m_log is whatever it was
    // initialised to.
    MXLogSink::logErrorTo(m_log, text);
}
