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

    explicit MXFBAVItem(QObject *parent = nullptr);

    QString pid() const { return m_pid; }
    // Keeps the thumbnail's address and starts its download at once. The
    // address may carry the access token: it is never logged.
    void setPid(const QString &pid);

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

private:
    QString m_pid;
    QImage m_image;
    MXPictureDownload *m_download;
};
