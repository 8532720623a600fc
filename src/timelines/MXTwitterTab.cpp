#include "MXTwitterTab.h"

#include "MXListController.h"
#include "MXListObjectController.h"
#include "MXTabContentView.h"
#include "MXTabHost.h"
#include "MXTwitterDate.h"
#include "core/MXCollectionController.h"
#include "core/MXGrowlController.h"
#include "core/MXLogController.h"
#include "core/MXMurmex.h"
#include "core/MXNetworkController.h"
#include "core/MXSharedMurmex.h"
#include "core/MXTrends.h"
#include "net/MXAccountRefusal.h"
#include "net/MXTwitterEngine.h"
#include "net/MXTwitterRequest.h"
#include "platform/MXNotificationCenter.h"
#include "platform/MXPlainText.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXUserDefaults.h"

#include <QJsonObject>
#include <QLocale>
#include <QSet>
#include <QWidget>

#include <limits>

namespace {

using Type = MXTwitterEngine::RequestType;

const QString kUserChanged = QStringLiteral("Twitter user changed");

enum Segment : qint32 { TimelineSegment = 0, MessagesSegment = 1, MentionsSegment = 2 };

constexpr int kTooManyRequests = 429;
// The search API's older answer for the same.
constexpr int kEnhanceYourCalm = 420;

// The notice of a request with no feed of its own (saving a search, an
// action): no feed's good answer is its own.
constexpr qint32 kNoFeed = -1;

// Why a user tab's Info pane is empty: the profile comes with the user's
// posts.
const QString kProtectedNote =
    QStringLiteral("No profile to show: it comes with this user's posts, which the user protects.");
const QString kNoPostsNote = QStringLiteral("No profile to show: it comes with this user's posts, and none came.");

MXCollectionController *collection()
{
    MXMurmex *hub = murmex();
    return hub ? hub->collectionController() : nullptr;
}

MXTwitterEngine *twitterEngine()
{
    MXMurmex *hub = murmex();
    MXNetworkController *network = hub ? hub->networkController() : nullptr;
    return network ? network->twitterEngine() : nullptr;
}

QString signedInScreenName()
{
    MXCollectionController *c = collection();
    return c ? c->TWSN() : QString();
}

bool holdsItems(const MXListController *list)
{
    return list && list->count() > 0;
}

void repeat(QTimer &timer, int intervalMs, MXTwitterTab *tab, void (MXTwitterTab::*action)())
{
    QObject::connect(&timer, &QTimer::timeout, tab, action);
    timer.start(MXTimelineDelays::scaled(intervalMs));
}

qint32 readCount(const MXListController *list)
{
    qint32 read = 0;
    if (list) {
        for (MXListObjectController *item : list->controllerArray())
            read += item->read() ? 1 : 0;
    }
    return read;
}

qint32 itemCount(const MXListController *list)
{
    return list ? qint32(list->count()) : 0;
}

} // namespace

MXTwitterTab::MXTwitterTab(const QString &query, qint32 code, QObject *parent)
    : MXTab(QString(), parent)
{
    setUpWaitEnd();
    setService(0);
    setQuery(query);
    setRequest(code);
    m_refreshRate = refreshRate();
    if (code == kMainTabCode)
        setUpMainTab();
    else
        setUpSecondaryTab(code);

    auto content = std::make_unique<MXTabContentView>(layoutFor(code));
    content->setTab(this);
    setContentView(std::move(content));
    if (!mainTab())
        setListController(m_mainTimeline.get());

    runLater(kFirstRefreshDelayMs, [this] { firstFetch(); });
    if (!headerText().isNull())
        runLater(kHeaderTextDelayMs, [this] {
            if (contentView())
                contentView()->setString(headerText());
        });
}

MXTwitterTab::MXTwitterTab(Bare, QObject *parent)
    : MXTab(QString(), parent)
{
    setUpWaitEnd();
}

void MXTwitterTab::setUpWaitEnd()
{
    // Its time is the service's, not shortened as the tab's delays are.
    m_waitEnd.setSingleShot(true);
    m_waitEnd.setTimerType(Qt::PreciseTimer);
    connect(&m_waitEnd, &QTimer::timeout, this, &MXTwitterTab::waitEnded);
}

void MXTwitterTab::setMainTimeline(std::unique_ptr<MXListController> list)
{
    m_mainTimeline = std::move(list);
}

MXTwitterTab::~MXTwitterTab()
{
    if (!isClosed())
        close();
}

int MXTwitterTab::interval(int baseMs) const
{
    return baseMs * m_refreshRate;
}

void MXTwitterTab::setUpSecondaryTab(qint32 code)
{
    m_mainTimeline = newList();
    repeat(m_timelineTimer, interval(code == Type::Favorites ? kFavoritesIntervalMs : kTimelineIntervalMs), this,
           &MXTwitterTab::updateTimeline);
    setMainTab(false);
    m_selfID = query();
    if (code == Type::UserMentionsSearch || code == Type::UserFavorites) {
        MXTab::setActiveArray(code == Type::UserMentionsSearch ? MessagesSegment : MentionsSegment);
        m_bookmarkedTab = true;
    }
}

void MXTwitterTab::setUpMainTab()
{
    repeat(m_timelineTimer, interval(kTimelineIntervalMs), this, &MXTwitterTab::updateTimeline);
    repeat(m_messagesTimer, interval(kMessagesIntervalMs), this, &MXTwitterTab::updateMessages);
    repeat(m_trendsTimer, kTrendsIntervalMs, this, &MXTwitterTab::updateTrends);
    updateTrends();
    setMainTab(true);
    MXNotificationCenter::defaultCenter()->observe(kUserChanged, this, [this](const QVariant &) { userChanged(); });
    setRequest(Type::HomeTimeline);
}

QString MXTwitterTab::layoutFor(qint32 code)
{
    switch (code) {
    case kMainTabCode:
        return QStringLiteral("MXTwitterMainTab");
    case Type::Search:
    case Type::Favorites:
    case Type::ListStatuses:
        return QStringLiteral("MXTextTab");
    default:
        return QStringLiteral("MXTwitterUserTab");
    }
}

// The header line of the kind, or a null text for kinds without one.
QString MXTwitterTab::headerText() const
{
    if (mainTab())
        return QString();
    switch (request()) {
    case Type::Search:
        return QStringLiteral("Displaying search results for %1").arg(MXPlainText::shownName(query()));
    case Type::Favorites:
        return QStringLiteral("Displaying your favorites");
    case Type::ListStatuses:
        return QStringLiteral("Displaying List (%1)").arg(title());
    default:
        return QString();
    }
}

void MXTwitterTab::firstFetch()
{
    if (!m_bookmarkedTab) {
        updateTimeline();
        return;
    }
    // Opened on a user's mentions or favourites: the user's own timeline is
    // asked for first, only to fill the profile header.
    auto profile = makeRequest(Type::UserTimeline);
    profile->setUserID(m_selfID);
    newMXTRequest(profile);
}

QString MXTwitterTab::signedInUser() const
{
    return m_selfID.isEmpty() ? signedInScreenName() : m_selfID;
}

std::unique_ptr<MXListController> MXTwitterTab::newList()
{
    return std::make_unique<MXListController>(this);
}

QList<MXListController *> MXTwitterTab::ownLists() const
{
    QList<MXListController *> lists;
    for (MXListController *list : {m_mainTimeline.get(), m_messageTimeline.get(), m_otherTimeline.get()}) {
        if (list)
            lists.append(list);
    }
    return lists;
}

// ---- Refresh ----

void MXTwitterTab::updateTimeline()
{
    const QString user = signedInUser();
    if (user.isEmpty() || isWaiting())
        return;
    // A new segment or a deleted post makes what the list shows wrong at
    // once; any other rebuild keeps it until the answer that replaces it.
    const bool feedChanged = passes() == kPassesSegmentChanged || passes() == kPassesAfterDelete;
    setPasses(passes() + 1);
    m_refreshRate = refreshRate();
    if (passes() > kRebuildPasses / m_refreshRate) {
        setPasses(0);
        rebuildLists(feedChanged);
    } else if (mainTab() && m_mentionsDue) {
        updateMentions();
    }
    auto request = makeRequest(this->request());
    if (this->request() == Type::ListStatuses) {
        const qsizetype comma = query().indexOf(QLatin1Char(','));
        if (comma < 0) {
            MXLogController::writeError(QStringLiteral("**Error: List \"%1\" names no owner.").arg(query()));
            setIsProcessing(false);
            return;
        }
        request->setQuery(query().left(comma));
        request->setUserID(query().mid(comma + 1));
    } else {
        request->setQuery(query());
        request->setUserID(user);
    }
    MXListController *list = m_freshTimeline ? m_freshTimeline.get() : m_mainTimeline.get();
    if (holdsItems(list)) {
        request->setUpdate(true);
        request->setUpdateID(list->lastUpdate());
    }
    request->setContext(list);
    request->setPage(contentView() ? contentView()->page() : 0);
    setIsProcessing(newMXTRequest(request));
}

// The rebuilt lists are asked for empty, so that they fill afresh; the
// lists shown stay until the answers that replace them have come, so that a
// refusal or a wait (which may last a day) does not leave them empty.
void MXTwitterTab::rebuildLists(bool atOnce)
{
    if (!mainTab()) {
        if (!atOnce) {
            m_freshTimeline = newList();
            return;
        }
        m_freshTimeline.reset();
        replaceList(m_mainTimeline, newList());
        setListController(m_mainTimeline.get());
        return;
    }
    if (atOnce) {
        m_freshTimeline.reset();
        m_freshMessages.reset();
        for (std::unique_ptr<MXListController> *list : {&m_mainTimeline, &m_messageTimeline})
            replaceList(*list, newList());
    } else {
        m_freshTimeline = newList();
        m_freshMessages = newList();
    }
    m_freshMentions = newList();
    updateMentions();
    updateIndexes();
    setActiveArray(activeArray());
}

void MXTwitterTab::rebuildMainTabLists()
{
    for (std::unique_ptr<MXListController> *list : {&m_mainTimeline, &m_messageTimeline, &m_otherTimeline})
        replaceList(*list, newList());
    dropFreshLists();
    m_mentionsDue = false;
}

void MXTwitterTab::dropFreshLists()
{
    m_freshTimeline.reset();
    m_freshMessages.reset();
    m_freshMentions.reset();
}

// The old list lets go of its rows and hands the reading position on before
// the new one takes its place.
void MXTwitterTab::replaceList(std::unique_ptr<MXListController> &slot, std::unique_ptr<MXListController> &&with)
{
    if (slot)
        slot->prepRelease();
    slot = std::move(with);
}

std::shared_ptr<MXTwitterRequest> MXTwitterTab::makeRequest(qint32 type) const
{
    auto request = std::make_shared<MXTwitterRequest>();
    request->setType(type);
    request->setDelegate(const_cast<MXTwitterTab *>(this));
    return request;
}

bool MXTwitterTab::newMXTRequest(const std::shared_ptr<MXTwitterRequest> &request)
{
    if (!request)
        return false;
    bool sent = false;
    m_retries.sent(feedOf(request), request);
    if (MXTwitterEngine *engine = twitterEngine())
        sent = engine->sendRequest(request);
    if (request->type() != Type::UserRecentStatuses)
        MXLogController::write(QStringLiteral("Sent: ") + request->logString());
    return sent;
}

void MXTwitterTab::sendSelfFeed(qint32 type, MXListController *list)
{
    auto request = makeRequest(type);
    request->setUserID(signedInScreenName());
    if (holdsItems(list)) {
        request->setUpdate(true);
        request->setUpdateID(list->lastUpdate());
    }
    request->setContext(list);
    newMXTRequest(request);
}

void MXTwitterTab::updateMentions()
{
    // Asked for by the first home refresh after the wait.
    if (isWaiting()) {
        m_mentionsDue = true;
        return;
    }
    m_mentionsDue = false;
    sendSelfFeed(Type::Mentions, m_freshMentions ? m_freshMentions.get() : m_otherTimeline.get());
}

void MXTwitterTab::updateMessages()
{
    if (isWaiting())
        return;
    sendSelfFeed(Type::DirectMessages, m_freshMessages ? m_freshMessages.get() : m_messageTimeline.get());
}

void MXTwitterTab::updateIndexes()
{
    if (isWaiting())
        return;
    if (MXTabHost *host = MXTabHost::current()) {
        host->updateBookmarks(std::nullopt, 0);
        host->updateBookmarks(std::nullopt, 1);
    }
    for (const qint32 type : {Type::SubscribedLists, Type::OwnLists, Type::SavedSearches}) {
        auto request = makeRequest(type);
        request->setUserID(signedInScreenName());
        request->setDelegate(collection());
        newMXTRequest(request);
    }
}

void MXTwitterTab::updateTrends()
{
    // The fetcher hands the trends to the miner; it goes with the tab,
    // its fetch too.
    new MXTrends(this);
}

// ---- Segments, lists, sizes ----

void MXTwitterTab::setActiveArray(qint32 index)
{
    // Another feed of the user: what was said of the one left is not about it.
    if (!mainTab() && index != activeArray())
        forgetNotices();
    MXTab::setActiveArray(index);
    if (mainTab()) {
        if (index == MessagesSegment)
            setListController(m_messageTimeline.get());
        else if (index == MentionsSegment)
            setListController(m_otherTimeline.get());
        else
            setListController(m_mainTimeline.get());
        return;
    }
    setPasses(kPassesSegmentChanged);
    static constexpr qint32 kSegmentRequests[] = {Type::UserTimeline, Type::UserMentionsSearch, Type::UserFavorites};
    if (index >= 0 && index < 3)
        setRequest(kSegmentRequests[index]);
}

void MXTwitterTab::setListController(MXListController *list)
{
    if (list && list != listController() && isFront() && contentView())
        contentView()->setSubview(list->instantView());
    MXTab::setListController(list);
}

void MXTwitterTab::setTitle(const QString &title)
{
    MXTab::setTitle(title);
    if (request() == Type::ListStatuses && contentView())
        contentView()->setString(QStringLiteral("Displaying List (%1)").arg(MXTab::title()));
}

void MXTwitterTab::forceReload()
{
    MXTab::forceReload();
    updateTimeline();
    if (mainTab()) {
        updateMessages();
        updateTrends();
    }
}

void MXTwitterTab::adjustSizes()
{
    const QRectF area = superFrame();
    for (MXListController *list : ownLists())
        list->resizeRect(area);
}

void MXTwitterTab::markRead()
{
    const QList<MXListController *> lists =
        mainTab() ? ownLists() : QList<MXListController *>{m_mainTimeline.get()};
    for (MXListController *list : lists) {
        if (!list)
            continue;
        for (MXListObjectController *item : list->controllerArray())
            item->checkRead();
    }
    updateCount();
}

void MXTwitterTab::updateCount()
{
    qint32 home = itemCount(m_mainTimeline.get());
    qint32 messages = itemCount(m_messageTimeline.get());
    qint32 unread = home + messages + itemCount(m_otherTimeline.get());
    const qint32 homeRead = readCount(m_mainTimeline.get());
    home -= homeRead;
    unread -= homeRead;
    MXMurmex *hub = murmex();
    if (mainTab()) {
        const qint32 messagesRead = readCount(m_messageTimeline.get());
        messages -= messagesRead;
        // Mentions count on the tab but are not reported to the hub.
        unread -= messagesRead + readCount(m_otherTimeline.get());
        if (hub) {
            hub->setTwCount(home);
            hub->setDmCount(messages);
        }
    }
    setUnreadCount(unread);
    setObjectCount(unread);
    if (hub)
        hub->updateCount();
}

void MXTwitterTab::userChanged()
{
    if (contentView())
        contentView()->setTab(this);
    // Another account: what the service said of the last one is past.
    m_waitUntil = QDateTime();
    forgetNotices();
    setPasses(0);
    rebuildMainTabLists();
    setActiveArray(activeArray());
    updateTimeline();
    updateMessages();
    updateMentions();
    updateIndexes();
}

void MXTwitterTab::close()
{
    for (MXListController *list : ownLists())
        list->prepRelease();
    dropFreshLists();
    for (QTimer *timer : {&m_timelineTimer, &m_trendsTimer, &m_messagesTimer, &m_waitEnd})
        timer->stop();
    m_mainTimeline.reset();
    m_messageTimeline.reset();
    m_otherTimeline.reset();
    MXNotificationCenter::defaultCenter()->removeObserver(this);
    m_retries.clear();
    MXTab::close();
}

// ---- Answers ----

void MXTwitterTab::handleNewData(const QJsonArray &statuses, const std::shared_ptr<MXTwitterRequest> &request,
                                 MXListController *target)
{
    Q_UNUSED(request);
    announceBatch();
    if (!target)
        return;
    // Two fetches of one feed can overlap (the first refresh and a sign-in,
    // a retry and the timer) and answer the same posts: a post the list
    // already holds is not added again.
    QSet<QString> held;
    for (const MXListObjectController *item : target->controllerArray())
        held.insert(item->objectID());
    // The service lists newest first; items are made oldest first.
    QList<MXListObjectController *> items;
    items.reserve(statuses.size());
    for (qsizetype i = statuses.size() - 1; i >= 0; --i) {
        const QJsonValue status = statuses.at(i);
        if (!status.isObject())
            continue;
        auto *item = new MXListObjectController(target, status.toObject());
        if (!item->objectID().isEmpty() && held.contains(item->objectID())) {
            delete item;
            continue;
        }
        held.insert(item->objectID());
        items.append(item);
    }
    if (items.isEmpty())
        return;
    target->addViews(items);
    updateCount();
    runLater(kRecountDelayMs, [this] { updateCount(); });
}

bool MXTwitterTab::isCurrent(const std::shared_ptr<MXTwitterRequest> &request) const
{
    // Requests that fill no list (actions, the profile of a bookmarked tab).
    if (!request || !request->hasContext())
        return true;
    const QObject *list = request->context();
    if (!list)
        return false;
    switch (request->type()) {
    case Type::Mentions:
        return list == m_otherTimeline.get() || list == m_freshMentions.get();
    case Type::DirectMessages:
        return list == m_messageTimeline.get() || list == m_freshMessages.get();
    default:
        // A user tab's segments share one list, rebuilt for each feed.
        return (list == m_mainTimeline.get() || list == m_freshTimeline.get())
               && (mainTab() || request->type() == MXTab::request());
    }
}

// A list a rebuild asked for has its answer: it takes the shown one's place.
// An answer that is no list at all replaces nothing.
void MXTwitterTab::takeFreshList(const QJsonValue &answer, const std::shared_ptr<MXTwitterRequest> &request)
{
    const QObject *list = request && request->hasContext() ? request->context() : nullptr;
    if (!list || !answer.isArray())
        return;
    if (list == m_freshTimeline.get())
        replaceList(m_mainTimeline, std::move(m_freshTimeline));
    else if (list == m_freshMessages.get())
        replaceList(m_messageTimeline, std::move(m_freshMessages));
    else if (list == m_freshMentions.get())
        replaceList(m_otherTimeline, std::move(m_freshMentions));
    else
        return;
    if (mainTab())
        setActiveArray(activeArray());
    else
        setListController(m_mainTimeline.get());
    // An empty answer adds nothing that would count again.
    updateCount();
}

void MXTwitterTab::statusesReceived(const QJsonValue &statuses, const std::shared_ptr<MXTwitterRequest> &request)
{
    const bool current = isCurrent(request);
    if (current)
        takeFreshList(statuses, request);
    const QJsonArray answer = statuses.toArray();
    // The user's own statuses show the header's profile whatever list they
    // were asked for.
    const qint32 feed = MXTab::request();
    if (!answer.isEmpty() && !mainTab() && feed != Type::Favorites && feed != Type::ListStatuses
        && !m_userInformationLoaded)
        fillProfile(answer);
    // Follow asks only of a service that answered with a list.
    if (request)
        nameUser(*request, kNoPostsNote, statuses.isArray());
    if (answer.isEmpty())
        return;
    if (!current)
        return;
    if (m_bookmarkedTab) {
        m_bookmarkedTab = false;
        updateTimeline();
        return;
    }
    setIsProcessing(false);
    MXListController *target = request && request->type() == Type::Mentions ? m_otherTimeline.get()
                                                                             : m_mainTimeline.get();
    handleNewData(answer, request, target);
}

// The header shows the tab's user, so only a status of that user fills it:
// a favourites answer starts with someone else's post.
void MXTwitterTab::fillProfile(const QJsonArray &statuses)
{
    const QJsonObject user = statuses.first().toObject().value(QLatin1String("user")).toObject();
    if (user.value(QLatin1String("screen_name")).toString().compare(m_selfID, Qt::CaseInsensitive) != 0)
        return;
    m_userInformationLoaded = true;
    if (contentView())
        contentView()->setInformation(user);
}

void MXTwitterTab::directMessagesReceived(const QJsonValue &messages,
                                          const std::shared_ptr<MXTwitterRequest> &request)
{
    if (!isCurrent(request))
        return;
    takeFreshList(messages, request);
    const QJsonArray answer = messages.toArray();
    if (answer.isEmpty())
        return;
    MXMurmex *hub = murmex();
    if (hub && !hub->DMReadDate().isValid()) {
        // Messages already there on first use count as read.
        const QString newest = answer.first().toObject().value(QLatin1String("created_at")).toString();
        hub->setDMReadDate(MXTwitterDate::createTwitterDate(newest));
    }
    handleNewData(answer, request, m_messageTimeline.get());
}

void MXTwitterTab::searchesReceived(const QJsonValue &results, const std::shared_ptr<MXTwitterRequest> &request)
{
    if (!isCurrent(request))
        return;
    takeFreshList(results, request);
    const QJsonArray answer = results.toArray();
    if (!answer.isEmpty())
        handleNewData(answer, request, m_mainTimeline.get());
}

void MXTwitterTab::requestSucceeded(const std::shared_ptr<MXTwitterRequest> &request)
{
    QString notice;
    switch (request ? request->type() : 0) {
    case Type::Follow:
        notice = QStringLiteral("Now receiving updates for %1.").arg(request->targetID());
        break;
    case Type::Unfollow:
        notice = QStringLiteral("No longer receiving updates for %1.").arg(request->targetID());
        break;
    case Type::Favorite:
        notice = QStringLiteral("Tweet favorited.");
        break;
    case kDeleteRequest:
        notice = QStringLiteral("Tweet deleted.");
        setPasses(kPassesAfterDelete);
        updateTimeline();
        break;
    case Type::SaveSearch:
        notice = QStringLiteral("Saved Search: %1.").arg(request->query());
        updateIndexes();
        break;
    case Type::Repost:
        notice = QStringLiteral("Retweeted: %1.").arg(request->query());
        break;
    default:
        break;
    }
    if (!notice.isEmpty()) {
        MXMurmex *hub = murmex();
        if (MXGrowlController *growl = hub ? hub->growlController() : nullptr)
            growl->newSticky(notice);
        MXLogController::write(notice);
    }
    // A late answer for a list no longer shown ends nothing: the fetch of
    // the list shown now may still be on its way.
    if (isCurrent(request))
        setIsProcessing(false);
    feedAnswered(request);
}

bool MXTwitterTab::isRetried(const MXError &error)
{
    return error.description.contains(QLatin1String("timed out")) || error.description.contains(QLatin1String("503"));
}

bool MXTwitterTab::isRefusal(const MXError &error)
{
    return error.domain == QLatin1String("HTTP") && error.code == MXAccountRefusal::kUnauthorized;
}

// The service's words when the account's token or signature failed, in its
// old and its newer answers.
bool MXTwitterTab::credentialsFailed(const QString &serviceText)
{
    return serviceText.contains(QLatin1String("Could not authenticate you"), Qt::CaseInsensitive)
           || serviceText.contains(QLatin1String("Invalid or expired token"), Qt::CaseInsensitive);
}

// Another user's posts, a list or a search: the service may keep them from
// this account ("Not authorized": a protected user) while the account
// itself is fine. The account's own feeds are never closed to it.
bool MXTwitterTab::isClosableFeed(const MXTwitterRequest &request)
{
    switch (request.type()) {
    case Type::UserTimeline:
    case Type::UserFavorites:
    case Type::UserMentionsSearch:
        return request.userID().compare(signedInScreenName(), Qt::CaseInsensitive) != 0;
    case Type::ListStatuses:
    case Type::Search:
        return true;
    default:
        return false;
    }
}

QString MXTwitterTab::closedFeedNotice(qint32 type, const QString &name, const QString &account)
{
    const QString who = MXAccountRefusal::accountWords(account);
    const QString shown = MXPlainText::shownName(name);
    if (name.isEmpty())
        return QStringLiteral("Twitter does not show the posts of this tab to %1.").arg(who);
    switch (type) {
    case Type::UserTimeline:
    case Type::UserFavorites: {
        const QString what = type == Type::UserFavorites ? QStringLiteral("favorites") : QStringLiteral("posts");
        return QStringLiteral("Twitter does not show @%1's %2 to %3: @%1 protects them, and only followers @%1 has "
                              "approved can see them.")
            .arg(shown, what, who);
    }
    case Type::ListStatuses:
        return QStringLiteral("Twitter does not show the posts of the list “%1” to %2.").arg(shown, who);
    case Type::Search:
        return QStringLiteral("Twitter does not show the results of the search for “%1” to %2.")
            .arg(shown, who);
    default:
        return QStringLiteral("Twitter does not show the posts of this tab to %1.").arg(who);
    }
}

// What the closed feed is called: the user, the list by the name the tab
// shows, or the search's words.
QString MXTwitterTab::closedFeedName(const MXTwitterRequest &request) const
{
    switch (request.type()) {
    case Type::ListStatuses:
        return title().isEmpty() ? request.query() : title();
    case Type::Search:
        return request.query();
    default:
        return request.userID();
    }
}

bool MXTwitterTab::isTooManyRequests(const MXError &error)
{
    return error.domain == QLatin1String("HTTP") && (error.code == kTooManyRequests || error.code == kEnhanceYourCalm);
}


QString MXTwitterTab::waitNotice(const QDateTime &until, const QDateTime &now)
{
    if (!until.isValid())
        return QStringLiteral("Twitter has had too many requests from this account and asks to wait. This tab asks "
                              "again at its next refresh.");
    const QDateTime local = until.toLocalTime();
    QString when = QLocale::c().toString(local.time(), QStringLiteral("HH:mm"));
    if (local.date() != now.toLocalTime().date())
        when += QLocale::c().toString(local.date(), QStringLiteral(" 'on' d MMM"));
    return QStringLiteral("Twitter has had too many requests from this account and asks to wait until %1. This tab "
                          "asks nothing more until then.")
        .arg(when);
}

// Shown in the tab, not only in the log: a refused feed leaves the tab
// empty, and nothing else would say why. Only a refusal of the account
// itself asks to sign in again.
void MXTwitterTab::tellRefusal(const std::shared_ptr<MXTwitterRequest> &request, const MXError &error)
{
    MXTwitterEngine *engine = twitterEngine();
    const QString account = engine ? engine->username() : QString();
    const qint32 feed = noticeKey(request);
    if (request && isClosableFeed(*request) && !credentialsFailed(error.serviceText)) {
        tell(feed, closedFeedNotice(request->type(), closedFeedName(*request), account));
        nameUser(*request, kProtectedNote, true);
    } else {
        tell(feed, refusalNotice(QStringLiteral("Twitter"), account));
        if (request)
            nameUser(*request, kNoPostsNote, false);
    }
}

// The header waits for a post of the tab's user, which a closed feed, a
// failed one or one of other users' posts never brings: it names them by the
// screen name the tab was opened with, and the Info pane says why it holds
// nothing. Follow works when the account may ask (a request to follow, for a
// protected user).
void MXTwitterTab::nameUser(const MXTwitterRequest &request, const QString &note, bool askFollowing)
{
    const bool usersFeed = request.type() == Type::UserTimeline || request.type() == Type::UserFavorites
                           || request.type() == Type::UserMentionsSearch;
    MXTabContentView *content = contentView();
    if (!usersFeed || mainTab() || m_userInformationLoaded || m_selfID.isEmpty() || !content || !content->nameField())
        return;
    if (content->information().isEmpty())
        content->setInformation(QJsonObject{{QStringLiteral("screen_name"), m_selfID}}, askFollowing);
    content->setProfileNote(note);
}

// The home timeline, messages and mentions fail together: the log gets one
// line for what they all say, and one per outage, however often they are
// asked again.
void MXTwitterTab::tell(qint32 feed, const QString &notice)
{
    m_notices.insert(feed, notice);
    if (contentView() && contentView()->notice() == notice)
        return;
    MXLogController::writeError(QStringLiteral("**Error: ") + notice);
    if (contentView())
        contentView()->setNotice(notice);
}

void MXTwitterTab::tellWait(qint32 feed, const QDateTime &until)
{
    if (!isWaiting())
        m_waitUntil = QDateTime();
    if (until.isValid() && (!m_waitUntil.isValid() || until > m_waitUntil))
        m_waitUntil = until;
    tell(feed, waitNotice(m_waitUntil, QDateTime::currentDateTime()));
    awaitWaitEnd();
}

// A feed's wait notice goes with the feed's next good answer; one with no
// feed of its own has nothing that would answer, so the wait's end takes it.
void MXTwitterTab::awaitWaitEnd()
{
    if (!isWaiting())
        return;
    const qint64 left = QDateTime::currentDateTimeUtc().msecsTo(m_waitUntil) + 1;
    m_waitEnd.start(int(qMin<qint64>(left, std::numeric_limits<int>::max())));
}

void MXTwitterTab::waitEnded()
{
    // Woken early (a wait of weeks), or the wait grew meanwhile.
    if (isWaiting()) {
        awaitWaitEnd();
        return;
    }
    if (m_notices.remove(kNoFeed) > 0)
        showNotices();
}

qint32 MXTwitterTab::noticeKey(const std::shared_ptr<MXTwitterRequest> &request)
{
    if (!request)
        return kNoFeed;
    return request->hasContext() ? request->type() : kNoFeed;
}

bool MXTwitterTab::isWaiting() const
{
    return m_waitUntil.isValid() && QDateTime::currentDateTimeUtc() < m_waitUntil;
}

// A notice is about the feed that failed: another feed answering well, an
// action or a neighbour, does not take it away.
void MXTwitterTab::feedAnswered(const std::shared_ptr<MXTwitterRequest> &request)
{
    if (!request || isWaiting())
        return;
    // A notice with no feed of its own goes at any good answer: the service
    // takes the account's requests again.
    const bool feedless = m_notices.remove(kNoFeed) > 0;
    const bool own = request->hasContext() && m_notices.remove(request->type()) > 0;
    if (feedless || own)
        showNotices();
}

void MXTwitterTab::showNotices()
{
    if (m_notices.isEmpty())
        m_waitUntil = QDateTime();
    if (contentView())
        contentView()->setNotice(m_notices.isEmpty() ? QString() : m_notices.last());
}

void MXTwitterTab::forgetNotices()
{
    if (isWaiting())
        return;
    m_notices.clear();
    m_waitUntil = QDateTime();
    if (contentView())
        contentView()->setNotice(QString());
}

// One retry at a time for each feed: a refresh meanwhile asks in its place.
void MXTwitterTab::retryLater(const std::shared_ptr<MXTwitterRequest> &request)
{
    const QString feed = feedOf(request);
    const std::optional<MXFeedRetries::Turn> turn = m_retries.retry(feed, request);
    if (!turn)
        return;
    MXLogController::write(QStringLiteral("Connection timed out. Retrying.."));
    runLater(kRetryDelayMs, [this, request, feed, turn = *turn] {
        // Asked again only for a list still shown, and not while the
        // service asks to wait.
        if (m_retries.isDue(feed, turn) && isCurrent(request) && !isWaiting())
            newMXTRequest(request);
    });
}

QString MXTwitterTab::feedOf(const std::shared_ptr<MXTwitterRequest> &request)
{
    return request ? QString::number(request->type()) : QString();
}

void MXTwitterTab::requestFailed(const std::shared_ptr<MXTwitterRequest> &request, const MXError &error)
{
    const QString text = error.description;
    if (request && request->type() == Type::SendDirectMessage) {
        MXLogController::writeError(QStringLiteral(
            "**Error sending message. (Are you sure user is following you? Twitter only allows direct messages "
            "between mutual friends.)"));
    } else if (isRetried(error)) {
        retryLater(request);
    } else if (isRefusal(error)) {
        tellRefusal(request, error);
    } else if (isTooManyRequests(error)) {
        tellWait(noticeKey(request), error.retryAt);
    } else if (text.contains(QLatin1String("HTTP error 400"))) {
        MXLogController::writeError(QStringLiteral("**Error: Twitter hourly request limit reached."));
    } else if (!error.told) {
        MXLogController::writeError(QStringLiteral("**Error: %1 ").arg(text));
    }
    // A refusal names the user with its notice.
    if (request && !isRetried(error) && !isRefusal(error))
        nameUser(*request, kNoPostsNote, false);
    if (!isCurrent(request))
        return;
    // Mentions are not fetched on a timer of their own: unless the request
    // is tried again, the next home refresh asks for them again.
    if (request && request->type() == Type::Mentions && !isRetried(error))
        m_mentionsDue = true;
    setIsProcessing(false);
}
