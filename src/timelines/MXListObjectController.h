#pragma once

#include "MXAttributedText.h"
#include "MXLinkifier.h"
#include "net/MXURLConnectionDelegate.h"

#include <QDateTime>
#include <QImage>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTextCharFormat>
#include <QUrl>

#include <memory>

class MXListController;
class MXListViewController;
class MXURLConnection;
class QWidget;

// One post of a timeline: a status, a repost, a search hit or a direct
// message. It keeps the service's decoded dictionary and derives from it
// everything its row shows: author, display name, relative time, the text
// with its links, mentions and tags, the extra line and the avatar address.
// The list that holds it owns it; it refers to that list weakly.
class MXListObjectController : public QObject, public MXURLConnectionDelegate
{
    Q_OBJECT
public:
    static constexpr float kInitialRowHeight = 150.0f;
    // A search hit's avatar comes through a connection of the item's own.
    static constexpr int kAvatarTimeoutMs = 15000;
    static const QString kSearchConnection;

    // Builds the item from the dictionary: loaded for the service of the
    // list's tab and with its read state decided.
    MXListObjectController(MXListController *parent, const QJsonObject &dictionary);
    ~MXListObjectController() override;

    // Reads a microblogging status, repost, search hit or direct message.
    void loadAsTwitter(const QJsonObject &details);
    // The extra line for a status's client ("source"); sets sourceURL when
    // the source is a link to the client's page.
    QString tweetSource(const QString &source);
    // Decides isSelf and the styles of the name, date and extra line.
    void setAttributes();
    // Replaces the text and gives it the theme's main style.
    void setMainAttributesWithString(const QString &text);

    // Sets the row height from the measured height of the text.
    void rowHeightForWidth(float textHeight);
    // Recomputes the relative-time text.
    void setDate();
    // Reads the item again against the hub's read dates.
    void checkRead();
    // Whether the filter text is in the post, name, extra line or date;
    // a post without a match is dimmed until restoreAttributes().
    bool containsText(const QString &text);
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
    bool retweet() const { return m_retweet; }
    bool isSelf() const { return m_isSelf; }
    void setIsSelf(bool isSelf) { m_isSelf = isSelf; }
    bool hideSpecial() const { return m_hideSpecial; }
    void setHideSpecial(bool hide) { m_hideSpecial = hide; }
    bool alreadyFav() const { return m_alreadyFav; }
    bool alreadyFollow() const { return m_alreadyFollow; }
    bool alreadyLike() const { return m_alreadyLike; }
    void setAlreadyLike(bool like) { m_alreadyLike = like; }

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
    void linkText();
    void feedMiner(const QList<MXLinkifier::Match> &urls, const QList<MXLinkifier::Match> &mentions,
                   const QList<MXLinkifier::Match> &tags) const;
    void loadAvatar(const QJsonObject &details);
    void fetchSearchAvatar(const QString &url);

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
    // Kept as text: it is made into a URL only when it is followed.
    QString m_sourceURL;
    QString m_avatarURL;
    QImage m_avatarImage;
    QTextCharFormat m_nameAttributes;
    QTextCharFormat m_dateAttributes;
    QTextCharFormat m_otherAttributes;
    QPointer<MXURLConnection> m_avatarConnection;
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
    bool m_dimmed = false;
};
