// Album and photo items against the fake service: each downloads its own
// thumbnail, asks again after a time-out and stays without a picture after
// any other failure; the grid model repaints a tile when its thumbnail comes;
// grid tiles report left clicks once, a moment after the last.
#include "platform/MXNetworkAccess.h"
#include "platform/MXURLRequest.h"
#include "support/FakeWebService.h"
#include "support/TestAnswers.h"
#include "support/TestWait.h"
#include "window/MXFBAlbumItem.h"
#include "window/MXFBAlbumViewerBox.h"
#include "window/MXFBAlbumViewerIV.h"
#include "window/MXFBGridModel.h"
#include "window/MXFBImageItem.h"

#include <QFile>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

// Lets FakeResponse serve as a column type in the data-driven rows.
Q_DECLARE_METATYPE(FakeResponse)

using namespace TestAnswers;

namespace {

// The rectangle is in viewport coordinates, which is what mouse clicks sent to the viewport
// expect.
QPoint tileCentre(QListView *grid, int row)
{
    return grid->visualRect(grid->model()->index(row, 0)).center();
}

} // namespace

class TestAlbumItems : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void thumbnailArrivesAndRepaintsItsTile();
    void thumbnailLeftForLaterComesWhenItsTileIsDrawn();
    void brokenThumbnailLeavesTheTileEmpty_data();
    void brokenThumbnailLeavesTheTileEmpty();
    void thumbnailTimeoutsAreAskedAgain();
    void onlyWebThumbnailsAreFetched();
    void droppedItemStopsItsDownload();
    void newPhotosReplaceTheOldOnes();
    void quickClicksReportOnceAfterTheLast();
    void picturesKeepTheirProportions_data();
    void picturesKeepTheirProportions();

private:
    // A new fake service for each test, so its request counts start at zero.
    std::unique_ptr<FakeWebService> m_service;
};

void TestAlbumItems::init()
{
    m_service = std::make_unique<FakeWebService>();
    QVERIFY(m_service->isListening());
    // The time-out is static and some tests lower it, so each test starts from the default.
    MXFBAVItem::setThumbnailTimeoutMs(MXFBAVItem::kThumbnailTimeoutMs);
}

void TestAlbumItems::cleanup()
{
    m_service.reset();
    // Restored after each test too, so a test that fails after lowering the time-out cannot slow
    // down or speed up the next one.
    MXFBAVItem::setThumbnailTimeoutMs(MXFBAVItem::kThumbnailTimeoutMs);
}

void TestAlbumItems::thumbnailArrivesAndRepaintsItsTile()
{
    m_service->setResponse("GET", QStringLiteral("/graph/1001/picture"),
                           FakeResponse::withBody("image/png", png(Qt::darkCyan, QSize(40, 30))));
    MXFBAlbumItem other;
    // The album sits at row 1 behind another item. The repaint's row then shows that the model
    // names the tile whose picture came, not just the first one.
    MXFBAlbumItem album;
    album.setName(QStringLiteral("Summer Trip"));
    album.setSize(QStringLiteral("3"));
    MXFBGridModel model;
    model.setItems({&other, &album});
    QSignalSpy repaints(&model, &MXFBGridModel::dataChanged);

    // The cover's address carries the token; it goes out exactly as given.
    const QString address = m_service->baseUrl() + QStringLiteral("/graph/1001/picture?access_token=AB-1%7Cx");
    // setPid keeps the address and starts the download at once, so the item is already downloading
    // on the next line.
    album.setPid(address);
    QCOMPARE(album.pid(), address);
    QVERIFY(album.isDownloading());
    QVERIFY(TestWait::waitForCount(repaints, 1));
    QCOMPARE(m_service->lastRequest().rawQuery, QByteArray("access_token=AB-1%7Cx"));
    QVERIFY(!album.isDownloading());
    QCOMPARE(album.image().size(), QSize(40, 30));
    QCOMPARE(album.image().pixelColor(5, 5), QColor(Qt::darkCyan));
    // Row 1 is the album's row; the other item at row 0 is not repainted.
    QCOMPARE(repaints.first().at(0).toModelIndex().row(), 1);
    QCOMPARE(model.data(model.index(1), Qt::DecorationRole).value<QImage>().size(), QSize(40, 30));
    QCOMPARE(model.data(model.index(1), Qt::DisplayRole).toString(), QStringLiteral("Summer Trip"));
    QCOMPARE(model.data(model.index(1), MXFBGridModel::SizeRole).toString(), QStringLiteral("3"));
}

void TestAlbumItems::thumbnailLeftForLaterComesWhenItsTileIsDrawn()
{
    m_service->setResponse("GET", QStringLiteral("/thumbs/7.png"),
                           FakeResponse::withBody("image/png", png(Qt::darkCyan, QSize(40, 30))));
    MXFBImageItem photo;
    MXFBGridModel model;
    model.setItems({&photo});
    // With WhenShown, setPid only records the address; 200 ms later no request has gone out.
    photo.setPid(m_service->baseUrl() + QStringLiteral("/thumbs/7.png"), MXFBAVItem::WhenShown);
    TestWait::settle(200);
    QCOMPARE(m_service->requestCount(), 0);
    QVERIFY(!photo.isDownloading());
    // The name of a tile is no reason to fetch its picture; drawing it is.
    model.data(model.index(0), Qt::DisplayRole);
    TestWait::settle(100);
    QCOMPARE(m_service->requestCount(), 0);
    // The first request for the decoration gets a null image, and the download starts only
    // afterwards.
    QVERIFY(model.data(model.index(0), Qt::DecorationRole).value<QImage>().isNull());
    // Fetched just after the drawing that asked for it.
    QVERIFY(TestWait::waitFor([&] { return photo.isDownloading() || !photo.image().isNull(); }));
    QVERIFY(TestWait::waitFor([&] { return !photo.image().isNull(); }));
    // Asking for the decoration again once the picture is there starts no second download.
    model.data(model.index(0), Qt::DecorationRole);
    TestWait::settle(100);
    QCOMPARE(m_service->requestCount(), 1);
}

// refused sends the request to a port with nobody listening. answered means the service sent a
// complete reply, even a useless one.
void TestAlbumItems::brokenThumbnailLeavesTheTileEmpty_data()
{
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("answered");

    // A 404 page counts as an answer: imageChanged fires once, though the picture stays null.
    QTest::newRow("error page") << FakeResponse::withBody("text/html", "<html>Not Found</html>", 404) << false
                                << true;
    QTest::newRow("text, not a picture") << FakeResponse::text("not a picture") << false << true;
    // A picture that breaks off is a failed download, not an answer.
    QTest::newRow("cut short") << cutShort(FakeResponse::withBody("image/png", png(Qt::red, QSize(64, 64))))
                               << false << false;
    // This empty response is never served, because the request goes to the unused port and the
    // service counts none.
    QTest::newRow("nobody listening") << FakeResponse() << true << false;
    // No thumbnail comes near either: no picture, and nothing kept of it.
    QTest::newRow("past the bound of any picture")
        << FakeResponse::withBody("image/png", png(Qt::red, QSize(64, 64)) + QByteArray(MXURLRequest::kMaxBodyBytes, '\0'))
        << false << true;
    // 5600 by 5600 is 31,360,000 pixels in a valid PNG, far beyond any thumbnail.
    QTest::newRow("more pixels than a thumbnail may have")
        << FakeResponse::withBody("image/png", png(Qt::red, QSize(5600, 5600))) << false << true;
}

void TestAlbumItems::brokenThumbnailLeavesTheTileEmpty()
{
    QFETCH(FakeResponse, answer);
    QFETCH(bool, refused);
    QFETCH(bool, answered);
    m_service->setResponse("GET", QStringLiteral("/thumbs/1.png"), answer);
    const QString base = refused ? QStringLiteral("http://127.0.0.1:%1").arg(portWithNobodyListening())
                                 : m_service->baseUrl();
    MXFBImageItem photo;
    QSignalSpy changes(&photo, &MXFBAVItem::imageChanged);
    photo.setPid(base + QStringLiteral("/thumbs/1.png"));
    // Waiting for the download to end and then 100 ms more catches a late imageChanged or an
    // unexpected second request.
    QVERIFY(TestWait::waitFor([&] { return !photo.isDownloading(); }));
    TestWait::settle(100);
    QVERIFY(photo.image().isNull());
    // A refused connection never reaches the fake service, so its count stays at 0.
    QCOMPARE(m_service->requestCount(), refused ? 0 : 1);
    // Without a picture there is nothing to repaint, except after an answer.
    QCOMPARE(changes.size(), answered ? 1 : 0);
}

// The answer names the thumbnail's address: a local file or any other
// address that is no web address is not even asked for.
void TestAlbumItems::onlyWebThumbnailsAreFetched()
{
    QTemporaryDir folder;
    QFile file(folder.path() + QStringLiteral("/thumb.png"));
    // A real PNG on disk, so that loading the file URL would give a picture and the null-image
    // check would catch it.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(png(Qt::red, QSize(16, 16)));
    file.close();
    QList<QUrl> asked;
    // The shared manager's finished signal sees every request the items send, including those that
    // never reach the fake service.
    const QMetaObject::Connection watching =
        connect(MXNetworkAccess::manager(), &QNetworkAccessManager::finished, this,
                [&](QNetworkReply *reply) { asked.append(reply->request().url()); });
    MXFBImageItem photo;
    photo.setPid(QStringLiteral("file://") + file.fileName());
    MXFBAlbumItem album;
    // The data URL carries a whole 8 by 8 PNG inline.
    album.setPid(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png(Qt::red, QSize(8, 8)).toBase64()));
    TestWait::settle(300);
    // The lambda captures asked by reference, so it is disconnected before asked goes out of
    // scope.
    disconnect(watching);
    QCOMPARE(asked, QList<QUrl>());
    QVERIFY(photo.image().isNull());
    QVERIFY(album.image().isNull());
    QVERIFY(!photo.isDownloading());
}

void TestAlbumItems::thumbnailTimeoutsAreAskedAgain()
{
    MXFBAVItem::setThumbnailTimeoutMs(250);
    const QString path = QStringLiteral("/thumbs/2003.png");
    // Two queued answers that stall 1500 ms, against a 250 ms time-out. Both requests time out,
    // and the third request gets the fixed picture set below, which makes three requests in all.
    m_service->enqueueResponse("GET", path, stalled(FakeResponse::text("slow"), 1500));
    m_service->enqueueResponse("GET", path, stalled(FakeResponse::text("slow"), 1500));
    m_service->setResponse("GET", path, FakeResponse::withBody("image/png", png(Qt::darkMagenta, QSize(20, 20))));
    MXFBImageItem photo;
    photo.setPid(m_service->baseUrl() + path);
    QVERIFY(TestWait::waitFor([&] { return !photo.image().isNull(); }));
    QCOMPARE(m_service->requestsTo("GET", path).size(), 3);
    QCOMPARE(photo.image().pixelColor(1, 1), QColor(Qt::darkMagenta));
}

void TestAlbumItems::droppedItemStopsItsDownload()
{
    MXFBAVItem::setThumbnailTimeoutMs(250);
    const QString path = QStringLiteral("/thumbs/9.png");
    m_service->setResponse("GET", path, stalled(FakeResponse::text("slow"), 1500));
    // Held by unique_ptr so the item can be destroyed in the middle of its download.
    auto photo = std::make_unique<MXFBImageItem>();
    photo->setPid(m_service->baseUrl() + path);
    QVERIFY(TestWait::waitFor([&] { return m_service->requestCount() == 1; }));
    photo.reset();
    // Gone with its item, the download no longer asks again at each time-out.
    TestWait::settle(800);
    QCOMPARE(m_service->requestCount(), 1);
}

void TestAlbumItems::newPhotosReplaceTheOldOnes()
{
    MXFBAlbumItem album;
    // Before setItems, items() holds no value at all. An empty list set explicitly is a value, so
    // the two are told apart.
    QVERIFY(!album.items().has_value());
    album.setItems({});
    QVERIFY(album.items().has_value());
    QVERIFY(album.items()->isEmpty());

    auto *kept = new MXFBImageItem;
    QPointer<MXFBImageItem> dropped = new MXFBImageItem;
    // Set items are reparented to the album.
    album.setItems({kept, dropped.data()});
    QCOMPARE(kept->parent(), &album);
    auto *fresh = new MXFBImageItem;
    // Replacing the list deletes any item left out of it (the QPointer turns null) and keeps the
    // new order. An item that appears in both lists stays alive under the album.
    album.setItems({fresh, kept});
    QCOMPARE(album.items().value(), (QList<MXFBImageItem *>{fresh, kept}));
    QVERIFY(dropped.isNull());
    QCOMPARE(kept->parent(), &album);
}

void TestAlbumItems::quickClicksReportOnceAfterTheLast()
{
    QListView grid;
    grid.setViewMode(QListView::IconMode);
    // With 100 by 80 cells in a 400 by 200 view, the three tiles sit side by side in the first
    // row.
    grid.setGridSize(QSize(100, 80));
    grid.resize(400, 200);
    MXFBGridModel model;
    std::vector<std::unique_ptr<MXFBAlbumItem>> albums;
    QList<MXFBAVItem *> items;
    for (int i = 0; i < 3; ++i) {
        albums.push_back(std::make_unique<MXFBAlbumItem>());
        items.append(albums.back().get());
    }
    model.setItems(items);
    grid.setModel(&model);
    // Parented to the grid, so the box is deleted with it.
    auto *box = new MXFBAlbumViewerBox(MXFBAlbumViewerBox::AlbumTile, &grid);
    QSignalSpy reports(box, &MXFBAlbumViewerBox::wasSelected);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, tileCentre(&grid, 0));
    QTest::qWait(60);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, tileCentre(&grid, 1));
    // The first click is at 0 ms and the second at 60 ms, so this check comes kReportDelayMs after
    // the first click. No report yet shows that the second click restarted the delay, which now
    // ends 60 ms later.
    QTest::qWait(MXFBAlbumViewerBox::kReportDelayMs - 60);
    QCOMPARE(reports.size(), 0);
    QVERIFY(TestWait::waitForCount(reports, 1));
    // Waiting one more full delay confirms the two clicks give one report and no second.
    TestWait::settle(MXFBAlbumViewerBox::kReportDelayMs + 50);
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first().first().value<QListView *>(), &grid);
    // By the time of the report, the grid has chosen the last clicked tile.
    QCOMPARE(grid.selectionModel()->selectedIndexes(), QModelIndexList{model.index(1)});

    // Neither a right click nor a click in the gap beside a tile is reported.
    QTest::mouseClick(grid.viewport(), Qt::RightButton, Qt::NoModifier, tileCentre(&grid, 2));
    const QRect tile = grid.visualRect(model.index(0, 0));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, tile.topLeft() + QPoint(1, 1));
    TestWait::settle(MXFBAlbumViewerBox::kReportDelayMs + 100);
    QCOMPARE(reports.size(), 1);
}

void TestAlbumItems::picturesKeepTheirProportions_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QRect>("fitted");

    // A 200 by 100 picture scaled to fit 100 wide becomes 100 by 50, and centring puts it at y =
    // (100 - 50) / 2 = 25.
    QTest::newRow("wide, scaled down") << QSize(200, 100) << QRect(0, 0, 100, 100) << QRect(0, 25, 100, 50);
    // A 100 by 400 picture in a 100 by 100 place at (10, 10) scales by a quarter to 25 by 100.
    // Centring gives x = 10 + (100 - 25) / 2 = 47.5, kept as 47.
    QTest::newRow("tall, scaled down") << QSize(100, 400) << QRect(10, 10, 100, 100) << QRect(47, 10, 25, 100);
    // A picture smaller than its place is not enlarged, only centred: (100 - 40) / 2 = 30 and (100
    // - 30) / 2 = 35.
    QTest::newRow("small, kept as it is") << QSize(40, 30) << QRect(0, 0, 100, 100) << QRect(30, 35, 40, 30);
    // An invalid size gives a null rectangle.
    QTest::newRow("no picture") << QSize() << QRect(0, 0, 100, 100) << QRect();
}

void TestAlbumItems::picturesKeepTheirProportions()
{
    QFETCH(QSize, picture);
    QFETCH(QRect, place);
    QFETCH(QRect, fitted);
    QCOMPARE(MXFBAlbumViewerIV::fittedRect(picture, place), fitted);
}

QTEST_MAIN(TestAlbumItems)
#include "tst_albumitems.moc"
