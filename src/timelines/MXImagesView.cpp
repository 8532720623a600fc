#include "MXImagesView.h"

#include "MXListObjectController.h"
#include "MXListView.h"
#include "MXTabHost.h"
#include "core/MXImageController.h"
#include "core/MXMurmex.h"
#include "core/MXSharedMurmex.h"
#include "net/MXRedaction.h"
#include "net/MXStringValue.h"
#include "net/MXURLConnection.h"
#include "platform/MXPictureReader.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXWebAddress.h"

#include <QLoggingCategory>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcStrip, "murmex.strip")

namespace {

// The one pending "measure every list again" that every strip shares, owned
// by the hub: a new request replaces the pending one.
QPointer<QTimer> sizingTimer;

// The size a picture is drawn at in a strip that high: a picture taller than
// the strip may hold is brought down to the strip's height.
QSize shownSize(const QSize &picture, double stripHeight)
{
    if (picture.height() <= MXImagesView::kTallestKept)
        return picture;
    const double k = stripHeight / picture.height();
    return QSize(int(std::floor(k * picture.width())), int(std::floor(k * picture.height())));
}

// A strip not framed yet scales to the height it starts with, never to
// nothing.
double heightToFill(double stripHeight)
{
    return stripHeight > 0.0 ? stripHeight : double(MXImagesView::kInitialHeight);
}

// How wide the pictures stand, lined up in a strip that high.
double placedWidth(const QHash<QString, QImage> &pictures, double stripHeight)
{
    const double height = heightToFill(stripHeight);
    double x = MXImagesView::kSpacing;
    for (const QImage &picture : pictures)
        x += shownSize(picture.size(), height).width() + MXImagesView::kSpacing;
    return x;
}

} // namespace

MXImagesView::MXImagesView(QWidget *parent)
    : QWidget(parent)
{
    // Not framed by a row yet: no height at all, so the pictures are scaled
    // to the strip's starting height, never to a widget's default size.
    resize(0, 0);
}

MXImagesView::~MXImagesView() = default;

void MXImagesView::setImages(const QJsonArray &media)
{
    m_imageData = media;
    m_nextEntry = 0;
    // The downloads start once the batch of posts that made the strip is
    // built: a feed answer makes many strips in one go.
    m_fetching = false;
    QTimer::singleShot(0, this, [this] {
        m_fetching = true;
        fetchMore();
    });
}

void MXImagesView::fetchMore()
{
    if (!m_fetching)
        return;
    const qsizetype last = qMin(m_imageData.size(), kMostPictures);
    bool tookKept = false;
    while (m_nextEntry < last && runningDownloads() < kDownloadsAtOnce && !isFull()) {
        const qsizetype number = m_nextEntry++;
        const QString source = stringValue(m_imageData.at(number).toObject().value(QLatin1String("src")));
        // An entry without a web address of a picture downloads nothing.
        const QUrl url = MXWebAddress::fetchable(source);
        if (url.isEmpty())
            continue;
        // A picture the cache still keeps (the strip made again, pictures
        // switched back on) is shown without asking for it again.
        const QImage kept = keptPicture(url);
        if (!kept.isNull()) {
            m_images.insert(QString::number(number), kept);
            tookKept = true;
            continue;
        }
        m_connections.append(MXURLConnection::start(MXURLRequest::get(url, MXTimelineDelays::scaled(kTimeoutMs)), this,
                                                    QString::number(number)));
    }
    // Laid out once for all of them, outside a resize that may have called.
    if (tookKept)
        QTimer::singleShot(0, this, &MXImagesView::layoutImages);
}

QImage MXImagesView::keptPicture(const QUrl &url)
{
    MXMurmex *hub = murmex();
    MXImageController *cache = hub ? hub->imageController() : nullptr;
    return cache ? cache->picture(url.toString(QUrl::FullyEncoded)) : QImage();
}

void MXImagesView::keepPicture(const QUrl &url, const QImage &picture)
{
    MXMurmex *hub = murmex();
    if (MXImageController *cache = hub ? hub->imageController() : nullptr)
        cache->addPicture(picture, url.toString(QUrl::FullyEncoded));
}

qsizetype MXImagesView::runningDownloads()
{
    m_connections.removeIf([](const QPointer<MXURLConnection> &connection) {
        return !connection || connection->isClosed();
    });
    return m_connections.size();
}

// Pictures past the strip's right edge are cut off: the strip has all it can
// show. A strip not framed yet knows no width.
bool MXImagesView::isFull() const
{
    return width() > 0 && placedWidth(m_images, height()) >= width();
}

void MXImagesView::connectionDidReceiveData(MXURLConnection *connection, const QByteArray &data)
{
    connection->appendData(data);
}

void MXImagesView::connectionDidFinishLoading(MXURLConnection *connection)
{
    QString refusal;
    const QImage picture = MXPictureReader::read(connection->data(), MXPictureReader::strip(), &refusal);
    if (picture.isNull())
        qCWarning(lcStrip).noquote() << MXRedaction::notPictureLine(connection->URL().toString(), refusal);
    if (!picture.isNull()) {
        m_images.insert(connection->identifier(), picture);
        keepPicture(connection->URL(), picture);
        // Each picture lays the strip out once, a moment after it came.
        QTimer::singleShot(MXTimelineDelays::scaled(kLayoutDelayMs), this, &MXImagesView::layoutImages);
    }
    connection->close();
    fetchMore();
}

void MXImagesView::connectionDidFailWithError(MXURLConnection *connection, const MXError &error)
{
    qCWarning(lcStrip).noquote() << MXRedaction::redact(
        QStringLiteral("%1 | %2").arg(error.domain, MXRedaction::withoutUrlQueries(error.description)));
    if (error.isTimeout()) {
        connection->start();
        return;
    }
    connection->close();
    fetchMore();
}

QList<QPair<QString, MXImagesView::Placed>> MXImagesView::place(const QHash<QString, QImage> &pictures,
                                                              double stripHeight, float *maxHeight)
{
    // The downloaded pictures stay as they came.
    const double height = heightToFill(stripHeight);
    QList<QPair<qint64, QString>> numbers;
    for (auto it = pictures.constBegin(); it != pictures.constEnd(); ++it)
        numbers.append({it.key().toLongLong(), it.key()});
    std::sort(numbers.begin(), numbers.end());
    QList<QPair<QString, Placed>> placed;
    double x = kSpacing;
    float tallest = 0.0f;
    for (const auto &[number, key] : numbers) {
        Q_UNUSED(number);
        QImage picture = pictures.value(key);
        const QSize shown = shownSize(picture.size(), height);
        if (shown != picture.size())
            picture = picture.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        placed.append({key, Placed{QPointF(x, 0.0), picture}});
        x += picture.width() + kSpacing;
        tallest = std::max(tallest, float(picture.height()));
    }
    if (maxHeight && !placed.isEmpty())
        *maxHeight = tallest;
    return placed;
}

void MXImagesView::layoutImages()
{
    m_layout.clear();
    for (const auto &[key, placed] : place(m_images, height(), &m_maxHeight))
        m_layout.insert(key, placed);
    update();
    // The row that shows the strip lays itself out with the new height.
    if (auto *row = qobject_cast<MXListView *>(parentWidget())) {
        if (auto *item = qobject_cast<MXListObjectController *>(row->controller()))
            item->setPositioning();
    }
    if (isOnScreen())
        askForSizing();
    else
        m_sizingOwed = true;
}

bool MXImagesView::isOnScreen() const
{
    return isVisible() && !visibleRegion().isEmpty();
}

// The lists measure their rows again once the pictures have settled.
void MXImagesView::askForSizing()
{
    m_sizingOwed = false;
    if (!MXTabHost::current())
        return;
    if (!sizingTimer) {
        auto *timer = new QTimer(murmex());
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, timer, [] {
            if (MXTabHost *host = MXTabHost::current())
                host->doneSizing();
        });
        sizingTimer = timer;
    }
    sizingTimer->start(MXTimelineDelays::scaled(kDoneSizingDelayMs));
}

void MXImagesView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fetchMore();
}

void MXImagesView::clearImages()
{
    m_fetching = false;
    for (const QPointer<MXURLConnection> &connection : std::as_const(m_connections)) {
        if (connection)
            connection->close();
    }
    m_connections.clear();
    m_imageData = QJsonArray();
    m_images.clear();
    m_layout.clear();
    setParent(nullptr);
}

void MXImagesView::paintEvent(QPaintEvent *)
{
    // A strip laid out while scrolled away asks for the measuring it owes
    // when it comes into sight.
    if (m_sizingOwed)
        askForSizing();
    QPainter painter(this);
    painter.setClipRect(rect());
    const int bottom = height();
    for (const Placed &placed : std::as_const(m_layout)) {
        // y-up: a picture at y 0 stands on the strip's bottom edge.
        painter.drawImage(QPointF(placed.point.x(), bottom - placed.point.y() - placed.image.height()), placed.image);
    }
}
