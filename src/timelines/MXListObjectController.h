#pragma once

#include "MXLinkifier.h"
#include "net/KPTwitterEngineDelegate.h"
#include "net/MXFacebookDelegate.h"
#include "net/MXURLConnectionDelegate.h"
#include "platform/MXAttributedText.h"

#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTextCharFormat>
#include <QUrl>

#include <memory>
#include <vector>

class MXFacebookRequest;
class MXImagesView;
class MXListChildController;
class MXListController;
struct MXComposerRequest;
class MXListExtraObjectController;
class MXListViewController;
class MXTextView;
class MXTwitterRequest;
class MXURLConnection;
class QAction;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QWidget;

// One post of a timeline: a status, a repost, a search hit or a direct
// message, or a post of the social network's stream. It keeps the service's
// decoded dictionary and derives from it everything its row shows: author,
// display name, relative time, the text with its links, mentions and tags,
// the extra line and the avatar address; a social-network post also its
// attachment's text and link, application icon, pictures and comments.
// The list that holds it owns it and, through it, its comment rows,
// more-comments row and picture strip; it refers to that list weakly.
//
// It also answers what the user does on its row: reply, direct message,
// repost, favourite, follow and like, through composers and requests of its
// own; the keys, clicks, hover and links of the row; and it decides whether
// it is read against the hub's read dates.
class MXListObjectController : public QObject,
                               public MXURLConnectionDelegate,
                               public KPTwitterEngineDelegate,
                               public MXFacebookDelegate
{
    Q_OBJECT
public:
    // Tags of the row's actions menu.
    enum MenuTag : int {
        ReplyTag = 1,
        DirectMessageTag = 2,
        FavoriteTag = 3,
        FollowTag = 4,
        ProfileTag = 5,
        RetweetTag = 6,
        QuoteTag = 7,
        DeleteTag = 51,
    };

    static constexpr float kInitialRowHeight = 150.0f;
    // A new unread post is handed to the desktop notifications this much
    // after it was found unread.
    static constexpr int kGrowlDelayMs = 3000;
    // Marking a post read moves its kind's read date just past it.
    static constexpr int kReadDateStepSecs = 1;
    // A filtered-out row is dimmed to this, with the platform's fade.
    static constexpr double kDimmedOpacity = 0.25;
    // A search hit's avatar comes through a connection of the item's own.
    static constexpr int kAvatarTimeoutMs = 15000;
    static const QString kSearchConnection;
    // A social-network post's application icon, fetched by the item itself.
    static constexpr int kIconTimeoutMs = 20000;
    static const QString kIconConnection;
    // The picture strip stands this far below the text.
    static constexpr float kStripGap = 2.0f;

    // What a social-network post's row says, from its stream row: the
    // attachment's name, caption and description (or else the message, or
    // "Photo Album"), and the one link over part of it.
    struct SocialText
    {
        QString text;
        QString link;
        qsizetype linkStart = 0;
        qsizetype linkLength = 0;
    };
    // homeAddress is the social network's bare home page, which is never a
    // link; only http and https addresses are.
    static SocialText socialText(const QJsonObject &details, const QString &homeAddress);

    // Builds the item from the dictionary: loaded for the service of the
    // list's tab and with its read state decided.
    MXListObjectController(MXListController *parent, const QJsonObject &dictionary);
    ~MXListObjectController() override;

    // Reads a microblogging status, repost, search hit or direct message.
    void loadAsTwitter(const QJsonObject &details);
    // Reads a post of the social network's stream.
    void loadAsFacebook(const QJsonObject &details);
    // Replaces the comment rows by rows for the comments given, the last
    // comment first.
    void setChildren(const QJsonArray &comments);
    QList<MXListChildController *> children() const;
    MXListExtraObjectController *extra() const { return m_extra.get(); }
    MXImagesView *imagesView() const;
    // The small picture at the avatar's corner: an application's icon on the
    // social network, else the repost mark.
    QImage indicatorImage() const { return m_indicatorImage; }
    void setIndicatorImage(const QImage &image) { m_indicatorImage = image; }
    // The extra line for a status's client ("source"); sets sourceURL when
    // the source is a link to the client's page.
    QString tweetSource(const QString &source);
    // Decides isSelf and the styles of the name, date and extra line.
    void setAttributes();
    // Takes the current theme (and name setting) in place: the styles of
    // the name, date, extra line and text, then the row, the comment rows
    // and the more-comments row are bound again.
    void updateTheme();
    // Replaces the text and gives it the theme's main style.
    void setMainAttributesWithString(const QString &text);
    // The avatar through the image cache: at once when cached, else when its
    // download ends.
    void handleImage(const QString &url);
    // An avatar arrived; a null picture leaves the placeholder.
    void gotImage(const QImage &picture);

    // Sets the row height from the measured height of the text.
    void rowHeightForWidth(float textHeight);
    // Recomputes the relative-time text.
    void setDate();
    // Reads the item again against the hub's read dates; a post found
    // unread and newer than the last alert is handed to the desktop
    // notifications a moment later, once.
    void checkRead();
    void growl();
    // The row's unread marker: the read date of the post's kind moves just
    // past it, and every tab reads its posts again.
    void markRead(QObject *sender = nullptr);

    // Actions. A sender that is a control (not the item itself) reads the
    // modifier keys held: Shift quotes the post in a new status, Ctrl
    // reposts it.
    void reply(QObject *sender);
    void directMessage();
    void retweet();
    // A new status that starts with the post ("RT @name text").
    void quote();
    void toggleFavorite();
    void follow();
    void like(QObject *sender = nullptr);
    void openProfile();
    // An item of the actions menu, by its tag.
    void actionMenu(QAction *item);
    void actionMenu(int tag);
    // Titles the actions menu for the favourite state and puts it on the row.
    void setupMenu();
    void titleMenu(QMenu *menu);

    // Events the row passes on.
    void keyDown(QKeyEvent *event);
    void mouseDown(QMouseEvent *event);
    void mouseEntered();
    void mouseExited();
    // A link of the text was clicked; always handled.
    bool textViewClickedOnLink(MXTextView *textView, const QString &link);

    // Whether the filter text is in the post, name, extra line or date: the
    // first match is highlighted and a post without one is dimmed, until
    // restoreAttributes().
    bool containsText(const QString &text);
    void restoreAlpha();
    void restoreText();
    void restoreAttributes();
    bool isDimmed() const { return m_dimmed; }
    // What a screen reader says for the row.
    QString content() const;

    // The row view, made the first time the row has to be shown.
    QWidget *view() const;
    MXListViewController *viewController() const { return m_viewController.get(); }
    QWidget *prepareView();
    void dismissView();
    void setPositioning();
    // Cuts the item loose before its list drops it.
    void prepRelease();

    MXListController *parentList() const;
    QJsonObject details() const { return m_details; }
    // The parsed date of the post; invalid when it did not parse.
    QDateTime itemDate() const { return m_itemDate; }
    bool hasDate() const { return m_hasDate; }
    const MXAttributedText &textContent() const { return m_storage; }

    QString objectID() const { return m_objectID; }
    void setObjectID(const QString &objectID) { m_objectID = objectID; }
    QString userID() const { return m_userID; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    // The relative-time text.
    QString date() const { return m_date; }
    void setDate(const QString &text) { m_date = text; }
    QString other() const { return m_other; }
    void setOther(const QString &other) { m_other = other; }
    QUrl sourceURL() const { return QUrl(m_sourceURL); }
    QString avatarURL() const { return m_avatarURL; }
    QImage avatarImage() const { return m_avatarImage; }
    void setAvatarImage(const QImage &image) { m_avatarImage = image; }
    QTextCharFormat nameAttributes() const { return m_nameAttributes; }
    void setNameAttributes(const QTextCharFormat &format) { m_nameAttributes = format; }
    QTextCharFormat dateAttributes() const { return m_dateAttributes; }
    void setDateAttributes(const QTextCharFormat &format) { m_dateAttributes = format; }
    QTextCharFormat otherAttributes() const { return m_otherAttributes; }
    void setOtherAttributes(const QTextCharFormat &format) { m_otherAttributes = format; }

    bool inView() const { return m_inView; }
    void setInView(bool inView) { m_inView = inView; }
    qint32 row() const { return m_row; }
    void setRow(qint32 row) { m_row = row; }
    float rowHeight() const { return m_rowHeight; }
    void setRowHeight(float height) { m_rowHeight = height; }
    QRectF frame() const { return m_frame; }
    void setFrame(const QRectF &frame) { m_frame = frame; }

    bool read() const { return m_read; }
    void setRead(bool read) { m_read = read; }
    bool message() const { return m_message; }
    // The post is a repost (the action is retweet()).
    bool isRetweet() const { return m_retweet; }
    bool isSelf() const { return m_isSelf; }
    void setIsSelf(bool isSelf) { m_isSelf = isSelf; }
    bool hideSpecial() const { return m_hideSpecial; }
    void setHideSpecial(bool hide) { m_hideSpecial = hide; }
    bool alreadyFav() const { return m_alreadyFav; }
    bool alreadyFollow() const { return m_alreadyFollow; }
    bool alreadyLike() const { return m_alreadyLike; }
    void setAlreadyLike(bool like) { m_alreadyLike = like; }
    bool growled() const { return m_growled; }

    // Answers to the item's own requests.
    void requestSucceeded(const std::shared_ptr<MXTwitterRequest> &request) override;
    void requestFailed(const std::shared_ptr<MXTwitterRequest> &request, const MXError &error) override;
    void statusesReceived(const QJsonValue &statuses, const std::shared_ptr<MXTwitterRequest> &request) override;
    void userInfoReceived(const QJsonValue &user, const std::shared_ptr<MXTwitterRequest> &request) override;
    void stringReceived(const QString &string) override;
    void requestSucceeded(const QString &text, const std::shared_ptr<MXFacebookRequest> &request) override;

    bool event(QEvent *event) override;

protected:
    void connectionDidReceiveData(MXURLConnection *connection, const QByteArray &data) override;
    void connectionDidFinishLoading(MXURLConnection *connection) override;
    void connectionDidFailWithError(MXURLConnection *connection, const MXError &error) override;

private:
    qint32 service() const;
    struct Author;
    Author authorOf(const QJsonObject &details) const;
    void readFlags(const QJsonObject &details);
    bool readReply(const QJsonObject &details);
    void readRepostLine(const QJsonObject &details);
    void readDate(const QJsonObject &details);
    // Styles the links of the text; a post newly loaded also tells the
    // miner what it found.
    void linkText(bool feedTheMiner);
    void addSocialLink();
    void feedMiner(const QList<MXLinkifier::Match> &urls, const QList<MXLinkifier::Match> &mentions,
                   const QList<MXLinkifier::Match> &tags) const;
    void loadAvatar(const QJsonObject &details);
    void fetchSearchAvatar(const QString &url);
    bool inCommentsTab() const;
    void readCreatedTime(const QJsonObject &details);
    void loadIcon(const QJsonObject &attachment);
    void gotIcon(const QImage &icon);
    void loadPictures(const QJsonObject &attachment);
    // The picture strip, made or dropped as "displayFBImages" says now.
    void followPicturesSetting();
    // Replaces the client line, if the row shows one, by the one the
    // settings ask for now.
    void readSourceLine(const QString &source);
    void styleSocialText(const SocialText &social);
    void loadComments(const QJsonObject &details);
    void releaseChildren();
    void reply(QObject *sender, Qt::KeyboardModifiers modifiers);
    void replyComposer();
    static void openComposer(const MXComposerRequest &request);
    void sendTwitterRequest(qint32 type);
    bool handlesShortcut(const QKeyEvent *event) const;
    void expandShortLink(MXTextView *textView, const QString &link);
    void setRowOpacity(double opacity);
    void showReadState();

    QPointer<MXListController> m_parent;
    std::unique_ptr<MXListViewController> m_viewController;
    QJsonObject m_details;
    QDateTime m_itemDate;
    MXAttributedText m_storage;
    QString m_objectID;
    QString m_userID;
    QString m_name;
    QString m_date;
    QString m_other;
    // The extra line is the client line.
    bool m_showsSource = false;
    // The filter in force on the row; empty when none.
    QString m_filterText;
    // Kept as text: it is made into a URL only when it is followed.
    QString m_sourceURL;
    QString m_avatarURL;
    QImage m_avatarImage;
    QTextCharFormat m_nameAttributes;
    QTextCharFormat m_dateAttributes;
    QTextCharFormat m_otherAttributes;
    QPointer<MXURLConnection> m_avatarConnection;
    QPointer<MXURLConnection> m_iconConnection;
    QString m_iconURL;
    // A social-network post's attachment link and the characters it covers.
    SocialText m_socialLink;
    QImage m_indicatorImage;
    std::vector<std::unique_ptr<MXListChildController>> m_children;
    std::unique_ptr<MXListExtraObjectController> m_extra;
    // Owned; while the row shows it, the row's view is its Qt parent.
    QPointer<MXImagesView> m_imagesView;
    QRectF m_frame;
    float m_rowHeight = kInitialRowHeight;
    qint32 m_row = 0;
    bool m_inView = false;
    bool m_hasDate = true;
    bool m_read = false;
    bool m_message = false;
    bool m_retweet = false;
    bool m_alreadyLike = false;
    bool m_alreadyFav = false;
    bool m_alreadyFollow = false;
    bool m_isSelf = false;
    bool m_hideSpecial = false;
    bool m_growled = false;
    bool m_dimmed = false;
};
