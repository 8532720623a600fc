#include "MXListObjectController.h"

#include "MXLinkifier.h"
#include "MXListController.h"
#include "MXListView.h"
#include "MXListViewController.h"
#include "MXRelativeTime.h"
#include "MXSharedListController.h"
#include "MXTab.h"
#include "MXTwitterDate.h"
#include "core/MXCollectionController.h"
#include "net/MXEndpoints.h"
#include "core/MXMurmex.h"
#include "core/MXSharedMurmex.h"
#include "net/MXStringValue.h"
#include "net/MXURLConnection.h"
#include "platform/MXUserDefaults.h"
#include "window/MXMinerController.h"
#include "window/controls/MXTextFieldCell.h"

#include <QLoggingCategory>
#include <QNetworkRequest>

Q_LOGGING_CATEGORY(lcItem, "murmex.item")

const QString MXListObjectController::kSearchConnection = QStringLiteral("search");

namespace {

const QString kPreferUsernamesKey = QStringLiteral("preferUsernames");
const QString kDisplaySourceKey = QStringLiteral("displaySource");
constexpr qint32 kSocialNetwork = 1;
// The opening of a source anchor up to its address: <a href="
constexpr qsizetype kAnchorAddressStart = 9;
constexpr qsizetype kClosingAnchorLength = 4;   // </a>

QString text(const QJsonObject &object, QLatin1String key)
{
    return stringValue(object.value(key));
}

bool isNull(const QJsonValue &value)
{
    return value.isNull() || value.isUndefined();
}

MXSharedListController *sharedList()
{
    MXMurmex *hub = murmex();
    return hub ? hub->sharedListController() : nullptr;
}

QString signedInName(qint32 service)
{
    MXMurmex *hub = murmex();
    MXCollectionController *collection = hub ? hub->collectionController() : nullptr;
    if (!collection)
        return QString();
    return service == kSocialNetwork ? collection->FBUID() : collection->TWSN();
}

// Each match takes the style; those with a valid target become links too.
void addMatches(MXAttributedText &storage, const QList<MXLinkifier::Match> &matches, const QTextCharFormat &style,
                const QTextCharFormat &linkStyle)
{
    for (const MXLinkifier::Match &match : matches) {
        if (match.target.isEmpty())
            storage.addAttributes(style, match.start, match.length);
        else
            storage.addLink(linkStyle, match.target, match.toolTip, match.start, match.length);
    }
}

} // namespace

// Who wrote the post, by the shape of its dictionary.
struct MXListObjectController::Author
{
    QString userID;
    QString name;
    QString text;
    QString source;
};

MXListObjectController::MXListObjectController(MXListController *parent, const QJsonObject &dictionary)
    : m_parent(parent)
    , m_details(dictionary)
{
    if (m_details.contains(QLatin1String("id")))
        m_objectID = text(m_details, QLatin1String("id"));
    else if (m_details.contains(QLatin1String("post_id")))
        m_objectID = text(m_details, QLatin1String("post_id"));
    if (service() != kSocialNetwork)
        loadAsTwitter(m_details);
    checkRead();
}

MXListObjectController::~MXListObjectController()
{
    if (m_avatarConnection)
        m_avatarConnection->close();
}

MXListController *MXListObjectController::parentList() const
{
    return m_parent;
}

qint32 MXListObjectController::service() const
{
    MXTab *tab = m_parent ? m_parent->tab() : nullptr;
    return tab ? tab->service() : 0;
}

MXListObjectController::Author MXListObjectController::authorOf(const QJsonObject &details) const
{
    const QLatin1String nameKey = MXUserDefaults::standard()->integerForKey(kPreferUsernamesKey) == 1
        ? QLatin1String("screen_name")
        : QLatin1String("name");
    auto fromUser = [&](const QJsonObject &post, QLatin1String userKey) {
        const QJsonObject user = post.value(userKey).toObject();
        return Author{text(user, QLatin1String("screen_name")), text(user, nameKey), text(post, QLatin1String("text")),
                      text(post, QLatin1String("source"))};
    };
    if (m_retweet)
        return fromUser(details.value(QLatin1String("retweeted_status")).toObject(), QLatin1String("user"));
    if (details.contains(QLatin1String("user")))
        return fromUser(details, QLatin1String("user"));
    if (details.contains(QLatin1String("from_user"))) {
        const QString author = text(details, QLatin1String("from_user"));
        return Author{author, author, text(details, QLatin1String("text")), text(details, QLatin1String("source"))};
    }
    return fromUser(details, QLatin1String("sender"));
}

void MXListObjectController::loadAsTwitter(const QJsonObject &details)
{
    m_retweet = details.contains(QLatin1String("retweeted_status"));
    m_hideSpecial = !m_retweet;
    const bool showSource =
        details.contains(QLatin1String("source")) && MXUserDefaults::standard()->boolForKey(kDisplaySourceKey);
    m_message = !m_retweet && !details.contains(QLatin1String("user")) && !details.contains(QLatin1String("from_user"));

    const Author author = authorOf(details);
    m_userID = author.userID;
    m_name = author.name;
    setAttributes();

    readFlags(details);
    const bool reply = readReply(details);
    readDate(details);
    setMainAttributesWithString(author.text);
    if (showSource && !author.source.isEmpty() && !reply && !m_retweet)
        m_other = tweetSource(author.source);
    if (m_retweet)
        readRepostLine(details);
    linkText();
    loadAvatar(details);
}

// Favourite and following; a null or missing value leaves them false.
void MXListObjectController::readFlags(const QJsonObject &details)
{
    m_alreadyFav = details.value(QLatin1String("favorited")).toBool();
    if (m_message)
        m_alreadyFollow = details.value(QLatin1String("sender")).toObject().value(QLatin1String("following")).toBool();
    else if (details.contains(QLatin1String("user")) && !m_retweet)
        m_alreadyFollow = details.value(QLatin1String("user")).toObject().value(QLatin1String("following")).toBool();
}

// The repost line names whoever reposted, by full name whatever the
// settings say, and leads to their page.
void MXListObjectController::readRepostLine(const QJsonObject &details)
{
    const QJsonObject reposter = details.value(QLatin1String("user")).toObject();
    m_other = QStringLiteral("RT by %1").arg(text(reposter, QLatin1String("name")));
    m_sourceURL = MXEndpoints::url(MXEndpoints::Web) + QLatin1Char('/') + text(reposter, QLatin1String("screen_name"));
}

bool MXListObjectController::readReply(const QJsonObject &details)
{
    const QJsonValue repliedTo = details.value(QLatin1String("in_reply_to_screen_name"));
    if (isNull(repliedTo) || isNull(details.value(QLatin1String("in_reply_to_status_id"))))
        return false;
    const QString name = stringValue(repliedTo);
    m_sourceURL = MXEndpoints::url(MXEndpoints::Web) + QStringLiteral("/convo/") + name + QLatin1Char('/') + m_userID;
    m_other = QStringLiteral(" reply to %1").arg(name);
    return true;
}

void MXListObjectController::readDate(const QJsonObject &details)
{
    const QLatin1String key = details.contains(QLatin1String("created_at")) ? QLatin1String("created_at")
                                                                             : QLatin1String("date");
    m_itemDate = MXTwitterDate::createTwitterDate(text(details, key));
    m_hasDate = m_itemDate.isValid();
    setDate();
}

void MXListObjectController::linkText()
{
    const QString plain = m_storage.string();
    static const MXSharedListController::TextStyles kUnstyled;
    const MXSharedListController *shared = sharedList();
    const MXSharedListController::TextStyles &styles = shared ? shared->textStyles() : kUnstyled;
    const QList<MXLinkifier::Match> urls = MXLinkifier::findURLs(plain);
    const QList<MXLinkifier::Match> mentions = MXLinkifier::findMentions(plain);
    const QList<MXLinkifier::Match> tags = MXLinkifier::findTags(plain);
    addMatches(m_storage, urls, styles.link, styles.linkAnchor);
    addMatches(m_storage, mentions, styles.reply, styles.replyAnchor);
    addMatches(m_storage, tags, styles.hash, styles.hashAnchor);
    feedMiner(urls, mentions, tags);
}

// The miner gets the post with every link, mention and tag found in it.
void MXListObjectController::feedMiner(const QList<MXLinkifier::Match> &urls,
                                       const QList<MXLinkifier::Match> &mentions,
                                       const QList<MXLinkifier::Match> &tags) const
{
    MXMurmex *hub = murmex();
    MXMinerController *miner = hub ? hub->minerController() : nullptr;
    if (!miner)
        return;
    QVariantList digs{m_name, QVariant::fromValue(m_storage)};
    for (const MXLinkifier::Match &url : urls)
        digs.append(QUrl(url.target));
    for (const QList<MXLinkifier::Match> *words : {&mentions, &tags}) {
        for (const MXLinkifier::Match &word : *words)
            digs.append(word.text);
    }
    if (digs.size() > 2)
        miner->addDigs(digs);
}

void MXListObjectController::loadAvatar(const QJsonObject &details)
{
    QJsonObject user;
    if (m_retweet)
        user = details.value(QLatin1String("retweeted_status")).toObject().value(QLatin1String("user")).toObject();
    else if (details.contains(QLatin1String("user")))
        user = details.value(QLatin1String("user")).toObject();
    else
        user = details.value(QLatin1String("sender")).toObject();
    if (user.contains(QLatin1String("profile_image_url"))) {
        m_avatarURL = text(user, QLatin1String("profile_image_url"));
        return;
    }
    if (details.contains(QLatin1String("profile_image_url"))) {
        m_avatarURL = text(details, QLatin1String("profile_image_url"));
        fetchSearchAvatar(m_avatarURL);
    }
}

void MXListObjectController::fetchSearchAvatar(const QString &url)
{
    MXURLRequest request;
    request.request = QNetworkRequest(QUrl(url));
    request.request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.request.setTransferTimeout(kAvatarTimeoutMs);
    m_avatarConnection = MXURLConnection::start(request, this, kSearchConnection);
}

QString MXListObjectController::tweetSource(const QString &source)
{
    QString s = MXLinkifier::formatIt(source);
    if (s.contains(QLatin1String("a href"))) {
        const qsizetype quote = s.indexOf(QLatin1Char('"'), kAnchorAddressStart);
        const qsizetype close = s.indexOf(QLatin1Char('>'));
        // A malformed anchor is shown as it came, without a link.
        if (quote < 0 || close < 0 || s.size() - (close + 1) < kClosingAnchorLength)
            return QStringLiteral(" (sent via %1)").arg(s);
        if (s.contains(QLatin1String("http://")))
            m_sourceURL = s.mid(kAnchorAddressStart, quote - kAnchorAddressStart);
        s = s.mid(close + 1).chopped(kClosingAnchorLength);
    }
    return QStringLiteral(" (sent via %1)").arg(s);
}

void MXListObjectController::setAttributes()
{
    const QString self = signedInName(service());
    m_isSelf = !self.isEmpty() && self == m_userID;
    const MXSharedListController *shared = sharedList();
    if (!shared)
        return;
    m_nameAttributes = m_isSelf ? shared->nameAttributesSelf() : shared->nameAttributes();
    m_dateAttributes = m_isSelf ? shared->dateAttributesSelf() : shared->dateAttributes();
    m_otherAttributes = shared->textStyles().source;
}

void MXListObjectController::setMainAttributesWithString(const QString &text)
{
    m_storage.setString(text);
    const MXSharedListController *shared = sharedList();
    if (!shared)
        return;
    const MXSharedListController::TextStyles &styles = shared->textStyles();
    m_storage.addAttributes(styles.main);
    if (m_isSelf)
        m_storage.addAttributes(styles.mainSelf);
}

void MXListObjectController::rowHeightForWidth(float textHeight)
{
    const MXSharedListController *shared = sharedList();
    const float nameLine = shared ? shared->textHeight() : 0.0f;
    const float chrome = shared ? shared->viewFinalHeightModifier() : 0.0f;
    m_rowHeight = std::floor(nameLine + chrome + textHeight + 1.0f);
}

void MXListObjectController::setDate()
{
    // An item without a readable date shows no time at all.
    m_date = m_hasDate ? MXRelativeTime::fancyDate(m_itemDate) : QString();
    if (m_viewController && m_viewController->dateField()) {
        m_viewController->dateField()->setText(m_date);
        m_viewController->setPositioning();
    }
}

void MXListObjectController::checkRead()
{
    m_read = true;
    if (!m_hasDate)
        return;
    MXMurmex *hub = murmex();
    if (!hub)
        return;
    QDateTime reference = hub->readDate();
    if (m_message)
        reference = hub->DMReadDate();
    else if (service() == kSocialNetwork)
        reference = hub->FBReadDate();
    // Without a stored read date nothing has been read yet.
    m_read = reference.isValid() && m_itemDate <= reference;
}

bool MXListObjectController::containsText(const QString &text)
{
    const bool found = m_storage.string().contains(text, Qt::CaseInsensitive)
        || m_name.contains(text, Qt::CaseInsensitive) || m_other.contains(text, Qt::CaseInsensitive)
        || m_date.contains(text, Qt::CaseInsensitive);
    m_dimmed = !found;
    return found;
}

void MXListObjectController::restoreAttributes()
{
    m_dimmed = false;
}

QString MXListObjectController::content() const
{
    QString spoken = m_storage.string();
    spoken.replace(QLatin1Char('#'), QStringLiteral("tag: "));
    QString author = m_name;
    if (m_retweet) {
        author = QStringLiteral("%1 retweeted by %2")
                     .arg(m_name, text(m_details.value(QLatin1String("user")).toObject(), QLatin1String("name")));
    }
    return QStringLiteral("From %1, %2. %3.").arg(author, m_date, spoken);
}

QWidget *MXListObjectController::view() const
{
    return m_viewController ? m_viewController->view() : nullptr;
}

QWidget *MXListObjectController::prepareView()
{
    if (!m_viewController) {
        m_viewController = std::make_unique<MXListViewController>();
        m_viewController->setObject(this);
        m_viewController->loadView();
    }
    m_inView = true;
    m_viewController->setTrackingRect();
    return view();
}

void MXListObjectController::dismissView()
{
    m_inView = false;
    if (!m_viewController)
        return;
    m_viewController->clearTrackingRect();
    if (QWidget *row = view())
        row->setParent(nullptr);
}

void MXListObjectController::setPositioning()
{
    if (m_viewController)
        m_viewController->setPositioning();
}

void MXListObjectController::prepRelease()
{
    if (m_viewController)
        m_viewController->prepRelease();
    m_parent = nullptr;
    m_storage = MXAttributedText();
    m_sourceURL.clear();
    m_objectID.clear();
    m_userID.clear();
    m_details = QJsonObject();
    if (m_avatarConnection)
        m_avatarConnection->close();
}

void MXListObjectController::connectionDidReceiveData(MXURLConnection *connection, const QByteArray &data)
{
    connection->appendData(data);
}

void MXListObjectController::connectionDidFinishLoading(MXURLConnection *connection)
{
    if (connection->identifier() == kSearchConnection)
        m_avatarImage = QImage::fromData(connection->data());
    connection->close();
}

void MXListObjectController::connectionDidFailWithError(MXURLConnection *connection, const MXError &error)
{
    qCWarning(lcItem).noquote() << QStringLiteral("%1 | %2").arg(error.domain, error.description);
    if (error.isTimeout())
        connection->start();
}
