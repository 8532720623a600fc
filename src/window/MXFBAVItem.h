#pragma once

#include <QImage>
#include <QObject>
#include <QString>

class MXPictureDownload;

// What an album tile and a photo tile have in common: the thumbnail, which
// the item downloads itself as soon as it is told where the picture is.
class MXFBAVItem : public QObject
{
    Q_OBJECT
public:
    static constexpr int kThumbnailTimeoutMs = 15000;

    // When the thumbnail is fetched: at once, or when its tile is first
    // drawn (a grid of thousands fetches those it shows).
    enum Fetch { Now, WhenShown };

    explicit MXFBAVItem(QObject *parent = nullptr);

    QString pid() const { return m_pid; }
    // Keeps the thumbnail's address and starts its download at once, or
    // leaves it for fetchThumbnail(). The address may carry the access
    // token: it is never logged.
    void setPid(const QString &pid, Fetch fetch = Now);
    // Starts the download of an address left for later; once only, until
    // the thumbnail is let go.
    void fetchThumbnail();
    // True while the thumbnail waits to be fetched when its tile is shown.
    bool wantsThumbnail() const { return m_fetchLater; }
    // Lets go of the thumbnail, or of its download still running: the
    // tile is far from sight. It is fetched again when shown.
    void releaseThumbnail();

    // The thumbnail; null until it has arrived, and for ever when the answer
    // was not a picture.
    QImage image() const { return m_image; }
    void setImage(const QImage &image);

    // True while the thumbnail is on its way.
    bool isDownloading() const;

    // Tests shorten the time-out; the program keeps the constant above.
    static void setThumbnailTimeoutMs(int ms);

Q_SIGNALS:
    void imageChanged();
    // The thumbnail's download ended, with a picture or without.
    void thumbnailEnded();

private:
    QString m_pid;
    bool m_fetchLater = false;
    QImage m_image;
    MXPictureDownload *m_download;
};
