// The picture preview: the addresses of each image host, fitting a picture
// into half the screen, the window's new frame, a picture served by the fake
// service shown, and failed fetches shown in the title.
#include "controls/MXProgressIndicator.h"
#include "net/MXEndpoints.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXURLRequest.h"
#include "support/FakeWebService.h"
#include "support/MessageCapture.h"
#include "support/TestWait.h"
#include "support/UrlCatcher.h"
#include "window/MXPreview.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

// Drives MXPreview, the picture preview window, against a FakeWebService that every image host is
// pointed at, and a UrlCatcher that records what the window hands to the desktop to open. The
// data-driven cases check static or window-free helpers (makeURL, viewURL, fittedSize, frameFor).
// The other cases open a real window through open(), wait for the fetch to land or fail, and then
// inspect the thumbnail, spinner, title, size and log. init builds a fresh service and catcher for
// each test and scales the timeline delays; cleanup deletes any preview still open before tearing
// those down. FakeResponse is registered here so it can be a QTest data column.
Q_DECLARE_METATYPE(FakeResponse)

namespace {

// Multiplied by TestWait::kSlowdown and passed to MXTimelineDelays::setScale in init; cleanup puts
// the scale back to 1.0 so later tests see unscaled delays.
constexpr double kDelayScale = 0.02;

// The top half is filled with one colour and the bottom half, from row height/2 down, with
// another, so a screen grab can tell the picture was drawn upright and whole rather than just
// filled.
QByteArray picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0x2a, 0x6f, 0xb8));
    QPainter painter(&image);
    painter.fillRect(QRect(0, height / 2, width, height / 2), QColor(0x4e, 0xa6, 0x5a));
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The picture is one and a half sides wide by one side high, using integer division: side 20 gives
// 30 by 20, the size titleShowsThePageWhileLoading expects, and side 10 gives 15 by 10. The fake
// service holds the answer back for ms before sending it.
FakeResponse stalledPicture(int side, int ms)
{
    FakeResponse answer = FakeResponse::withBody("image/png", picture(side + side / 2, side));
    answer.stallMs = ms;
    return answer;
}

QSizeF screenSize()
{
    // Uses the full geometry of the primary screen, not its available area, when tests pick a
    // picture that fits within half of it.
    return QGuiApplication::primaryScreen()->geometry().size();
}

} // namespace

// QTest runs each private slot in turn, calling init before it and cleanup after it.
class TestPreview : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void addresses_data();
    void addresses();
    void fittingIntoHalfTheScreen_data();
    void fittingIntoHalfTheScreen();
    void frameTakesTheLargerSize();
    void showsThePictureFromTheHost();
    void titleShowsThePageWhileLoading();
    void failedFetchShowsInTheTitle_data();
    void failedFetchShowsInTheTitle();
    void escapeClosesTheWindow_data();
    void escapeClosesTheWindow();
    void onlyWebAddressesAreReadOrOpened_data();
    void onlyWebAddressesAreReadOrOpened();

private:
    QPointer<MXPreview> open(qint32 service, const QString &text);

    // A new service for each test, so request counts start at zero and each case gets its own
    // port.
    std::unique_ptr<FakeWebService> m_service;
    // Collects, in opened, the URLs the preview's browser button asks the desktop to open.
    std::unique_ptr<UrlCatcher> m_browser;
};

void TestPreview::init()
{
    m_service = std::make_unique<FakeWebService>();
    m_browser = std::make_unique<UrlCatcher>();
    // Reset before setAllHosts so hosts set by an earlier test cannot carry over; every image host
    // then resolves to this test's service.
    MXEndpoints::reset();
    MXEndpoints::setAllHosts(m_service->baseUrl());
    MXTimelineDelays::setScale(TestWait::kSlowdown * kDelayScale);
}

void TestPreview::cleanup()
{
    // Held as QPointer so that a window destroyed while the list is walked is skipped as null
    // rather than deleted twice.
    QList<QPointer<QWidget>> windows;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (qobject_cast<MXPreview *>(window))
            windows.append(window);
    }
    // Previews a test left open are deleted here, before the service and catcher they use are
    // reset.
    qDeleteAll(windows);
    MXTimelineDelays::setScale(1.0);
    m_browser.reset();
    m_service.reset();
    MXEndpoints::reset();
}

// Follows the app's order: the service first, since makeURL and viewURL depend on it, then the
// window, then the link text. The window has no parent, so a test either closes it or cleanup
// deletes it. The QPointer lets a test see when the window has been destroyed.
QPointer<MXPreview> TestPreview::open(qint32 service, const QString &text)
{
    auto *preview = new MXPreview;
    preview->setService(service);
    preview->loadWindow();
    preview->setURL(text);
    return preview;
}

void TestPreview::addresses_data()
{
    QTest::addColumn<qint32>("service");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("full");
    QTest::addColumn<QString>("page");
    const QString base = QStringLiteral("https://pictures.example");
    // Per host: the first builds /show/full/<text> for the picture and /<text> for the page. The
    // second takes a whole link and appends :iphone for the picture. The third uses /show/large/.
    // Index 3 names no host and yields empty URLs.
    QTest::newRow("first host") << qint32(0) << "a1b2" << base + "/show/full/a1b2" << base + "/a1b2";
    QTest::newRow("second host") << qint32(1) << "http://second.example/p/xyz"
                                 << "http://second.example/p/xyz:iphone" << "http://second.example/p/xyz";
    QTest::newRow("third host") << qint32(2) << "q9" << "https://third.example/show/large/q9"
                                << "https://third.example/q9";
    QTest::newRow("unknown host") << qint32(3) << "q9" << "" << "";
}

void TestPreview::addresses()
{
    QFETCH(qint32, service);
    QFETCH(QString, text);
    QFETCH(QString, full);
    QFETCH(QString, page);
    // These override the fake base set in init for hosts 1 and 3, so the expected strings stay
    // fixed; the second host needs no base because its text is already a full link.
    MXEndpoints::setUrl(MXEndpoints::Image1, QStringLiteral("https://pictures.example"));
    MXEndpoints::setUrl(MXEndpoints::Image3, QStringLiteral("https://third.example"));
    MXPreview preview;
    preview.setService(service);
    QCOMPARE(preview.makeURL(text).toString(), full);
    QCOMPARE(preview.viewURL(text).toString(), page);
}

void TestPreview::fittingIntoHalfTheScreen_data()
{
    QTest::addColumn<QSizeF>("picture");
    QTest::addColumn<QSizeF>("screen");
    QTest::addColumn<QSizeF>("fitted");
    // Fifteen steps of a tenth: 0.9^15 of the size.
    const double factor = std::pow(0.9, 15);
    // Worked: half of 1440 by 900 is 720 by 450. 2000 × 0.9^14 ≈ 457.5 still exceeds 450, while
    // 2000 × 0.9^15 ≈ 411.8 fits, so the height sets fifteen steps and the width follows at about
    // 617.7.
    QTest::newRow("3000 by 2000 on 1440 by 900")
        << QSizeF(3000, 2000) << QSizeF(1440, 900) << QSizeF(3000 * factor, 2000 * factor);
    QTest::newRow("smaller than half keeps its size") << QSizeF(700, 400) << QSizeF(1440, 900) << QSizeF(700, 400);
    // A side equal to half is left alone; only a side larger than half starts the shrinking.
    QTest::newRow("exactly half keeps its size") << QSizeF(720, 450) << QSizeF(1440, 900) << QSizeF(720, 450);
    // 1000 × 0.9^7 ≈ 478 is still above 450 and 1000 × 0.9^8 ≈ 430.5 is below it, so eight steps;
    // the width of 100 never limits.
    QTest::newRow("tall") << QSizeF(100, 1000) << QSizeF(1440, 900) << QSizeF(100 * std::pow(0.9, 8), 1000 * std::pow(0.9, 8));
}

void TestPreview::fittingIntoHalfTheScreen()
{
    QFETCH(QSizeF, picture);
    QFETCH(QSizeF, screen);
    QFETCH(QSizeF, fitted);
    const QSizeF result = MXPreview::fittedSize(picture, screen);
    // Compared within 1e-6 rather than exactly, with the actual value printed on failure, since
    // the expected side is one pow while the result may be reached by repeated steps.
    QVERIFY2(qAbs(result.width() - fitted.width()) < 1e-6, qPrintable(QString::number(result.width())));
    QVERIFY2(qAbs(result.height() - fitted.height()) < 1e-6, qPrintable(QString::number(result.height())));
    // Whatever the row, the result must lie within half the screen.
    QVERIFY(result.width() <= screen.width() / 2 && result.height() <= screen.height() / 2);
}

void TestPreview::frameTakesTheLargerSize()
{
    // The window keeps its own size where that is larger, and grows 45 points
    // for the button; it is placed by half the picture's size.
    const QRectF frame = MXPreview::frameFor(QSizeF(240, 180), QSizeF(600, 100), QSizeF(1440, 900));
    // Worked: the width is max(240, 600) = 600 and the height is max(180, 100) = 180 plus 45 =
    // 225. The origin is the screen's centre, 720,450, less 300 and 50, which are halves of the
    // 600 by 100 passed as the window's own size.
    QCOMPARE(frame, QRectF(720 - 300, 450 - 50, 600, 180 + 45));
}

void TestPreview::showsThePictureFromTheHost()
{
    // 40 by 20 under half the screen, so fittedSize leaves the picture unscaled and the window can
    // be expected at exactly its size plus 45.
    const QSize half = (screenSize() / 2).toSize();
    const QSize size(half.width() - 40, half.height() - 20);
    // Only this path is served, since FirstImageHost asks for /show/full/<text>.
    m_service->setResponse("GET", QStringLiteral("/show/full/a1b2"), FakeResponse::withBody("image/png", picture(size.width(), size.height())));
    QPointer<MXPreview> preview = open(MXPreview::FirstImageHost, QStringLiteral("a1b2"));
    QVERIFY(preview->isVisible());
    // Checked straight after open: the window is already shown and spinning while the fetch is
    // still pending.
    QVERIFY(preview->spinner()->isAnimating());
    QVERIFY(TestWait::waitFor([&] { return !preview->thumbnail()->pixmap().isNull(); }));
    QCOMPARE(preview->thumbnail()->pixmap().size(), size);
    QVERIFY(!preview->spinner()->isAnimating());
    // The title is the page address, not the picture's.
    QCOMPARE(preview->windowTitle(), m_service->baseUrl() + QStringLiteral("/a1b2"));
    // Waited for, because the window may reach its new size after the pixmap is set.
    QVERIFY(TestWait::waitFor([&] { return preview->size() == QSize(size.width(), size.height() + 45); }));
    const QImage shot = preview->grab().toImage();
    // The picture's two colours are on screen.
    const QPoint middle = preview->thumbnail()->geometry().center();
    // A quarter of the height above and below the thumbnail's centre lands in the top and bottom
    // colour bands of picture().
    QCOMPARE(shot.pixelColor(middle.x(), middle.y() - size.height() / 4), QColor(0x2a, 0x6f, 0xb8));
    QCOMPARE(shot.pixelColor(middle.x(), middle.y() + size.height() / 4), QColor(0x4e, 0xa6, 0x5a));

    // The button hands the page address, not the picture address, to the desktop, where UrlCatcher
    // records it.
    QTest::mouseClick(preview->findChild<QPushButton *>(QStringLiteral("viewInBrowser")), Qt::LeftButton);
    QCOMPARE(m_browser->opened, QList<QUrl>{QUrl(m_service->baseUrl() + QStringLiteral("/a1b2"))});
    preview->close();
    // Closing destroys the window, so cleanup finds nothing left of it.
    QVERIFY(TestWait::waitForDestroyed(preview.data()));
}

void TestPreview::titleShowsThePageWhileLoading()
{
    // The 200 ms stall leaves time to check the title and the empty thumbnail before the answer
    // arrives; the second host fetches the link with :iphone appended.
    m_service->setResponse("GET", QStringLiteral("/p/xyz:iphone"),
                           stalledPicture(20, 200));
    const QString link = m_service->baseUrl() + QStringLiteral("/p/xyz");
    QPointer<MXPreview> preview = open(MXPreview::SecondImageHost, link);
    // While the fetch is pending, the title is the link itself.
    QCOMPARE(preview->windowTitle(), link);
    QVERIFY(preview->thumbnail()->pixmap().isNull());
    QVERIFY(TestWait::waitFor([&] { return !preview->thumbnail()->pixmap().isNull(); }));
    QCOMPARE(m_service->lastRequest().path, QStringLiteral("/p/xyz:iphone"));
    // A small picture keeps its size; the window keeps its own.
    QCOMPARE(preview->thumbnail()->pixmap().size(), QSize(30, 20));
    QVERIFY(TestWait::waitFor([&] { return preview->height() == MXPreview::kInitialHeight + 45; }));
    QCOMPARE(preview->width(), MXPreview::kInitialWidth);
}

void TestPreview::failedFetchShowsInTheTitle_data()
{
    // answer is served for the third host; refused removes the service; asked is the expected
    // request count; why is the one expected murmex.preview log line, or empty to skip that check.
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QString>("why");   // in the system log
    QTest::newRow("not found") << FakeResponse::withBody("text/html", "<html>Not found</html>", 404) << false << 1
                               << QString();
    QTest::newRow("not a picture") << FakeResponse::withBody("image/png", "hello") << false << 1 << QString();
    // The stall outlasts the fetch, which gives up and logs the timeout text.
    QTest::newRow("timed out") << stalledPicture(10, 2000) << false << 1 << "The request timed out.";
    // The empty answer is never sent because the service is gone, so asked is 0 and is not
    // checked.
    QTest::newRow("refused") << FakeResponse() << true << 0 << QString();
    // No photo comes near the bound: the fetch stops there.
    QTest::newRow("larger than any picture")
        << FakeResponse::withBody("image/png", picture(40, 40) + QByteArray(MXURLRequest::kMaxBodyBytes, '\0'))
        << false << 1 << "Not a picture (The answer is larger than 16 MB.)";
    // The host sends the picture's address back to itself: asked once and
    // ten times more, then given up.
    FakeResponse loop = FakeResponse::text(QByteArray(), 302);
    // Location points back at the same path, so each 302 brings another request for it: the first
    // request plus ten followed redirects make 11 before the fetch stops and logs the text.
    loop.headers.append(qMakePair(QByteArray("Location"), QByteArray("/show/large/q9")));
    QTest::newRow("in a redirect loop")
        << loop << false << 11
        << "Too many redirects: the answer redirects more than 10 times, or in a loop; it is not followed.";
}

void TestPreview::failedFetchShowsInTheTitle()
{
    QFETCH(FakeResponse, answer);
    QFETCH(bool, refused);
    QFETCH(int, asked);
    QFETCH(QString, why);
    // Capturing starts before the window opens, so the preview's log line is caught.
    MessageCapture messages;
    m_service->setResponse("GET", QStringLiteral("/show/large/q9"), answer);
    // From here on m_service is null, so the request count below is checked only in the other
    // rows.
    if (refused) {
        // A port where nothing listens any more.
        const QString gone = m_service->baseUrl();
        m_service.reset();
        MXEndpoints::setAllHosts(gone);
    }
    QPointer<MXPreview> preview = open(MXPreview::ThirdImageHost, QStringLiteral("q9"));
    // On failure the title becomes kErrorTitle, the window stays up, the spinner keeps running and
    // no pixmap is set.
    QVERIFY(TestWait::waitFor([&] { return preview->windowTitle() == MXPreview::kErrorTitle; }));
    QVERIFY(preview->isVisible());
    QVERIFY(preview->spinner()->isAnimating());
    QVERIFY(preview->thumbnail()->pixmap().isNull());
    // Lets late requests and log lines arrive before they are counted, so an extra retry would
    // show.
    TestWait::settle(100);
    if (m_service)
        QCOMPARE(m_service->requestCount(), asked);
    if (!why.isEmpty())
        QCOMPARE(messages.texts(QStringLiteral("murmex.preview")), QStringList{why});
}

void TestPreview::escapeClosesTheWindow_data()
{
    // onTheButton sends the keys to the focused browser button instead of the window; loaded waits
    // for the picture first.
    QTest::addColumn<bool>("onTheButton");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("while loading") << false << false;
    QTest::newRow("picture shown") << false << true;
    QTest::newRow("browser button focused") << true << true;
}

void TestPreview::escapeClosesTheWindow()
{
    QFETCH(bool, onTheButton);
    QFETCH(bool, loaded);
    m_service->setResponse("GET", QStringLiteral("/show/full/a1b2"),
                           loaded ? FakeResponse::withBody("image/png", picture(40, 30)) : stalledPicture(40, 5000));
    QPointer<MXPreview> preview = open(MXPreview::FirstImageHost, QStringLiteral("a1b2"));
    preview->activateWindow();
    // Key clicks reach the active window, so the test waits until this one is active.
    QVERIFY(QTest::qWaitForWindowActive(preview));
    if (loaded)
        QVERIFY(TestWait::waitFor([&] { return !preview->thumbnail()->pixmap().isNull(); }));
    QWidget *target = preview;
    if (onTheButton) {
        target = preview->findChild<QPushButton *>(QStringLiteral("viewInBrowser"));
        target->setFocus();
    }
    // An ordinary key goes first to show that only Escape closes the window: the QPointer is still
    // set afterwards.
    QTest::keyClick(target, Qt::Key_A);
    QVERIFY(preview);
    QTest::keyClick(target, Qt::Key_Escape);
    // In all three rows Escape ends with the window destroyed, not only hidden.
    QVERIFY(TestWait::waitForDestroyed(preview.data()));
}

// A second-host link is someone's text: a preview reads nothing but a web
// address, and its button hands nothing else to the desktop.
void TestPreview::onlyWebAddressesAreReadOrOpened_data()
{
    QTest::addColumn<QString>("link");
    // Each %1 takes the temporary folder's path.
    QTest::newRow("local file") << QStringLiteral("file://%1/pic.png");
    QTest::newRow("network share") << QStringLiteral("smb://nas%1/pic.png");
    QTest::newRow("script") << QStringLiteral("javascript:open('%1')");
}

void TestPreview::onlyWebAddressesAreReadOrOpened()
{
    QFETCH(QString, link);
    QTemporaryDir folder;
    // The picture the full-size address of the link would name.
    QFile file(folder.path() + QStringLiteral("/pic.png:iphone"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(picture(30, 20));
    file.close();
    QPointer<MXPreview> preview = open(MXPreview::SecondImageHost, link.arg(folder.path()));
    // The preview refuses the link and shows the error title.
    QVERIFY(TestWait::waitFor([&] { return preview->windowTitle() == MXPreview::kErrorTitle; }));
    // Waits long enough that any late load would already have set the pixmap.
    TestWait::settle(200);
    QVERIFY(preview->thumbnail()->pixmap().isNull());
    QTest::mouseClick(preview->findChild<QPushButton *>(QStringLiteral("viewInBrowser")), Qt::LeftButton);
    TestWait::settle(50);
    // Clicking the button hands nothing to the desktop.
    QCOMPARE(m_browser->opened, QList<QUrl>());
}

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
