// The photo-album viewer against the fake service: the chain of albums,
// album rows, photos and comments; what it shows, what it asks for again and
// what it does not; broken pictures; and the hub's menu item opening it.
#include "controls/MXImageView.h"
#include "controls/MXWrappingLabel.h"
#include "core/MXCollectionController.h"
#include "core/MXMurmex.h"
#include "core/MXNetworkController.h"
#include "net/MXEndpoints.h"
#include "net/MXFacebookEngine.h"
#include "platform/MXNetworkAccess.h"
#include "platform/MXPlainText.h"
#include "platform/MXURLRequest.h"
#include "platform/MXUserDefaults.h"
#include "support/FakeWebService.h"
#include "support/TempHome.h"
#include "support/TestAnswers.h"
#include "support/TestFixtures.h"
#include "support/TestWait.h"
#include "support/UrlCatcher.h"
#include "window/MXAlbumViewer.h"
#include "window/MXFBAlbumItem.h"
#include "window/MXFBAlbumViewerBox.h"
#include "window/MXFBGridModel.h"
#include "window/MXFBImageItem.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <memory>

using namespace TestAnswers;

namespace {

// The user id every viewer is opened for; the tests expect it in the album-rows query, in photo
// links and in the photos-page address the browser button opens.
const QString kUser = QStringLiteral("100001");
// Sent as access_token on every Graph and REST call. The tests compare raw queries byte for byte,
// so the viewer must put it in exactly as it stands here.
const QString kToken = QStringLiteral("AAAB-100001%7Cs3cr3t");

// Paths as the fake service records them, without host or query; callOf turns each of these into a
// short call name.
const QString kAlbumsPath = QStringLiteral("/graph/100001/albums");
const QString kAlbumRowsPath = QStringLiteral("/rest/method/photos.getAlbums");
const QString kRestPhotosPath = QStringLiteral("/rest/method/photos.get");
const QString kCommentsPath = QStringLiteral("/rest/method/comments.get");

// For album 1001 this gives /graph/1001/photos, the Graph path where the first album's photo list
// is served.
QString graphPhotosPath(const QString &album)
{
    return QStringLiteral("/graph/%1/photos").arg(album);
}

// Each picture's colour comes from its id, so a test can tell which one is
// shown.
QColor colourOf(const QString &id, bool big)
{
    // The hue is spread by a multiplier so that neighbouring ids get distant colours. For id 2001:
    // 2001 × 37 = 74037, and 74037 mod 360 = 237. A non-numeric id reads as 0 and gets hue 0.
    const int hue = int(id.toLongLong() * 37 % 360);
    // Big pictures get full saturation and smaller thumbnails a paler tone, so the two kinds for
    // one id never match. Rebuilding from rgb() gives an RGB-specified colour, which compares
    // equal to colours read back from images with pixelColor.
    return QColor(QColor::fromHsv(hue, big ? 255 : 160, big ? 200 : 230).rgb());
}

// What each of the service's calls is, for comparing the order of calls.
QString callOf(const RecordedRequest &request)
{
    // Thumbnail paths are tested first. Album covers end in /picture under /graph and would
    // otherwise fall to the raw-path case. Both kinds collapse into one name, so calls() can drop
    // them and callCount can tally them.
    if (request.path.startsWith(QLatin1String("/thumbs/")) || request.path.endsWith(QLatin1String("/picture")))
        return QStringLiteral("thumbnail");
    // The file's base name is the photo id, so /big/2002.png becomes "picture 2002".
    if (request.path.startsWith(QLatin1String("/big/")))
        return QStringLiteral("picture ") + QFileInfo(request.path).baseName();
    if (request.path == kAlbumsPath)
        return QStringLiteral("albums");
    if (request.path == kAlbumRowsPath)
        return QStringLiteral("album rows");
    // One REST path serves every album, so the aid query value tells albums apart, e.g. "rest
    // photos 429496729612".
    if (request.path == kRestPhotosPath)
        return QStringLiteral("rest photos ") + request.queryValue(QStringLiteral("aid"));
    // Likewise object_id names the photo whose comments were asked for, e.g. "comments 2001".
    if (request.path == kCommentsPath)
        return QStringLiteral("comments ") + request.queryValue(QStringLiteral("object_id"));
    // Splitting /graph/1001/photos on '/' gives "", "graph", "1001", "photos", so section 2 is the
    // album id and the call reads "photos 1001".
    if (request.path.endsWith(QLatin1String("/photos")))
        return QStringLiteral("photos ") + request.path.section(QLatin1Char('/'), 2, 2);
    // Any other path is kept raw, so an unexpected request still appears in, and breaks, an exact
    // list comparison.
    return request.path;
}

QImage shownPicture(const MXAlbumViewer &viewer)
{
    // The picture in the viewer's main image view. It stays null until a big picture arrives, and
    // becomes null again when a chosen photo's picture fails to decode.
    return viewer.currentImage()->image();
}

QPoint tileCentre(QListView *grid, int row)
{
    // The tile's centre in viewport coordinates, which is where QTest clicks and the drag events
    // must be aimed.
    return grid->visualRect(grid->model()->index(row, 0)).center();
}

// The rows whose tiles stand, even in part, in the grid's visible area.
QSet<int> tilesInSight(QListView *grid)
{
    // A row counts when any part of its rectangle meets the viewport, so a tile cut by the top or
    // bottom edge is included.
    QSet<int> rows;
    const QRect visible = grid->viewport()->rect();
    // Every row is checked, even for the 10,000-photo album, since visualRect is only a geometry
    // lookup and triggers no download.
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        if (grid->visualRect(grid->model()->index(row, 0)).intersects(visible))
            rows.insert(row);
    }
    return rows;
}

int selectedRow(QListView *grid)
{
    const QModelIndexList selected = grid->selectionModel()->selectedIndexes();
    // Gives -1 when nothing is selected, so an expected row number fails the comparison instead of
    // the list being read empty. With several rows selected, the first index reported wins.
    return selected.isEmpty() ? -1 : selected.first().row();
}

} // namespace

// Each test gets a fresh fake service and engine from init, which cleanup tears down again. The
// private helpers serve canned answers, open a viewer and read back, in order, the calls the
// service received.
class TestAlbumViewer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void chainAsksInOrderAndShowsTheFirstPhoto();
    void targetAlbumIsShownFirst_data();
    void targetAlbumIsShownFirst();
    void profilePicturesComeThroughTheRestApi();
    void secondClicksNeedNoNewRequests();
    void albumWithoutPhotosLeavesThePictureAlone();
    void droppedAnswerStopsTheSpinner();
    void brokenPicturesLeaveTheGridUsable();
    void pictureThatNeverComesKeepsTheSpinner();
    void lateBigPictureShowsOnlyForItsPhoto();
    void photosFromOutsideStayWithinBounds();
    void largeAlbumLoadsOnlyTheChosenPicture();
    void hugeAlbumFetchesTheThumbnailsItShows();
    void hugeAlbumKeepsTheThumbnailsAroundTheTilesInSight();
    void filesDraggedOntoTilesAreRefused();
    void sizingButtonSwitchesWithoutReloading();
    void viewInBrowserOpensThePhotosPage();
    void longFieldTextIsCut_data();
    void longFieldTextIsCut();
    void longCaptionKeepsTheWindowWithinItsScreen_data();
    void longCaptionKeepsTheWindowWithinItsScreen();
    void albumTilesFillTheWidth_data();
    void albumTilesFillTheWidth();
    void closingTheWindowLetsTheViewerGo();
    void menuItemOpensTheSignedInUsersPhotos();

private:
    // Reads a named fixture and fills in the hosts of this run.
    QByteArray fixture(const QString &name) const;
    // Serves a PNG for each id under /<folder>/<id>.png, coloured by colourOf.
    void servePictures(const QStringList &ids, const QString &folder, bool big);
    void serveCovers(const QStringList &ids);
    void serveStandardChain();
    // An empty target leaves the viewer without a target album, so it starts on the first one.
    MXAlbumViewer *openViewer(const QString &target = QString());
    // True once at least count calls with that name are recorded; false when TestWait gives up
    // first.
    bool waitForCall(const QString &call, int count = 1);
    // Call names in the order received; thumbnails are left out unless asked for.
    QStringList calls(bool withThumbnails = false) const;
    int callCount(const QString &call) const;
    void clickTile(QListView *grid, int row);
    // Serves the standard chain with the first album replaced by the given number of photos.
    // Returns that album's items, or an empty list if the grid never fills.
    QList<MXFBImageItem *> openHugeAlbum(int photos);

    // Made anew in init, so each test's recorded requests start empty.
    std::unique_ptr<FakeWebService> m_service;
    std::unique_ptr<MXFacebookEngine> m_engine;
    // A QPointer, so it turns null when the viewer is destroyed elsewhere, as happens when its
    // window closes. cleanup's delete then does nothing.
    QPointer<MXAlbumViewer> m_viewer;
};

void TestAlbumViewer::init()
{
    // The fake service starts listening in its constructor; without a port every request below
    // would fail, so the test stops here.
    m_service = std::make_unique<FakeWebService>();
    QVERIFY(m_service->isListening());
    // Distinct paths show which of the two APIs a call went to.
    MXEndpoints::setUrl(MXEndpoints::Graph, m_service->baseUrl() + QStringLiteral("/graph"));
    MXEndpoints::setUrl(MXEndpoints::Rest, m_service->baseUrl() + QStringLiteral("/rest"));
    // This host only appears in links the viewer builds, so fixing it makes addresses such as
    // photo.php and photos.php comparable as literal strings.
    MXEndpoints::setUrl(MXEndpoints::SocialWeb, QStringLiteral("http://social.test"));
    m_engine = std::make_unique<MXFacebookEngine>();
    m_engine->setAccessToken(kToken);
    // Both timeouts are set back to their defaults because pictureThatNeverComesKeepsTheSpinner
    // shortens the picture timeout. They are static settings that would otherwise carry over into
    // later tests.
    MXFBAVItem::setThumbnailTimeoutMs(MXFBAVItem::kThumbnailTimeoutMs);
    MXAlbumViewer::setPictureTimeoutMs(MXAlbumViewer::kPictureTimeoutMs);
}

void TestAlbumViewer::cleanup()
{
    // Runs before the engine and service go, since the viewer was built on the engine.
    delete m_viewer;
    // Pending deferred deletions run now, so anything scheduled with deleteLater is gone before
    // the engine and service are reset.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_engine.reset();
    m_service.reset();
    // Undoes init's setUrl calls and menuItemOpensTheSignedInUsersPhotos's setAllHosts, so no test
    // sees another's hosts.
    MXEndpoints::reset();
}

QByteArray TestAlbumViewer::fixture(const QString &name) const
{
    // Fixtures hold the placeholders {{WEB}}, {{GRAPH}} and {{PICS}}. Each is replaced with this
    // run's address, so the links inside point at the fake service and the endpoints set in init.
    QByteArray text = TestFixtures::read(name);
    text.replace("{{WEB}}", MXEndpoints::url(MXEndpoints::SocialWeb).toUtf8());
    text.replace("{{GRAPH}}", MXEndpoints::url(MXEndpoints::Graph).toUtf8());
    text.replace("{{PICS}}", m_service->baseUrl().toUtf8());
    return text;
}

void TestAlbumViewer::servePictures(const QStringList &ids, const QString &folder, bool big)
{
    // Thumbnails are 48×32 and big pictures 360×240. sizingButtonSwitchesWithoutReloading relies
    // on the 360×240 size.
    for (const QString &id : ids)
        m_service->setResponse("GET", QStringLiteral("/%1/%2.png").arg(folder, id),
                               FakeResponse::withBody("image/png", png(colourOf(id, big), big ? QSize(360, 240)
                                                                                            : QSize(48, 32))));
}

void TestAlbumViewer::serveCovers(const QStringList &ids)
{
    // Covers are served under the Graph host, at /graph/<album>/picture, as 50×50 images in the
    // pale colour of the album's id.
    for (const QString &id : ids)
        m_service->setResponse("GET", QStringLiteral("/graph/%1/picture").arg(id),
                               FakeResponse::withBody("image/png", png(colourOf(id, false), QSize(50, 50))));
}

void TestAlbumViewer::serveStandardChain()
{
    // The standard chain: three albums, of which 1001 has three photos on the Graph path and 1003
    // none. Album 1002 is served only through the REST photo call, so its photos come through that
    // API.
    m_service->setResponse("GET", kAlbumsPath, FakeResponse::json(fixture(QStringLiteral("albums.json"))));
    m_service->setResponse("GET", kAlbumRowsPath, FakeResponse::json(fixture(QStringLiteral("album_rows.json"))));
    m_service->setResponse("GET", graphPhotosPath(QStringLiteral("1001")),
                           FakeResponse::json(fixture(QStringLiteral("album_photos.json"))));
    // An empty data array: album 1003 exists but holds no photos, which
    // albumWithoutPhotosLeavesThePictureAlone relies on.
    m_service->setResponse("GET", graphPhotosPath(QStringLiteral("1003")), FakeResponse::json("{\"data\":[]}"));
    // One answer for every aid, since the REST path does not vary by album.
    m_service->setResponse("GET", kRestPhotosPath, FakeResponse::json(fixture(QStringLiteral("album_photos_rest.json"))));
    // Every photo gets the same comment list. The first photo's count of 2 comes from this
    // fixture.
    m_service->setResponse("GET", kCommentsPath, FakeResponse::json(fixture(QStringLiteral("photo_comments.json"))));
    serveCovers({QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("1003")});
    // The ids of all photos in the two fixtures, 2001 to 2003 and 3001 to 3002. Each gets both a
    // thumbnail and a big picture.
    const QStringList photos{QStringLiteral("2001"), QStringLiteral("2002"), QStringLiteral("2003"),
                             QStringLiteral("3001"), QStringLiteral("3002")};
    servePictures(photos, QStringLiteral("thumbs"), false);
    servePictures(photos, QStringLiteral("big"), true);
}

MXAlbumViewer *TestAlbumViewer::openViewer(const QString &target)
{
    // The viewer runs on the test's engine, so every call it makes carries kToken and goes to the
    // fake service.
    m_viewer = new MXAlbumViewer(m_engine.get());
    m_viewer->setUserID(kUser);
    // The target is set before loadWindow, so the first album chosen can already be the target.
    if (!target.isEmpty())
        m_viewer->setTargetAlbum(target);
    // loadWindow starts the album request. The tests read the status text right after this
    // returns, before the event loop has run.
    m_viewer->loadWindow();
    m_viewer->window()->show();
    return m_viewer;
}

QStringList TestAlbumViewer::calls(bool withThumbnails) const
{
    QStringList result;
    // Requests come back in the order the service received them, which the order checks depend on.
    for (const RecordedRequest &request : m_service->requests()) {
        const QString call = callOf(request);
        // Thumbnail requests depend on layout and timing, so by default they are dropped and only
        // the calls of the album chain are compared.
        if (withThumbnails || call != QLatin1String("thumbnail"))
            result.append(call);
    }
    return result;
}

int TestAlbumViewer::callCount(const QString &call) const
{
    // Counts over every call, thumbnails included, so "thumbnail" itself can be counted.
    return int(calls(true).count(call));
}

bool TestAlbumViewer::waitForCall(const QString &call, int count)
{
    // The lambda takes call and count by reference; both live until waitFor returns.
    return TestWait::waitFor([&] { return callCount(call) >= count; });
}

void TestAlbumViewer::clickTile(QListView *grid, int row)
{
    // Clicks the viewport, not the list widget, since item views take mouse events on their
    // viewport.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, tileCentre(grid, row));
}

void TestAlbumViewer::chainAsksInOrderAndShowsTheFirstPhoto()
{
    serveStandardChain();
    MXAlbumViewer *viewer = openViewer();
    // These are checked as soon as openViewer returns, so the status text and the spinner must be
    // set during loadWindow itself.
    QCOMPARE(viewer->statusText()->text(), QStringLiteral("Retrieving albums..."));
    QVERIFY(!viewer->brProgress()->isHidden());

    // Both must hold: the comment button only shows once the comments are in, and the picture may
    // come before or after them.
    QVERIFY(TestWait::waitFor([&] { return viewer->commentButton()->isVisible() && !shownPicture(*viewer).isNull(); }));
    QVERIFY(TestWait::waitFor([&] { return viewer->statusText()->text().isEmpty(); }));
    // Albums first; once they are in, the album rows and the first album's
    // photos; once those are in, the first photo's picture and comments.
    const QStringList seen = calls();
    // Exactly five calls beyond thumbnails: albums, album rows, the first album's photos, its
    // first picture and that picture's comments.
    QCOMPARE(seen.size(), 5);
    QCOMPARE(seen.at(0), QStringLiteral("albums"));
    // Within each stage the two requests go out together, so only their set is checked, not their
    // order.
    QCOMPARE(QSet<QString>(seen.begin() + 1, seen.begin() + 3),
             (QSet<QString>{QStringLiteral("album rows"), QStringLiteral("photos 1001")}));
    QCOMPARE(QSet<QString>(seen.begin() + 3, seen.end()),
             (QSet<QString>{QStringLiteral("picture 2001"), QStringLiteral("comments 2001")}));

    const RecordedRequest albums = m_service->requestsTo("GET", kAlbumsPath).first();
    // The whole raw query is compared, so the parameter order and the limit of 50 are part of what
    // is checked.
    QCOMPARE(albums.rawQuery, QByteArray("access_token=") + kToken.toUtf8() + "&limit=50");
    QCOMPARE(m_service->requestsTo("GET", kAlbumRowsPath).first().rawQuery,
             QByteArray("uid=100001&access_token=") + kToken.toUtf8() + "&format=json&limit=50");
    QCOMPARE(m_service->requestsTo("GET", graphPhotosPath(QStringLiteral("1001"))).first().rawQuery,
             QByteArray("access_token=") + kToken.toUtf8() + "&limit=200");
    QCOMPARE(m_service->requestsTo("GET", kCommentsPath).first().rawQuery,
             QByteArray("object_id=2001&access_token=") + kToken.toUtf8() + "&format=json");
    // Covers come from the Graph host with the token, one per album.
    for (const QString &album : {QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("1003")}) {
        // Exactly one request per album. A cover asked for twice, or under another path, fails
        // here.
        const QList<RecordedRequest> covers = m_service->requestsTo("GET", QStringLiteral("/graph/%1/picture").arg(album));
        QCOMPARE(covers.size(), 1);
        QCOMPARE(covers.first().rawQuery, QByteArray("access_token=") + kToken.toUtf8());
    }

    // The names, sizes and places come from albums.json; size is kept as the text the service
    // sent.
    QCOMPARE(viewer->albums().size(), 3);
    const MXFBAlbumItem *first = viewer->albums().first();
    QCOMPARE(first->name(), QStringLiteral("Summer Trip"));
    QCOMPARE(first->size(), QStringLiteral("3"));
    QCOMPARE(first->location(), QStringLiteral("Lisbon"));
    QCOMPARE(first->description(), QStringLiteral("Three days by the sea"));
    QCOMPARE(viewer->albums().at(2)->fid(), QStringLiteral("1003"));
    // Album 1003 has no location in the fixture, and gets a null QString rather than some
    // placeholder text.
    QCOMPARE(viewer->albums().at(2)->location(), QString());
    QCOMPARE(viewer->albumCollection()->model()->rowCount(), 3);
    // The first album and its first photo are selected without any click.
    QCOMPARE(selectedRow(viewer->albumCollection()), 0);
    QCOMPARE(viewer->imageCollection()->model()->rowCount(), 3);
    QCOMPARE(selectedRow(viewer->imageCollection()), 0);
    // Pixel (10,10) of the shown picture carries the big colour of 2001, which proves which
    // photo's picture is on screen.
    QCOMPARE(shownPicture(*viewer).pixelColor(10, 10), colourOf(QStringLiteral("2001"), true));
    QCOMPARE(viewer->caption()->text(), QStringLiteral("Sunset over the river"));
    // The comment count from photo_comments.json, shown as the button's text.
    QCOMPARE(viewer->commentButton()->text(), QStringLiteral("2"));
    QVERIFY(viewer->progress()->isHidden());
    QVERIFY(viewer->brProgress()->isHidden());

    // The tiles show their thumbnails and names.
    QVERIFY(TestWait::waitFor([&] {
        // Waits for the first album's cover and all three of its thumbnails before grabbing.
        // Otherwise the grab could catch empty tiles.
        const QList<MXFBImageItem *> photos = first->items().value();
        return !first->image().isNull()
            && std::all_of(photos.begin(), photos.end(), [](auto *p) { return !p->image().isNull(); });
    }));
    // Lets pending repaints and layout run before the window is grabbed.
    QApplication::processEvents();
    const QImage shot = viewer->window()->grab().toImage();
    const QRect albumTile = viewer->albumCollection()->visualRect(viewer->albumCollection()->model()->index(0, 0));
    // The grab is of the whole window, so points inside the album grid are mapped from its
    // viewport to window coordinates. The point lies in the cover area at the tile's left, at half
    // the tile's height.
    const QPoint coverCentre = viewer->albumCollection()->viewport()->mapTo(
        viewer->window(), albumTile.topLeft() + QPoint(MXFBAlbumViewerBox::kGap + 8 + 30, albumTile.height() / 2));
    QCOMPARE(shot.pixelColor(coverCentre), colourOf(QStringLiteral("1001"), false));
    // Row 2 is photo 2003, so the centre of its tile must show that id's pale thumbnail colour.
    const QPoint thumbCentre = viewer->imageCollection()->viewport()->mapTo(
        viewer->window(), tileCentre(viewer->imageCollection(), 2));
    QCOMPARE(shot.pixelColor(thumbCentre), colourOf(QStringLiteral("2003"), false));
}

void TestAlbumViewer::targetAlbumIsShownFirst_data()
{
    // Each row gives a target string, the album row expected to be selected and the only photos
    // call expected.
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("photosCall");

    // An album id selects the album with that id: row 2, album 1003.
    QTest::newRow("album id") << "1003" << 2 << "photos 1003";
    // A piece of the album's link text selects that album, here row 1 (album 1002).
    QTest::newRow("text of the link") << "aid=12" << 1 << "photos 1002";
    // When several albums match, the last of them is taken, here row 2.
    QTest::newRow("last of several matches") << "aid=1" << 2 << "photos 1003";
    // Without a match, the viewer falls back to the first album, as if no target were set.
    QTest::newRow("no match") << "777" << 0 << "photos 1001";
}

void TestAlbumViewer::targetAlbumIsShownFirst()
{
    QFETCH(QString, target);
    QFETCH(int, row);
    QFETCH(QString, photosCall);
    serveStandardChain();
    // Album 1002 is not in the standard chain's Graph answers; this empty list answers the row
    // that targets it.
    m_service->setResponse("GET", graphPhotosPath(QStringLiteral("1002")), FakeResponse::json("{\"data\":[]}"));
    MXAlbumViewer *viewer = openViewer(target);
    QVERIFY(waitForCall(photosCall));
    QCOMPARE(selectedRow(viewer->albumCollection()), row);
    // The settle leaves time for any extra photos request. The target album's photos must be asked
    // for instead of the first album's, not besides them.
    TestWait::settle(100);
    QCOMPARE(calls().filter(QStringLiteral("photos")), QStringList{photosCall});
}

void TestAlbumViewer::profilePicturesComeThroughTheRestApi()
{
    serveStandardChain();
    // An error object where a list of comments belongs counts as none.
    m_service->setResponse("GET", kCommentsPath,
                           FakeResponse::json("{\"error_code\":100,\"error_msg\":\"Invalid parameter\"}"));
    MXAlbumViewer *viewer = openViewer();
    QVERIFY(waitForCall(QStringLiteral("picture 2001")));
    // The oid only arrives with the album rows, so the test waits for album 1 to get it. Album 0
    // has no row of its own and keeps an empty oid.
    QVERIFY(TestWait::waitFor([&] { return viewer->albums().at(1)->oid() == QStringLiteral("429496729612"); }));
    QVERIFY(viewer->albums().at(0)->oid().isEmpty());

    clickTile(viewer->albumCollection(), 1);
    // An album with an oid is fetched through the REST API by that oid, not through the Graph
    // path.
    QVERIFY(waitForCall(QStringLiteral("rest photos 429496729612")));
    // The aid parameter comes first, and the limit is 200, as on the Graph photos call.
    QCOMPARE(m_service->requestsTo("GET", kRestPhotosPath).first().rawQuery,
             QByteArray("aid=429496729612&access_token=") + kToken.toUtf8() + "&format=json&limit=200");
    QVERIFY(TestWait::waitFor([&] { return shownPicture(*viewer).pixelColor(10, 10) == colourOf(QStringLiteral("3001"), true); }));
    // No Graph request for album 1002 was made at all.
    QCOMPARE(callCount(QStringLiteral("photos 1002")), 0);
    const MXFBAlbumItem *profile = viewer->albums().at(1);
    const QList<MXFBImageItem *> photos = profile->items().value();
    QCOMPARE(photos.size(), 2);
    QCOMPARE(photos.at(0)->fid(), QStringLiteral("3001"));
    // The large picture's address is the fixture's {{PICS}} link, so it points at the fake
    // service.
    QCOMPARE(photos.at(0)->large(), m_service->baseUrl() + QStringLiteral("/big/3001.png"));
    // The photo link is built on the social web host set in init.
    QCOMPARE(photos.at(0)->link(), QStringLiteral("http://social.test/photo.php?pid=30&id=100001"));
    QCOMPARE(viewer->caption()->text(), QStringLiteral("New haircut"));
    QVERIFY(TestWait::waitFor([&] { return viewer->commentButton()->isVisible(); }));
    // The error object from this test's comments answer is counted as zero comments, not as a
    // failure that would hide the button.
    QCOMPARE(viewer->commentButton()->text(), QStringLiteral("0"));
}

void TestAlbumViewer::secondClicksNeedNoNewRequests()
{
    serveStandardChain();
    // The first photo's picture comes after its comments.
    m_service->setResponse("GET", QStringLiteral("/big/2001.png"),
                           stalled(FakeResponse::withBody("image/png", png(colourOf(QStringLiteral("2001"), true), QSize(360, 240))), 300));
    MXAlbumViewer *viewer = openViewer();
    QVERIFY(TestWait::waitFor([&] { return !shownPicture(*viewer).isNull(); }));

    // Photo 2002 is chosen while the first photo's picture may still be stalled.
    clickTile(viewer->imageCollection(), 1);
    QVERIFY(waitForCall(QStringLiteral("picture 2002")));
    QVERIFY(TestWait::waitFor([&] { return shownPicture(*viewer).pixelColor(10, 10) == colourOf(QStringLiteral("2002"), true); }));
    // Photo 2002 has no caption in the fixture, so the caption is cleared rather than left at the
    // first photo's.
    QCOMPARE(viewer->caption()->text(), QString());

    // Back to the first photo: its picture and its comment count at once.
    viewer->commentButton()->setText(QStringLiteral("stale"));
    clickTile(viewer->imageCollection(), 0);
    QVERIFY(TestWait::waitFor([&] { return shownPicture(*viewer).pixelColor(10, 10) == colourOf(QStringLiteral("2001"), true); }));
    QCOMPARE(viewer->commentButton()->text(), QStringLiteral("2"));
    QCOMPARE(viewer->caption()->text(), QStringLiteral("Sunset over the river"));

    // Another album, then the first again: its photos are already there.
    clickTile(viewer->albumCollection(), 2);
    QVERIFY(waitForCall(QStringLiteral("photos 1003")));
    clickTile(viewer->albumCollection(), 0);
    QVERIFY(TestWait::waitFor([&] { return viewer->imageCollection()->model()->rowCount() == 3; }));
    // Gives any late duplicate request time to arrive before the counts are taken.
    TestWait::settle(300);
    // Each call of the first album's chain was made once, whatever the clicks.
    QCOMPARE(callCount(QStringLiteral("photos 1001")), 1);
    QCOMPARE(callCount(QStringLiteral("picture 2001")), 1);
    QCOMPARE(callCount(QStringLiteral("comments 2001")), 1);
}

void TestAlbumViewer::albumWithoutPhotosLeavesThePictureAlone()
{
    serveStandardChain();
    MXAlbumViewer *viewer = openViewer();
    QVERIFY(TestWait::waitFor([&] { return !shownPicture(*viewer).isNull(); }));
    const QImage before = shownPicture(*viewer);

    clickTile(viewer->albumCollection(), 2);
    // items() is an optional list: unset until the album's photos are loaded, then possibly an
    // empty list.
    QVERIFY(TestWait::waitFor([&] { return viewer->albums().at(2)->items().has_value(); }));
    QVERIFY(viewer->albums().at(2)->items()->isEmpty());
    QCOMPARE(viewer->imageCollection()->model()->rowCount(), 0);
    // An empty album leaves the last picture and caption in place instead of clearing them.
    QCOMPARE(shownPicture(*viewer), before);
    QCOMPARE(viewer->caption()->text(), QStringLiteral("Sunset over the river"));
    // An empty album is not treated as an error: the status text stays empty.
    QCOMPARE(viewer->statusText()->text(), QString());
}

// The engine drops an answer past the size bound and logs why; the viewer
// says no longer that it is retrieving, but that it failed.
void TestAlbumViewer::droppedAnswerStopsTheSpinner()
{
    FakeResponse tooLarge = FakeResponse::json("{\"data\":[]}");
    // Only the Content-Length header claims a body past MXURLRequest::kMaxBodyBytes; the actual
    // body is a tiny valid list. So the engine's drop depends on the header alone.
    tooLarge.headers.append({QByteArray("Content-Length"), QByteArray::number(MXURLRequest::kMaxBodyBytes + 1)});
    m_service->setResponse("GET", kAlbumsPath, tooLarge);
    MXAlbumViewer *viewer = openViewer();
    // Checked before the answer can arrive, as in the first test.
    QCOMPARE(viewer->statusText()->text(), QStringLiteral("Retrieving albums..."));
    QVERIFY(waitForCall(QStringLiteral("albums")));
    // The failure replaces the retrieving text with kErrorText and hides the spinner.
    QVERIFY(TestWait::waitFor([&] { return viewer->statusText()->text() == MXAlbumViewer::kErrorText; }));
    QVERIFY(viewer->brProgress()->isHidden());
    // After the failure nothing further is asked for, not even the album rows.
    QCOMPARE(calls(), QStringList{QStringLiteral("albums")});
}

void TestAlbumViewer::brokenPicturesLeaveTheGridUsable()
{
    serveStandardChain();
    // A 404 with an HTML body for the second photo's thumbnail.
    m_service->setResponse("GET", QStringLiteral("/thumbs/2002.png"),
                           FakeResponse::withBody("text/html", "<html>Not Found</html>", 404));
    // Album 1002's cover answers with text that does not decode as an image.
    m_service->setResponse("GET", QStringLiteral("/graph/1002/picture"), FakeResponse::text("not a picture"));
    // The second photo's big picture answers 200 with HTML instead of an image.
    m_service->setResponse("GET", QStringLiteral("/big/2002.png"), FakeResponse::text("<html>gone</html>"));
    MXAlbumViewer *viewer = openViewer();
    QVERIFY(TestWait::waitFor([&] { return !shownPicture(*viewer).isNull(); }));
    const MXFBAlbumItem *first = viewer->albums().at(0);
    // Waits until every thumbnail and album 1002's cover have finished, successfully or not,
    // before checking what each holds.
    QVERIFY(TestWait::waitFor([&] {
        const QList<MXFBImageItem *> photos = first->items().value();
        return std::none_of(photos.begin(), photos.end(), [](auto *p) { return p->isDownloading(); })
            && !viewer->albums().at(1)->isDownloading();
    }));
    // A picture that fails to decode leaves the item's image null, and items that succeed keep
    // theirs.
    QVERIFY(viewer->albums().at(1)->image().isNull());
    QVERIFY(first->items()->at(1)->image().isNull());
    QVERIFY(!first->items()->at(2)->image().isNull());
    // Paints the window once with the null images in the grids.
    viewer->window()->grab();

    // The photo whose thumbnail broke opens; its broken picture shows as
    // nothing, and the next photo still opens.
    clickTile(viewer->imageCollection(), 1);
    QVERIFY(waitForCall(QStringLiteral("picture 2002")));
    // Unlike a picture that never comes, one that fails ends the wait: the spinner hides and the
    // view is left empty.
    QVERIFY(TestWait::waitFor([&] { return shownPicture(*viewer).isNull() && viewer->progress()->isHidden(); }));
    clickTile(viewer->imageCollection(), 2);
    QVERIFY(TestWait::waitFor([&] { return shownPicture(*viewer).pixelColor(10, 10) == colourOf(QStringLiteral("2003"), true); }));
    // The selection follows the click after the failed photo.
    QCOMPARE(selectedRow(viewer->imageCollection()), 2);
    QCOMPARE(viewer->caption()->text(), QStringLiteral("Harbour at night"));
}

void TestAlbumViewer::pictureThatNeverComesKeepsTheSpinner()
{
    serveStandardChain();
    // The picture timeout is cut to 300 ms; init sets it back for the next test.
    MXAlbumViewer::setPictureTimeoutMs(300);
    // The picture is held for 2000 ms, well past the timeout, so the timeout fires first.
    m_service->setResponse("GET", QStringLiteral("/big/2001.png"), stalled(FakeResponse::text("late"), 2000));
    // Comments take 100 ms, so the comment button shows before the settle starts.
    m_service->setResponse("GET", kCommentsPath, stalled(FakeResponse::json("[]"), 100));
    MXAlbumViewer *viewer = openViewer();
    QVERIFY(waitForCall(QStringLiteral("picture 2001")));
    QVERIFY(TestWait::waitFor([&] { return viewer->commentButton()->isVisible(); }));
    // 600 ms is twice the timeout, enough for it to have fired.
    TestWait::settle(600);
    // The timeout does not cause a second request.
    QCOMPARE(callCount(QStringLiteral("picture 2001")), 1);
    // After the timeout the spinner stays up and no error text is shown. The photo simply waits.
    QVERIFY(!viewer->progress()->isHidden());
    QCOMPARE(viewer->statusText()->text(), QString());
    QVERIFY(shownPicture(*viewer).isNull());

    // Choosing the photo again asks once more.
    m_service->setResponse("GET", QStringLiteral("/big/2001.png"),
                           FakeResponse::withBody("image/png", png(colourOf(QStringLiteral("2001"), true), QSize(60, 40))));
    clickTile(viewer->imageCollection(), 0);
    // Clicking the waiting photo again makes a second request, which now succeeds.
    QVERIFY(waitForCall(QStringLiteral("picture 2001"), 2));
    QVERIFY(TestWait::waitFor([&] { return !shownPicture(*viewer).isNull() && viewer->progress()->isHidden(); }));
}

void TestAlbumViewer::lateBigPictureShowsOnlyForItsPhoto()
{
    serveStandardChain();
    // Serves a photo's big picture only after ms milliseconds.
    auto slowPicture = [this](const QString &id, int ms) {
        m_service->setResponse("GET", QStringLiteral("/big/%1.png").arg(id),
                               stalled(FakeResponse::withBody("image/png", png(colourOf(id, true), QSize(360, 240))), ms));
    };
    // The first picture takes 600 ms and the second 1500 ms, so the first arrives while the second
    // photo is chosen.
    slowPicture(QStringLiteral("2001"), 600);
    slowPicture(QStringLiteral("2002"), 1500);
    MXAlbumViewer *viewer = openViewer();
    QVERIFY(waitForCall(QStringLiteral("picture 2001")));
    // The second photo is chosen while the first one's picture is coming.
    clickTile(viewer->imageCollection(), 1);
    QVERIFY(waitForCall(QStringLiteral("picture 2002")));
    // The item of the first photo, which receives its big picture even though it is no longer
    // chosen.
    const MXFBImageItem *first = viewer->albums().at(0)->items()->at(0);
    // The picture is stored in that item when it arrives.
    QVERIFY(TestWait::waitFor([first] { return !first->bigImage().isNull(); }));
    TestWait::settle(100);
    // Kept in its photo, not shown beside the other's caption; the spinner
    // still waits for the chosen one.
    QVERIFY(shownPicture(*viewer).isNull());
    QVERIFY(!viewer->progress()->isHidden());
    // The empty caption is photo 2002's own, showing that the first photo's caption was not put
    // back.
    QCOMPARE(viewer->caption()->text(), QString());

    // A 5000 ms wait covers the 1500 ms delay of the second picture.
    QVERIFY(TestWait::waitFor([&] { return !shownPicture(*viewer).isNull(); }, 5000));
    QCOMPARE(shownPicture(*viewer).pixelColor(10, 10), colourOf(QStringLiteral("2002"), true));
    QVERIFY(viewer->progress()->isHidden());
    // Back to the first photo: its stored picture, without a new request.
    clickTile(viewer->imageCollection(), 0);
    QVERIFY(TestWait::waitFor([&] { return shownPicture(*viewer).pixelColor(10, 10) == colourOf(QStringLiteral("2001"), true); }));
    QCOMPARE(viewer->caption()->text(), QStringLiteral("Sunset over the river"));
    // The first photo's stored picture was reused; only one request was ever made for it.
    QCOMPARE(callCount(QStringLiteral("picture 2001")), 1);
}

// A photo's body past the bound of any picture is not read on, and a photo
// named by an address that is no web address is not asked for: either
// stands as a picture that does not come.
void TestAlbumViewer::photosFromOutsideStayWithinBounds()
{
    serveStandardChain();
    // A valid PNG followed by kMaxBodyBytes zero bytes, so the whole body is over the bound even
    // though the image itself is fine.
    m_service->setResponse("GET", QStringLiteral("/big/2001.png"),
                           FakeResponse::withBody("image/png", png(colourOf(QStringLiteral("2001"), true), QSize(60, 40))
                                                                   + QByteArray(MXURLRequest::kMaxBodyBytes, '\0')));
    MXAlbumViewer *viewer = openViewer();
    QVERIFY(waitForCall(QStringLiteral("picture 2001")));
    QVERIFY(TestWait::waitFor([&] { return viewer->commentButton()->isVisible(); }));
    TestWait::settle(500);
    // A body past the bound is handled like a picture that never comes: no picture and the spinner
    // still shown.
    QVERIFY(shownPicture(*viewer).isNull());
    QVERIFY(!viewer->progress()->isHidden());

    // Album 1003 now lists one photo whose thumbnail and big picture addresses are local file
    // URLs.
    const QByteArray local = R"({"data":[{"id":"2001","picture":"file:///etc/hostname","source":"file:///etc/hostname"}]})";
    m_service->setResponse("GET", graphPhotosPath(QStringLiteral("1003")), FakeResponse::json(local));
    QList<QUrl> asked;
    // Every reply the shared network manager finishes is logged with its URL, to see whether any
    // file URL was requested.
    const QMetaObject::Connection watching =
        connect(MXNetworkAccess::manager(), &QNetworkAccessManager::finished, this,
                [&](QNetworkReply *reply) { asked.append(reply->request().url()); });
    clickTile(viewer->albumCollection(), 2);
    QVERIFY(TestWait::waitFor([&] { return viewer->imageCollection()->model()->rowCount() == 1; }));
    TestWait::settle(300);
    // Disconnected before asserting, because the lambda holds asked by reference and asked is a
    // local.
    disconnect(watching);
    for (const QUrl &url : std::as_const(asked))
        QVERIFY2(url.scheme() != QLatin1String("file"), qPrintable(url.toString()));
    QVERIFY(shownPicture(*viewer).isNull());
    // Selecting the album's photo counts as a picture that does not come: the view stays empty and
    // the spinner stays up.
    QVERIFY(!viewer->progress()->isHidden());
}

void TestAlbumViewer::largeAlbumLoadsOnlyTheChosenPicture()
{
    // 500 photos, many more than the grid shows at once.
    constexpr int kPhotos = 500;
    serveStandardChain();
    QJsonArray data;
    QStringList ids;
    // Ids run from 50000 to 50499, each with its own thumbnail and big-picture address on the fake
    // service.
    for (int i = 0; i < kPhotos; ++i) {
        const QString id = QString::number(50000 + i);
        ids.append(id);
        data.append(QJsonObject{{QStringLiteral("id"), id},
                                {QStringLiteral("picture"), m_service->baseUrl() + QStringLiteral("/thumbs/%1.png").arg(id)},
                                {QStringLiteral("source"), m_service->baseUrl() + QStringLiteral("/big/%1.png").arg(id)}});
    }
    // Overrides the first album's answer from serveStandardChain.
    m_service->setResponse("GET", graphPhotosPath(QStringLiteral("1001")),
                           FakeResponse::json(QJsonDocument(QJsonObject{{QStringLiteral("data"), data}}).toJson()));
    servePictures(ids, QStringLiteral("thumbs"), false);
    servePictures(ids, QStringLiteral("big"), true);
    MXAlbumViewer *viewer = openViewer();
    QVERIFY(TestWait::waitFor([&] { return viewer->imageCollection()->model()->rowCount() == kPhotos; }));
    const MXFBAlbumItem *album = viewer->albums().at(0);
    const QList<MXFBImageItem *> photos = album->items().value();
    // Waits up to 30 s for every thumbnail download started at load to end.
    QVERIFY(TestWait::waitFor(
        [&] { return std::none_of(photos.begin(), photos.end(), [](auto *p) { return p->isDownloading(); }); },
        30000));

    // Scrolled from top to bottom, the grid fetches no full-size picture:
    // only the chosen photo has one. Thumbnails come for a page of photos
    // at once, and for the others when their tiles are shown; the tiles in
    // sight at the end hold theirs.
    QSet<int> shown = tilesInSight(viewer->imageCollection());
    // Eleven stops from top to bottom: step × 499 / 10 gives rows 0, 49, 99, … 499.
    for (int step = 0; step <= 10; ++step) {
        viewer->imageCollection()->scrollTo(viewer->imageCollection()->model()->index(step * (kPhotos - 1) / 10, 0));
        // Grabbing paints the window, which lets the grid ask for the thumbnails of the tiles now
        // shown.
        viewer->window()->grab();
        shown.unite(tilesInSight(viewer->imageCollection()));
    }
    const QSet<int> atTheEnd = tilesInSight(viewer->imageCollection());
    QVERIFY(TestWait::waitFor([&] {
        return std::all_of(atTheEnd.begin(), atTheEnd.end(), [&](int row) { return !photos.at(row)->image().isNull(); });
    }));
    TestWait::settle(100);
    // Only the chosen first photo's big picture was ever asked for, however far the grid scrolled.
    QCOMPARE(calls().filter(QStringLiteral("picture")), QStringList{QStringLiteral("picture 50000")});
    QCOMPARE(int(std::count_if(photos.begin(), photos.end(), [](auto *p) { return !p->bigImage().isNull(); })), 1);
    // A row may have a thumbnail if it lies in the first page fetched at once, or if its tile was
    // in sight at some stop.
    auto wanted = [&](int row) { return row < MXAlbumViewer::kThumbnailsFetchedAtOnce || shown.contains(row); };
    for (int row = 0; row < kPhotos; ++row) {
        if (wanted(row))
            continue;
        // Every other row has neither an image nor any request for its thumbnail.
        QVERIFY(photos.at(row)->image().isNull());
        QVERIFY(m_service->requestsTo("GET", QStringLiteral("/thumbs/%1.png").arg(ids.at(row))).isEmpty());
    }
}

// An answer of thousands of photos fills the grid, but only the thumbnails
// of a page of them and of the tiles the user gets to see are fetched.
// An album of 10,000 photos, each thumbnail at its own address.
QList<MXFBImageItem *> TestAlbumViewer::openHugeAlbum(int photos)
{
    // The three standard albums stay, so their covers count among the thumbnail requests.
    serveStandardChain();
    QJsonArray data;
    for (int i = 0; i < photos; ++i) {
        const QString id = QString::number(60000 + i);
        data.append(QJsonObject{{QStringLiteral("id"), id},
                                {QStringLiteral("picture"), m_service->baseUrl() + QStringLiteral("/thumbs/%1.png").arg(id)},
                                {QStringLiteral("source"), m_service->baseUrl() + QStringLiteral("/big/%1.png").arg(id)}});
    }
    m_service->setResponse("GET", graphPhotosPath(QStringLiteral("1001")),
                           FakeResponse::json(QJsonDocument(QJsonObject{{QStringLiteral("data"), data}}).toJson()));
    // One PNG serves every thumbnail, so the fallback handler needs no per-id answers.
    const QByteArray thumbnail = png(Qt::darkCyan, QSize(40, 30));
    // Any /thumbs/ path gets the PNG. Everything else not set explicitly gets a 404, including
    // every big picture of this album.
    m_service->setFallbackHandler([thumbnail](const RecordedRequest &request) {
        return request.path.startsWith(QLatin1String("/thumbs/")) ? FakeResponse::withBody("image/png", thumbnail)
                                                                  : FakeResponse::text("no such thing", 404);
    });
    MXAlbumViewer *viewer = openViewer();
    // An empty list makes the caller's size comparison fail.
    if (!TestWait::waitFor([&] { return viewer->imageCollection()->model()->rowCount() == photos; }))
        return {};
    // value() is safe to call here since the grid is full only after the album's items are set.
    return viewer->albums().at(0)->items().value();
}

void TestAlbumViewer::hugeAlbumFetchesTheThumbnailsItShows()
{
    constexpr int kPhotos = 10000;
    const QList<MXFBImageItem *> photos = openHugeAlbum(kPhotos);
    QCOMPARE(photos.size(), kPhotos);
    // openViewer set m_viewer, and it is still alive.
    MXAlbumViewer *viewer = m_viewer;
    // The first page of thumbnails comes at once.
    QVERIFY(TestWait::waitFor([&] {
        // The first kThumbnailsFetchedAtOnce photos all get their thumbnails without any
        // scrolling.
        return std::none_of(photos.begin(), photos.begin() + MXAlbumViewer::kThumbnailsFetchedAtOnce,
                            [](auto *p) { return p->image().isNull(); });
    }));
    QListView *grid = viewer->imageCollection();
    // Jumps straight to the end, with nothing painted for the rows in between.
    grid->scrollToBottom();
    viewer->window()->grab();
    const QSet<int> atTheEnd = tilesInSight(grid);
    QVERIFY(!atTheEnd.isEmpty());
    // The tiles at the end lie past the first page, so the sum below counts no request twice.
    QVERIFY(*std::min_element(atTheEnd.begin(), atTheEnd.end()) > MXAlbumViewer::kThumbnailsFetchedAtOnce);
    QVERIFY(TestWait::waitFor([&] {
        return std::all_of(atTheEnd.begin(), atTheEnd.end(), [&](int row) { return !photos.at(row)->image().isNull(); });
    }));
    QVERIFY(TestWait::waitFor([&] {
        return std::none_of(photos.begin(), photos.end(), [](auto *p) { return p->isDownloading(); });
    }));
    TestWait::settle(200);
    // The first page of thumbnails, those of the tiles at the end and the
    // three album covers; nothing of the thousands between.
    QCOMPARE(callCount(QStringLiteral("thumbnail")), 3 + MXAlbumViewer::kThumbnailsFetchedAtOnce + int(atTheEnd.size()));
    // A photo halfway down was never in sight, and its thumbnail was never loaded.
    QVERIFY(photos.at(kPhotos / 2)->image().isNull());
    // The first page, far from sight now, is let go.
    QVERIFY(photos.at(0)->image().isNull());
}

// Scrolled through from the first tile to the last and back, a grid of
// 10,000 photos holds the thumbnails of the tiles in sight and around them,
// never more, and fetches a few at a time; those it let go come again.
void TestAlbumViewer::hugeAlbumKeepsTheThumbnailsAroundTheTilesInSight()
{
    constexpr int kPhotos = 10000;
    const QList<MXFBImageItem *> photos = openHugeAlbum(kPhotos);
    QCOMPARE(photos.size(), kPhotos);
    QListView *grid = m_viewer->imageCollection();
    // The grid's model must be an MXFBGridModel, whose own count of held thumbnails is checked
    // against the items.
    auto *model = qobject_cast<MXFBGridModel *>(grid->model());
    QVERIFY(model);
    QVERIFY(TestWait::waitFor([&] {
        return std::none_of(photos.begin(), photos.end(), [](auto *p) { return p->isDownloading(); });
    }));
    // Counts the items that now hold a thumbnail.
    const auto held = [&] {
        return std::count_if(photos.begin(), photos.end(), [](auto *p) { return !p->image().isNull(); });
    };
    // Counts the items whose thumbnail download is now running.
    const auto running = [&] {
        return std::count_if(photos.begin(), photos.end(), [](auto *p) { return p->isDownloading(); });
    };
    // The largest values seen at any point of the scroll.
    qsizetype mostHeld = 0;
    qsizetype mostRunning = 0;
    qsizetype mostInSight = 0;
    QScrollBar *bar = grid->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // Runs pending events, then records the maxima. The model's thumbnailsHeld must equal the
    // items' own count each time.
    const auto look = [&] {
        QCoreApplication::processEvents();
        mostHeld = std::max(mostHeld, held());
        mostRunning = std::max(mostRunning, running());
        mostInSight = std::max(mostInSight, tilesInSight(grid).size());
        QCOMPARE(model->thumbnailsHeld(), int(held()));
    };
    // Steps of half the viewport's height, so each tile is in sight at one stop or more.
    for (int at = 0; at < bar->maximum(); at += grid->viewport()->height() / 2) {
        bar->setValue(at);
        look();
    }
    // The loop stops short of the maximum, so the bottom is set separately.
    bar->setValue(bar->maximum());
    const QSet<int> atTheEnd = tilesInSight(grid);
    QVERIFY(TestWait::waitFor([&] {
        look();
        return std::all_of(atTheEnd.begin(), atTheEnd.end(), [&](int row) { return !photos.at(row)->image().isNull(); });
    }));
    // The grid may hold at most the tiles in sight plus kTilesKeptAround on either side.
    const qsizetype bound = mostInSight + 2 * MXFBGridModel::kTilesKeptAround;
    QVERIFY2(mostHeld <= bound, qPrintable(QStringLiteral("%1 held, bound %2").arg(mostHeld).arg(bound)));
    // Downloads run at most kDownloadsAtOnce at a time, throughout the scroll.
    QVERIFY2(mostRunning <= MXFBGridModel::kDownloadsAtOnce, qPrintable(QString::number(mostRunning)));
    QVERIFY(held() <= bound);
    // The first tile, long out of sight, has let its thumbnail go.
    QVERIFY(photos.at(0)->image().isNull());

    // Back at the top: the first tiles' thumbnails are fetched again.
    const int firstAsked = int(m_service->requestsTo("GET", QStringLiteral("/thumbs/60000.png")).size());
    // Before scrolling back, the first thumbnail was asked for once.
    QCOMPARE(firstAsked, 1);
    // Back at the top, the first tiles are in sight again.
    bar->setValue(0);
    const QSet<int> atTheTop = tilesInSight(grid);
    QVERIFY(atTheTop.contains(0));
    QVERIFY(TestWait::waitFor([&] {
        look();
        return std::all_of(atTheTop.begin(), atTheTop.end(), [&](int row) { return !photos.at(row)->image().isNull(); });
    }));
    // The released thumbnail is fetched a second time.
    QCOMPARE(m_service->requestsTo("GET", QStringLiteral("/thumbs/60000.png")).size(), 2);
    // The last tile, now far out of sight, has let its thumbnail go.
    QVERIFY(photos.at(kPhotos - 1)->image().isNull());
    QVERIFY2(mostRunning <= MXFBGridModel::kDownloadsAtOnce, qPrintable(QString::number(mostRunning)));
    // What the service was asked for: the first page, the covers, and the
    // tiles seen on the way, a small share of the 10,000.
    QVERIFY2(callCount(QStringLiteral("thumbnail")) < kPhotos / 4, qPrintable(QString::number(callCount(QStringLiteral("thumbnail")))));
}

void TestAlbumViewer::filesDraggedOntoTilesAreRefused()
{
    serveStandardChain();
    MXAlbumViewer *viewer = openViewer();
    QVERIFY(TestWait::waitFor([&] { return viewer->imageCollection()->model()->rowCount() == 3; }));
    for (QListView *grid : {viewer->albumCollection(), viewer->imageCollection()}) {
        // An icon-mode list takes drops unless told not to.
        QVERIFY(!grid->viewport()->acceptDrops());
        // Both grids are set to take no drag and drop at all.
        QCOMPARE(grid->dragDropMode(), QAbstractItemView::NoDragDrop);
        // A local file as a drag from a file manager would carry it.
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/holiday.png"))});
        const QPoint at = tileCentre(grid, 0);
        // Sent straight to the viewport, where item views take drag events.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &enter);
        // A refused enter means no drop would follow in a real drag; the drop is still sent to
        // check that it is refused too.
        QVERIFY(!enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &drop);
        QVERIFY(!drop.isAccepted());
        // Neither grid gained a row from the drop.
        QCOMPARE(grid->model()->rowCount(), 3);
    }
}

void TestAlbumViewer::sizingButtonSwitchesWithoutReloading()
{
    serveStandardChain();
    MXAlbumViewer *viewer = openViewer();
    QVERIFY(TestWait::waitFor([&] { return !shownPicture(*viewer).isNull(); }));
    TestWait::settle(100);
    // The request count after loading, to show below that switching scaling makes no request.
    const int before = m_service->requestCount();
    // The default scales the picture to the view, larger or smaller.
    QCOMPARE(viewer->currentImage()->imageScaling(), MXImageView::ScaleProportionallyUpOrDown);

    // Each click toggles between that mode and ScaleNone.
    viewer->sizingButton()->click();
    QCOMPARE(viewer->currentImage()->imageScaling(), MXImageView::ScaleNone);
    // A view larger than 360×240, so scaling up and showing at natural size differ.
    viewer->window()->resize(900, 700);
    QApplication::processEvents();
    const QSize view = viewer->currentImage()->size();
    // With ScaleNone the picture keeps its served size of 360×240.
    QCOMPARE(MXImageView::pictureRect(QSize(360, 240), view, MXImageView::ScaleNone).size(), QSize(360, 240));
    viewer->sizingButton()->click();
    QCOMPARE(viewer->currentImage()->imageScaling(), MXImageView::ScaleProportionallyUpOrDown);
    const QRect fitted = MXImageView::pictureRect(QSize(360, 240), view, MXImageView::ScaleProportionallyUpOrDown);
    // Scaled proportionally, the picture fills the view along one dimension, width or height.
    QVERIFY(fitted.width() == view.width() || fitted.height() == view.height());

    TestWait::settle(100);
    // Only the view's scaling changed; no request was made and the picture is the same.
    QCOMPARE(m_service->requestCount(), before);
    QCOMPARE(shownPicture(*viewer).pixelColor(10, 10), colourOf(QStringLiteral("2001"), true));
}

void TestAlbumViewer::viewInBrowserOpensThePhotosPage()
{
    // Catches the URLs opened in a browser instead of opening them.
    UrlCatcher browser;
    serveStandardChain();
    MXAlbumViewer *viewer = openViewer();
    // Clicked before any answer has arrived: the page address needs only the user id.
    viewer->browserButton()->click();
    // The photos page on the social web host, with the user id.
    QCOMPARE(browser.opened, QList<QUrl>{QUrl(QStringLiteral("http://social.test/photos.php?id=100001"))});
}

void TestAlbumViewer::longFieldTextIsCut_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");

    // A string of exactly kMaximumFieldLength characters.
    const QString limit(MXAlbumViewer::kMaximumFieldLength, QLatin1Char('a'));
    QTest::newRow("short") << "Beach days" << "Beach days";
    QTest::newRow("exactly the limit") << limit << limit;
    // One character over is cut back to the limit; anything longer is cut the same way.
    QTest::newRow("one over") << limit + QStringLiteral("b") << limit;
    QTest::newRow("far over") << limit + QString(200, QLatin1Char('z')) << limit;
}

void TestAlbumViewer::longFieldTextIsCut()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    // No engine and no window are needed: textDidChange works on the field it is given.
    MXAlbumViewer viewer(nullptr);
    QLineEdit field;
    field.setText(typed);
    // The text is cut in place in the field.
    viewer.textDidChange(&field);
    QCOMPARE(field.text(), kept);
}

// A caption is kept to a field's length, and may be one word all along: it
// wraps within the photo's panel on its lines and ends with "…", whole in
// the tool tip, whatever the window's width. The window keeps the width the
// user gave it, its buttons in it, for that album and the next.
void TestAlbumViewer::longCaptionKeepsTheWindowWithinItsScreen_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("width");

    // A caption of kLongestField characters with nowhere to break a line.
    const QString unbroken(MXPlainText::kLongestField, QLatin1Char('x'));
    // A width of 0 keeps the window at the size the viewer gave it.
    QTest::newRow("unbroken, the viewer's own width") << unbroken << 0;
    for (const int width : {420, 560, 800})
        QTest::newRow(qPrintable(QStringLiteral("unbroken, %1 wide").arg(width))) << unbroken << width;
    // 19 characters of address plus 980 letters: 999 characters with no space.
    QTest::newRow("an address") << QStringLiteral("http://photos.test/").append(QString(980, QLatin1Char('a'))) << 0;
    QTest::newRow("wide characters") << QString(MXPlainText::kLongestField, QChar(0x5B57)) << 560;
    // "Sunset over the river " is 22 characters; 45 repeats make 990 characters with ordinary word
    // breaks.
    QTest::newRow("words") << QStringLiteral("Sunset over the river ").repeated(45) << 420;
}

void TestAlbumViewer::longCaptionKeepsTheWindowWithinItsScreen()
{
    QFETCH(QString, caption);
    QFETCH(int, width);
    serveStandardChain();
    // The first album is reduced to the single photo 2001 with the caption under test.
    const QJsonObject photo{{"id", "2001"},
                            {"name", caption},
                            {"picture", m_service->baseUrl() + QStringLiteral("/thumbs/2001.png")},
                            {"source", m_service->baseUrl() + QStringLiteral("/big/2001.png")}};
    m_service->setResponse("GET", graphPhotosPath(QStringLiteral("1001")),
                           FakeResponse::json(QJsonDocument(QJsonObject{{"data", QJsonArray{photo}}}).toJson()));
    MXAlbumViewer *viewer = openViewer();
    QWidget *window = viewer->window();
    // The width is set before the caption arrives, so the caption must fit the window and not the
    // other way round.
    if (width > 0)
        window->resize(width, window->height());
    // The width after any resize, which the caption must not change.
    const int given = window->width();
    const QRect screen = window->screen()->availableGeometry();
    QVERIFY(TestWait::waitFor([&] { return viewer->caption()->text() == caption; }));
    TestWait::settle(100);

    QCOMPARE(window->width(), given);
    // The window fits within the screen's available area in both dimensions.
    QVERIFY(window->width() <= screen.width() && window->height() <= screen.height());
    // The window's minimum size also fits the screen, so the layout cannot force the window wider.
    QVERIFY2(window->minimumSizeHint().width() <= screen.width(), qPrintable(QString::number(window->minimumSizeHint().width())));
    // Both buttons lie wholly inside the window, not pushed out by the caption.
    for (const QWidget *button : {static_cast<QWidget *>(viewer->sizingButton()), static_cast<QWidget *>(viewer->browserButton())})
        QVERIFY(window->rect().contains(QRect(button->mapTo(window, QPoint(0, 0)), button->size())));
    // The caption must be an MXWrappingLabel for its shown lines to be read.
    auto *label = qobject_cast<MXWrappingLabel *>(viewer->caption());
    QVERIFY(label);
    const QStringList lines = label->shownLines();
    QVERIFY(!lines.isEmpty());
    // Wrapping stops at kCaptionLines lines.
    QVERIFY(lines.size() <= MXAlbumViewer::kCaptionLines);
    // The first line starts the caption, so the text is cut at its end, not its start.
    QVERIFY(caption.startsWith(lines.first()));
    // The last line ends with an ellipsis, U+2026.
    QVERIFY2(lines.last().endsWith(QChar(0x2026)), qPrintable(lines.last()));
    // Every line fits the label's contents width, even the one long word.
    for (const QString &line : lines)
        QVERIFY(label->fontMetrics().horizontalAdvance(line) <= label->contentsRect().width());
    // The label is at least as tall as its lines need at its width.
    QVERIFY(label->height() >= label->heightForWidth(label->width()));
    // A tool-tip event sent at the label's centre, as hovering would send it.
    QHelpEvent help(QEvent::ToolTip, label->rect().center(), label->mapToGlobal(label->rect().center()));
    QCoreApplication::sendEvent(label, &help);
    // The tip may carry zero-width spaces U+200B; with them removed it must hold the whole
    // caption.
    QCOMPARE(QToolTip::text().remove(QChar(0x200B)), caption);
    // The tip itself, a window of its own, stays within the screen too.
    for (const QWidget *top : QApplication::topLevelWidgets()) {
        // Qt shows tool tips in a window of class QTipLabel, which is found here among the
        // top-level widgets.
        if (top->inherits("QTipLabel") && top->isVisible())
            QVERIFY2(top->width() <= screen.width(), qPrintable(QString::number(top->width())));
    }
    // Hides the tip so it does not stay into the next part or test.
    QToolTip::hideText();

    // Another album: the window as it was, its caption whole.
    QVERIFY(TestWait::waitFor([&] { return !viewer->albums().at(1)->oid().isEmpty(); }));
    clickTile(viewer->albumCollection(), 1);
    QVERIFY(TestWait::waitFor([&] { return viewer->caption()->text() == QLatin1String("New haircut"); }));
    TestWait::settle(100);
    // Going to another album leaves the width the user gave untouched.
    QCOMPARE(window->width(), given);
    // In the viewer's own width it shows whole; in a narrow one it may be cut.
    QVERIFY(label->shownLines().size() <= MXAlbumViewer::kCaptionLines);
    // At the viewer's own width the short caption shows whole.
    if (width == 0)
        QCOMPARE(label->shownLines().join(QString()), QStringLiteral("New haircut"));
}

void TestAlbumViewer::albumTilesFillTheWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QSize>("tile");

    // Each row pairs a window width with the expected album tile: 120 is less than one tile, and
    // the tile stays at 190.
    QTest::newRow("narrower than one tile") << 120 << QSize(190, 75);
    // A width of 300 holds one tile, which takes the whole width.
    QTest::newRow("one tile") << 300 << QSize(300, 75);
    // A width of 600 is split into three columns of 200.
    QTest::newRow("three columns") << 600 << QSize(200, 75);
    // A width of 2500 is split into ten columns of 250, at most ten columns.
    QTest::newRow("ten columns at most") << 2500 << QSize(250, 75);
    // Ten columns of 12000 would be 1200 wide; the tile stops at 1000.
    QTest::newRow("never wider than the largest") << 12000 << QSize(1000, 75);
}

void TestAlbumViewer::albumTilesFillTheWidth()
{
    QFETCH(int, width);
    QFETCH(QSize, tile);
    // A static function, so no viewer is made.
    QCOMPARE(MXAlbumViewer::albumTileSize(width), tile);
}

void TestAlbumViewer::closingTheWindowLetsTheViewerGo()
{
    serveStandardChain();
    // The album answer is held back 400 ms, so it is still coming when the window closes.
    m_service->setResponse("GET", kAlbumsPath,
                           stalled(FakeResponse::json(fixture(QStringLiteral("albums.json"))), 400));
    // A QPointer, since the viewer is destroyed by the close and the test must not touch it after.
    QPointer<MXAlbumViewer> viewer = openViewer();
    QVERIFY(waitForCall(QStringLiteral("albums")));
    // Closing the window destroys the viewer, with no delete by the test.
    viewer->window()->close();
    QVERIFY(TestWait::waitForDestroyed(viewer.data()));
    // The answer that comes after the window has gone reaches nobody.
    QVERIFY(TestWait::waitFor([&] { return m_engine->requestCount() == 0; }));
    TestWait::settle(200);
    // Thumbnails are included, so not even a cover was asked for after the close.
    QCOMPARE(calls(true), QStringList{QStringLiteral("albums")});
}

void TestAlbumViewer::menuItemOpensTheSignedInUsersPhotos()
{
    // A temporary home directory for the saved settings, so the test's settings are written there.
    TempHome home;
    // Reloads the standard settings from the temporary home.
    MXUserDefaults::resetStandard();
    // Every other host points at an address the test does not serve.
    MXEndpoints::setAllHosts(QStringLiteral("http://127.0.0.1:9"));
    // Only the Graph and REST endpoints go to the fake service.
    MXEndpoints::setUrl(MXEndpoints::Graph, m_service->baseUrl() + QStringLiteral("/graph"));
    MXEndpoints::setUrl(MXEndpoints::Rest, m_service->baseUrl() + QStringLiteral("/rest"));
    serveStandardChain();

    // The tab setting is tried off and on, each time with a new hub.
    for (int facebookTab : {0, 1}) {
        // Turns off the other service's tab, so only this setting decides.
        MXUserDefaults::standard()->setObject(QStringLiteral("twitterTab"), 0);
        MXUserDefaults::standard()->setObject(QStringLiteral("facebookTab"), facebookTab);
        // The hub is built after the settings are written, so it reads them; it is destroyed at
        // the end of each round.
        auto hub = std::make_unique<MXMurmex>();
        // The hub needs the user id and the access token before its menu item can load photos.
        hub->collectionController()->setFBUID(kUser);
        hub->networkController()->facebookEngine()->setAccessToken(kToken);
        QAction *item = nullptr;
        // Searches every menu of the main menu for the item by its text.
        for (QMenu *menu : hub->mainMenu()) {
            for (QAction *action : menu->actions()) {
                if (action->text() == QLatin1String("Photo Albums"))
                    item = action;
            }
        }
        QVERIFY(item);
        // Triggered directly, as choosing it in the menu would do.
        item->trigger();
        QWidget *window = nullptr;
        // The viewer's window is found among the visible top-level widgets by its object name.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->objectName() == QLatin1String("AlbumViewer") && top->isVisible())
                window = top;
        }
        if (facebookTab == 0) {
            // Without the social network's main tab the item does nothing.
            QVERIFY(!window);
            continue;
        }
        QVERIFY(window);
        // The viewer's window shows the user's own photos under this title.
        QCOMPARE(window->windowTitle(), QStringLiteral("Your Photos"));
        QVERIFY(waitForCall(QStringLiteral("albums")));
        // Opened from the menu, the viewer asks for albums with the same query as in the tests
        // above.
        QCOMPARE(m_service->requestsTo("GET", kAlbumsPath).first().rawQuery,
                 QByteArray("access_token=") + kToken.toUtf8() + "&limit=50");
        // Waits until the window's image view shows the first photo's picture.
        QVERIFY(TestWait::waitFor([&] { return window->findChild<MXImageView *>() && !window->findChild<MXImageView *>()->image().isNull(); }));
        // Kept so the test can see the window go, without touching it once it is deleted.
        QPointer<QWidget> closing = window;
        window->close();
        // Closing destroys the window before the next round starts.
        QVERIFY(TestWait::waitFor([&] { return closing.isNull(); }));
    }
    // Drops the settings read from the temporary home, whose directory goes with the TempHome.
    MXUserDefaults::resetStandard();
}

// Creates the QApplication that the widgets, grabs and tool tips need, then runs every slot above.
QTEST_MAIN(TestAlbumViewer)
#include "tst_albumviewer.moc"
