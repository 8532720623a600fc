// The image cache against the fake service: one download per address however
// many rows show it, the "Fetching" marker, pictures that are not pictures,
// time-outs started again, failures that leave the placeholder; and the
// interface images of an icon set laid over the program's own.
#include "core/MXImageController.h"
#include "core/MXMurmex.h"
#include "core/MXSupportFolder.h"
#include "net/MXEndpoints.h"
#include "platform/MXNetworkAccess.h"
#include "platform/MXNotificationCenter.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXURLRequest.h"
#include "platform/MXUserDefaults.h"
#include "net/MXRedaction.h"
#include "support/FakeWebService.h"
#include "support/MessageCapture.h"
#include "support/TestHub.h"
#include "support/TestWait.h"
#include "timelines/MXAvatarView.h"
#include "timelines/MXListController.h"
#include "timelines/MXListObjectController.h"
#include "timelines/MXListViewController.h"
#include "timelines/MXTab.h"

#include <QBuffer>
#include <QDir>
#include <QJsonObject>
#include <QFile>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

// FakeResponse is used as a QTest data column type, which requires it to be a declared metatype.
Q_DECLARE_METATYPE(FakeResponse)

namespace {

// Encodes a square of one colour as PNG bytes, 8 pixels on a side by default, for the fake service
// to serve.
QByteArray png(const QColor &colour, int side = 8)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Builds a status in the shape list items read, with the avatar address in user.profile_image_url;
// the id also makes each text distinct.
QJsonObject statusBy(const QString &user, const QString &avatar, int id)
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("text"), QStringLiteral("Post %1").arg(id)},
        {QStringLiteral("created_at"), QStringLiteral("Tue Mar 02 10:15:30 +0000 2021")},
        {QStringLiteral("user"),
         QJsonObject{{QStringLiteral("screen_name"), user},
                     {QStringLiteral("name"), user},
                     {QStringLiteral("profile_image_url"), avatar}}},
    };
}

// The colour in the middle of the row's shown avatar.
QColor avatarCentre(MXListObjectController *item)
{
    // Gives an invalid colour when there is no row, no avatar view or no shown picture, so a
    // comparison with a real colour fails instead of crashing.
    MXListViewController *row = item->viewController();
    if (!row || !row->avatar())
        return QColor();
    const QImage shown = row->avatar()->image();
    return shown.isNull() ? QColor() : shown.pixelColor(shown.width() / 2, shown.height() / 2);
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// An opaque picture of any size and format, used to test large avatars.
QByteArray picture(int width, int height, const char *format = "PNG")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return encoded(image, format);
}

QImage iconPicture(const QIcon &icon)
{
    // The icon is drawn at 16 × 16, so its centre pixel (8, 8) comes from the set's 16-pixel
    // picture.
    return icon.pixmap(16, 16).toImage();
}

} // namespace

class TestImageController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void twentyRowsShareOneDownload();
    void notAPictureIsRefused_data();
    void notAPictureIsRefused();
    void failedDownloadLeavesThePlaceholder();
    void picturesPastAnAvatarsBudget_data();
    void picturesPastAnAvatarsBudget();
    void onlyWebAddressesAreFetched_data();
    void onlyWebAddressesAreFetched();
    void timedOutDownloadIsStartedAgain();
    void longAddressesAreCutInTheLog_data();
    void longAddressesAreCutInTheLog();
    void emptiedCacheFetchesAgain();
    void attachmentPicturesKeptAreBounded();
    void searchHitAvatarReachesItsRow();
    void iconSets_data();
    void iconSets();

private:
    MXListController *makeList();
    QList<MXListObjectController *> addRows(const QList<QJsonObject> &statuses);

    // cleanup resets the list before its tab, and both before the world whose hub they use.
    std::unique_ptr<TestHub> m_world;
    FakeWebService *m_service = nullptr;
    MXMurmex *m_hub = nullptr;
    std::unique_ptr<MXTab> m_tab;
    std::unique_ptr<MXListController> m_list;
};

void TestImageController::initTestCase()
{
    // Warnings from three categories are off for the run; longAddressesAreCutInTheLog turns the
    // images category back on for itself.
    QLoggingCategory::setFilterRules(
        QStringLiteral("murmex.keychain.warning=false\nmurmex.images.warning=false\nmurmex.item.warning=false"));
}

void TestImageController::init()
{
    // Downloads keep their full time-out, so that a slow machine never
    // starts one again and doubles the counts these tests check.
    TestHub::Settings settings;
    settings.delayScale = 1.0;
    m_world = std::make_unique<TestHub>(settings);
    m_service = &m_world->service();
    m_hub = m_world->hub();
}

void TestImageController::cleanup()
{
    m_list.reset();
    m_tab.reset();
    m_world.reset();
    m_hub = nullptr;
    m_service = nullptr;
}

MXListController *TestImageController::makeList()
{
    m_tab = std::make_unique<MXTab>(QStringLiteral("Test"));
    m_list = std::make_unique<MXListController>(m_tab.get());
    m_list->view();
    return m_list.get();
}

// Items as a tab makes them, rows made as the list shows them.
QList<MXListObjectController *> TestImageController::addRows(const QList<QJsonObject> &statuses)
{
    // Makes the list on first use and reuses it afterwards, so later calls add rows to the same
    // list, as the late row in twentyRowsShareOneDownload does.
    MXListController *list = m_list ? m_list.get() : makeList();
    QList<MXListObjectController *> items;
    for (const QJsonObject &status : statuses)
        items.append(new MXListObjectController(list, status));
    list->addViews(items);
    return items;
}

void TestImageController::twentyRowsShareOneDownload()
{
    // Twenty statuses by different users that all name one avatar address.
    const QString path = QStringLiteral("/avatars/shared.png");
    m_service->setResponse("GET", path, FakeResponse::withBody("image/png", png(Qt::red)));
    const QString url = m_service->baseUrl() + path;
    QList<QJsonObject> statuses;
    for (int i = 1; i <= 20; ++i)
        statuses.append(statusBy(QStringLiteral("user%1").arg(i), url, i));
    // The cache is checked right after addRows, before the event loop has run, and already holds
    // the kFetching marker.
    const QList<MXListObjectController *> items = addRows(statuses);
    // Every row but the first finds the marker and waits.
    QCOMPARE(m_hub->imageController()->cache().value(url).toString(), MXImageController::kFetching);

    // Waits until every row has its picture; the 50 ms settle lets a stray second request show up
    // in the count.
    QVERIFY(TestWait::waitFor([&] {
        return std::all_of(items.cbegin(), items.cend(), [](auto *item) { return !item->avatarImage().isNull(); });
    }));
    TestWait::settle(50);
    QCOMPARE(m_service->requestsTo("GET", path).size(), 1);
    // Once the download ends, the cache entry changes from the marker string to a QImage.
    QCOMPARE(m_hub->imageController()->cache().value(url).typeId(), QMetaType::QImage);
    for (MXListObjectController *item : items) {
        QCOMPARE(avatarCentre(item), QColor(Qt::red));
        // The rows share one prepared picture too.
        QCOMPARE(item->viewController()->avatar()->image().cacheKey(),
                 items.first()->viewController()->avatar()->image().cacheKey());
    }

    // A row made later takes the cached picture at once.
    const QList<MXListObjectController *> late = addRows({statusBy(QStringLiteral("late"), url, 99)});
    QVERIFY(!late.first()->avatarImage().isNull());
    // The late row did not cause a new request.
    QCOMPARE(m_service->requestsTo("GET", path).size(), 1);
}

void TestImageController::notAPictureIsRefused_data()
{
    QTest::addColumn<FakeResponse>("answer");
    // Four bad answers: an HTML page, a body that starts like a PNG but is not one, an empty body,
    // and a 404 page.
    QTest::newRow("web page") << FakeResponse::withBody("text/html", "<html><body>Not here</body></html>");
    QTest::newRow("garbage") << FakeResponse::withBody("image/png", QByteArray("\x89PNG\r\n\x1a\ngarbage", 15));
    QTest::newRow("zero bytes") << FakeResponse::withBody("image/png", QByteArray());
    QTest::newRow("error page") << FakeResponse::withBody("text/html", "<h1>404</h1>", 404);
}

void TestImageController::notAPictureIsRefused()
{
    QFETCH(FakeResponse, answer);
    const QString path = QStringLiteral("/avatars/broken.png");
    m_service->setResponse("GET", path, answer);
    const QString url = m_service->baseUrl() + path;
    QVariantList heard;
    QObject observer;
    // Pictures are announced under their address; observer scopes this subscription to the test.
    MXNotificationCenter::defaultCenter()->observe(url, &observer, [&](const QVariant &picture) { heard.append(picture); });
    const QList<MXListObjectController *> items =
        addRows({statusBy(QStringLiteral("a"), url, 1), statusBy(QStringLiteral("b"), url, 2)});
    QVERIFY(TestWait::waitFor([&] { return !heard.isEmpty(); }));
    // A refused answer is still announced, carrying a null image.
    QVERIFY(heard.first().value<QImage>().isNull());
    // The marker stays: the address is not fetched again in this run.
    QCOMPARE(m_hub->imageController()->cache().value(url).toString(), MXImageController::kFetching);
    // Each row keeps its placeholder: it has no picture, but its view exists and the avatar view
    // is not hidden.
    for (MXListObjectController *item : items) {
        QVERIFY(item->avatarImage().isNull());
        QVERIFY(item->view());
        QVERIFY(!item->viewController()->avatar()->isHidden());
    }
    // A third row with the same address brings no second request.
    addRows({statusBy(QStringLiteral("c"), url, 3)});
    TestWait::settle(50);
    QCOMPARE(m_service->requestsTo("GET", path).size(), 1);
}

void TestImageController::failedDownloadLeavesThePlaceholder()
{
    // Port 9 refuses the connection.
    const QString url = QStringLiteral("http://127.0.0.1:9/refused.png");
    // A refused connection is the other case: unlike a bad answer, it is never announced.
    QVariantList heard;
    QObject observer;
    MXNotificationCenter::defaultCenter()->observe(url, &observer, [&](const QVariant &picture) { heard.append(picture); });
    const QList<MXListObjectController *> items = addRows({statusBy(QStringLiteral("a"), url, 1)});
    // Waits until the marker is in place, then allows 300 ms for any announcement.
    QVERIFY(TestWait::waitFor([&] {
        return m_hub->imageController()->cache().value(url).toString() == MXImageController::kFetching;
    }));
    TestWait::settle(300);
    QVERIFY(heard.isEmpty());
    QVERIFY(items.first()->avatarImage().isNull());
    // The row still lays out and paints.
    m_list->positionViews();
    // The row still lays out and paints after positionViews.
    QVERIFY(!items.first()->view()->grab().isNull());
}

// A picture larger than an avatar can show is read no larger than that;
// one whose pixels alone would take more than an avatar may, or whose body
// passes the bound of any picture, is no picture: the row keeps its
// placeholder and the address is not fetched again.
void TestImageController::picturesPastAnAvatarsBudget_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("shown");
    // 5000 × 4000 is 20,000,000 pixels and is accepted, while 5600 × 5600 is 31,360,000 and is
    // not, so an avatar's pixel budget falls between the two.
    QTest::newRow("1000 x 1000 PNG, read small") << picture(1000, 1000) << true;
    QTest::newRow("5000 x 4000 JPEG, read scaled") << picture(5000, 4000, "JPEG") << true;
    QTest::newRow("5600 x 5600 PNG, no avatar is") << picture(5600, 5600) << false;
    // A valid 48 × 48 PNG followed by kMaxBodyBytes of zeros, so only the body's length exceeds
    // the bound.
    QTest::newRow("past the bound of any picture")
        << picture(48, 48) + QByteArray(MXURLRequest::kMaxBodyBytes, '\0') << false;
}

void TestImageController::picturesPastAnAvatarsBudget()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, shown);
    const QString path = QStringLiteral("/avatars/large.png");
    m_service->setResponse("GET", path, FakeResponse::withBody("image/png", body));
    const QString url = m_service->baseUrl() + path;
    QVariantList heard;
    QObject observer;
    MXNotificationCenter::defaultCenter()->observe(url, &observer, [&](const QVariant &p) { heard.append(p); });
    const QList<MXListObjectController *> items = addRows({statusBy(QStringLiteral("a"), url, 1)});
    // The long timeout allows for decoding and scaling the largest pictures.
    QVERIFY(TestWait::waitFor([&] { return !heard.isEmpty(); }, 20000));
    const QImage announced = heard.first().value<QImage>();
    // A refused picture is announced as null, the row keeps no picture, and the marker stays.
    if (!shown) {
        QVERIFY(announced.isNull());
        QVERIFY(items.first()->avatarImage().isNull());
        QCOMPARE(m_hub->imageController()->cache().value(url).toString(), MXImageController::kFetching);
        return;
    }
    QVERIFY(!announced.isNull());
    // An accepted picture is read no larger than 256 on either side.
    QVERIFY2(announced.width() <= 256 && announced.height() <= 256,
             qPrintable(QStringLiteral("%1 x %2").arg(announced.width()).arg(announced.height())));
    QVERIFY(TestWait::waitFor([&] { return !items.first()->avatarImage().isNull(); }));
    QCOMPARE(m_hub->imageController()->cache().value(url).typeId(), QMetaType::QImage);
}

// Avatars, application icons and search hits' pictures name their address
// in the answer: only a web address is fetched, nothing else is even tried.
void TestImageController::onlyWebAddressesAreFetched_data()
{
    QTest::addColumn<QString>("address");
    // The %1 is filled in below: the temporary folder for a file address, nothing for the
    // resource, base64 PNG bytes for the data address.
    QTest::newRow("local file") << QStringLiteral("file://%1/avatar.png");
    QTest::newRow("resource") << QStringLiteral("qrc:/images/twIcon.png%1");
    QTest::newRow("data") << QStringLiteral("data:image/png;base64,%1");
}

void TestImageController::onlyWebAddressesAreFetched()
{
    QFETCH(QString, address);
    // The folder holds a real PNG, so a file address would point at a valid picture if anything
    // read it.
    QTemporaryDir folder;
    QFile file(folder.path() + QStringLiteral("/avatar.png"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(png(Qt::red));
    file.close();
    // Chooses the filling for each row's form of address.
    const QString url = address.startsWith(QLatin1String("data:"))
        ? address.arg(QString::fromLatin1(png(Qt::red).toBase64()))
        : address.startsWith(QLatin1String("qrc:")) ? address.arg(QString()) : address.arg(folder.path());
    // Only what is not on the web counts: a web fetch an earlier test left
    // may still end meanwhile. The watcher goes with this function, also when
    // a check fails, so nothing is written to the list once it is gone.
    QList<QUrl> asked;
    QObject watcher;
    // Records only requests whose scheme is neither http nor https; watcher ends the connection
    // when the function returns.
    connect(MXNetworkAccess::manager(), &QNetworkAccessManager::finished, &watcher, [&](QNetworkReply *reply) {
        const QUrl fetched = reply->request().url();
        if (fetched.scheme() != QLatin1String("http") && fetched.scheme() != QLatin1String("https"))
            asked.append(fetched);
    });
    // A search hit names its user with from_user and keeps profile_image_url at the top level, not
    // under user.
    const QJsonObject hit{{QStringLiteral("id"), 8},
                          {QStringLiteral("from_user"), QStringLiteral("frank")},
                          {QStringLiteral("profile_image_url"), url},
                          {QStringLiteral("text"), QStringLiteral("A search hit")}};
    // After 300 ms, no request for a non-web address was made, and neither row has a picture.
    const QList<MXListObjectController *> items = addRows({statusBy(QStringLiteral("a"), url, 1), hit});
    TestWait::settle(300);
    QCOMPARE(asked, QList<QUrl>());
    for (MXListObjectController *item : items)
        QVERIFY(item->avatarImage().isNull());
}

void TestImageController::timedOutDownloadIsStartedAgain()
{
    const QString path = QStringLiteral("/avatars/slow.png");
    // Past a shortened time-out (500 ms) three times, then an answer; the
    // stalls last long enough that no load on the machine blurs the line.
    MXTimelineDelays::setScale(TestWait::kSlowdown * 0.05);
    // Each stalled answer waits 2000 ms times the slowdown, four times the shortened 500 ms
    // timeout.
    FakeResponse stalled = FakeResponse::withBody("image/png", png(Qt::blue));
    stalled.stallMs = 2000 * TestWait::kSlowdown;
    // The three stalled answers are served first; setResponse then answers every later request at
    // once.
    for (int i = 0; i < 3; ++i)
        m_service->enqueueResponse("GET", path, stalled);
    m_service->setResponse("GET", path, FakeResponse::withBody("image/png", png(Qt::blue)));
    const QString url = m_service->baseUrl() + path;
    const QList<MXListObjectController *> items = addRows({statusBy(QStringLiteral("a"), url, 1)});
    QVERIFY(TestWait::waitFor([&] { return !items.first()->avatarImage().isNull(); }, 10000));
    // Three timed-out requests plus the one that was answered.
    QCOMPARE(m_service->requestsTo("GET", path).size(), 4);
    QCOMPARE(items.first()->avatarImage().pixelColor(0, 0), QColor(Qt::blue));
}

// Any post can name an avatar address of a megabyte: the line about it is
// cut as every log line is, not written to the terminal whole.
void TestImageController::longAddressesAreCutInTheLog_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("start");   // what the line begins with
    // A megabyte of 'a's appended to each address.
    const QString tail(1024 * 1024, QLatin1Char('a'));
    // Port 9 refuses the connection.
    QTest::newRow("failed download") << QStringLiteral("http://127.0.0.1:9/") + tail
                                     << QStringLiteral("http://127.0.0.1:9/aaa");
    // The "#" puts the tail in the fragment, which is not sent with the request, so the service
    // sees /avatars/page.png and answers with its HTML page.
    QTest::newRow("answer that is no picture") << QStringLiteral("%1/avatars/page.png#") + tail
                                               << QStringLiteral("Not a picture: %1/avatars/page.png#aaa");
    // An ftp address is refused without any fetch.
    QTest::newRow("not a web address") << QStringLiteral("ftp://a.example/") + tail
                                       << QStringLiteral("Not a picture address: ftp://a.example/aaa");
}

void TestImageController::longAddressesAreCutInTheLog()
{
    QFETCH(QString, address);
    QFETCH(QString, start);
    m_service->setResponse("GET", QStringLiteral("/avatars/page.png"),
                           FakeResponse::withBody("text/html", "<html><body>Not here</body></html>"));
    // Both the address and the expected start get the fake service's base URL.
    address.replace(QLatin1String("%1"), m_service->baseUrl());
    start.replace(QLatin1String("%1"), m_service->baseUrl());
    // Turns the images category's warnings on for this test only; the scope guard restores the
    // init filter on every exit, including a failed check.
    QLoggingCategory::setFilterRules(QStringLiteral("murmex.keychain.warning=false\nmurmex.item.warning=false"));
    const auto quietAgain = qScopeGuard([] {
        QLoggingCategory::setFilterRules(
            QStringLiteral("murmex.keychain.warning=false\nmurmex.images.warning=false\nmurmex.item.warning=false"));
    });
    MessageCapture capture;

    // Asks the cache directly, with no row involved.
    m_hub->imageController()->getImage(QUrl(address));
    QVERIFY(TestWait::waitFor([&] { return !capture.texts(QStringLiteral("murmex.images")).isEmpty(); }));
    const QStringList lines = capture.texts(QStringLiteral("murmex.images"));
    for (const QString &line : lines) {
        // Each line must begin as expected and be no more than one character longer than
        // kLongestLogLine.
        QVERIFY2(line.startsWith(start), qPrintable(line.left(200)));
        QVERIFY2(line.size() <= MXRedaction::kLongestLogLine + 1, qPrintable(QString::number(line.size())));
    }
}

void TestImageController::emptiedCacheFetchesAgain()
{
    const QString path = QStringLiteral("/avatars/again.png");
    m_service->setResponse("GET", path, FakeResponse::withBody("image/png", png(Qt::green)));
    const QString url = m_service->baseUrl() + path;
    const QList<MXListObjectController *> first = addRows({statusBy(QStringLiteral("a"), url, 1)});
    QVERIFY(TestWait::waitFor([&] { return !first.first()->avatarImage().isNull(); }));
    // Emptying the cache forgets the address, so a new row with it downloads again, making two
    // requests in all.
    m_hub->imageController()->emptyCache();
    const QList<MXListObjectController *> second = addRows({statusBy(QStringLiteral("b"), url, 2)});
    QVERIFY(TestWait::waitFor([&] { return !second.first()->avatarImage().isNull(); }));
    QCOMPARE(m_service->requestsTo("GET", path).size(), 2);
}

// Pictures of 1 MB each: the cache keeps the latest that fit its allowance,
// the one looked at last among them, and none once emptied.
void TestImageController::attachmentPicturesKeptAreBounded()
{
    MXImageController *cache = m_hub->imageController();
    // 512 × 512 pixels at 4 bytes each is 1,048,576 bytes, or 1024 KB, so fitting is
    // kPicturesKeptKB / 1024.
    QImage picture(512, 512, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    const qsizetype fitting = MXImageController::kPicturesKeptKB / (picture.sizeInBytes() / 1024);
    const auto key = [](qsizetype n) { return QStringLiteral("http://pictures.test/%1.png").arg(n); };
    for (qsizetype n = 0; n < fitting; ++n)
        cache->addPicture(picture, key(n));
    // The first picture is looked at before the second round of adds.
    QVERIFY(!cache->picture(key(0)).isNull());   // now the most recently used
    for (qsizetype n = fitting; n < 2 * fitting; ++n)
        cache->addPicture(picture, key(n));
    qsizetype kept = 0;
    for (qsizetype n = 0; n < 2 * fitting; ++n)
        kept += cache->picture(key(n)).isNull() ? 0 : 1;
    QVERIFY2(kept <= fitting, qPrintable(QString::number(kept)));
    // The newest picture is kept, while the second one, never looked at again, has been dropped.
    QVERIFY(!cache->picture(key(2 * fitting - 1)).isNull());
    QVERIFY(cache->picture(key(1)).isNull());
    // Larger than the whole allowance: not kept at all.
    cache->addPicture(QImage(3700, 3700, QImage::Format_ARGB32), key(-1));
    // 3700 × 3700 × 4 bytes is 54,760,000 bytes, about 53,477 KB, stored under key -1.
    QVERIFY(cache->picture(key(-1)).isNull());
    // Emptying the cache drops the kept pictures too.
    cache->emptyCache();
    QVERIFY(cache->picture(key(2 * fitting - 1)).isNull());
}

void TestImageController::searchHitAvatarReachesItsRow()
{
    const QString path = QStringLiteral("/avatars/hit.png");
    m_service->setResponse("GET", path, FakeResponse::withBody("image/png", png(Qt::red)));
    // A search hit whose date uses a different form than the one in statusBy.
    const QJsonObject hit{
        {QStringLiteral("id"), 7},
        {QStringLiteral("from_user"), QStringLiteral("frank")},
        {QStringLiteral("profile_image_url"), m_service->baseUrl() + path},
        {QStringLiteral("text"), QStringLiteral("A search hit")},
        {QStringLiteral("created_at"), QStringLiteral("Wed, 03 Mar 2021 12:00:00 +0000")},
    };
    // The row stands before the event loop lets the picture in.
    const QList<MXListObjectController *> items = addRows({hit});
    // Right after addRows, the row exists but has no picture yet.
    QVERIFY(items.first()->view());
    QVERIFY(items.first()->avatarImage().isNull());
    // The hit's picture reaches its row, while the cache holds no entry for its address.
    QVERIFY(TestWait::waitFor([&] { return avatarCentre(items.first()) == QColor(Qt::red); }));
    // Search hits fetch their own picture, beside the cache.
    QVERIFY(!m_hub->imageController()->cache().contains(m_service->baseUrl() + path));
}

void TestImageController::iconSets_data()
{
    QTest::addColumn<QString>("iconSet");
    QTest::addColumn<QStringList>("files");   // written into the set's folder
    QTest::addColumn<QStringList>("replaced");

    // Each row gives a set name, files written into the set's folder (":broken" marks one whose
    // contents are not a picture), and the icons expected to come from the set.
    QTest::newRow("only the tweets icon") << "Dark" << QStringList{"twIcon.png"} << QStringList{"twIcon"};
    QTest::newRow("Default reads the resources only") << "Default" << QStringList{"twIcon.png"} << QStringList{};
    QTest::newRow("a file that is no picture") << "Broken" << QStringList{"dmIcon.png:broken"} << QStringList{};
    QTest::newRow("two icons and a stranger") << "Pair" << QStringList{"SVReplyButton.png", "userTabIcon.png", "other.png"}
                                            << QStringList{"SVReplyButton", "userTabIcon"};
    QTest::newRow("a name that leaves the folder") << "../Escape" << QStringList{"twIcon.png"} << QStringList{};
}

void TestImageController::iconSets()
{
    QFETCH(QString, iconSet);
    QFETCH(QStringList, files);
    QFETCH(QStringList, replaced);
    // The set's folder; "../Escape" would sit beside "Icon Sets".
    const QString folder = MXSupportFolder::iconSetsPath() + QLatin1Char('/') + iconSet;
    QVERIFY(QDir().mkpath(iconSet == QLatin1String("Default") ? MXSupportFolder::iconSetsPath() + QStringLiteral("/Default")
                                                              : folder));
    const QString written = iconSet == QLatin1String("Default") ? MXSupportFolder::iconSetsPath() + QStringLiteral("/Default")
                                                                : folder;
    for (const QString &file : files) {
        // The part before ":" is the file name.
        QFile out(written + QLatin1Char('/') + file.section(QLatin1Char(':'), 0, 0));
        QVERIFY(out.open(QIODevice::WriteOnly));
        // A 16-pixel magenta PNG, so the icon's centre pixel tells a replaced icon from a resource
        // one.
        out.write(file.endsWith(QLatin1String(":broken")) ? QByteArray("not a png") : png(Qt::magenta, 16));
    }
    MXUserDefaults::standard()->setObject(QStringLiteral("iconSet"), iconSet);

    // A fresh controller reads the chosen set when updateImages is called.
    MXImageController images;
    images.updateImages();
    // Every icon name has an image, and it is magenta exactly for the names the row lists; files
    // with other names, a broken file, "Default" and a name that leaves the folder replace
    // nothing.
    for (const QString &name : MXImageController::iconNames()) {
        QVERIFY2(!images.image(name).isNull(), qPrintable(name));
        const bool magenta = iconPicture(images.image(name)).pixelColor(8, 8) == QColor(Qt::magenta);
        QVERIFY2(magenta == replaced.contains(name), qPrintable(name));
    }
    // The tweets box icon is the same cached image as twIcon, so a set that replaces twIcon
    // changes it as well.
    QCOMPARE(images.tweetsBoxIcon().cacheKey(), images.image(QStringLiteral("twIcon")).cacheKey());
}

QTEST_MAIN(TestImageController)
#include "tst_imagecontroller.moc"
