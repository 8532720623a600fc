#include "MXFacebookTab.h"

#include "MXListChildController.h"
#include "MXListController.h"
#include "MXListObjectController.h"
#include "MXListView.h"
#include "MXNotificationsFeed.h"
#include "MXTabContentView.h"
#include "core/MXCollectionController.h"
#include "core/MXImageController.h"
#include "core/MXLogController.h"
#include "core/MXMurmex.h"
#include "core/MXNetworkController.h"
#include "core/MXPreferencesController.h"
#include "core/MXSharedMurmex.h"
#include "core/MXTheme.h"
#include "net/MXAccountRefusal.h"
#include "net/MXAnswerPage.h"
#include "net/MXFacebookEngine.h"
#include "net/MXFacebookRequest.h"
#include "net/MXStringValue.h"
#include "platform/MXNotificationCenter.h"
#include "platform/MXPlainText.h"
#include "platform/MXTimelineDelays.h"

#include <QJsonParseError>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace {

constexpr qint32 kSocialNetwork = 1;
const QString kUserChanged = QStringLiteral("Facebook user changed");
const QString kMethod = QStringLiteral("FQL.multiquery");
const QString kStreamColumns =
    QStringLiteral("SELECT post_id, actor_id, target_id, message, likes, attachment, created_time, comments FROM stream "
                   "WHERE ");
const QString kTokenUserStart = QStringLiteral("-");
const QString kTokenUserEnd = QStringLiteral("%7C");
// What an answer holds when the service timed out or the token is refused
// for the moment: both pass if asked again.
const QString kErrorMark = QStringLiteral("error_code");

// Member texts of the multiqueries; "%1" is the user id. "%23" is the
// escaped "#" by which one member names another.
const QString kActorsMain = QStringLiteral(
    "SELECT id, name, pic_square FROM profile WHERE id IN (SELECT actor_id, target_id FROM %23user_stream) OR id IN "
    "(SELECT fromid FROM comment WHERE post_id IN (SELECT post_id FROM %23user_stream))");
const QString kActorsWall =
    QStringLiteral("SELECT id, name, pic_square FROM profile WHERE id IN (SELECT actor_id, target_id FROM %23user_stream)");
const QString kSelf = QStringLiteral("SELECT name, id FROM profile WHERE id=%1");
const QString kNotifications = QStringLiteral(
    "SELECT notification_id, app_id, sender_id, href, title_text, body_text, created_time, is_unread FROM notification "
    "WHERE recipient_id=%1");
const QString kApps =
    QStringLiteral(" SELECT icon_url, app_id FROM application WHERE app_id IN (SELECT app_id FROM %23notifications)");
const QString kNotes = QStringLiteral(
    "SELECT content, title, created_time, note_id FROM note WHERE note_id IN (SELECT note_id FROM note WHERE uid=%1 LIMIT "
    "30)");
const QString kMailbox = QStringLiteral("SELECT folder_id, name, unread_count FROM mailbox_folder WHERE folder_id=0");
const QString kMessages = QStringLiteral(
    "SELECT thread_id,subject,updated_time,snippet,snippet_author,unread FROM thread WHERE folder_id=0 LIMIT 20");
const QString kRequests = QStringLiteral("SELECT uid_from FROM friend_request WHERE uid_to=%1");
const QString kMessageActors = QStringLiteral(
    "SELECT id, name FROM profile WHERE id IN (SELECT snippet_author FROM %23messages) OR id IN (SELECT uid_from FROM "
    "%23requests)");
const QString kBirthdays =
    QStringLiteral("SELECT uid, name, birthday_date FROM user WHERE uid IN (SELECT uid2 FROM friend WHERE uid1=%1)");

MXMurmex *hub()
{
    return murmex();
}

MXCollectionController *collection()
{
    return hub() ? hub()->collectionController() : nullptr;
}

MXNotificationsFeed *panel()
{
    return hub() ? hub()->notificationsFeed() : nullptr;
}

// The panel answers the requests sent on its behalf.
QObject *panelDelegate()
{
    MXNotificationsFeed *feed = panel();
    return feed ? feed->answerDelegate() : nullptr;
}

MXImageController *imageCache()
{
    return hub() ? hub()->imageController() : nullptr;
}

bool hasAccounts()
{
    MXPreferencesController *prefs = hub() ? hub()->preferencesController() : nullptr;
    return prefs && !prefs->facebookUsers().isEmpty();
}

// A JSON string literal of the text, quotes included.
QString jsonString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // ["..."] less its brackets.
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Puts the picture into the image cache unless it is there or coming.
void fetchIntoCache(const QJsonValue &address)
{
    const QString text = stringValue(address);
    MXImageController *images = imageCache();
    const QUrl url(text);
    if (text.isEmpty() || !images || !url.isValid() || url.isRelative())
        return;
    if (!images->cache().contains(url.toString(QUrl::FullyEncoded)))
        images->getImage(url);
}

} // namespace

// ---- Construction ----

MXFacebookTab::MXFacebookTab(const QString &query, qint32 code, QObject *parent)
    : MXTab(QString(), parent)
{
    setService(kSocialNetwork);
    setRequest(code);
    MXTab::setActiveArray(NewsFeed);
    setPasses(0);
    const bool main = code == kMainTabCode;
    if (!main) {
        m_list = newList();
        setQuery(query);
        m_selfID = query;
        setMainTab(false);
        runLater(kFirstRefreshDelayMs, [this] { updateTimeline(); });
    } else {
        setMainTab(true);
        MXNotificationCenter::defaultCenter()->observe(kUserChanged, this, [this](const QVariant &) { userChanged(); });
    }
    startReloadTimer(kRefreshIntervalMs * refreshRate());
    auto content =
        std::make_unique<MXTabContentView>(main ? QStringLiteral("MXFacebookMainTab") : QStringLiteral("MXFacebookWallTab"));
    content->setTab(this);
    setContentView(std::move(content));
    setListController(m_list.get());
}

MXFacebookTab::MXFacebookTab(Bare, QObject *parent)
    : MXTab(QString(), parent)
{
    setService(kSocialNetwork);
}

MXFacebookTab::~MXFacebookTab()
{
    if (!isClosed())
        close();
}

void MXFacebookTab::setList(std::unique_ptr<MXListController> list)
{
    m_list = std::move(list);
}

std::unique_ptr<MXListController> MXFacebookTab::newList()
{
    return std::make_unique<MXListController>(this);
}

MXFacebookEngine *MXFacebookTab::engine()
{
    MXNetworkController *network = hub() ? hub()->networkController() : nullptr;
    return network ? network->facebookEngine() : nullptr;
}

void MXFacebookTab::sendRequest(const std::shared_ptr<MXFacebookRequest> &request)
{
    m_retries.sent(feedOf(request), request);
    if (MXFacebookEngine *social = engine())
        social->sendRequest(request);
    else
        setIsProcessing(false);
}

// ---- The texts ----

QString MXFacebookTab::member(const QString &name, const QString &query)
{
    return jsonString(name) + QLatin1Char(':') + jsonString(query);
}

QString MXFacebookTab::feedCondition(qint32 segment, bool mainTab, const QString &selfID)
{
    switch (segment) {
    case StatusUpdates:
        return QStringLiteral("filter_key='app_2915120374'");
    case GroupsPages:
        return QStringLiteral("filter_key='pp'");
    case PhotoAlbums:
        return QStringLiteral("filter_key='app_2305272732'");
    default:
        return mainTab ? QStringLiteral("source_id IN (SELECT target_id FROM connection WHERE source_id=%1)").arg(selfID)
                       : QStringLiteral("source_id=%1").arg(selfID);
    }
}

QString MXFacebookTab::streamMember(const QString &condition, std::optional<qint64> since, qint32 page,
                                    std::optional<qint64> pageBound)
{
    QString query;
    if (since) {
        // A list that holds posts only ever asks for newer ones.
        query = kStreamColumns + condition + QStringLiteral(" AND created_time > %1").arg(*since)
                + QStringLiteral(" LIMIT 30");
    } else {
        // Past the first page, the posts older than the page's bound; a page
        // whose bound is not known yet starts from the newest.
        const QString tail = page > 1 && pageBound ? QStringLiteral("AND created_time < %1 LIMIT 30").arg(*pageBound)
                                                   : QStringLiteral("LIMIT 30");
        query = kStreamColumns + condition + QLatin1Char(' ') + tail;
    }
    return member(QStringLiteral("user_stream"), query);
}

QString MXFacebookTab::actorMember(bool mainTab, const QString &selfID)
{
    const QString separator = QStringLiteral(", ");
    if (mainTab)
        return separator + member(QStringLiteral("actor_info"), kActorsMain);
    return separator + member(QStringLiteral("actor_info"), kActorsWall) + separator
           + member(QStringLiteral("self"), kSelf.arg(selfID));
}

QString MXFacebookTab::notificationsMember(bool mainTab, const QString &selfID)
{
    const QString separator = QStringLiteral(", ");
    if (mainTab)
        return separator + member(QStringLiteral("notifications"), kNotifications.arg(selfID)) + separator
               + member(QStringLiteral("apps"), kApps);
    return separator + member(QStringLiteral("notes"), kNotes.arg(selfID));
}

QString MXFacebookTab::messagesQuery(const QString &selfID)
{
    return QLatin1Char('{') + member(QStringLiteral("mailbox"), kMailbox) + QLatin1Char(',')
           + member(QStringLiteral("messages"), kMessages) + QLatin1Char(',')
           + member(QStringLiteral("requests"), kRequests.arg(selfID)) + QLatin1Char(',')
           + member(QStringLiteral("actor_info"), kMessageActors) + QLatin1Char('}');
}

QString MXFacebookTab::birthdaysQuery(const QString &selfID)
{
    return QLatin1Char('{') + member(QStringLiteral("birthdays"), kBirthdays.arg(selfID)) + QLatin1Char('}');
}

std::optional<qint64> MXFacebookTab::seconds(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

QString MXFacebookTab::streamQuery() const
{
    std::optional<qint64> since;
    const MXListController *list = askedList();
    if (list && list->count() > 0)
        since = seconds(list->lastUpdate());
    const qint32 page = contentView() ? contentView()->page() : 1;
    const std::optional<qint64> bound = contentView() ? seconds(contentView()->pageString()) : std::nullopt;
    return streamMember(feedCondition(activeArray(), mainTab(), m_selfID), since, page, bound);
}

QString MXFacebookTab::actorQuery() const
{
    return actorMember(mainTab(), m_selfID);
}

QString MXFacebookTab::notificationsQuery() const
{
    return notificationsMember(mainTab(), m_selfID);
}

std::optional<QString> MXFacebookTab::userIDFromToken(const QString &token)
{
    const qsizetype dash = token.indexOf(kTokenUserStart);
    if (dash < 0)
        return std::nullopt;
    const qsizetype start = dash + kTokenUserStart.size();
    const qsizetype end = token.indexOf(kTokenUserEnd, start);
    if (end < 0)
        return std::nullopt;
    return token.mid(start, end - start);
}

bool MXFacebookTab::isUserID(const QString &text)
{
    if (text.isEmpty())
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

MXFacebookTab::Birthdays MXFacebookTab::birthdays(const QJsonArray &rows, const QDate &today)
{
    const QString day = today.toString(QStringLiteral("MM/dd"));
    const QString month = day.left(2);
    Birthdays out;
    for (const QJsonValue &row : rows) {
        const QJsonValue date = row.toObject().value(QLatin1String("birthday_date"));
        if (!date.isString())
            continue;
        const QString text = date.toString();
        if (text.left(5) == day)
            out.today.append(row);
        if (text.left(2) == month)
            out.month.append(row);
    }
    return out;
}

// ---- Refresh ----

std::shared_ptr<MXFacebookRequest> MXFacebookTab::multiquery(const QString &queries, QObject *delegate) const
{
    auto request = std::make_shared<MXFacebookRequest>();
    request->setType(MXFacebookEngine::MultiQuery);
    request->setMethod(kMethod);
    request->setParameters(queries);
    request->setDelegate(delegate);
    return request;
}

// The id goes into the queries as it stands: only digits may.
bool MXFacebookTab::checkedSelfID()
{
    if (isUserID(m_selfID))
        return true;
    MXLogController::writeError(QStringLiteral("**Error: \"%1\" is not a Facebook user id; nothing was sent.").arg(m_selfID));
    setIsProcessing(false);
    return false;
}

void MXFacebookTab::updateTimeline()
{
    if (!hasAccounts())
        return;
    // Until the main tab knows who signed in it has nothing to ask for.
    if (!m_list || m_selfID.isEmpty())
        return;
    setIsProcessing(true);
    if (mainTab()) {
        runLater(kMessagesDelayMs, [this] { updateMessages(); });
        setPasses(passes() + 1);
        if (passes() > kRebuildPasses / refreshRate()) {
            askForFreshList();
            updateEvents();
            updateBirthdays();
            setPasses(0);
        }
    }
    updateStream();
}

void MXFacebookTab::rebuildList()
{
    m_freshList.reset();
    if (m_list)
        m_list->prepRelease();
    m_list = newList();
    setListController(m_list.get());
    setActiveArray(activeArray());
}

// The feed is asked for afresh into a new list; the list shown stays until
// the answer that replaces it, so that a refusal leaves it as it was.
void MXFacebookTab::askForFreshList()
{
    if (m_list)
        m_freshList = newList();
}

MXListController *MXFacebookTab::askedList() const
{
    return m_freshList ? m_freshList.get() : m_list.get();
}

void MXFacebookTab::takeFreshList(const std::shared_ptr<MXFacebookRequest> &request)
{
    if (!m_freshList || !request || request->context() != m_freshList.get())
        return;
    if (m_list)
        m_list->prepRelease();
    m_list = std::move(m_freshList);
    setListController(m_list.get());
    setActiveArray(activeArray());
}

void MXFacebookTab::updateStream()
{
    setIsProcessing(true);
    if (!checkedSelfID())
        return;
    auto request = multiquery(QLatin1Char('{') + streamQuery() + actorQuery() + notificationsQuery() + QLatin1Char('}'),
                              this);
    request->setPage(contentView() ? contentView()->page() : 1);
    // The posts are for this list: a filter or page change replaces it.
    request->setContext(askedList());
    sendRequest(request);
}

void MXFacebookTab::updateMessages()
{
    if (!isUserID(m_selfID))
        return;
    if (MXFacebookEngine *social = engine())
        social->sendRequest(multiquery(messagesQuery(m_selfID), panelDelegate()));
}

void MXFacebookTab::updateEvents()
{
    auto request = std::make_shared<MXFacebookRequest>();
    request->setType(MXFacebookEngine::Events);
    request->setDelegate(panelDelegate());
    if (MXFacebookEngine *social = engine())
        social->sendRequest(request);
}

void MXFacebookTab::updateBirthdays()
{
    if (!isUserID(m_selfID))
        return;
    const std::shared_ptr<MXFacebookRequest> request = multiquery(birthdaysQuery(m_selfID), this);
    m_retries.sent(feedOf(request), request);
    if (MXFacebookEngine *social = engine())
        social->sendRequest(request);
}

void MXFacebookTab::userChanged()
{
    m_selfID.clear();
    rebuildList();
    if (contentView()) {
        contentView()->setTab(this);
        contentView()->setNotice(QString());
    }
    MXFacebookEngine *social = engine();
    const std::optional<QString> user = userIDFromToken(social ? social->accessToken() : QString());
    if (!user) {
        MXLogController::writeError(QStringLiteral("**Error: The Facebook sign-in names no user; the feed is not fetched."));
        setIsProcessing(false);
        return;
    }
    if (MXCollectionController *c = collection())
        c->setFBUID(*user);
    m_selfID = *user;
    social->setUid(*user);
    updateStream();
    runLater(kSignInPanelDelayMs, [this] {
        updateMessages();
        updateEvents();
    });
    updateBirthdays();
}

// ---- Segments, counts, theme ----

void MXFacebookTab::setActiveArray(qint32 index)
{
    if (index != activeArray()) {
        m_freshList.reset();
        if (m_list)
            m_list->prepRelease();
        m_list = newList();
        setListController(m_list.get());
        MXTab::setActiveArray(index);
        updateTimeline();
    }
    if (isFront() && contentView() && m_list)
        contentView()->setSubview(m_list->view());
}

void MXFacebookTab::forceReload()
{
    // A wall shows another page only on a new list, as the main tab does.
    if (!mainTab() && !isClosed())
        askForFreshList();
    MXTab::forceReload();
}

void MXFacebookTab::updateCount()
{
    qint32 unread = 0;
    if (m_list) {
        for (MXListObjectController *item : m_list->controllerArray())
            unread += item->read() ? 0 : 1;
    }
    setUnreadCount(unread);
    setObjectCount(unread);
    if (MXMurmex *h = hub()) {
        if (mainTab())
            h->setFbCount(unread);
        h->updateCount();
    }
}

void MXFacebookTab::close()
{
    m_selfID.clear();
    setQuery(QString());
    m_freshList.reset();
    if (m_list)
        m_list->prepRelease();
    m_list.reset();
    MXNotificationCenter::defaultCenter()->removeObserver(this);
    m_retries.clear();
    MXTab::close();
}

// ---- Answers ----

std::optional<QJsonDocument> MXFacebookTab::decode(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        MXLogController::writeError(
            MXAnswerPage::unreadableLine(QStringLiteral("Facebook"), MXAnswerPage::whyNotJson(text, error)));
        return std::nullopt;
    }
    return document;
}

void MXFacebookTab::requestSucceeded(const QString &text, const std::shared_ptr<MXFacebookRequest> &request)
{
    if (!request || request->type() != MXFacebookEngine::MultiQuery || isClosed())
        return;
    readFeedAnswer(text, request);
    nameWallOwner(request);
}

// The engine gave the feed's request up and said why: nothing more comes
// for this refresh, and what the list holds stays.
void MXFacebookTab::requestDropped(const std::shared_ptr<MXFacebookRequest> &request)
{
    if (!isClosed() && isShownFeed(request)) {
        setIsProcessing(false);
        pageNotShown(request);
    }
    nameWallOwner(request);
}

// Another page was asked for and did not come: the header names the page
// the list still shows, and the next refresh asks for that one.
void MXFacebookTab::pageNotShown(const std::shared_ptr<MXFacebookRequest> &request)
{
    if (!m_freshList || !request || request->context() != m_freshList.get() || request->page() == m_listPage)
        return;
    m_freshList.reset();
    if (contentView()) {
        contentView()->setPage(m_listPage);
        contentView()->updatePage();
    }
}

bool MXFacebookTab::isStream(const std::shared_ptr<MXFacebookRequest> &request)
{
    return request && request->type() == MXFacebookEngine::MultiQuery
           && request->parameters().startsWith(QLatin1String("{\"user_stream\""));
}

bool MXFacebookTab::isShownFeed(const std::shared_ptr<MXFacebookRequest> &request) const
{
    return isStream(request) && isCurrent(request);
}

void MXFacebookTab::readFeedAnswer(const QString &text, const std::shared_ptr<MXFacebookRequest> &request)
{
    const bool stream = isStream(request);
    if (MXAccountRefusal::isFacebookRefusal(text)) {
        refused(request);
        // Asked again all the same, as ever, but without a word: the notice
        // says what there is to say.
        if (isPassingTrouble(text))
            retryLater(request);
        return;
    }
    // The service reports trouble as an object with an error code; a feed
    // whose posts merely mention one is still a feed.
    const QJsonDocument quiet = QJsonDocument::fromJson(text.toUtf8());
    if (text.contains(kErrorMark) && !quiet.isArray()) {
        serviceTrouble(text, request);
        return;
    }
    const std::optional<QJsonDocument> answer = decode(text);
    if (!answer || !answer->isArray()) {
        if (answer)
            MXLogController::writeError(QStringLiteral("**Error: A Facebook answer was not a list of result sets."));
        // Nothing more comes for this refresh; what the list holds stays.
        if (isShownFeed(request)) {
            setIsProcessing(false);
            pageNotShown(request);
        }
        return;
    }
    const QHash<QString, QJsonArray> sets = resultSets(answer->array());
    // The feed answers again: what was said of its failure is past. A
    // neighbour (the birthdays) answering says nothing of the feed.
    if (stream && isCurrent(request) && sets.contains(QStringLiteral("user_stream")))
        feedAnswered();
    // Profiles and application icons are known before posts and
    // notifications are made.
    if (sets.contains(QStringLiteral("birthdays")))
        readBirthdays(sets.value(QStringLiteral("birthdays")));
    QJsonObject panelRows;
    if (sets.contains(QStringLiteral("actor_info")))
        readProfiles(sets.value(QStringLiteral("actor_info")));
    if (sets.contains(QStringLiteral("apps")))
        readApps(sets.value(QStringLiteral("apps")), panelRows);
    if (sets.contains(QStringLiteral("user_stream")) && isCurrent(request)) {
        takeFreshList(request);
        m_listPage = request->page();
        readStream(sets.value(QStringLiteral("user_stream")));
    }
    if (sets.contains(QStringLiteral("notifications")))
        readNotifications(sets.value(QStringLiteral("notifications")), panelRows);
    if (sets.contains(QStringLiteral("self")))
        readSelf(sets.value(QStringLiteral("self")));
    afterAnswer();
}

bool MXFacebookTab::isPassingTrouble(const QString &text)
{
    return text.contains(QLatin1String("timed out")) || text.contains(QLatin1String("OAuth 2.0"));
}

void MXFacebookTab::serviceTrouble(const QString &text, const std::shared_ptr<MXFacebookRequest> &request)
{
    // The tab stays busy until a later answer comes.
    if (isPassingTrouble(text)) {
        // Asked again every few seconds while the trouble lasts: one line
        // for the whole of it.
        if (!m_troubleTold)
            MXLogController::writeError(QStringLiteral("**Facebook server error - will retry request momentarily."));
        m_troubleTold = true;
        retryLater(request);
        return;
    }
    MXLogController::writeError(QStringLiteral("**Unknown Facebook error."));
}

// One retry at a time for each feed: a refresh meanwhile asks in its place.
void MXFacebookTab::retryLater(const std::shared_ptr<MXFacebookRequest> &request)
{
    const QString feed = feedOf(request);
    const std::optional<MXFeedRetries::Turn> turn = m_retries.retry(feed, request);
    if (!turn)
        return;
    runLater(kRetryDelayMs, [this, request, feed, turn = *turn] {
        // A list replaced meanwhile has had its own request sent.
        MXFacebookEngine *social = engine();
        if (m_retries.isDue(feed, turn) && social && isCurrent(request))
            social->sendRequest(request);
    });
}

QString MXFacebookTab::feedOf(const std::shared_ptr<MXFacebookRequest> &request)
{
    if (!request)
        return QString();
    return isStream(request) ? QStringLiteral("stream") : request->parameters();
}

// The service refused the account: the tab says so, and its spinner stops,
// since nothing will come before the user signs in again.
void MXFacebookTab::refused(const std::shared_ptr<MXFacebookRequest> &request)
{
    tellRefusal();
    if (isStream(request) && isCurrent(request)) {
        setIsProcessing(false);
        pageNotShown(request);
    }
}

bool MXFacebookTab::requestRefused(const std::shared_ptr<MXFacebookRequest> &request)
{
    if (isClosed())
        return true;
    refused(request);
    nameWallOwner(request);
    return true;
}

void MXFacebookTab::feedAnswered()
{
    m_troubleTold = false;
    if (contentView())
        contentView()->setNotice(QString());
}


// The service is asked again every few seconds while the account stays
// refused: the tab says so once, the log once per refusal.
void MXFacebookTab::tellRefusal()
{
    MXFacebookEngine *social = engine();
    const QString notice = refusalNotice(QStringLiteral("Facebook"), social ? social->username() : QString());
    if (contentView() && contentView()->notice() == notice)
        return;
    // Every call of the account is refused alike: the log says so once,
    // whichever tab or window hears of it first.
    if (!social || social->claimRefusalLine())
        MXLogController::writeError(QStringLiteral("**Error: ") + notice);
    if (contentView())
        contentView()->setNotice(notice);
}

bool MXFacebookTab::isCurrent(const std::shared_ptr<MXFacebookRequest> &request) const
{
    if (!request || !request->hasContext())
        return true;
    const QObject *list = request->context();
    return list && (list == m_list.get() || list == m_freshList.get());
}

// The sets of the answer by name; a set that is not {"name", "fql_result_set"
// list} is left out with one line. No set gives more rows than the largest
// page: the rest are dropped with one line for the whole answer.
QHash<QString, QJsonArray> MXFacebookTab::resultSets(const QJsonArray &answer) const
{
    QHash<QString, QJsonArray> sets;
    int unreadable = 0;
    qsizetype dropped = 0;
    for (const QJsonValue &entry : answer) {
        const QJsonObject set = entry.toObject();
        const QJsonValue name = set.value(QLatin1String("name"));
        const QJsonValue rows = set.value(QLatin1String("fql_result_set"));
        if (!name.isString() || !rows.isArray()) {
            ++unreadable;
            continue;
        }
        qsizetype left = 0;
        sets.insert(name.toString(), MXAnswerPage::take(rows.toArray(), MXAnswerPage::kFacebookMaximum, &left));
        dropped += left;
    }
    if (unreadable > 0)
        MXLogController::writeError(
            QStringLiteral("**Error: %1 result set(s) of a Facebook answer could not be read.").arg(unreadable));
    if (dropped > 0)
        MXLogController::writeError(MXAnswerPage::droppedLine(dropped, MXAnswerPage::kFacebookMaximum));
    return sets;
}

void MXFacebookTab::readBirthdays(const QJsonArray &rows)
{
    const Birthdays found = birthdays(rows, QDate::currentDate());
    if (MXNotificationsFeed *notifications = panel())
        notifications->setBdaysForToday(found.today, found.month);
}

void MXFacebookTab::readProfiles(const QJsonArray &rows)
{
    MXCollectionController *c = collection();
    for (const QJsonValue &row : rows) {
        const QJsonObject profile = row.toObject();
        const QString id = stringValue(profile.value(QLatin1String("id")));
        if (id.isEmpty())
            continue;
        fetchIntoCache(profile.value(QLatin1String("pic_square")));
        if (c)
            c->addProfile(id, profile);
    }
}

void MXFacebookTab::readApps(const QJsonArray &rows, QJsonObject &panelRows)
{
    for (const QJsonValue &row : rows)
        fetchIntoCache(row.toObject().value(QLatin1String("icon_url")));
    panelRows.insert(QStringLiteral("apps"), rows);
}

void MXFacebookTab::readStream(const QJsonArray &rows)
{
    setIsProcessing(false);
    if (!m_list)
        return;
    // A retry and the timer can overlap and answer the same posts: a post
    // the list already holds is not added again.
    QSet<QString> held;
    for (const MXListObjectController *item : m_list->controllerArray())
        held.insert(item->objectID());
    // The service lists newest first; items are made oldest first.
    QList<MXListObjectController *> items;
    int unreadable = 0;
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        if (!rows.at(i).isObject()) {
            ++unreadable;
            continue;
        }
        auto *item = new MXListObjectController(m_list.get(), rows.at(i).toObject());
        if (!item->objectID().isEmpty() && held.contains(item->objectID())) {
            delete item;
            continue;
        }
        held.insert(item->objectID());
        items.append(item);
    }
    if (unreadable > 0)
        MXLogController::writeError(QStringLiteral("**Error: %1 Facebook post(s) could not be read.").arg(unreadable));
    if (!items.isEmpty())
        m_list->addViews(items);
}

void MXFacebookTab::readNotifications(const QJsonArray &rows, QJsonObject &panelRows)
{
    panelRows.insert(QStringLiteral("notifications"), rows);
    if (MXNotificationsFeed *notifications = panel())
        notifications->newNotifications(panelRows);
}

void MXFacebookTab::readSelf(const QJsonArray &rows)
{
    if (!rows.isEmpty() && rows.first().isObject() && contentView()) {
        contentView()->setFBInformation(rows.first().toObject());
        m_ownerNamed = true;
    }
}

// The wall's header waits for the owner's row of the feed's answer, which a
// refusal, a drop or an answer without it never brings: it names the owner
// by the name the tab was opened with, or the one a feed has shown, instead
// of "Loading" for good.
void MXFacebookTab::nameWallOwner(const std::shared_ptr<MXFacebookRequest> &request)
{
    if (isClosed() || mainTab() || m_ownerNamed || !isStream(request) || !contentView())
        return;
    m_ownerNamed = true;
    const MXCollectionController *c = collection();
    QString name = c ? stringValue(c->profiles().value(m_selfID).value(QLatin1String("name"))) : QString();
    if (name.isEmpty())
        name = title().isEmpty() ? m_selfID : title();
    contentView()->setFBInformation(QJsonObject{{QStringLiteral("name"), name}});
}

void MXFacebookTab::afterAnswer()
{
    updateCount();
    runLater(kRecountDelayMs, [this] { updateCount(); });
    announceBatch();
}
