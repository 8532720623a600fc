#pragma once

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

class MXPictureDownload;
struct MXError;

// One entry of the notifications panel: a notification, an event, a message
// thread or a friend invite. It holds the texts its grid item shows, a read
// flag, the link the item opens and an icon, which it takes at once,
// downloads itself or waits for from the image cache. The panel makes every
// entry and drops them all at each rebuild; a dropped entry stops waiting
// and stops downloading.
class MXNotificationObject : public QObject
{
    Q_OBJECT
public:
    static constexpr int kIconTimeoutMs = 15000;
    // The size at which the named interface pictures are rendered.
    static constexpr int kNamedImageSize = 32;

    explicit MXNotificationObject(QObject *parent = nullptr);

    // False while the item counts as unread.
    bool read() const { return m_read; }
    void setRead(bool read);
    // The first text; it may hold a line break. Both texts come from
    // answers and are kept as a field is shown (MXPlainText::shownField).
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString body() const { return m_body; }
    // An empty text shows "...".
    void setBody(const QString &body);
    // The service's id of a notification, which marking read sends back.
    QString objectID() const { return m_objectID; }
    void setObjectID(const QString &objectID) { m_objectID = objectID; }
    // The raw date as given: whole seconds since 1970.
    QString date() const { return m_date; }
    // Keeps the value and shows how long ago that moment was; a value that
    // is not a whole number of seconds shows no date text.
    void setDate(const QString &seconds);
    // What the item shows as its date: relative, or a text the panel sets.
    QString dateString() const { return m_dateString; }
    void setDateString(const QString &dateString) { m_dateString = dateString; }
    QImage image() const { return m_image; }
    QUrl href() const { return m_href; }
    void setHref(const QUrl &href) { m_href = href; }

    // The icon, from one of three sources:
    // - a picture: it becomes the icon (a null picture changes nothing);
    // - a picture's web address: "clock_16" shows while the entry downloads
    //   it (an address that is not on the web changes nothing);
    // - an image-cache key (an address as text): "notificationsIcon" shows
    //   until the cache announces the picture of that address.
    void setImage(const QImage &image);
    void setImage(const QUrl &url);
    void setImage(const QString &cacheKey);

    // How long ago the date was, as every row of the program shows it.
    static QString fancyDate(const QDateTime &date);
    // An interface picture of the program by name ("clock_16",
    // "letter_16", "notificationsIcon"), as an entry shows it.
    static QImage namedImage(const QString &name);

    // True while the entry downloads its icon or waits for the cache.
    bool isDownloading() const;
    bool isWaitingForCache() const { return !m_cacheKey.isEmpty(); }

    // The grid item's action: a web address goes to the main window's link
    // router, which decides how it opens; any other target opens nothing and
    // leaves one line on the log.
    void goTo();

Q_SIGNALS:
    // The icon changed: the grid repaints the item.
    void imageChanged();
    // The read flag changed: the grid repaints the item.
    void readChanged();

private:
    void showImage(const QImage &image);
    void stopWaiting();
    void imageAnnounced(const QVariant &picture);
    static void logFailure(const MXError &error, const QUrl &url);

    bool m_read = false;
    QString m_title;
    QString m_body;
    QString m_objectID;
    QString m_date;
    QString m_dateString;
    QImage m_image;
    QUrl m_href;
    MXPictureDownload *m_download = nullptr;
    QString m_cacheKey;
};
