// One entry of the notifications panel: its body and date texts, and its
// icon, taken at once, waited for from the image cache or downloaded against
// the fake service, asked again after each time-out and dropped with the
// entry.
#include "platform/MXNotificationCenter.h"
#include "platform/MXTimelineDelays.h"
#include "support/FakeWebService.h"
#include "support/MessageCapture.h"
#include "support/TestAnswers.h"
#include "support/TestWait.h"
#include "window/MXNotificationObject.h"

#include <QDateTime>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// Registers FakeResponse with Qt's meta-type system so that a QTest data column can hold it and
// QFETCH can read it back in failedDownloadKeepsTheClock.
Q_DECLARE_METATYPE(FakeResponse)

using namespace TestAnswers;

namespace {

// Logging category whose captured messages the download tests count; other categories are ignored
// by those counts.
const QString kCategory = QStringLiteral("murmex.notifications");

// Builds a 24 by 24 picture filled with one colour, so a test can later tell which picture became
// the icon by sampling one pixel.
QImage picture(const QColor &colour)
{
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Returns the Unix time, as decimal text, of a moment the given number of seconds before now; for
// example 90 gives the current epoch second minus 90, which the date rows expect to read as "1
// minute ago".
QString secondsAgo(qint64 seconds)
{
    return QString::number(QDateTime::currentSecsSinceEpoch() - seconds);
}

// Samples the centre pixel, (12, 12) on a 24 by 24 picture; one pixel is enough for pictures made
// by picture(), since each is filled in a single colour.
QColor colourOf(const QImage &image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

class TestNotificationObject : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void newEntryIsEmpty();
    void bodyText_data();
    void bodyText();
    void dateText_data();
    void dateText();
    void pictureBecomesTheIcon();
    void cacheKeyWaitsForItsAnnouncementOnly();
    void announcementWithoutPictureKeepsThePlaceholder();
    void droppedEntryStopsWaiting();
    void downloadShowsTheClockThenThePicture();
    void failedDownloadKeepsTheClock_data();
    void failedDownloadKeepsTheClock();
    void timeoutsAreAskedAgainAtOnce();
    void droppedEntryStopsItsDownload();

private:
    // A fresh fake service is made in init and destroyed in cleanup, so responses and request
    // counts never carry over between tests.
    std::unique_ptr<FakeWebService> m_service;
};

void TestNotificationObject::init()
{
    m_service = std::make_unique<FakeWebService>();
    QVERIFY(m_service->isListening());
    // The delay scale is global and the time-out tests shrink it, so it is put back to normal
    // before and after every test.
    MXTimelineDelays::setScale(1.0);
}

void TestNotificationObject::cleanup()
{
    // Destroying the service stops its listener before the next test makes a new one.
    m_service.reset();
    MXTimelineDelays::setScale(1.0);
}

void TestNotificationObject::newEntryIsEmpty()
{
    // A default entry has no icon and no date texts, is unread, and is neither downloading nor
    // waiting on the cache.
    MXNotificationObject entry;
    QVERIFY(entry.image().isNull());
    QVERIFY(entry.date().isEmpty());
    QVERIFY(entry.dateString().isEmpty());
    QVERIFY(!entry.read());
    QVERIFY(!entry.isDownloading());
    QVERIFY(!entry.isWaitingForCache());
}

void TestNotificationObject::bodyText_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("shown");
    // An empty body is shown as three dots, while any other text, even a single space or markup,
    // is kept exactly as given.
    QTest::newRow("empty") << QString() << QStringLiteral("...");
    QTest::newRow("text") << QStringLiteral("Anna likes your photo.") << QStringLiteral("Anna likes your photo.");
    QTest::newRow("markup stays text") << QStringLiteral("<b>Anna</b> &amp; <script>x</script>")
                                       << QStringLiteral("<b>Anna</b> &amp; <script>x</script>");
    QTest::newRow("blank") << QStringLiteral(" ") << QStringLiteral(" ");
}

void TestNotificationObject::bodyText()
{
    QFETCH(QString, given);
    QFETCH(QString, shown);
    MXNotificationObject entry;
    entry.setBody(given);
    QCOMPARE(entry.body(), shown);
}

void TestNotificationObject::dateText_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("shown");
    // Ages are rounded down to the largest whole unit: 90 seconds shows as 1 minute, 3 hours 5
    // seconds as 3 hours, 15 days as 2 weeks, and below a minute the seconds themselves are shown.
    QTest::newRow("90 seconds") << secondsAgo(90) << QStringLiteral("1 minute ago");
    QTest::newRow("59 seconds") << secondsAgo(59) << QStringLiteral("59 seconds ago");
    QTest::newRow("3 hours") << secondsAgo(3 * 3600 + 5) << QStringLiteral("3 hours ago");
    QTest::newRow("2 weeks") << secondsAgo(15 * 86400) << QStringLiteral("2 weeks ago");
    // A leading space before the number is accepted; 7200 seconds reads as 2 hours.
    QTest::newRow("padded") << QStringLiteral(" ") + secondsAgo(7200) << QStringLiteral("2 hours ago");
    // Text that is not a whole count of seconds in range, including a fraction or a value too
    // large for a date or for 64 bits, gives an empty shown date.
    QTest::newRow("missing") << QString() << QString();
    QTest::newRow("not a number") << QStringLiteral("yesterday") << QString();
    QTest::newRow("fraction") << QStringLiteral("1300000000.5") << QString();
    QTest::newRow("past every calendar") << QStringLiteral("9223372036854775807") << QString();
    QTest::newRow("past 64 bits") << QStringLiteral("99999999999999999999") << QString();
}

void TestNotificationObject::dateText()
{
    QFETCH(QString, given);
    QFETCH(QString, shown);
    MXNotificationObject entry;
    // The shown date is first set to a dummy so the rows expecting an empty result prove that
    // setDate clears it; the raw date text is kept as given in every row.
    entry.setDateString(QStringLiteral("before"));
    entry.setDate(given);
    QCOMPARE(entry.date(), given);
    QCOMPARE(entry.dateString(), shown);
}

void TestNotificationObject::pictureBecomesTheIcon()
{
    MXNotificationObject entry;
    // Counts imageChanged emissions; only the first, red picture may cause one.
    QSignalSpy changed(&entry, &MXNotificationObject::imageChanged);
    entry.setImage(picture(Qt::red));
    QCOMPARE(colourOf(entry.image()), QColor(Qt::red));
    QCOMPARE(changed.size(), 1);
    // No picture changes nothing.
    entry.setImage(QImage());
    entry.setImage(QString());
    entry.setImage(QUrl());
    // Only web addresses are fetched.
    entry.setImage(QUrl(QStringLiteral("file:///etc/hostname")));
    entry.setImage(QUrl(QStringLiteral("ftp://pics.test/a.png")));
    // An http address with no host is refused too, so the scheme alone is not enough to start a
    // download.
    entry.setImage(QUrl(QStringLiteral("http:///a.png")));
    // After all the refused inputs the red picture is still shown, and neither a download nor a
    // cache wait was started.
    QCOMPARE(colourOf(entry.image()), QColor(Qt::red));
    QCOMPARE(changed.size(), 1);
    QVERIFY(!entry.isDownloading());
    QVERIFY(!entry.isWaitingForCache());
}

void TestNotificationObject::cacheKeyWaitsForItsAnnouncementOnly()
{
    const QString key = QStringLiteral("http://icons.test/app/17.png");
    const QString other = QStringLiteral("http://icons.test/app/18.png");
    MXNotificationCenter *center = MXNotificationCenter::defaultCenter();
    MXNotificationObject entry;
    // A string is taken as a cache key: the entry shows the notifications placeholder and waits on
    // the default center for a picture posted under that key.
    entry.setImage(key);
    QCOMPARE(entry.image(), MXNotificationObject::namedImage(QStringLiteral("notificationsIcon")));
    QVERIFY(entry.isWaitingForCache());

    // A post under another key must leave the placeholder in place.
    center->post(other, picture(Qt::blue));
    QCOMPARE(entry.image(), MXNotificationObject::namedImage(QStringLiteral("notificationsIcon")));

    // The matching post replaces the placeholder and ends the wait.
    center->post(key, picture(Qt::green));
    QCOMPARE(colourOf(entry.image()), QColor(Qt::green));
    QVERIFY(!entry.isWaitingForCache());
    // The entry listens to nothing any more, not even a second waiting key.
    QCOMPARE(center->observerCount(key), 0);
    // Later posts under either key must not reach the entry, since its observer was removed once
    // it was served.
    center->post(key, picture(Qt::yellow));
    center->post(other, picture(Qt::yellow));
    QCOMPARE(colourOf(entry.image()), QColor(Qt::green));
}

void TestNotificationObject::announcementWithoutPictureKeepsThePlaceholder()
{
    const QString key = QStringLiteral("http://icons.test/broken.png");
    MXNotificationObject entry;
    entry.setImage(key);
    // A post carrying an empty image still ends the wait and removes the observer, but the
    // placeholder stays.
    MXNotificationCenter::defaultCenter()->post(key, QImage());
    QCOMPARE(entry.image(), MXNotificationObject::namedImage(QStringLiteral("notificationsIcon")));
    QCOMPARE(MXNotificationCenter::defaultCenter()->observerCount(key), 0);
}

void TestNotificationObject::droppedEntryStopsWaiting()
{
    const QString key = QStringLiteral("http://icons.test/app/19.png");
    auto entry = std::make_unique<MXNotificationObject>();
    entry->setImage(key);
    // Exactly one observer is registered for the key while the entry lives.
    QCOMPARE(MXNotificationCenter::defaultCenter()->observerCount(key), 1);
    // Destroying the entry must remove its observer, otherwise the post that follows would be
    // delivered to the destroyed entry.
    entry.reset();
    QCOMPARE(MXNotificationCenter::defaultCenter()->observerCount(key), 0);
    MXNotificationCenter::defaultCenter()->post(key, picture(Qt::red));
}

void TestNotificationObject::downloadShowsTheClockThenThePicture()
{
    m_service->setResponse("GET", QStringLiteral("/pics/event.png"),
                           FakeResponse::withBody("image/png", png(Qt::darkMagenta, QSize(50, 50))));
    MXNotificationObject entry;
    QSignalSpy changed(&entry, &MXNotificationObject::imageChanged);
    // A web address is downloaded: the clock placeholder shown at once is the first imageChanged,
    // and the decoded picture is the second.
    entry.setImage(m_service->url(QStringLiteral("/pics/event.png")));
    QCOMPARE(entry.image(), MXNotificationObject::namedImage(QStringLiteral("clock_16")));
    QVERIFY(entry.isDownloading());
    // Waits for both emissions; the 50 by 50 size check shows the downloaded picture is used at
    // its own size.
    QVERIFY(TestWait::waitFor([&] { return changed.size() == 2; }));
    QCOMPARE(colourOf(entry.image()), QColor(Qt::darkMagenta));
    QCOMPARE(entry.image().size(), QSize(50, 50));
    QVERIFY(!entry.isDownloading());
    QCOMPARE(m_service->requestCount(), 1);
    QCOMPARE(m_service->lastRequest().method, QByteArray("GET"));
}

void TestNotificationObject::failedDownloadKeepsTheClock_data()
{
    // Each row pairs a bad answer with whether the failure should log one line under kCategory; a
    // non-picture body and a 404 fail without logging, a truncated picture logs.
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<bool>("logged");
    QTest::newRow("not a picture") << FakeResponse::text("<html>no</html>") << false;
    QTest::newRow("not found") << FakeResponse::text("", 404) << false;
    QTest::newRow("cut short") << cutShort(FakeResponse::withBody("image/png", png(Qt::red, QSize(40, 40))))
                               << true;
}

void TestNotificationObject::failedDownloadKeepsTheClock()
{
    QFETCH(FakeResponse, answer);
    QFETCH(bool, logged);
    m_service->setResponse("GET", QStringLiteral("/pics/broken.png"), answer);
    MessageCapture messages;
    MXNotificationObject entry;
    entry.setImage(m_service->url(QStringLiteral("/pics/broken.png")));
    // Once the download has ended, settle leaves time for any late retry or signal before the
    // clock placeholder and the single request are checked.
    QVERIFY(TestWait::waitFor([&] { return !entry.isDownloading(); }));
    TestWait::settle(100);
    QCOMPARE(entry.image(), MXNotificationObject::namedImage(QStringLiteral("clock_16")));
    QCOMPARE(m_service->requestCount(), 1);
    QCOMPARE(messages.texts(kCategory).size(), logged ? 1 : 0);
}

void TestNotificationObject::timeoutsAreAskedAgainAtOnce()
{
    // The icon address carries a token, as an invite's picture does.
    const QString path = QStringLiteral("/graph/4242/picture");
    // Two stalled answers queued ahead of a good one: each stall outlasts the scaled time-out, so
    // the entry has to ask twice more before it gets a picture.
    m_service->enqueueResponse("GET", path, stalled(FakeResponse::withBody("image/png", png(Qt::red, {8, 8})), 1500 * TestWait::kSlowdown));
    m_service->enqueueResponse("GET", path, stalled(FakeResponse::withBody("image/png", png(Qt::red, {8, 8})), 1500 * TestWait::kSlowdown));
    // The third answer comes at once, and its cyan colour shows that the picture from the third
    // attempt is the one displayed.
    m_service->enqueueResponse("GET", path, FakeResponse::withBody("image/png", png(Qt::cyan, {8, 8})));
    MXTimelineDelays::setScale(TestWait::kSlowdown * 0.02);   // 15 s becomes 300 ms in a plain build
    MessageCapture messages;
    MXNotificationObject entry;
    entry.setImage(m_service->url(path + QStringLiteral("?access_token=SECRET-TOKEN")));
    QVERIFY(TestWait::waitFor([&] { return !entry.isDownloading(); }));
    QCOMPARE(colourOf(entry.image()), QColor(Qt::cyan));
    // Three requests mean each time-out led straight to a new request, and every one kept the
    // token in its query.
    QCOMPARE(m_service->requestsTo("GET", path).size(), 3);
    for (const RecordedRequest &request : m_service->requestsTo("GET", path))
        QCOMPARE(request.queryValue(QStringLiteral("access_token")), QStringLiteral("SECRET-TOKEN"));

    // Each time-out logs one line, so two lines for two time-outs, each naming the path and "
    // timed out" with " | " between its parts, but never the token's value.
    const QStringList lines = messages.texts(kCategory);
    QCOMPARE(lines.size(), 2);
    for (const QString &line : lines) {
        QVERIFY2(line.contains(QLatin1String(" | ")) && line.contains(QLatin1String("timed out")), qPrintable(line));
        QVERIFY2(line.contains(path), qPrintable(line));
        QVERIFY2(!line.contains(QLatin1String("SECRET-TOKEN")), qPrintable(line));
    }
}

void TestNotificationObject::droppedEntryStopsItsDownload()
{
    const QString path = QStringLiteral("/pics/slow.png");
    m_service->setResponse("GET", path, stalled(FakeResponse::withBody("image/png", png(Qt::red, {8, 8})), 1000 * TestWait::kSlowdown));
    MXTimelineDelays::setScale(TestWait::kSlowdown * 0.02);
    // Kept on the heap so the entry can be destroyed in the middle of its download.
    auto entry = std::make_unique<MXNotificationObject>();
    entry->setImage(m_service->url(path));
    // Waits until the request has reached the service, so the entry is dropped while its download
    // is under way.
    QVERIFY(TestWait::waitFor([&] { return m_service->requestCount() == 1; }));
    entry.reset();
    // Past several time-outs: nothing asks again for an entry that is gone.
    TestWait::settle(1200);
    // Only the first request ever reached the service.
    QCOMPARE(m_service->requestCount(), 1);
}

// QTEST_MAIN supplies main, which creates the application object and runs each private slot as a
// test, with init before and cleanup after it.
QTEST_MAIN(TestNotificationObject)
#include "tst_notificationobject.moc"
