#pragma once

#include "net/MXURLConnectionDelegate.h"

#include <QCache>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <functional>

// The one shared cache of downloaded pictures (avatars, attachment pictures,
// profile pictures), keyed by the picture's address as text, and the
// interface images of the chosen icon set.
//
// A cache entry is a picture, or the marker "Fetching" while its download
// runs. When a download ends, a notification named by the address is posted
// with the picture as its object (a null picture when the data was not one);
// so however many rows show one avatar, it is fetched once.
//
// The interface images come from the program's resources and then, file by
// file, from the user's icon-set folder: an icon set replaces only the
// pictures it holds, and a new choice applies at the next start.
class MXImageController : public QObject, public MXURLConnectionDelegate
{
    Q_OBJECT
public:
    // What the cache holds for an address whose download is running.
    static const QString kFetching;
    static constexpr int kDownloadTimeoutMs = 10000;

    // The file names of the interface images (each followed by ".png" in an
    // icon set), in loading order.
    static const QStringList &iconNames();

    explicit MXImageController(QObject *parent = nullptr);
    ~MXImageController() override;

    // Address text -> a QImage, or kFetching as text.
    const QHash<QString, QVariant> &cache() const { return m_cache; }
    // Forgets every entry and every attachment picture; downloads that are
    // running still store and notify.
    void emptyCache();

    // A post's attachment pictures are larger than avatars and come with
    // every refresh, so the cache keeps only the latest of them, up to this
    // many kilobytes: enough for the strips of a few pages of posts, so a
    // strip made again (pictures switched back on) shows them at once.
    static constexpr qsizetype kPicturesKeptKB = 48 * 1024;

    // Keeps an attachment picture under its address; the least recently
    // used go once the pictures kept pass kPicturesKeptKB.
    void addPicture(const QImage &picture, const QString &key);
    // The attachment picture kept under the address; null when none is.
    QImage picture(const QString &key) const;

    // Starts a download of the address and marks it "Fetching". It does not
    // look at the cache first: callers do. An empty address is ignored.
    void getImage(const QUrl &url);
    // Stores the picture under the key; a null picture stores nothing.
    void addImage(const QImage &image, const QString &key);

    // What every client of the cache does: a cached picture is handed over at
    // once; otherwise the observer waits for the address's notification,
    // and the download is started when nobody has started it. gotImage runs
    // at most once per call, never after the observer is gone, and may be
    // given a null picture when the data was not one.
    void requestImage(const QString &url, QObject *observer, std::function<void(const QImage &)> gotImage);

    // Loads the interface images: the resources, then the icon set chosen in
    // "iconSet" unless it is "Default".
    void updateImages();
    // Loads every interface image whose file is in the folder and reads as a
    // picture; the others keep what they had.
    void loadPath(const QString &folder);
    // The interface image of that file name; a null icon before loading.
    QIcon image(const QString &name) const { return m_icons.value(name); }
    // The folder of an icon set's pictures; empty for a name that cannot be a
    // folder name.
    static QString iconSetPath(const QString &name);
    // The hub's interface image of that name; the program's own picture when
    // no hub runs (a row made on its own).
    static QIcon interfaceImage(const QString &name);

    QIcon retweetIndicator() const { return image(QStringLiteral("retweetIndicator")); }
    QIcon alertIndicator() const { return image(QStringLiteral("alertIndicator")); }
    QIcon runFilterButton() const { return image(QStringLiteral("runFilterButton")); }
    QIcon closeFilterButton() const { return image(QStringLiteral("closeFilterButton")); }
    QIcon searchTabIcon() const { return image(QStringLiteral("searchTabIcon")); }
    QIcon userTabIcon() const { return image(QStringLiteral("userTabIcon")); }
    QIcon notificationsButton() const { return image(QStringLiteral("notificationsButton")); }
    QIcon bookmarkButton() const { return image(QStringLiteral("bookmarkButton")); }
    QIcon uploadImageButton() const { return image(QStringLiteral("uploadImageButton")); }
    QIcon shortenURLButton() const { return image(QStringLiteral("shortenURLButton")); }
    QIcon SVUnreadButton() const { return image(QStringLiteral("SVUnreadButton")); }
    QIcon SVReplyButton() const { return image(QStringLiteral("SVReplyButton")); }
    QIcon SVCommentButton() const { return image(QStringLiteral("SVCommentButton")); }
    QIcon SVThumbsUpButton() const { return image(QStringLiteral("SVThumbsUpButton")); }
    QIcon SVActionsButton() const { return image(QStringLiteral("SVActionsButton")); }
    QIcon SVViewButton() const { return image(QStringLiteral("SVViewButton")); }
    QIcon SVFavoriteButton() const { return image(QStringLiteral("SVFavoriteButton")); }
    QIcon statusbarIcon() const { return image(QStringLiteral("statusbarIcon")); }
    QIcon tweetsBoxIcon() const { return image(QStringLiteral("twIcon")); }
    QIcon messageBoxIcon() const { return image(QStringLiteral("dmIcon")); }
    QIcon facebookBoxIcon() const { return image(QStringLiteral("fbIcon")); }

protected:
    void connectionDidReceiveData(MXURLConnection *connection, const QByteArray &data) override;
    void connectionDidFinishLoading(MXURLConnection *connection) override;
    void connectionDidFailWithError(MXURLConnection *connection, const MXError &error) override;

private:
    // One line for a download that gave no picture, without its query.
    static void notPicture(const QString &key, const QString &why);

    QHash<QString, QVariant> m_cache;
    // Attachment pictures, their cost in kilobytes.
    QCache<QString, QImage> m_pictures{kPicturesKeptKB};
    QHash<QString, QIcon> m_icons;
};
