#pragma once

#include "net/MXURLConnectionDelegate.h"

#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QWidget>

// The strip of a social-network post's attachment pictures, under the post's
// text. It downloads the pictures itself, lines them up from left to right,
// takes the height of the tallest, and then asks its row to lay itself out
// again and the main window to measure the lists, so that the row's height
// follows the pictures. The post's item owns it; the row shows it.
// A post may name any number of pictures, and a strip shows the few that
// fit its width: it fetches them in order, a few at a time, and asks for no
// more once those it has fill its width, nor beyond the first handful.
// What it fetched it leaves with the image cache, so a strip made again for
// the same post (pictures switched off and on) shows them without asking.
class MXURLConnection;

class MXImagesView : public QWidget, public MXURLConnectionDelegate
{
    Q_OBJECT
public:
    // Where one picture stands (y-up, from the strip's bottom-left) and what
    // it shows.
    struct Placed
    {
        QPointF point;
        QImage image;
    };

    static constexpr float kInitialHeight = 75.0f;
    // Taller pictures are brought down to the strip's height.
    static constexpr int kTallestKept = 150;
    static constexpr int kSpacing = 3;
    static constexpr int kTimeoutMs = 15000;
    static constexpr int kLayoutDelayMs = 1000;
    static constexpr int kDoneSizingDelayMs = 1000;
    // However many pictures a post names, a strip looks at its first
    // handful, and fetches a few of them at a time.
    static constexpr qsizetype kMostPictures = 20;
    static constexpr qsizetype kDownloadsAtOnce = 3;

    explicit MXImagesView(QWidget *parent = nullptr);
    ~MXImagesView() override;

    // Keeps the media entries and starts fetching, in order, the pictures
    // ("src") of those that the strip can show.
    void setImages(const QJsonArray &media);
    QJsonArray imageData() const { return m_imageData; }
    // The height the strip needs.
    float maxHeight() const { return m_maxHeight; }
    // Lines the downloaded pictures up and has the row laid out again.
    void layoutImages();
    // Empties the strip for good and takes it out of its row.
    void clearImages();

    // Picture number as decimal text -> the picture as downloaded.
    const QHash<QString, QImage> &images() const { return m_images; }
    const QHash<QString, Placed> &layout() const { return m_layout; }

    // The pictures placed in a strip that high (0 or less: not framed yet),
    // taken in the order of their numbers, and the height they need.
    static QList<QPair<QString, Placed>> place(const QHash<QString, QImage> &pictures, double stripHeight,
                                               float *maxHeight);

protected:
    void connectionDidReceiveData(MXURLConnection *connection, const QByteArray &data) override;
    void connectionDidFinishLoading(MXURLConnection *connection) override;
    void connectionDidFailWithError(MXURLConnection *connection, const MXError &error) override;
    void paintEvent(QPaintEvent *event) override;
    // A wider strip may show more pictures.
    void resizeEvent(QResizeEvent *event) override;

private:
    // Starts the next downloads, while fewer than kDownloadsAtOnce run and
    // the pictures the strip has do not fill its width yet.
    void fetchMore();
    qsizetype runningDownloads();
    // The image cache's copy of a picture, and keeping one there.
    static QImage keptPicture(const QUrl &url);
    static void keepPicture(const QUrl &url, const QImage &picture);
    bool isFull() const;
    bool isOnScreen() const;
    void askForSizing();

    QList<QPointer<MXURLConnection>> m_connections;
    QJsonArray m_imageData;
    // The next entry to fetch; the strip is fed once the batch of posts that
    // made it is built.
    qsizetype m_nextEntry = 0;
    bool m_fetching = false;
    QHash<QString, QImage> m_images;
    QHash<QString, Placed> m_layout;
    float m_maxHeight = kInitialHeight;
    // Laid out while out of sight: the lists are measured again once it
    // shows.
    bool m_sizingOwed = false;
};
