#include "MXImageController.h"

#include "MXBuiltInImages.h"
#include "MXMurmex.h"
#include "MXSharedMurmex.h"
#include "MXSupportFolder.h"
#include "net/MXRedaction.h"
#include "net/MXURLConnection.h"
#include "platform/MXNotificationCenter.h"
#include "platform/MXPictureReader.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXUserDefaults.h"
#include "platform/MXWebAddress.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QNetworkRequest>
#include <QPixmap>

Q_LOGGING_CATEGORY(lcImages, "murmex.images", QtInfoMsg)

namespace {

const QString kIconSetKey = QStringLiteral("iconSet");
const QString kDefaultIconSet = QStringLiteral("Default");
const QString kResourceFolder = QStringLiteral(":/images");
// An icon set holds PNG files; the program's own pictures are drawn as SVG.
const QStringList kIconSuffixes = {QStringLiteral(".png"), QStringLiteral(".svg")};

// The icon of a file that exists and reads as a picture within an icon's
// budget; a null icon otherwise. An icon set comes from anyone: its PNG
// files are read as any picture from outside.
QIcon readIcon(const QString &file)
{
    if (!QFileInfo::exists(file))
        return QIcon();
    if (file.endsWith(QLatin1String(".svg")) && file.startsWith(kResourceFolder))
        return QImageReader(file).canRead() ? QIcon(file) : QIcon();
    QFile data(file);
    QString refusal;
    const QImage picture = data.size() <= MXURLRequest::kMaxBodyBytes && data.open(QIODevice::ReadOnly)
        ? MXPictureReader::read(data.readAll(), MXPictureReader::small(), &refusal)
        : QImage();
    if (picture.isNull()) {
        qCWarning(lcImages, "%s is not a picture (%s); the icon is left as it was.", qPrintable(file),
                  qPrintable(refusal.isEmpty() ? QStringLiteral("too large") : refusal));
        return QIcon();
    }
    return QIcon(QPixmap::fromImage(picture));
}

} // namespace

const QString MXImageController::kFetching = QStringLiteral("Fetching");

const QStringList &MXImageController::iconNames()
{
    static const QStringList names = {
        QStringLiteral("retweetIndicator"), QStringLiteral("alertIndicator"),    QStringLiteral("runFilterButton"),
        QStringLiteral("closeFilterButton"), QStringLiteral("searchTabIcon"),    QStringLiteral("userTabIcon"),
        QStringLiteral("notificationsButton"), QStringLiteral("bookmarkButton"), QStringLiteral("uploadImageButton"),
        QStringLiteral("shortenURLButton"),  QStringLiteral("SVUnreadButton"),   QStringLiteral("SVReplyButton"),
        QStringLiteral("SVCommentButton"),   QStringLiteral("SVThumbsUpButton"), QStringLiteral("SVActionsButton"),
        QStringLiteral("SVViewButton"),      QStringLiteral("SVFavoriteButton"), QStringLiteral("statusbarIcon"),
        QStringLiteral("twIcon"),            QStringLiteral("dmIcon"),           QStringLiteral("fbIcon"),
    };
    return names;
}

MXImageController::MXImageController(QObject *parent)
    : QObject(parent)
{
}

MXImageController::~MXImageController() = default;

void MXImageController::emptyCache()
{
    m_cache.clear();
    m_pictures.clear();
}

void MXImageController::addPicture(const QImage &picture, const QString &key)
{
    if (picture.isNull() || key.isEmpty())
        return;
    // A picture larger than the whole allowance is not kept (QCache drops it).
    m_pictures.insert(key, new QImage(picture), qMax<qsizetype>(1, picture.sizeInBytes() / 1024));
}

QImage MXImageController::picture(const QString &key) const
{
    // Looking a picture up makes it the most recently used.
    const QImage *kept = m_pictures.object(key);
    return kept ? *kept : QImage();
}

void MXImageController::getImage(const QUrl &url)
{
    if (url.isEmpty())
        return;
    const QString key = url.toString(QUrl::FullyEncoded);
    // Only a web address is fetched; any other stays without a picture, as
    // a failed download does.
    const QUrl address = MXWebAddress::fetchable(url);
    if (address.isEmpty()) {
        qCWarning(lcImages).noquote() << MXRedaction::logLine(
            QStringLiteral("Not a picture address: %1").arg(MXRedaction::withoutUrlQueries(key)));
        m_cache.insert(key, kFetching);
        return;
    }
    MXURLRequest request;
    request.request = QNetworkRequest(address);
    request.request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.request.setTransferTimeout(MXTimelineDelays::scaled(kDownloadTimeoutMs));
    MXURLConnection::start(request, this, key);
    m_cache.insert(key, kFetching);
}

void MXImageController::addImage(const QImage &image, const QString &key)
{
    if (!image.isNull())
        m_cache.insert(key, image);
}

void MXImageController::requestImage(const QString &url, QObject *observer,
                                     std::function<void(const QImage &)> gotImage)
{
    if (url.isEmpty() || !observer || !gotImage)
        return;
    const QString key = QUrl(url).toString(QUrl::FullyEncoded);
    const QVariant entry = m_cache.value(key);
    if (entry.typeId() == QMetaType::QImage) {
        gotImage(entry.value<QImage>());
        return;
    }
    MXNotificationCenter *center = MXNotificationCenter::defaultCenter();
    // One wait per observer and address, however often it asks.
    center->removeObserver(observer, key);
    center->observe(key, observer, [center, observer, key, gotImage](const QVariant &picture) {
        center->removeObserver(observer, key);
        gotImage(picture.value<QImage>());
    });
    if (!entry.isValid())
        getImage(QUrl(key));
}

void MXImageController::connectionDidReceiveData(MXURLConnection *connection, const QByteArray &data)
{
    connection->appendData(data);
}

void MXImageController::connectionDidFinishLoading(MXURLConnection *connection)
{
    const QString key = connection->identifier();
    // Garbage, a web page, nothing at all or a picture past an avatar's
    // budget makes no picture: the marker stays and the waiting rows keep
    // their placeholders.
    QString refusal;
    const QImage picture = MXPictureReader::read(connection->data(), MXPictureReader::small(), &refusal);
    if (picture.isNull())
        notPicture(key, refusal);
    addImage(picture, key);
    connection->close();
    MXNotificationCenter::defaultCenter()->post(key, picture);
}

void MXImageController::notPicture(const QString &key, const QString &why)
{
    qCWarning(lcImages).noquote() << MXRedaction::notPictureLine(key, why);
}

void MXImageController::connectionDidFailWithError(MXURLConnection *connection, const MXError &error)
{
    // A body past the bound was no picture any row could show: it ends as
    // data that is no picture does.
    if (error.isTooLarge()) {
        const QString key = connection->identifier();
        notPicture(key, error.description);
        connection->close();
        MXNotificationCenter::defaultCenter()->post(key, QImage());
        return;
    }
    qCWarning(lcImages).noquote() << MXRedaction::logLine(
        QStringLiteral("%1 | %2").arg(MXRedaction::withoutUrlQueries(connection->URL().toString()), error.description));
    // A time-out is tried again for as long as it takes; any other failure
    // leaves the marker, so the address is not fetched again in this run.
    if (error.isTimeout())
        connection->start();
    else
        connection->close();
}

QString MXImageController::iconSetPath(const QString &name)
{
    if (!MXSupportFolder::isUsableName(name))
        return QString();
    return MXSupportFolder::iconSetsPath() + QLatin1Char('/') + name;
}

QIcon MXImageController::interfaceImage(const QString &name)
{
    MXMurmex *hub = murmex();
    if (MXImageController *images = hub ? hub->imageController() : nullptr)
        return images->image(name);
    return MXBuiltInImages::icon(name);
}

void MXImageController::updateImages()
{
    loadPath(kResourceFolder);
    const QString chosen = MXUserDefaults::standard()->stringForKey(kIconSetKey);
    if (chosen == kDefaultIconSet)
        return;
    const QString folder = iconSetPath(chosen);
    if (folder.isEmpty()) {
        if (!chosen.isEmpty())
            qCWarning(lcImages, "The icon set name \"%s\" cannot be a folder name; the built-in icons are used.",
                      qPrintable(chosen));
        return;
    }
    loadPath(folder);
}

void MXImageController::loadPath(const QString &folder)
{
    for (const QString &name : iconNames()) {
        for (const QString &suffix : kIconSuffixes) {
            const QIcon icon = readIcon(folder + QLatin1Char('/') + name + suffix);
            if (!icon.isNull()) {
                m_icons.insert(name, icon);
                break;
            }
        }
    }
}

