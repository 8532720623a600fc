// Starts the whole program against a local fake service with one stored
// social-network account, opens "Photo Albums" from the application menu and
// lets the album viewer load a user's albums and photos, so that it can be
// looked at (and screenshotted) without the real service. With --photos N the
// first album holds N photos; the program then scrolls the photo grid from top
// to bottom and reports how many pictures are held in memory.
//
//   album_preview [--photos N] [--size WxH] [--click-album N]
//                 [--shot FILE --quit-after MS]
//
// It needs a session keyring (run it under dbus-run-session with an unlocked
// gnome-keyring, as the test command does) and leaves the user's own
// settings alone: everything lives in a temporary HOME.
#include "PreviewStart.h"
#include "controls/MXImageView.h"
#include "core/MXCollectionController.h"
#include "core/MXMurmex.h"
#include "net/MXEndpoints.h"
#include "platform/MXUserDefaults.h"
#include "support/FakeWebService.h"
#include "support/TempHome.h"
#include "window/MXFBGridModel.h"
#include "window/MXFBImageItem.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

const QString kUser = QStringLiteral("100001");
const QString kToken = QStringLiteral("preview-token-100001%7Cpreview");
// The three picture sizes the fake service serves: grid thumbnails, full-size pictures fetched one
// by one, and album covers.
constexpr QSize kThumbnailSize(130, 98);
constexpr QSize kPictureSize(960, 640);
constexpr QSize kCoverSize(120, 120);

// One entry of the albums list; photos is the count served for it, except that --photos can
// replace album 0's count.
struct Album
{
    const char *name;
    const char *location;
    int photos;
};

// Album at index i gets the id 3000 + i; index 1 is listed with the type "profile", all others
// "normal".
const Album kAlbums[] = {
    {"Summer Trip", "Lisbon", 12},
    {"Profile Pictures", "", 4},
    {"Garden", "Home", 9},
    {"Mountain Weekend", "Sierra Nevada", 7},
    {"Birthday Party", "", 15},
    {"Mobile Uploads", "", 21},
};

// Encodes the picture into memory in the given format, for use as a response body.
QByteArray encoded(const QImage &picture, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

// A small landscape in the colours of the seed: sky, sun and two hills.
QImage scene(int seed, const QSize &size)
{
    QImage picture(size, QImage::Format_RGB32);
    // The seed picks the colours: seed 3 gives hue 141, with the sky shading towards hue 181.
    const int hue = (seed * 47) % 360;
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor::fromHsv(hue, 120, 250));
    sky.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 60, 255));
    painter.fillRect(picture.rect(), sky);
    const double w = size.width();
    const double h = size.height();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHsv((hue + 180) % 360, 90, 255));
    // The sun moves across with the seed: seed 3 puts it at 0.65 of the width, with a radius of
    // 0.12 of the height.
    painter.drawEllipse(QPointF(w * (0.2 + (seed % 5) * 0.15), h * 0.3), h * 0.12, h * 0.12);
    // The second hill is drawn after the first, so it lies in front of it, and it is darker (value
    // 110 against 150).
    for (int hill = 0; hill < 2; ++hill) {
        QPainterPath path;
        path.moveTo(0, h);
        path.cubicTo(w * 0.3, h * (0.45 + hill * 0.15), w * 0.6, h * (0.8 - hill * 0.1), w, h * (0.55 + hill * 0.1));
        path.lineTo(w, h);
        path.closeSubpath();
        painter.setBrush(QColor::fromHsv((hue + 90 + hill * 20) % 360, 140 + hill * 40, 150 - hill * 40));
        painter.drawPath(path);
    }
    painter.setPen(Qt::white);
    QFont font = painter.font();
    // The seed number is drawn in the bottom right corner so that tiles can be told apart; a
    // 98-pixel-high thumbnail gets a 16-pixel font.
    font.setPixelSize(int(h / 6));
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(picture.rect().adjusted(0, 0, -int(h / 20), -int(h / 30)), Qt::AlignRight | Qt::AlignBottom,
                     QString::number(seed));
    painter.end();
    return picture;
}

QString photoID(int album, int photo)
{
    // Album 2, photo 5 gives "22005"; the ids stay distinct between albums only while an album
    // holds fewer than 1000 photos.
    return QString::number(20000 + album * 1000 + photo);
}

// Serves one album: its photo list at /graph/<3000 + album>/photos, each thumbnail as a fixed body
// encoded now, and each full-size picture through a handler that paints and encodes it again on
// every request.
void serveAlbum(FakeWebService &service, int album, int photos)
{
    const QString base = service.baseUrl();
    QJsonArray data;
    for (int photo = 0; photo < photos; ++photo) {
        const QString id = photoID(album, photo);
        QJsonObject entry{{QStringLiteral("id"), id},
                          {QStringLiteral("picture"), base + QStringLiteral("/thumbs/%1.jpg").arg(id)},
                          {QStringLiteral("source"), base + QStringLiteral("/big/%1.jpg").arg(id)},
                          {QStringLiteral("link"), base + QStringLiteral("/web/photo.php?pid=%1&id=%2").arg(id, kUser)}};
        // Photos 1, 4, 7 and so on get no "name" field, so the viewer also shows photos without
        // titles.
        if (photo % 3 != 1)
            entry.insert(QStringLiteral("name"), QStringLiteral("%1, photo %2").arg(QLatin1String(kAlbums[album].name)).arg(photo + 1));
        data.append(entry);
        // Album 2, photo 5 gets seed 205; photo 0 gets album * 100, the same seed as the album's
        // cover, so the cover looks like the first photo.
        const int seed = album * 100 + photo;
        service.setResponse("GET", QStringLiteral("/thumbs/%1.jpg").arg(id),
                            FakeResponse::withBody("image/jpeg", encoded(scene(seed, kThumbnailSize), "JPG")));
        service.setHandler("GET", QStringLiteral("/big/%1.jpg").arg(id), [seed](const RecordedRequest &) {
            return FakeResponse::withBody("image/jpeg", encoded(scene(seed, kPictureSize), "JPG"));
        });
    }
    service.setResponse("GET", QStringLiteral("/graph/%1/photos").arg(3000 + album),
                        FakeResponse::json(QJsonDocument(QJsonObject{{QStringLiteral("data"), data}}).toJson()));
}

// Scripts every answer the album viewer asks for: the user's albums list, each album's cover and
// photos, and the REST answers for albums and comments.
void scriptService(FakeWebService &service, int firstAlbumPhotos)
{
    QJsonArray albums;
    for (int album = 0; album < int(std::size(kAlbums)); ++album) {
        // Only album 0 takes the --photos count, and only when it is above zero; otherwise each
        // album keeps its count from kAlbums.
        const int photos = album == 0 && firstAlbumPhotos > 0 ? firstAlbumPhotos : kAlbums[album].photos;
        const QString id = QString::number(3000 + album);
        albums.append(QJsonObject{{QStringLiteral("id"), id},
                                  {QStringLiteral("name"), QLatin1String(kAlbums[album].name)},
                                  {QStringLiteral("location"), QLatin1String(kAlbums[album].location)},
                                  {QStringLiteral("count"), photos},
                                  {QStringLiteral("type"), album == 1 ? QStringLiteral("profile") : QStringLiteral("normal")},
                                  {QStringLiteral("link"), service.baseUrl() + QStringLiteral("/web/album.php?aid=%1&id=%2").arg(album + 1).arg(kUser)}});
        service.setResponse("GET", QStringLiteral("/graph/%1/picture").arg(id),
                            FakeResponse::withBody("image/jpeg", encoded(scene(album * 100, kCoverSize), "JPG")));
        serveAlbum(service, album, photos);
    }
    service.setResponse("GET", QStringLiteral("/graph/%1/albums").arg(kUser),
                        FakeResponse::json(QJsonDocument(QJsonObject{{QStringLiteral("data"), albums}}).toJson()));
    // The REST API's rows: nothing that would move an album to it, so every
    // album's photos come from the Graph API above.
    service.setResponse("GET", QStringLiteral("/rest/method/photos.getAlbums"), FakeResponse::json("[]"));
    service.setHandler("GET", QStringLiteral("/rest/method/comments.get"), [](const RecordedRequest &request) {
        QJsonArray comments;
        // A photo gets object_id mod 4 comments: 22005 gets 1. A missing or non-numeric object_id
        // gives 0.
        const int count = int(request.queryValue(QStringLiteral("object_id")).toLongLong() % 4);
        for (int i = 0; i < count; ++i)
            comments.append(QJsonObject{{QStringLiteral("text"), QStringLiteral("Nice!")}});
        return FakeResponse::json(QJsonDocument(comments).toJson());
    });
}

// The first start's settings are seeded first, so the tab and window settings written after them
// take their place.
void writeSettings(const QSize &mainWindow)
{
    MXUserDefaults *defaults = MXUserDefaults::standard();
    PreviewStart::seedSettings();
    defaults->setObject(QStringLiteral("twitterTab"), 0);
    defaults->setObject(QStringLiteral("facebookTab"), 1);
    // The frame is written as "x y width height": for 480x560 this gives "20 20 480 560".
    defaults->setObject(QStringLiteral("NSWindow Frame MainWindow"),
                        QStringLiteral("20 20 %1 %2").arg(mainWindow.width()).arg(mainWindow.height()));
    defaults->synchronize();
}

// Returns the first action in any menu of the hub whose text matches the title exactly, or
// nullptr.
QAction *menuItem(MXMurmex &hub, const QString &title)
{
    for (QMenu *menu : hub.mainMenu()) {
        for (QAction *action : menu->actions()) {
            if (action->text() == title)
                return action;
        }
    }
    return nullptr;
}

// Finds the viewer by its object name; it returns nullptr until the menu item has opened the
// viewer and made it visible.
QWidget *viewerWindow()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QLatin1String("AlbumViewer") && top->isVisible())
            return top;
    }
    return nullptr;
}

// Reads the VmRSS line of /proc/self/status in kilobytes; gives -1 if the file cannot be opened or
// has no such line.
long residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Scrolls the photo grid to its end a tile row at a time, painting each step
// as the screen would, and says what the pictures cost.
void scrollAndReport(QWidget *window)
{
    auto *grid = window->findChild<QListView *>(QStringLiteral("imageCollection"));
    auto *model = grid ? qobject_cast<MXFBGridModel *>(grid->model()) : nullptr;
    // Returns without any report if the grid is missing or its model is not an MXFBGridModel.
    if (!model)
        return;
    QElapsedTimer clock;
    clock.start();
    int steps = 0;
    // The scroll range is read once; each step moves one grid row and repaints at once, so the
    // timing includes the painting. With a maximum of 2000 and a 120-pixel row there are 17 steps
    // (0 to 1920).
    const int last = grid->verticalScrollBar()->maximum();
    for (int y = 0; y <= last; y += grid->gridSize().height(), ++steps) {
        grid->verticalScrollBar()->setValue(y);
        grid->viewport()->repaint();
    }
    const qint64 elapsed = clock.elapsed();
    int thumbnails = 0;
    int pictures = 0;
    qint64 thumbnailBytes = 0;
    qint64 pictureBytes = 0;
    // Only MXFBImageItem entries are counted: image() is the thumbnail and bigImage() the
    // full-size picture, each counted only while it is loaded.
    for (MXFBAVItem *item : model->items()) {
        auto *photo = qobject_cast<MXFBImageItem *>(item);
        if (!photo)
            continue;
        if (!photo->image().isNull()) {
            ++thumbnails;
            thumbnailBytes += photo->image().sizeInBytes();
        }
        if (!photo->bigImage().isNull()) {
            ++pictures;
            pictureBytes += photo->bigImage().sizeInBytes();
        }
    }
    std::printf("photos in the grid: %d\n", model->rowCount());
    std::printf("scrolled top to bottom in %d steps, %lld ms (%.2f ms a step)\n", steps, elapsed,
                steps ? double(elapsed) / steps : 0.0);
    std::printf("thumbnails held: %d, %.1f MB\n", thumbnails, thumbnailBytes / 1048576.0);
    std::printf("full-size pictures held: %d, %.1f MB\n", pictures, pictureBytes / 1048576.0);
    std::printf("resident memory: %.1f MB\n", residentKilobytes() / 1024.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    // Made before the QApplication, so the temporary home is in place when the application starts.
    TempHome home;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Murmex"));
    QCommandLineParser options;
    options.addHelpOption();
    options.addOptions({
        {QStringLiteral("photos"), QStringLiteral("Photos in the first album."), QStringLiteral("n"), QStringLiteral("0")},
        {QStringLiteral("size"), QStringLiteral("Viewer window size."), QStringLiteral("WxH"), QStringLiteral("920x680")},
        {QStringLiteral("click-album"), QStringLiteral("Click this album's tile once the albums are in."),
         QStringLiteral("n")},
        {QStringLiteral("shot"), QStringLiteral("Save the viewer's picture here before quitting."), QStringLiteral("file")},
        {QStringLiteral("quit-after"), QStringLiteral("Quit after this long."), QStringLiteral("ms")},
    });
    options.process(app);
    // "920x680" gives 920 by 680; a part that is missing or not a number gives 0.
    const QStringList size = options.value(QStringLiteral("size")).split(QLatin1Char('x'));
    const QSize viewerSize(size.value(0).toInt(), size.value(1).toInt());
    // With the default of 0, the first album keeps its 12 photos and no scroll report is printed.
    const int photos = options.value(QStringLiteral("photos")).toInt();

    FakeWebService service;
    MXEndpoints::setAllHosts(service.baseUrl());
    // The /graph and /rest prefixes match the paths scriptService registers.
    MXEndpoints::setUrl(MXEndpoints::Graph, service.baseUrl() + QStringLiteral("/graph"));
    MXEndpoints::setUrl(MXEndpoints::Rest, service.baseUrl() + QStringLiteral("/rest"));
    // The answers and settings are in place before the hub is made, so its first requests and
    // reads find them.
    scriptService(service, photos);
    writeSettings(QSize(480, 560));
    // Fails without a session keyring; the program then ends with status 1 before any window
    // opens.
    if (!PreviewStart::storeAccount(QStringLiteral("fa-Carol"), QStringLiteral("Facebook"), kToken.toUtf8()))
        return 1;

    MXMurmex hub;
    // What the social network's main tab does once it knows who signed in.
    hub.collectionController()->setFBUID(kUser);
    QAction *albums = menuItem(hub, QStringLiteral("Photo Albums"));
    if (!albums) {
        std::fprintf(stderr, "No \"Photo Albums\" menu item.\n");
        return 1;
    }
    // After the account has been signed in (0.1 s after start).
    QTimer::singleShot(600, &hub, [&] {
        // The viewer exists only once the action has run, so it can be resized only after the
        // trigger; if it is not visible by then, it keeps its own size.
        albums->trigger();
        if (QWidget *window = viewerWindow())
            window->resize(viewerSize);
    });
    if (options.isSet(QStringLiteral("click-album"))) {
        // Runs one second after the viewer opens, so the albums have time to arrive; the click
        // lands on the centre of the tile numbered by --click-album, in viewport coordinates.
        QTimer::singleShot(1600, &hub, [&] {
            QWidget *window = viewerWindow();
            auto *grid = window ? window->findChild<QListView *>(QStringLiteral("albumCollection")) : nullptr;
            if (!grid)
                return;
            const QModelIndex tile = grid->model()->index(options.value(QStringLiteral("click-album")).toInt(), 0);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(tile).center());
        });
    }
    if (options.isSet(QStringLiteral("quit-after"))) {
        // The lambdas capture main's locals by reference, which stay alive until exec returns;
        // without --quit-after the program runs until it is closed.
        QTimer::singleShot(options.value(QStringLiteral("quit-after")).toInt(), &hub, [&] {
            QWidget *window = viewerWindow();
            if (window && photos > 0)
                scrollAndReport(window);
            const QString shot = options.value(QStringLiteral("shot"));
            // The screenshot is taken after the scroll, so with --photos it shows the grid at its
            // end.
            if (!shot.isEmpty() && window)
                window->grab().save(shot);
            QApplication::quit();
        });
    }
    return QApplication::exec();
}
