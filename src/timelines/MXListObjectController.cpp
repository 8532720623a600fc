/*
 * Turns one post's JSON dictionary into a timeline row. The constructor reads the object id,
 * parses the post as a microblog or social-network post depending on the tab's service, then
 * checks the read state. Parsing fills the attributed text m_storage, the name, the date and the
 * "other" line. It also starts avatar and icon fetches, whose answers come back through the
 * connection callbacks or the image controller and are pushed into the view controller when one
 * exists. The view controller is made lazily in prepareView, so every step that touches it checks
 * for null and keeps its state for when the view appears. Actions build composer requests or
 * engine requests whose answers return to the request callbacks. Filtering, theme changes and keys
 * rework the same stored text.
 */
#include "MXListObjectController.h"

#include "MXAvatarView.h"
#include "MXComposerRequest.h"
#include "MXFacebookExpandItemTab.h"
#include "MXImagesView.h"
#include "MXLinkifier.h"
#include "MXListChildController.h"
#include "MXListController.h"
#include "MXListExtraObjectController.h"
#include "MXListView.h"
#include "MXListViewController.h"
#include "MXRelativeTime.h"
#include "MXRowButton.h"
#include "MXSharedListController.h"
#include "MXTab.h"
#include "MXTabHost.h"
#include "MXTwitterDate.h"
#include "controls/MXAnimatedButton.h"
#include "controls/MXTextFieldCell.h"
#include "controls/MXTextView.h"
#include "core/MXCollectionController.h"
#include "core/MXGrowlController.h"
#include "core/MXImageController.h"
#include "core/MXLogController.h"
#include "core/MXMinerFeed.h"
#include "core/MXMurmex.h"
#include "core/MXNetworkController.h"
#include "core/MXSharedMurmex.h"
#include "core/MXTheme.h"
#include "net/MXAnswerPage.h"
#include "net/MXEndpoints.h"
#include "net/MXFacebookEngine.h"
#include "net/MXFacebookRequest.h"
#include "net/MXRedaction.h"
#include "net/MXStringValue.h"
#include "net/MXTwitterEngine.h"
#include "net/MXTwitterRequest.h"
#include "net/MXURLConnection.h"
#include "platform/MXModifierKeys.h"
#include "platform/MXPictureReader.h"
#include "platform/MXPlainText.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXUserDefaults.h"
#include "platform/MXWebAddress.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

// Warnings about downloaded data that could not be read as a picture go to this category.
Q_LOGGING_CATEGORY(lcItem, "murmex.item")

const QString MXListObjectController::kSearchConnection = QStringLiteral("search");
// Identifiers given to outgoing connections, so connectionDidFinishLoading can tell a search
// avatar from an application icon.
const QString MXListObjectController::kIconConnection = QStringLiteral("icon");

namespace {

using TwitterType = MXTwitterEngine::RequestType;

// Read at each authorOf call: 1 shows the screen name, any other value the full name.
const QString kPreferUsernamesKey = QStringLiteral("preferUsernames");
// Post types of the composer.
constexpr int kStatusPost = 10;
constexpr int kReplyPost = 11;
constexpr int kMessagePost = 12;
// The social network's composer types: a status of its own and a comment on a post.
constexpr int kSocialStatusPost = 20;
constexpr int kCommentPost = 21;
// Appended to a like request to take the like back. The answer is matched against this same string
// to learn which way the request went.
const QString kUnlikeParameters = QStringLiteral("&method=delete");
const QColor kHighlight = Qt::yellow;
const QString kDisplaySourceKey = QStringLiteral("displaySource");
const QString kDisplayPicturesKey = QStringLiteral("displayFBImages");
// The tab's service value for the social network. Every other value, including 0 for a missing
// tab, is handled as the microblog.
constexpr qint32 kSocialNetwork = 1;
// The opening of a source anchor up to its address: <a href="
constexpr qsizetype kAnchorAddressStart = 9;
// tweetSource chops this many characters off the end of an anchor to leave only its label.
constexpr qsizetype kClosingAnchorLength = 4;   // </a>

// Every text the item reads from its dictionary: someone else's, so no
// direction override in it turns the rest of the row around.
QString text(const QJsonObject &object, QLatin1String key)
{
    // Every field passes through here rather than through toString, so whatever its JSON type, the
    // row gets text without bidirectional control characters.
    return MXPlainText::withoutDirectionControls(stringValue(object.value(key)));
}

bool isNull(const QJsonValue &value)
{
    // A key that is absent reads as undefined, so both an explicit null and a missing key count as
    // no value.
    return value.isNull() || value.isUndefined();
}

MXSharedListController *sharedList()
{
    MXMurmex *hub = murmex();
    // Each hub accessor tolerates a missing hub and returns null, which every caller checks.
    return hub ? hub->sharedListController() : nullptr;
}

// A row made without the shared list still gets its links, unstyled.
const MXSharedListController::TextStyles &textStyles()
{
    // Static so that the returned reference outlives the call; it is used only while no shared
    // list exists.
    static const MXSharedListController::TextStyles kUnstyled;
    const MXSharedListController *shared = sharedList();
    return shared ? shared->textStyles() : kUnstyled;
}

MXGrowlController *notifications()
{
    MXMurmex *hub = murmex();
    return hub ? hub->growlController() : nullptr;
}

MXNetworkController *network()
{
    MXMurmex *hub = murmex();
    return hub ? hub->networkController() : nullptr;
}

// The row takes the keyboard only from the list itself or from nothing,
// never from the search or filter field.
void focusRow(QWidget *row)
{
    if (!row)
        return;
    QWidget *focus = QApplication::focusWidget();
    QWidget *list = row->parentWidget();
    // The row takes focus when nothing has it, when it has it already, or when the focused widget
    // lies inside the list. A field elsewhere in the window keeps the keyboard.
    if (!focus || focus == row || (list && list->isAncestorOf(focus)))
        row->setFocus();
}

QString signedInName(qint32 service)
{
    MXMurmex *hub = murmex();
    MXCollectionController *collection = hub ? hub->collectionController() : nullptr;
    if (!collection)
        return QString();
    // The social network compares numeric ids, the microblog screen names. Either may be empty,
    // which setAttributes treats as not signed in.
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
    // "id" wins when both keys are present. With neither key, the object id stays empty.
    if (m_details.contains(QLatin1String("id")))
        m_objectID = text(m_details, QLatin1String("id"));
    else if (m_details.contains(QLatin1String("post_id")))
        m_objectID = text(m_details, QLatin1String("post_id"));
    // The service comes from the parent list's tab, so the parent must be set before this point.
    // Without a tab, service is 0 and the post is read as a microblog one.
    if (service() == kSocialNetwork)
        loadAsFacebook(m_details);
    else
        loadAsTwitter(m_details);
    // Runs last because it needs the date and the message flag that the loaders set.
    checkRead();
}

MXListObjectController::~MXListObjectController()
{
    // Fetches still open are closed before the item goes.
    for (QPointer<MXURLConnection> *connection : {&m_avatarConnection, &m_iconConnection}) {
        if (*connection)
            (*connection)->close();
    }
    // Taken out of the row first, so the row's view does not delete it too.
    delete m_imagesView.data();
}

MXListController *MXListObjectController::parentList() const
{
    return m_parent;
}

qint32 MXListObjectController::service() const
{
    MXTab *tab = m_parent ? m_parent->tab() : nullptr;
    // Returns 0 when the list or its tab is gone, which every check in this class treats as the
    // microblog.
    return tab ? tab->service() : 0;
}

MXListObjectController::Author MXListObjectController::authorOf(const QJsonObject &details) const
{
    // The setting is read on each call, so updateTheme picks up a changed preference.
    const QLatin1String nameKey = MXUserDefaults::standard()->integerForKey(kPreferUsernamesKey) == 1
        ? QLatin1String("screen_name")
        : QLatin1String("name");
    // The screen name is what replies and requests use, whole; the name is
    // only shown.
    auto fromUser = [&](const QJsonObject &post, QLatin1String userKey) {
        const QJsonObject user = post.value(userKey).toObject();
        return Author{text(user, QLatin1String("screen_name")), MXPlainText::shownName(text(user, nameKey)),
                      text(post, QLatin1String("text")), text(post, QLatin1String("source"))};
    };
    // A repost is credited to the original author, whose user, text and source sit under
    // retweeted_status. m_retweet must therefore be set before this call.
    if (m_retweet)
        return fromUser(details.value(QLatin1String("retweeted_status")).toObject(), QLatin1String("user"));
    if (details.contains(QLatin1String("user")))
        return fromUser(details, QLatin1String("user"));
    // Search results carry the author as a bare from_user string, used both as the id and as the
    // shown name.
    if (details.contains(QLatin1String("from_user"))) {
        const QString author = text(details, QLatin1String("from_user"));
        return Author{author, MXPlainText::shownName(author), text(details, QLatin1String("text")),
                      text(details, QLatin1String("source"))};
    }
    // Any other dictionary is read as a direct message, whose author is its sender.
    return fromUser(details, QLatin1String("sender"));
}

void MXListObjectController::loadAsTwitter(const QJsonObject &details)
{
    // The order matters: authorOf reads m_retweet, setAttributes reads m_userID, and readReply
    // builds its address from m_userID.
    m_retweet = details.contains(QLatin1String("retweeted_status"));
    m_hideSpecial = !m_retweet;
    // A direct message is neither a repost nor has a user or from_user key. A search result, for
    // example, has from_user and so is not a message.
    m_message = !m_retweet && !details.contains(QLatin1String("user")) && !details.contains(QLatin1String("from_user"));

    const Author author = authorOf(details);
    m_userID = author.userID;
    m_name = author.name;
    setAttributes();

    readFlags(details);
    const bool reply = readReply(details);
    readDate(details);
    // The service escapes "<", ">" and "&"; the row shows what was written.
    setMainAttributesWithString(MXLinkifier::decodeTextEntities(author.text));
    // Replies and reposts use m_other for their own lines, so the client line is read only for
    // plain posts.
    if (!reply && !m_retweet)
        readSourceLine(author.source);
    if (m_retweet)
        readRepostLine(details);
    // Runs after the text is set, because links are ranges within m_storage.
    linkText(true);
    loadAvatar(details);
}

// Favourite and following; a null or missing value leaves them false.
void MXListObjectController::readFlags(const QJsonObject &details)
{
    m_alreadyFav = details.value(QLatin1String("favorited")).toBool();
    // A message's following flag lives on its sender. A repost's user is the reposter, so a repost
    // leaves the flag untouched.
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
    m_other = QStringLiteral("RT by %1").arg(MXPlainText::shownName(text(reposter, QLatin1String("name"))));
    // m_sourceURL lets a double-click on the extra field open the reposter's page.
    m_sourceURL = MXEndpoints::url(MXEndpoints::Web) + QLatin1Char('/') + text(reposter, QLatin1String("screen_name"));
}

// The client that sent a plain post, when the settings ask for it.
void MXListObjectController::readSourceLine(const QString &source)
{
    // Clears a client line shown earlier, so turning the setting off through updateTheme removes
    // it. A reply or repost line is not touched, because m_showsSource is false for those.
    if (m_showsSource) {
        m_other.clear();
        m_sourceURL.clear();
        m_showsSource = false;
    }
    if (source.isEmpty() || !MXUserDefaults::standard()->boolForKey(kDisplaySourceKey))
        return;
    m_other = tweetSource(source);
    m_showsSource = true;
}

bool MXListObjectController::readReply(const QJsonObject &details)
{
    const QJsonValue repliedTo = details.value(QLatin1String("in_reply_to_screen_name"));
    // Both the replied-to name and the status id must be present. If either is missing the post is
    // not a reply, and m_other and m_sourceURL stay as they were.
    if (isNull(repliedTo) || isNull(details.value(QLatin1String("in_reply_to_status_id"))))
        return false;
    const QString name = stringValue(repliedTo);
    // The conversation address names the replied-to user, then the author, so m_userID must
    // already be read.
    m_sourceURL = MXEndpoints::url(MXEndpoints::Web) + QStringLiteral("/convo/") + name + QLatin1Char('/') + m_userID;
    m_other = QStringLiteral(" reply to %1").arg(MXPlainText::shownName(name));
    return true;
}

void MXListObjectController::readDate(const QJsonObject &details)
{
    // Dictionaries without "created_at" are dated from "date".
    const QLatin1String key = details.contains(QLatin1String("created_at")) ? QLatin1String("created_at")
                                                                             : QLatin1String("date");
    m_itemDate = MXTwitterDate::createTwitterDate(text(details, key));
    // An unparsable date leaves m_hasDate false. The row then shows no time, and the post stays
    // out of read tracking.
    m_hasDate = m_itemDate.isValid();
    setDate();
}

void MXListObjectController::linkText(bool feedTheMiner)
{
    // Matches are found in the plain string and then applied as ranges, so the text must not
    // change between the two steps.
    const QString plain = m_storage.string();
    const MXSharedListController::TextStyles &styles = textStyles();
    const QList<MXLinkifier::Match> urls = MXLinkifier::findURLs(plain);
    addMatches(m_storage, urls, styles.link, styles.linkAnchor);
    if (service() == kSocialNetwork) {
        // Only addresses are links in a social-network post.
        if (feedTheMiner)
            feedMiner(urls, {}, {});
        return;
    }
    const QList<MXLinkifier::Match> mentions = MXLinkifier::findMentions(plain);
    const QList<MXLinkifier::Match> tags = MXLinkifier::findTags(plain);
    // On the microblog, @mentions and #tags are linked as well, each in its own style.
    addMatches(m_storage, mentions, styles.reply, styles.replyAnchor);
    addMatches(m_storage, tags, styles.hash, styles.hashAnchor);
    // updateTheme passes false, so restyling never hands the same post to the miner a second time.
    if (feedTheMiner)
        feedMiner(urls, mentions, tags);
}

// The miner gets the post with every link, mention and tag found in it.
void MXListObjectController::feedMiner(const QList<MXLinkifier::Match> &urls,
                                       const QList<MXLinkifier::Match> &mentions,
                                       const QList<MXLinkifier::Match> &tags) const
{
    MXMurmex *hub = murmex();
    MXMinerFeed *miner = hub ? hub->minerFeed() : nullptr;
    if (!miner)
        return;
    // The first two entries are always the name and the text. The digs go out only when at least
    // one link, mention or tag follows them.
    QVariantList digs{m_name, QVariant::fromValue(m_storage)};
    // Only links that lead somewhere: "http" of a lone "http://" does not.
    for (const MXLinkifier::Match &url : urls) {
        if (!url.target.isEmpty())
            digs.append(QUrl(url.target));
    }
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
    // A profile image on the user object is requested through the shared image controller. A
    // search result has its address only at the top level and is fetched directly.
    if (user.contains(QLatin1String("profile_image_url"))) {
        m_avatarURL = text(user, QLatin1String("profile_image_url"));
        handleImage(m_avatarURL);
        return;
    }
    if (details.contains(QLatin1String("profile_image_url"))) {
        m_avatarURL = text(details, QLatin1String("profile_image_url"));
        fetchSearchAvatar(m_avatarURL);
    }
}

void MXListObjectController::fetchSearchAvatar(const QString &url)
{
    // An address that cannot be fetched gives an empty URL, and no request is made.
    const QUrl address = MXWebAddress::fetchable(url);
    if (address.isEmpty())
        return;
    // The timeout is scaled by the timeline delays. The answer returns to
    // connectionDidFinishLoading under this identifier.
    m_avatarConnection = MXURLConnection::start(MXURLRequest::get(address, MXTimelineDelays::scaled(kAvatarTimeoutMs)),
                                                this, kSearchConnection);
}

// ---- Social-network posts ----

namespace {

QJsonObject profileFor(const QString &userID)
{
    MXMurmex *hub = murmex();
    MXCollectionController *collection = hub ? hub->collectionController() : nullptr;
    // An unknown user gives an empty object, so later lookups on it yield empty strings.
    return collection ? collection->profiles().value(userID) : QJsonObject();
}

// The name a profile gives, or the id itself for someone not met yet, as a
// row shows a name.
QString nameFor(const QString &userID)
{
    const QString known = text(profileFor(userID), QLatin1String("name"));
    return MXPlainText::shownName(known.isEmpty() ? userID : known);
}

bool isPhotoKind(const QString &kind)
{
    return kind == QLatin1String("photo") || kind == QLatin1String("album");
}

// Only web addresses that stand on their own become links: an address from
// someone else's post must not open anything but a page, and "https://"
// alone names none.
bool isWebLink(const QString &address, const QString &homeAddress)
{
    // The network's own home address is not treated as a link.
    if (address.isEmpty() || address == homeAddress || !MXLinkifier::isAcceptedURL(address))
        return false;
    return MXWebAddress::isWebAddress(QUrl(address));
}

// Appends a part on its own line; returns where it starts.
qsizetype appendLine(QString &text, const QString &part)
{
    // Example: appending "Caption" to "Title" gives "Title\nCaption" and returns 6.
    if (!text.isEmpty())
        text += QLatin1Char('\n');
    const qsizetype start = text.size();
    text += part;
    return start;
}

// A count given as a number or as decimal text; -1 when it is neither.
qint64 countOf(const QJsonValue &value)
{
    // "42" gives 42 and "x" gives -1. A JSON number that is not an integer, such as 4.5, also
    // gives -1 through toInteger.
    if (value.isString()) {
        bool ok = false;
        const qint64 count = value.toString().toLongLong(&ok);
        return ok ? count : -1;
    }
    return value.toInteger(-1);
}

} // namespace

// Builds the shown text from the attachment's name, caption and description, one per line, and
// picks one link together with the range of text it covers. The range goes to the name if there is
// one, otherwise to the caption, then to the photo's alt text. Failing those, the whole message or
// the "Photo Album" placeholder is linked, but only when a link exists. Without a link the range
// is zeroed. Example: name "Trip" and caption "photos" with a usable href give the text
// "Trip\nphotos" and a link over characters 0 to 4.
MXListObjectController::SocialText MXListObjectController::socialText(const QJsonObject &details,
                                                                      const QString &homeAddress)
{
    SocialText out;
    auto setRange = [&out](qsizetype start, qsizetype length) {
        out.linkStart = start;
        out.linkLength = length;
    };
    const QJsonObject attachment = details.value(QLatin1String("attachment")).toObject();
    const QString kind = text(attachment, QLatin1String("fb_object_type"));
    const QString name = text(attachment, QLatin1String("name"));
    if (!name.isEmpty()) {
        setRange(out.text.size(), name.size());
        out.text += name;
    }
    // A caption or description that repeats what is there already is left out.
    const QString caption = text(attachment, QLatin1String("caption"));
    if (!caption.isEmpty() && !out.text.contains(caption)) {
        const qsizetype start = appendLine(out.text, caption);
        if (out.linkLength == 0)
            setRange(start, caption.size());
    }
    const QString description = text(attachment, QLatin1String("description"));
    if (!description.isEmpty() && !out.text.contains(description))
        appendLine(out.text, description);
    const QString href = text(attachment, QLatin1String("href"));
    if (isWebLink(href, homeAddress))
        out.link = href;
    const QJsonArray media = attachment.value(QLatin1String("media")).toArray();
    // A photo's own address is used only when the attachment gave no link of its own, and only for
    // photo or album objects.
    if (!media.isEmpty() && attachment.contains(QLatin1String("fb_object_type")) && out.link.isEmpty()
        && isPhotoKind(kind)) {
        const QJsonObject first = media.first().toObject();
        if (first.contains(QLatin1String("alt")) && first.contains(QLatin1String("href"))) {
            // The alt text stands in only when the name, caption and description all gave nothing.
            if (out.text.isEmpty()) {
                const QString alt = text(first, QLatin1String("alt"));
                if (out.linkLength == 0)
                    setRange(0, alt.size());
                out.text += alt;
            }
            const QString photo = text(first, QLatin1String("href"));
            if (isWebLink(photo, homeAddress))
                out.link = photo;
        }
    }
    // The poster's own words show only when the attachment says nothing.
    if (out.text.isEmpty()) {
        out.text = text(details, QLatin1String("message"));
        // The message is linked as a whole only when some link was found.
        if (!out.text.isEmpty() && !out.link.isEmpty())
            setRange(0, out.text.size());
    }
    if (out.text.isEmpty() && isPhotoKind(kind)) {
        out.text = QStringLiteral("Photo Album");
        if (!out.link.isEmpty())
            setRange(0, out.text.size());
    }
    // With no link there is no range, so addSocialLink does nothing.
    if (out.link.isEmpty())
        setRange(0, 0);
    return out;
}

bool MXListObjectController::inCommentsTab() const
{
    // True when the parent list's tab is the comments tab; false without a parent.
    return m_parent && qobject_cast<MXFacebookExpandItemTab *>(m_parent->tab());
}

void MXListObjectController::loadAsFacebook(const QJsonObject &details)
{
    m_hideSpecial = true;
    const QString actor = text(details, QLatin1String("actor_id"));
    m_name = nameFor(actor);
    // A post written on someone else's page reads "A (to B)", both names resolved through the
    // stored profiles.
    if (!isNull(details.value(QLatin1String("target_id"))))
        m_name = QStringLiteral("%1 (to %2)").arg(m_name, nameFor(text(details, QLatin1String("target_id"))));
    m_userID = actor;
    // Must follow the assignment to m_userID, which decides whether the self styles apply.
    setAttributes();
    readCreatedTime(details);
    const QJsonObject attachment = details.value(QLatin1String("attachment")).toObject();
    loadIcon(attachment);
    loadPictures(attachment);
    // The home address is the social site's root with a trailing slash, which isWebLink refuses as
    // a link target.
    styleSocialText(socialText(details, MXEndpoints::url(MXEndpoints::SocialWeb) + QLatin1Char('/')));
    // The comments tab shows the post once more: it lists the comments
    // itself and tells the miner nothing new.
    const bool commentsTab = inCommentsTab();
    linkText(!commentsTab);
    if (!commentsTab)
        loadComments(details);
    // The avatar comes from a stored profile, so someone not met yet keeps the placeholder.
    const QString picture = text(profileFor(actor), QLatin1String("pic_square"));
    if (!picture.isEmpty()) {
        m_avatarURL = picture;
        handleImage(picture);
    }
}

// "created_time": seconds since 1970, in 64 bits.
void MXListObjectController::readCreatedTime(const QJsonObject &details)
{
    const qint64 seconds = countOf(details.value(QLatin1String("created_time")));
    // A missing, negative or unreadable value gives an invalid date. A value of 0 gives 1970 and
    // still counts as a date.
    m_itemDate = seconds >= 0 ? QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC) : QDateTime();
    m_hasDate = m_itemDate.isValid();
    setDate();
}

void MXListObjectController::styleSocialText(const SocialText &social)
{
    m_socialLink = social;
    // Only the link and its range are kept here; the text lives in m_storage. updateTheme and
    // addSocialLink reapply the link from this copy.
    m_socialLink.text.clear();
    setMainAttributesWithString(social.text);
    addSocialLink();
}

// The attachment's one link, over the part of the text it was given.
void MXListObjectController::addSocialLink()
{
    // The range is checked against the current text, because expandShortLink and restyling can
    // change the text's length.
    if (m_socialLink.link.isEmpty() || m_socialLink.linkLength == 0
        || m_socialLink.linkStart + m_socialLink.linkLength > m_storage.length())
        return;
    m_storage.addLink(textStyles().linkAnchor, m_socialLink.link, QString(),
                      m_socialLink.linkStart, m_socialLink.linkLength);
}

void MXListObjectController::updateTheme()
{
    // The settings the row shows may have changed too: the name and the
    // client line are read again, and the pictures come or go.
    if (service() != kSocialNetwork && !m_details.isEmpty()) {
        const Author author = authorOf(m_details);
        m_name = author.name;
        // A reply or repost line, or the note of the user's own repost,
        // stands where a client line would.
        if (m_showsSource || m_other.isEmpty())
            readSourceLine(author.source);
    }
    if (service() == kSocialNetwork && !m_details.isEmpty())
        followPicturesSetting();
    // Runs before the text is set, because setMainAttributesWithString reads m_isSelf.
    setAttributes();
    // The same characters (a link written out in full stays so), styled anew.
    setMainAttributesWithString(m_storage.string());
    if (service() == kSocialNetwork)
        addSocialLink();
    linkText(false);
    if (m_viewController)
        m_viewController->awakeFromNib();
    for (const auto &child : m_children)
        child->updateTheme();
    if (m_extra)
        m_extra->awakeFromNib();
    // The restyled text lost the filter's highlight.
    if (!m_filterText.isEmpty())
        containsText(m_filterText);
}

void MXListObjectController::followPicturesSetting()
{
    const bool wanted = MXUserDefaults::standard()->boolForKey(kDisplayPicturesKey);
    // Deleting through the QPointer clears it, so the row height and later checks see no strip.
    if (!wanted && m_imagesView)
        delete m_imagesView.data();
    else if (wanted && !m_imagesView)
        loadPictures(m_details.value(QLatin1String("attachment")).toObject());
}

// The application's icon shows at the avatar's corner; the item fetches it
// itself unless the cache has it or someone is fetching it already.
void MXListObjectController::loadIcon(const QJsonObject &attachment)
{
    const QString icon = text(attachment, QLatin1String("icon"));
    const QUrl address = MXWebAddress::fetchable(icon);
    if (address.isEmpty())
        return;
    // The fully encoded form is the cache key, so every item asking for the same icon meets the
    // same entry.
    m_iconURL = address.toString(QUrl::FullyEncoded);
    MXMurmex *hub = murmex();
    MXImageController *images = hub ? hub->imageController() : nullptr;
    const QVariant cached = images ? images->cache().value(m_iconURL) : QVariant();
    // A cached QImage is the icon itself. Any other valid entry means a fetch is already under
    // way.
    if (cached.typeId() == QMetaType::QImage) {
        gotIcon(cached.value<QImage>());
        return;
    }
    // Someone else is fetching it (the notifications panel asks for the same
    // icons): the item waits for its arrival rather than going without.
    if (cached.isValid()) {
        images->requestImage(m_iconURL, this, [this](const QImage &icon) { gotIcon(icon); });
        return;
    }
    // Otherwise the item fetches the icon itself, and connectionDidFinishLoading then stores it in
    // the cache.
    m_iconConnection = MXURLConnection::start(MXURLRequest::get(address, MXTimelineDelays::scaled(kIconTimeoutMs)), this,
                                              kIconConnection);
}

void MXListObjectController::gotIcon(const QImage &icon)
{
    // A null icon leaves the indicator as it was.
    if (icon.isNull())
        return;
    m_indicatorImage = icon;
    m_hideSpecial = false;
    if (m_viewController && m_viewController->specialIndicator()) {
        m_viewController->showIndicator(icon);
        m_viewController->specialIndicator()->show();
    }
}

void MXListObjectController::loadPictures(const QJsonObject &attachment)
{
    const QJsonArray media = attachment.value(QLatin1String("media")).toArray();
    // Pictures need a first medium with "src" and the pictures setting turned on.
    if (media.isEmpty() || !media.first().toObject().contains(QLatin1String("src"))
        || !MXUserDefaults::standard()->boolForKey(kDisplayPicturesKey))
        return;
    // Made without a parent. It joins the row only if the view already exists, and the destructor
    // deletes it in either case.
    m_imagesView = new MXImagesView;
    m_imagesView->setImages(media);
    if (m_viewController && m_viewController->view()) {
        m_imagesView->setParent(m_viewController->view());
        m_imagesView->show();
    }
}

void MXListObjectController::loadComments(const QJsonObject &details)
{
    const QJsonObject comments = details.value(QLatin1String("comments")).toObject();
    if (comments.isEmpty())
        return;
    const QJsonArray list = comments.value(QLatin1String("comment_list")).toArray();
    if (!list.isEmpty())
        setChildren(list);
    const qint64 count = countOf(comments.value(QLatin1String("count")));
    // count may come as a number or as text. -1, or a count no larger than the listed comments,
    // makes no extra row. Example: a count of 5 with 2 listed makes "Show 3 more".
    if (count > list.size()) {
        // Owned by m_extra, with this item also as its QObject parent. setParentItem gives it the
        // post whose comments it opens.
        m_extra = std::make_unique<MXListExtraObjectController>(QString::number(count - list.size()), this);
        m_extra->setParentItem(this);
    }
}

void MXListObjectController::setChildren(const QJsonArray &all)
{
    // Earlier children are released first, so no stale comment remains.
    releaseChildren();
    // A post shows at most a page of its comments, the newest (listed last).
    qsizetype dropped = 0;
    // Trailing keeps the last kFacebookMaximum comments, and dropped counts the rest for the log
    // line.
    const QJsonArray comments = MXAnswerPage::take(all, MXAnswerPage::kFacebookMaximum, &dropped, MXAnswerPage::Trailing);
    if (dropped > 0)
        MXLogController::writeError(MXAnswerPage::droppedLine(dropped, MXAnswerPage::kFacebookMaximum));
    // The last comment first: the list stacks children[0] lowest.
    for (qsizetype i = comments.size() - 1; i >= 0; --i) {
        // Entries that are not objects are skipped without a log line.
        if (!comments.at(i).isObject())
            continue;
        // Its widgets come when the list first places it.
        auto child = std::make_unique<MXListChildController>();
        child->loadDict(comments.at(i).toObject());
        m_children.push_back(std::move(child));
    }
}

void MXListObjectController::releaseChildren()
{
    // Each child gets prepRelease before its unique_ptr destroys it.
    for (const auto &child : m_children)
        child->prepRelease();
    m_children.clear();
}

MXImagesView *MXListObjectController::imagesView() const
{
    return m_imagesView;
}

QList<MXListChildController *> MXListObjectController::children() const
{
    // The raw pointers stay valid only until the next setChildren, releaseChildren or prepRelease.
    QList<MXListChildController *> out;
    out.reserve(qsizetype(m_children.size()));
    for (const auto &child : m_children)
        out.append(child.get());
    return out;
}

void MXListObjectController::handleImage(const QString &url)
{
    MXMurmex *hub = murmex();
    if (MXImageController *images = hub ? hub->imageController() : nullptr)
        images->requestImage(url, this, [this](const QImage &picture) { gotImage(picture); });
}

void MXListObjectController::gotImage(const QImage &picture)
{
    // A download that was no picture leaves the placeholder.
    if (picture.isNull())
        return;
    // Kept for growl and for a view made later.
    m_avatarImage = picture;
    if (m_viewController && m_viewController->avatar())
        m_viewController->avatar()->setImage(picture);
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
    // An empty signed-in name never matches, so an item with an empty id is never treated as the
    // user's own.
    m_isSelf = !self.isEmpty() && self == m_userID;
    const MXSharedListController *shared = sharedList();
    if (!shared)
        return;
    // Without the shared list, the attribute fields keep whatever they held before.
    m_nameAttributes = m_isSelf ? shared->nameAttributesSelf() : shared->nameAttributes();
    m_dateAttributes = m_isSelf ? shared->dateAttributesSelf() : shared->dateAttributes();
    m_otherAttributes = shared->textStyles().source;
}

void MXListObjectController::setMainAttributesWithString(const QString &text)
{
    // Callers add links only after this call, since the text is styled afresh from here.
    m_storage.setString(text);
    const MXSharedListController *shared = sharedList();
    if (!shared)
        return;
    const MXSharedListController::TextStyles &styles = shared->textStyles();
    // The self style goes on top of the main style.
    m_storage.addAttributes(styles.main);
    if (m_isSelf)
        m_storage.addAttributes(styles.mainSelf);
}

void MXListObjectController::rowHeightForWidth(float textHeight)
{
    const MXSharedListController *shared = sharedList();
    const float nameLine = shared ? shared->textHeight() : 0.0f;
    const float chrome = shared ? shared->viewFinalHeightModifier() : 0.0f;
    const float strip = m_imagesView ? m_imagesView->maxHeight() + kStripGap : 0.0f;
    // Example: a name line of 17, chrome of 38.5, text of 40 and no strip give floor(96.5)=96.
    m_rowHeight = std::floor(nameLine + chrome + textHeight + strip + 1.0f);
}

void MXListObjectController::setDate()
{
    // An item without a readable date shows no time at all.
    m_date = m_hasDate ? MXRelativeTime::fancyDate(m_itemDate) : QString();
    // Children refresh their own dates together with the post's date.
    for (const auto &child : m_children)
        child->setDate();
    if (m_viewController && m_viewController->dateField()) {
        m_viewController->dateField()->setText(m_date);
        // The date's width may have changed, so the row is laid out again.
        m_viewController->setPositioning();
    }
}

// ---- Read state ----

void MXListObjectController::checkRead()
{
    // m_read becomes true and stays so when there is no date or no hub.
    const bool wasRead = m_read;
    m_read = true;
    MXMurmex *hub = murmex();
    if (m_hasDate && hub) {
        QDateTime reference = hub->readDate();
        // Messages, social posts and all other posts each have their own stored read date.
        if (m_message)
            reference = hub->DMReadDate();
        else if (service() == kSocialNetwork)
            reference = hub->FBReadDate();
        // Without a stored read date nothing has been read yet.
        m_read = reference.isValid() && m_itemDate <= reference;
        MXGrowlController *alerts = notifications();
        // Growls at most once per item and never for messages. It does so only for posts newer
        // than the last one announced.
        if (!m_read && !m_growled && !m_message && alerts && m_itemDate > alerts->lastGrowled()) {
            m_growled = true;
            // Bound to the item: a post dropped meanwhile announces nothing.
            QTimer::singleShot(MXTimelineDelays::scaled(kGrowlDelayMs), this, &MXListObjectController::growl);
        }
    }
    // The new-post marker is touched only when the state actually changes.
    if (wasRead != m_read)
        showReadState();
}

void MXListObjectController::showReadState()
{
    if (m_viewController && m_viewController->newTweet())
        m_viewController->newTweet()->setVisible(!m_read);
}

void MXListObjectController::growl()
{
    const QString plain = m_storage.string();
    MXGrowlController *alerts = notifications();
    if (plain.isEmpty() || !alerts)
        return;
    // Social-network authors are known by their names, not their numbers.
    alerts->newTweet(plain, m_avatarImage, service() == kSocialNetwork ? m_name : MXPlainText::shownName(m_userID));
}

void MXListObjectController::markRead(QObject *sender)
{
    Q_UNUSED(sender);
    MXMurmex *hub = murmex();
    if (!m_read && m_hasDate && hub) {
        // The stored read date moves kReadDateStepSecs away from this item's date, and later
        // checkRead calls compare against that value.
        const QDateTime past = m_itemDate.addSecs(kReadDateStepSecs);
        if (m_message)
            hub->setDMReadDate(past);
        else if (service() == kSocialNetwork)
            hub->setFBReadDate(past);
        else
            hub->setReadDate(past);
        // The current window recounts when there is one; otherwise the hub updates the count.
        if (MXTabHost *window = MXTabHost::current())
            window->markRead();
        else
            hub->updateCount();
    }
    // The item is marked read even without a date or a hub.
    m_read = true;
    showReadState();
}

// ---- Actions ----

void MXListObjectController::openComposer(const MXComposerRequest &request)
{
    if (MXTabHost *window = MXTabHost::current())
        window->openComposer(request);
}

void MXListObjectController::reply(QObject *sender)
{
    // Called without keys, the modifiers held at that moment decide.
    reply(sender, MXModifierKeys::current().modifiers);
}

void MXListObjectController::reply(QObject *sender, Qt::KeyboardModifiers modifiers)
{
    const bool microblog = service() != kSocialNetwork;
    // A control other than the item sent this. The menu and the row's own keys pass the item
    // itself.
    const bool fromControl = sender && sender != this;
    // Example: Ctrl-Shift-1 arrives from keyDown with the item as sender and Shift set, so it
    // reposts. Shift from a control quotes, and Ctrl from a control reposts.
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        if (!fromControl) {
            if (microblog)
                retweet();
            return;
        }
        quote();
        return;
    }
    if (fromControl && modifiers.testFlag(Qt::ControlModifier)) {
        if (microblog)
            retweet();
        return;
    }
    replyComposer();
}

void MXListObjectController::quote()
{
    MXComposerRequest quoted;
    quoted.replyID = m_objectID;
    // Example: user "abc" with text "hi" gives "RT @abc hi".
    quoted.text = QStringLiteral("RT @%1 %2").arg(m_userID, m_storage.string());
    // A social-network quote is a status of that network.
    quoted.type = service() != kSocialNetwork ? kStatusPost : kSocialStatusPost;
    openComposer(quoted);
}

void MXListObjectController::replyComposer()
{
    MXComposerRequest answer;
    answer.user = m_name;
    answer.userID = m_userID;
    answer.replyID = m_objectID;
    if (service() == kSocialNetwork)
        answer.type = kCommentPost;
    else
        answer.type = m_message ? kMessagePost : kReplyPost;
    openComposer(answer);
}

void MXListObjectController::directMessage()
{
    // Direct messages are offered only on the microblog.
    if (service() == kSocialNetwork)
        return;
    MXComposerRequest message;
    message.user = m_name;
    message.userID = m_userID;
    message.type = kMessagePost;
    openComposer(message);
}

void MXListObjectController::sendTwitterRequest(qint32 type)
{
    auto request = std::make_shared<MXTwitterRequest>();
    request->setType(type);
    request->setDelegate(this);
    // Follow targets the user; every other request type targets the post.
    if (type == TwitterType::Follow)
        request->setTargetID(m_userID);
    else
        request->setTweetID(m_objectID);
    MXNetworkController *net = network();
    // Without an engine, the request is dropped silently.
    if (MXTwitterEngine *engine = net ? net->twitterEngine() : nullptr)
        engine->sendRequest(request);
}

void MXListObjectController::retweet()
{
    if (service() != kSocialNetwork)
        sendTwitterRequest(TwitterType::Repost);
}

void MXListObjectController::toggleFavorite()
{
    if (service() != kSocialNetwork)
        sendTwitterRequest(m_alreadyFav ? TwitterType::Unfavorite : TwitterType::Favorite);
}

void MXListObjectController::follow()
{
    if (service() != kSocialNetwork)
        sendTwitterRequest(TwitterType::Follow);
}

void MXListObjectController::like(QObject *sender)
{
    Q_UNUSED(sender);
    if (service() != kSocialNetwork)
        return;
    auto request = std::make_shared<MXFacebookRequest>();
    request->setType(MXFacebookEngine::Like);
    request->setObjectID(m_objectID);
    request->setDelegate(this);
    // Decided by the post's state, not by the button's opacity mid-fade.
    request->setParameters(m_alreadyLike ? kUnlikeParameters : QString());
    MXNetworkController *net = network();
    if (MXFacebookEngine *engine = net ? net->facebookEngine() : nullptr)
        engine->sendRequest(request);
}

void MXListObjectController::openProfile()
{
    if (m_userID.isEmpty())
        return;
    // Social profiles are addressed by numeric id, microblog pages by screen name.
    const QString page = service() == kSocialNetwork
        ? MXEndpoints::url(MXEndpoints::SocialWeb) + QStringLiteral("/profile.php?id=") + m_userID
        : MXEndpoints::url(MXEndpoints::Web) + QLatin1Char('/') + m_userID;
    QDesktopServices::openUrl(QUrl(page));
}

void MXListObjectController::actionMenu(QAction *item)
{
    // Menu actions carry their tag in their data.
    if (item)
        actionMenu(item->data().toInt());
}

void MXListObjectController::actionMenu(int tag)
{
    switch (tag) {
    case ReplyTag:
        reply(this);
        break;
    case DirectMessageTag:
        directMessage();
        break;
    case FavoriteTag:
        toggleFavorite();
        break;
    case FollowTag:
        follow();
        break;
    case ProfileTag:
        // The menu's profile item acts on microblog posts only, while Ctrl-6 opens a profile on
        // either service.
        if (service() != kSocialNetwork)
            openProfile();
        break;
    case RetweetTag:
        if (!m_message)
            retweet();
        break;
    case QuoteTag:
        if (service() != kSocialNetwork && !m_message)
            quote();
        break;
    default:
        break;
    }
}

void MXListObjectController::setupMenu()
{
    // Social posts and rows without a view get no action menu.
    if (service() == kSocialNetwork || !m_viewController)
        return;
    m_viewController->setActionMenuShown(true);
    if (QMenu *menu = m_viewController->existingMenu())
        titleMenu(menu);
}

void MXListObjectController::titleMenu(QMenu *menu)
{
    if (!menu)
        return;
    for (QAction *item : menu->actions()) {
        const int tag = item->data().toInt();
        // Item texts follow the current state, so statusesReceived runs this again after each
        // favourite answer.
        if (tag == FavoriteTag)
            item->setText(m_alreadyFav ? QStringLiteral("Remove as Favorite") : QStringLiteral("Mark as Favorite"));
        else if (tag == RetweetTag || tag == QuoteTag)
            // A direct message cannot be passed on.
            item->setEnabled(!m_message);
        else if (tag == DeleteTag) {
            item->setText(QStringLiteral("Delete (disabled)"));
            item->setEnabled(false);
        }
    }
}

// ---- Answers ----

void MXListObjectController::requestSucceeded(const std::shared_ptr<MXTwitterRequest> &request)
{
    Q_UNUSED(request);
}

void MXListObjectController::stringReceived(const QString &string)
{
    Q_UNUSED(string);
}

void MXListObjectController::statusesReceived(const QJsonValue &statuses,
                                              const std::shared_ptr<MXTwitterRequest> &request)
{
    Q_UNUSED(statuses);
    // A missing request reads as type 0 and matches neither case.
    const qint32 type = request ? request->type() : 0;
    MXGrowlController *alerts = notifications();
    if (type == TwitterType::Favorite || type == TwitterType::Unfavorite) {
        // What the service did, so two quick clicks cannot leave it wrong.
        m_alreadyFav = type == TwitterType::Favorite;
        if (m_viewController)
            m_viewController->showFavorite();
        if (alerts)
            alerts->newGrowl(m_alreadyFav ? QStringLiteral("Tweet Favorited")
                                          : QStringLiteral("Tweet removed from Favorites"));
    } else if (type == TwitterType::Repost) {
        if (alerts)
            alerts->newGrowl(QStringLiteral("Retweeted"));
        // The repost note replaces any reply or client line. Clearing m_showsSource keeps
        // updateTheme from overwriting it.
        m_hideSpecial = false;
        m_other = QStringLiteral("You retweeted this.");
        m_showsSource = false;
        if (m_viewController && m_viewController->view()) {
            m_viewController->specialIndicator()->show();
            m_viewController->extraField()->setText(m_other);
            m_viewController->setPositioning();
        }
    }
    setupMenu();
}

void MXListObjectController::userInfoReceived(const QJsonValue &user, const std::shared_ptr<MXTwitterRequest> &request)
{
    Q_UNUSED(user);
    Q_UNUSED(request);
    if (MXGrowlController *alerts = notifications())
        alerts->newGrowl(QStringLiteral("Now following user"));
}

void MXListObjectController::requestFailed(const std::shared_ptr<MXTwitterRequest> &request, const MXError &error)
{
    Q_UNUSED(request);
    // Only errors not yet marked as told are logged.
    if (!error.told)
        MXLogController::writeError(QStringLiteral("**Error: %1 ").arg(error.description));
}

void MXListObjectController::requestSucceeded(const QString &text, const std::shared_ptr<MXFacebookRequest> &request)
{
    // Only the literal answer "true" counts as success.
    if (text != QLatin1String("true") || !request)
        return;
    // What the answered request did, so two quick clicks cannot leave the
    // post shown the other way from how the service keeps it. The button's
    // fade goes the other way from where it stands, so it fades only when
    // the state changes.
    const bool liked = request->parameters() != kUnlikeParameters;
    const bool changed = liked != m_alreadyLike;
    m_alreadyLike = liked;
    // The button goes to full opacity when liked and to 0.4 otherwise.
    if (changed && m_viewController && m_viewController->likeButton())
        m_viewController->likeButton()->setValue(m_alreadyLike ? 1.0 : 0.4, true);
}

// ---- Keys, clicks, hover, links ----

namespace {

// The digit keys of the row's shortcuts, and what Shift makes of them on a
// common layout (Ctrl-Shift-1 reposts).
int digitOf(const QKeyEvent *event)
{
    // Keys 5 and above, and all other keys, give 0.
    switch (event->key()) {
    case Qt::Key_1:
    case Qt::Key_Exclam:
        return 1;
    case Qt::Key_2:
    case Qt::Key_At:
        return 2;
    case Qt::Key_3:
    case Qt::Key_NumberSign:
        return 3;
    case Qt::Key_4:
    case Qt::Key_Dollar:
        return 4;
    case Qt::Key_6:
    case Qt::Key_AsciiCircum:
        return 6;
    default:
        return 0;
    }
}

} // namespace

bool MXListObjectController::handlesShortcut(const QKeyEvent *event) const
{
    if (!event->modifiers().testFlag(Qt::ControlModifier))
        return false;
    const int digit = digitOf(event);
    // The message and follow keys are claimed only on the microblog, where they have an action.
    if (digit == 2 || digit == 4)
        return service() != kSocialNetwork;
    // Backspace and Delete are claimed as well.
    return digit != 0 || event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
}

void MXListObjectController::keyDown(QKeyEvent *event)
{
    if (!event)
        return;
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        // Every Ctrl key that reaches the row stops here.
        event->accept();
        const bool microblog = service() != kSocialNetwork;
        switch (digitOf(event)) {
        case 1:
            reply(this, event->modifiers());
            break;
        case 2:
            directMessage();
            break;
        // Ctrl-3 favourites a microblog post and likes a social one.
        case 3:
            if (microblog)
                toggleFavorite();
            else
                like(this);
            break;
        case 4:
            follow();
            break;
        case 6:
            openProfile();
            break;
        default:
            break;
        }
        return;
    }
    // Up and Down are handed to the list.
    if ((event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) && m_parent) {
        m_parent->keyDown(event);
        return;
    }
    // Ignored, so the key reaches the other handlers.
    event->ignore();
}

void MXListObjectController::mouseDown(QMouseEvent *event)
{
    if (!event || !m_parent)
        return;
    // Any press selects the row; only a double-click goes further.
    m_parent->setSelectedRow(m_row);
    if (event->type() != QEvent::MouseButtonDblClick || !m_viewController || !view())
        return;
    // The child widget under the click decides the action.
    QWidget *hit = view()->childAt(event->position().toPoint());
    MXTabHost *window = MXTabHost::current();
    if (!hit || !window)
        return;
    if (hit == m_viewController->avatar() || hit == m_viewController->userField()) {
        // Opens a wall tab on the social network and a user tab on the microblog, both for the
        // author's id.
        window->addNewTab(service() == kSocialNetwork ? MXTabHost::WallTab : MXTabHost::UserTab,
                          m_userID);
    } else if (hit == m_viewController->extraField() && !m_sourceURL.isEmpty()) {
        window->linkClicked(QUrl(m_sourceURL));
    }
}

void MXListObjectController::mouseEntered()
{
    QWidget *row = view();
    if (!m_parent || !row)
        return;
    focusRow(row);
    if (auto *bubble = qobject_cast<MXListView *>(row)) {
        MXMurmex *hub = murmex();
        // Without a theme the background stays as it is.
        if (std::shared_ptr<MXTheme> theme = hub ? hub->currentTheme() : nullptr)
            bubble->setBackgroundColor(theme->focusedBGColor());
    }
}

void MXListObjectController::mouseExited()
{
    if (!m_parent)
        return;
    // Focus returns to the selected row.
    if (MXListObjectController *selected = m_parent->itemAt(m_parent->selectedRow()))
        focusRow(selected->view());
    // A default QColor is passed to drop the hover colour.
    if (auto *bubble = qobject_cast<MXListView *>(view()))
        bubble->setBackgroundColor(QColor());
}

bool MXListObjectController::textViewClickedOnLink(MXTextView *textView, const QString &link)
{
    if (m_parent) {
        auto *bubble = qobject_cast<MXListView *>(view());
        // Clicking a link also selects the row when it is not selected.
        if (!bubble || !bubble->isSelected())
            m_parent->setSelectedRow(m_row);
    }
    const QString shortener = QUrl(MXEndpoints::url(MXEndpoints::Shortener1)).host();
    // Only a left Shift held alone expands a link on the first shortener's host. Any other click
    // opens the link.
    if (!shortener.isEmpty() && link.contains(shortener + QLatin1Char('/')) && MXModifierKeys::leftShiftAlone()) {
        expandShortLink(textView, link);
        return true;
    }
    if (MXTabHost *window = MXTabHost::current())
        window->linkClicked(QUrl(link));
    // The click is always reported as handled.
    return true;
}

// Shift-click on a short link writes the long address into the post.
void MXListObjectController::expandShortLink(MXTextView *textView, const QString &link)
{
    // Works on the first place the link occurs in the text.
    const qsizetype start = m_storage.string().indexOf(link);
    if (start < 0)
        return;
    qsizetype end = start;
    const QString plain = m_storage.string();
    // The replaced range runs up to the next whitespace, so characters attached to the link go
    // with it.
    while (end < plain.size() && !plain.at(end).isSpace())
        ++end;
    MXMurmex *hub = murmex();
    MXMinerFeed *miner = hub ? hub->minerFeed() : nullptr;
    // Unknown links come back as they were; keep their text exactly.
    const QUrl shortLink(link);
    const QUrl big = miner ? miner->bigSize(shortLink) : shortLink;
    const QString expanded = big == shortLink ? link : big.toString(QUrl::FullyEncoded);
    m_storage.replaceCharacters(start, end - start, expanded);
    // The attachment's link moves, or grows, with the characters.
    const qsizetype growth = expanded.size() - (end - start);
    if (start < m_socialLink.linkStart)
        m_socialLink.linkStart += growth;
    else if (start < m_socialLink.linkStart + m_socialLink.linkLength)
        m_socialLink.linkLength += growth;
    const MXSharedListController::TextStyles &styles = textStyles();
    m_storage.addLink(styles.linkAnchor, expanded, QString(), start, expanded.size());
    if (textView)
        textView->setText(m_storage);
    // The row's height changes with its text.
    if (MXTabHost *window = MXTabHost::current())
        window->doneSizing();
}

// ---- Filter ----

bool MXListObjectController::containsText(const QString &text)
{
    // The filter text is kept so that updateTheme and prepareView can repeat the search.
    m_filterText = text;
    // Old highlights are cleared before new ones are marked.
    restoreText();
    // Only the first match in the text is highlighted. The name, the other line and the date are
    // searched without regard to case.
    const bool inText = m_storage.highlightFirst(text, kHighlight);
    if (inText && m_viewController && m_viewController->mainTextView())
        m_viewController->mainTextView()->setText(m_storage);
    const bool inName = m_name.contains(text, Qt::CaseInsensitive);
    const bool inOther = m_other.contains(text, Qt::CaseInsensitive);
    const bool inDate = m_date.contains(text, Qt::CaseInsensitive);
    if (m_viewController && m_viewController->view()) {
        if (inName)
            m_viewController->userField()->setBackgroundColor(kHighlight);
        if (inOther)
            m_viewController->extraField()->setBackgroundColor(kHighlight);
        if (inDate)
            m_viewController->dateField()->setBackgroundColor(kHighlight);
    }
    const bool found = inText || inName || inOther || inDate;
    // An empty text matches every name, so it never dims the row.
    if (!found) {
        m_dimmed = true;
        setRowOpacity(kDimmedOpacity);
    } else if (m_dimmed) {
        restoreAlpha();
    }
    return found;
}

void MXListObjectController::setRowOpacity(double opacity)
{
    if (m_viewController)
        m_viewController->fadeTo(opacity);
}

void MXListObjectController::restoreAlpha()
{
    m_dimmed = false;
    setRowOpacity(1.0);
}

void MXListObjectController::restoreText()
{
    // Removes the filter's backgrounds from the stored text; the view resets its own copy.
    m_storage.removeBackgrounds();
    if (m_viewController)
        m_viewController->restoreText();
}

void MXListObjectController::restoreAttributes()
{
    // Clearing m_filterText stops updateTheme and prepareView from highlighting again.
    m_filterText.clear();
    restoreAlpha();
    restoreText();
}

bool MXListObjectController::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        mouseDown(static_cast<QMouseEvent *>(event));
        // Mouse presses are always consumed; key presses only when keyDown accepted them.
        return true;
    case QEvent::KeyPress:
        keyDown(static_cast<QKeyEvent *>(event));
        return event->isAccepted();
    case QEvent::ShortcutOverride: {
        // The row's own Ctrl keys win over the menus while a row has focus.
        auto *key = static_cast<QKeyEvent *>(event);
        // Accepting the override makes the key press come to the row instead of triggering a menu
        // shortcut.
        key->setAccepted(handlesShortcut(key));
        return key->isAccepted();
    }
    default:
        return QObject::event(event);
    }
}

QString MXListObjectController::content() const
{
    // The row says what it shows, not a text of megabytes at every layout.
    QString spoken = m_storage.shownPart().string();
    // "#" is read aloud as "tag: ", so "#qt" becomes "tag: qt".
    spoken.replace(QLatin1Char('#'), QStringLiteral("tag: "));
    QString author = m_name;
    if (m_retweet) {
        author = QStringLiteral("%1 retweeted by %2")
                     .arg(m_name, MXPlainText::shownName(
                                      text(m_details.value(QLatin1String("user")).toObject(), QLatin1String("name"))));
    }
    if (service() == kSocialNetwork) {
        // Only social posts append the other line and the comment count.
        spoken += m_other;
        if (!m_children.empty())
            spoken += QStringLiteral("\nThis post has %1 comments").arg(m_children.size());
    }
    // Example: "From A, 5m. hello."
    return QStringLiteral("From %1, %2. %3.").arg(author, m_date, spoken);
}

QWidget *MXListObjectController::view() const
{
    return m_viewController ? m_viewController->view() : nullptr;
}

QWidget *MXListObjectController::prepareView()
{
    if (!m_viewController) {
        // Made once; later calls only restore the in-view flag and the tracking rectangle.
        m_viewController = std::make_unique<MXListViewController>();
        m_viewController->setObject(this);
        m_viewController->loadView();
        connect(m_viewController.get(), &MXListViewController::mouseEntered, this,
                &MXListObjectController::mouseEntered);
        connect(m_viewController.get(), &MXListViewController::mouseExited, this,
                &MXListObjectController::mouseExited);
        setupMenu();
        // A row filtered before it had a view shows its highlights too.
        if (!m_filterText.isEmpty())
            containsText(m_filterText);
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
    // The view is detached from the list but kept, so prepareView can bring the same widgets back.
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
    // Releases the children, the extra row and the view, then clears the item's own data.
    releaseChildren();
    if (m_extra) {
        // The extra row loses its post and its bar leaves the list before the row is destroyed.
        m_extra->setParentItem(nullptr);
        if (QWidget *bar = m_extra->view())
            bar->setParent(nullptr);
        m_extra.reset();
    }
    if (m_viewController)
        m_viewController->prepRelease();
    // With no parent, service() returns 0 from here on.
    m_parent = nullptr;
    m_storage = MXAttributedText();
    m_sourceURL.clear();
    m_objectID.clear();
    m_userID.clear();
    // An empty dictionary also stops updateTheme from reparsing.
    m_details = QJsonObject();
    for (QPointer<MXURLConnection> *connection : {&m_avatarConnection, &m_iconConnection}) {
        if (*connection)
            (*connection)->close();
    }
}

void MXListObjectController::connectionDidReceiveData(MXURLConnection *connection, const QByteArray &data)
{
    // Data accumulates in the connection until loading finishes.
    connection->appendData(data);
}

void MXListObjectController::connectionDidFinishLoading(MXURLConnection *connection)
{
    // The row may already stand: the picture goes straight into it. Both
    // are drawn small, and read no larger.
    QString refusal;
    // Avatar and icon bytes are both decoded at the small size. A failure gives a null image,
    // logged with the reason.
    const QImage picture = MXPictureReader::read(connection->data(), MXPictureReader::small(), &refusal);
    if (picture.isNull())
        qCWarning(lcItem).noquote() << MXRedaction::notPictureLine(connection->URL().toString(), refusal);
    // The identifier set at start picks the receiver. A null picture still reaches gotImage or
    // gotIcon, which ignore it.
    if (connection->identifier() == kSearchConnection) {
        gotImage(picture);
    } else if (connection->identifier() == kIconConnection) {
        const QImage icon = picture;
        gotIcon(icon);
        // The next post of the same application finds it in the cache.
        MXMurmex *hub = murmex();
        if (MXImageController *images = hub ? hub->imageController() : nullptr; images && !icon.isNull())
            images->addImage(icon, m_iconURL);
    }
    connection->close();
}

void MXListObjectController::connectionDidFailWithError(MXURLConnection *connection, const MXError &error)
{
    // The description may quote the picture's address, token and all.
    qCWarning(lcItem).noquote() << MXRedaction::redact(
        QStringLiteral("%1 | %2").arg(error.domain, MXRedaction::withoutUrlQueries(error.description)));
    // Only a timeout restarts the same connection; other errors are logged and nothing more.
    if (error.isTimeout())
        connection->start();
}
