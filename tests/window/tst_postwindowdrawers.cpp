// The composer's drawers: URL shortening through both shorteners, dropping a
// picture and uploading it to the three image hosts with OAuth Echo, and what
// the composer does with errors, time-outs and garbage: it shows the error,
// keeps the text and the picture and sends nothing half-done.
#include "ComposerHub.h"

#include "controls/MXDragImageView.h"
#include "controls/MXProgressIndicator.h"
#include "support/MessageCapture.h"
#include "support/OAuthVerifier.h"
#include "support/TestShots.h"
#include "support/TestWait.h"
#include "window/MXLogView.h"

#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

// FakeResponse values travel through QTest data columns and QFETCH, and both need the type
// registered with Qt's meta-type system; without this the _data functions would not build.
Q_DECLARE_METATYPE(FakeResponse)

namespace {

// The multipart boundary the upload is expected to use. It appears in the separators of the
// expected body and in the Content-Type header check, so both must stay the same string.
const QByteArray kBoundary = "----Boundary+AaB03x";
// Paths the fake service answers for the two shorteners: menu index 0 goes to kShorten and index 1
// to kCreate, as the shortenerAddresses rows show.
const QString kShorten = QStringLiteral("/shorten");
const QString kCreate = QStringLiteral("/api-create.php");

// A file dropped on the picture well of the open picture drawer. The events
// go straight to the well, as the window system's drag would hand them on.
void drop(MXPostWindow *composer, const QString &path)
{
    // toggleDrawer is called only while the drawer is hidden, because on an open drawer it would
    // close it and the drop would land on a hidden well.
    if (composer->picDrawer()->isHidden())
        composer->toggleDrawer(composer->uploadButton());
    // The mime data lives on the stack. Both events are handled synchronously by event() before
    // the function returns, so it outlives them.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QObject *well = composer->imageDrop();
    // The enter event goes first so the well sees the same sequence a real drag brings, and only
    // then the drop with the file's URL.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    well->event(&enter);
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    well->event(&dropped);
}

// Draws a solid 40×30 picture, saves it as PNG and returns the bytes actually on disk, so upload
// bodies can be compared byte for byte with what the composer read. A failed save returns an empty
// array, which uploadBodyAndEchoHeader checks for.
QByteArray writePicture(const QString &path, const QColor &colour)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(colour);
    if (!picture.save(path, "PNG"))
        return {};
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// A plain-text answer held back for ms milliseconds. At 3000 ms it outlasts the 1.5 s request
// time-out the composer uses here, so the attempt it answers times out.
FakeResponse stalled(const QByteArray &body, int ms)
{
    FakeResponse answer = FakeResponse::text(body);
    answer.stallMs = ms;
    return answer;
}

// A plain-text answer whose connection closes before the body ends, so the client sees a network
// error instead of an HTTP status.
FakeResponse cutShort(const QByteArray &body)
{
    FakeResponse answer = FakeResponse::text(body);
    answer.closeMidAnswer = true;
    return answer;
}

// True only when the file opens and every byte is written; a short write counts as failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The colour the feedback label paints its text in; every error case expects plain red.
QColor feedbackColour(MXPostWindow *composer)
{
    return composer->dragAndFeedbackText()->palette().color(QPalette::WindowText);
}

// Everything the program printed or logged, to look for secrets in.
QString everythingLogged(const ComposerHub &env, const MessageCapture &messages)
{
    // Joins the hub's log with every captured message, so one contains() check covers both places
    // a secret could reach.
    return env.logText() + messages.allTexts().join(QLatin1Char('\n'));
}

} // namespace

// QtTest runs each private slot as a test. A slot ending in _data builds a table, and the slot of
// the same name runs once per row, reading it with QFETCH.
class TestPostWindowDrawers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls init before and cleanup after each test function, so every test starts with a
    // fresh hub with its own fake service and home folder. Nothing queued or configured carries
    // over.
    void init();
    void cleanup();

    void onlyOneDrawerIsOpen();
    void shortenerAddresses_data();
    void shortenerAddresses();
    void shortenerFailuresKeepTheText_data();
    void shortenerFailuresKeepTheText();
    void shortenerTimeOutIsTriedAgain();
    void noShortenerSelectedSendsNothing();
    void addedLinksStandApart_data();
    void addedLinksStandApart();
    void linkComesOnceWithTheLastOutcome_data();
    void linkComesOnceWithTheLastOutcome();
    void failedUploadLogsAShortExcerpt();
    void captionFromTheFileName_data();
    void captionFromTheFileName();
    void uploadBodyAndEchoHeader_data();
    void uploadBodyAndEchoHeader();
    void servicesGoByNamesThatTellThemApart();
    void providerIsTheConfiguredApiAddress_data();
    void providerIsTheConfiguredApiAddress();
    void uploadAnswers_data();
    void uploadAnswers();
    void uploadTimeOutIsTriedAgain();
    void badDropsKeepThePicture_data();
    void badDropsKeepThePicture();
    void pictureGoneBeforeUploadSendsNothing();
    void noAccountNoUpload();

private:
    // Opens a status-update composer and drops a freshly written picture on it. The default name
    // gives the caption "beach", which badDropsKeepThePicture relies on.
    MXPostWindow *composerWithPicture(const QString &name = QStringLiteral("beach.day.png"));

    std::unique_ptr<ComposerHub> m_env;
    // The bytes of the last picture written, to look for in request bodies.
    QByteArray m_picture;
    // Where that picture lies; pictureGoneBeforeUploadSendsNothing deletes it from here.
    QString m_picturePath;
};

void TestPostWindowDrawers::init()
{
    m_env = std::make_unique<ComposerHub>();
}

void TestPostWindowDrawers::cleanup()
{
    m_env.reset();
}

MXPostWindow *TestPostWindowDrawers::composerWithPicture(const QString &name)
{
    MXPostWindow *composer = ComposerHub::open(MXPostWindow::StatusUpdate);
    m_picturePath = m_env->home->path() + QLatin1Char('/') + name;
    m_picture = writePicture(m_picturePath, QColor(0x2a, 0x6f, 0xb8));
    drop(composer, m_picturePath);
    return composer;
}

void TestPostWindowDrawers::onlyOneDrawerIsOpen()
{
    MXPostWindow *composer = ComposerHub::open(MXPostWindow::StatusUpdate);
    // Height with both drawers closed. Opening a drawer must grow the window, and closing the last
    // one must bring it back to exactly this value.
    const int closedHeight = composer->height();
    QVERIFY(composer->shortDrawer()->isHidden());
    QVERIFY(composer->picDrawer()->isHidden());

    QTest::mouseClick(composer->uploadButton(), Qt::LeftButton);
    QVERIFY(composer->picDrawer()->isVisible());
    QVERIFY(composer->uploadButton()->isChecked());
    QVERIFY(!composer->shortenButton()->isChecked());
    QVERIFY(composer->height() > closedHeight);

    // Clicking the other button switches drawers: the picture drawer closes and its button
    // unchecks, so at most one drawer is open.
    QTest::mouseClick(composer->shortenButton(), Qt::LeftButton);
    QVERIFY(composer->shortDrawer()->isVisible());
    QVERIFY(composer->picDrawer()->isHidden());
    QVERIFY(composer->shortenButton()->isChecked());
    QVERIFY(!composer->uploadButton()->isChecked());

    // A second click on the checked button closes its drawer, leaving none open.
    QTest::mouseClick(composer->shortenButton(), Qt::LeftButton);
    QVERIFY(composer->shortDrawer()->isHidden());
    QVERIFY(!composer->shortenButton()->isChecked());
    QCOMPARE(composer->height(), closedHeight);
}

void TestPostWindowDrawers::shortenerAddresses_data()
{
    QTest::addColumn<int>("shortener");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("query");
    QTest::newRow("first shortener, no scheme, query and fragment")
        << 0 << "example.com/a?x=1&y=2#top" << kShorten
        << QByteArray("version=2.0.1&longUrl=http://example.com/a%3Fx%3D1%26y%3D2%23top&login=murmexlg"
                      "&apiKey=R_0123456789abcdef0123456789abcdef&format=text");
    QTest::newRow("second shortener keeps another scheme") << 1 << "ftp://host/f b" << kCreate
                                                           << QByteArray("url=ftp://host/f%20b");
    // + becomes %2B so it is not read as a blank, and the lone % becomes %25; as in the first row,
    // ? and = become %3F and %3D.
    QTest::newRow("second shortener, plus and percent") << 1 << "https://q.example/?q=1+1%" << kCreate
                                                        << QByteArray("url=https://q.example/%3Fq%3D1%2B1%25");
}

void TestPostWindowDrawers::shortenerAddresses()
{
    QFETCH(int, shortener);
    QFETCH(QString, typed);
    QFETCH(QString, path);
    QFETCH(QByteArray, query);
    MessageCapture messages;
    // Every GET to the row's path gets the same short link, whichever shortener is picked.
    m_env->service->setResponse("GET", path, FakeResponse::text("http://sho.rt/x7"));
    MXPostWindow *composer = ComposerHub::open(MXPostWindow::StatusUpdate);
    composer->addToEditField(QStringLiteral("Read "));
    composer->toggleDrawer(composer->shortenButton());
    composer->shortenService()->setCurrentIndex(shortener);
    composer->shortenField()->setText(typed);
    // Pressing Return in the field starts shortening.
    QTest::keyClick(composer->shortenField(), Qt::Key_Return);

    // The link is appended after "Read ", which already ends in a blank, so no second blank comes
    // before it.
    QVERIFY(TestWait::waitFor([&] { return composer->editTextView()->toPlainText() == "Read http://sho.rt/x7"; }));
    QCOMPARE(m_env->service->requestCount(), 1);
    QCOMPARE(m_env->service->lastRequest().path, path);
    QCOMPARE(m_env->service->lastRequest().rawQuery, query);
    QVERIFY(composer->lengthText()->text().contains(QStringLiteral("119 characters remaining")));
    QVERIFY(composer->statusText()->text().isEmpty());
    // The API key goes out in the query but must not reach the log or any captured message.
    QVERIFY(!everythingLogged(*m_env, messages).contains(ComposerHub::kShortenerKey));
}

// A drawer's text: the whole text, or only its start when the reason is
// the network's own words ("Error - " and more).
bool feedbackIs(const QString &shown, const QString &expected)
{
    // Example: expected "Error - " passes for a shown "Error - " followed by some reason, and
    // fails for "Error - " alone, since a reason must follow. Any other expected text must match
    // exactly.
    return expected.endsWith(QLatin1String(" - ")) ? shown.startsWith(expected) && shown.size() > expected.size()
                                                   : shown == expected;
}

void TestPostWindowDrawers::shortenerFailuresKeepTheText_data()
{
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<QString>("feedback");
    // Each row pairs an answer with its log line and drawer text. When the answer carries words of
    // its own, as plain text or a JSON status_txt, the drawer shows them; otherwise it names the
    // HTTP status.
    QTest::newRow("error status") << FakeResponse::text("INVALID_APIKEY", 500)
                                  << "**Error: The URL shortener answered with HTTP error 500."
                                  << "Error - INVALID_APIKEY";
    QTest::newRow("error page") << FakeResponse::withBody("text/html", "<html><b>Busy</b></html>", 503)
                                << "**Error: The URL shortener answered with HTTP error 503."
                                << "Error - the URL shortener answered with HTTP error 503";
    QTest::newRow("json refusal") << FakeResponse::json(R"({"status_code":500,"status_txt":"INVALID_URI"})", 400)
                                  << "**Error: The URL shortener answered with HTTP error 400."
                                  << "Error - INVALID_URI";
    // A 200 answer that is not a link counts as a failure, not as text to insert.
    QTest::newRow("garbage") << FakeResponse::withBody("text/html", "<html>We are busy</html>")
                             << "**Error: The URL shortener's answer is not a link." << MXPostWindow::kNotALinkText;
    QTest::newRow("empty") << FakeResponse::text("") << "**Error: The URL shortener's answer is not a link."
                           << MXPostWindow::kNotALinkText;
    // With the connection cut, only the prefixes are fixed, since the wording comes from the
    // network layer.
    QTest::newRow("connection closed") << cutShort(QByteArray(64, 'x')) << "**Error: " << "Error - ";
}

void TestPostWindowDrawers::shortenerFailuresKeepTheText()
{
    QFETCH(FakeResponse, answer);
    QFETCH(QString, logged);
    QFETCH(QString, feedback);
    MessageCapture messages;
    m_env->service->setResponse("GET", kShorten, answer);
    MXPostWindow *composer = ComposerHub::open(MXPostWindow::StatusUpdate);
    composer->addToEditField(QStringLiteral("Keep me"));
    // The drawer is never opened: shortenURL works from the field's text whether the drawer shows
    // or not.
    composer->shortenField()->setText(QStringLiteral("example.com/long"));
    composer->shortenURL();
    // Waits on the status line, so the checks below run only once the failure has been handled.
    QVERIFY(TestWait::waitFor([&] { return composer->statusText()->text() == MXPostWindow::kErrorText; }));
    // The drawer says why, as plain text; the post and the long URL stay.
    QVERIFY2(feedbackIs(composer->shortenFeedbackText()->text(), feedback), qPrintable(composer->shortenFeedbackText()->text()));
    // Plain text, so markup in an answer, such as the error page's <b>, shows literally.
    QCOMPARE(composer->shortenFeedbackText()->textFormat(), Qt::PlainText);
    QCOMPARE(composer->shortenField()->text(), QStringLiteral("example.com/long"));
    QCOMPARE(composer->editTextView()->toPlainText(), QStringLiteral("Keep me"));
    QVERIFY2(m_env->logText().contains(logged), qPrintable(m_env->logText()));
    const QString everything = everythingLogged(*m_env, messages);
    QVERIFY(!everything.contains(ComposerHub::kShortenerKey));
    QVERIFY(!everything.contains(ComposerHub::kShortenerLogin));
    // The 50 ms give a second request time to arrive; a count of one shows these failures are not
    // tried again, unlike a time-out.
    TestWait::settle(50);
    QCOMPARE(m_env->service->requestCount(), 1);
}

void TestPostWindowDrawers::shortenerTimeOutIsTriedAgain()
{
    MessageCapture messages;
    // The queued, stalled answer serves the first request and the set answer the later ones, as
    // the count of two and the final "ok" text bear out.
    m_env->service->enqueueResponse("GET", kShorten, stalled("http://sho.rt/late", 3000));
    m_env->service->setResponse("GET", kShorten, FakeResponse::text("http://sho.rt/ok"));
    MXPostWindow *composer = ComposerHub::open(MXPostWindow::StatusUpdate);
    composer->shortenField()->setText(QStringLiteral("example.com/slow"));
    composer->shortenURL();
    QVERIFY(TestWait::waitFor([&] { return composer->editTextView()->toPlainText() == "http://sho.rt/ok"; }));
    QCOMPARE(m_env->service->requestCount(), 2);
    // The second attempt asks with exactly the same query as the first.
    QCOMPARE(m_env->service->requests().at(1).rawQuery, m_env->service->requests().at(0).rawQuery);
    QVERIFY(m_env->logText().contains(QStringLiteral("**Error: The request timed out.")));
    QVERIFY(!everythingLogged(*m_env, messages).contains(ComposerHub::kShortenerKey));
}

void TestPostWindowDrawers::noShortenerSelectedSendsNothing()
{
    MXPostWindow *composer = ComposerHub::open(MXPostWindow::StatusUpdate);
    // Index -1 leaves no shortener selected: makeURL builds no address and shortenURL sends
    // nothing.
    composer->shortenService()->setCurrentIndex(-1);
    QVERIFY(composer->makeURL(QStringLiteral("http://example.com")).isEmpty());
    composer->shortenField()->setText(QStringLiteral("example.com"));
    composer->shortenURL();
    TestWait::settle(50);
    QCOMPARE(m_env->service->requestCount(), 0);
}

void TestPostWindowDrawers::addedLinksStandApart_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("additions");
    QTest::addColumn<QString>("expected");
    const QString link = QStringLiteral("http://sho.rt/x7");
    const QString picture = QStringLiteral("http://img1.example/b");
    // Each row gives the post's starting text, the additions in order and the exact result. A
    // blank goes before an added link unless the text is empty or already ends in a blank or line
    // break.
    QTest::newRow("short link after a word") << "Read" << QStringList{"shorten"} << "Read " + link;
    QTest::newRow("short link after a blank") << "Read " << QStringList{"shorten"} << "Read " + link;
    QTest::newRow("short link after a line break") << "Read\n" << QStringList{"shorten"} << "Read\n" + link;
    QTest::newRow("short link into an empty post") << "" << QStringList{"shorten"} << link;
    QTest::newRow("picture after a word") << "Look" << QStringList{"upload"} << "Look " + picture;
    QTest::newRow("short link, then a picture") << "Read" << QStringList{"shorten", "upload"}
                                                << "Read " + link + " " + picture;
}

// A short link or a picture's address is a word of its own: glued to the
// word before it, the post would carry one broken link.
void TestPostWindowDrawers::addedLinksStandApart()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, additions);
    QFETCH(QString, expected);
    m_env->service->setResponse("GET", kShorten, FakeResponse::text("http://sho.rt/x7"));
    m_env->service->setResponse("POST", QStringLiteral("/2/upload.json"), FakeResponse::json(R"({"url":"http://img1.example/b"})"));
    MXPostWindow *composer = composerWithPicture();
    // setPlainText replaces the composer's text, so a row's trailing blank or line break stays as
    // given.
    composer->editTextView()->setPlainText(typed);
    for (const QString &addition : additions) {
        // The text before each addition is kept so the wait ends on any change, whichever addition
        // it is.
        const QString before = composer->editTextView()->toPlainText();
        if (addition == QLatin1String("upload")) {
            composer->uploadImage();
        } else {
            composer->shortenField()->setText(QStringLiteral("example.com/long"));
            composer->shortenURL();
        }
        QVERIFY(TestWait::waitFor([&] { return composer->editTextView()->toPlainText() != before; }));
    }
    QCOMPARE(composer->editTextView()->toPlainText(), expected);
    // Only the row with both additions saves a screenshot.
    if (additions.size() == 2) {
        composer->updateLayout();
        TestShots::save(composer->grab().toImage(), QStringLiteral("refusals-composer-links-apart"));
    }
}

void TestPostWindowDrawers::linkComesOnceWithTheLastOutcome_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<bool>("askedAgain");
    // In every row the first attempt times out. In the askedAgain rows the same action is started
    // a second time while the first is still waiting.
    QTest::newRow("shortening timed out, tried again") << false << false;
    QTest::newRow("shortening asked again while slow") << false << true;
    QTest::newRow("upload timed out, tried again") << true << false;
    QTest::newRow("upload asked again while slow") << true << true;
}

// However often the answer was waited for, a link comes once, and what the
// composer shows is the outcome of the attempt that answered.
void TestPostWindowDrawers::linkComesOnceWithTheLastOutcome()
{
    QFETCH(bool, upload);
    QFETCH(bool, askedAgain);
    const QByteArray method = upload ? "POST" : "GET";
    const QString path = upload ? QStringLiteral("/2/upload.json") : kShorten;
    const QString link = upload ? QStringLiteral("http://img1.example/late") : QStringLiteral("http://sho.rt/ok");
    // The stalled first answer and the later ones carry the same link, so only a second copy in
    // the text would show that two attempts were inserted.
    m_env->service->enqueueResponse(method, path, stalled(upload ? "{\"url\":\"http://img1.example/late\"}" : "http://sho.rt/ok", 3000));
    m_env->service->setResponse(method, path, upload ? FakeResponse::json(R"({"url":"http://img1.example/late"})")
                                                     : FakeResponse::text("http://sho.rt/ok"));
    MXPostWindow *composer = composerWithPicture();
    composer->editTextView()->setPlainText(QStringLiteral("See"));
    composer->shortenField()->setText(QStringLiteral("example.com/slow"));
    const auto start = [&] {
        if (upload)
            composer->uploadImage();
        else
            composer->shortenURL();
    };
    start();
    QVERIFY(TestWait::waitFor([&] { return m_env->service->requestCount() == 1; }));
    if (askedAgain) {
        // The second start comes 100 ms after the first request arrives, while that request is
        // still stalled.
        TestWait::settle(100);
        start();
    }
    QVERIFY(TestWait::waitFor([&] { return composer->editTextView()->toPlainText().contains(link); }));
    // Long enough for a second copy: past the time-out (1.5 s here) of a
    // first attempt left running.
    TestWait::settle(2000);
    // Exactly one copy after one blank. Status and drawer texts are empty and the spinner has
    // stopped, so the abandoned attempt leaves no time-out message behind.
    QCOMPARE(composer->editTextView()->toPlainText(), QStringLiteral("See ") + link);
    QCOMPARE(composer->statusText()->text(), QString());
    QCOMPARE(upload ? composer->dragAndFeedbackText()->text() : composer->shortenFeedbackText()->text(), QString());
    QVERIFY(!composer->spinner()->isAnimating());
}

// The log gets the start of a failed upload's answer, not a page of it.
void TestPostWindowDrawers::failedUploadLogsAShortExcerpt()
{
    // The token sits 48 characters into the answer, well inside a 120-character excerpt, so the
    // length bound alone would not keep it out of the log.
    const QByteArray secret = "s3cr3tTokenValue";
    const QByteArray answer = R"({"error":"Upload refused","debug":"access_token=)" + secret + R"(","page":")"
                              + QByteArray(5000, 'x') + R"("})";
    // Status 200 with an "error" field still counts as a failed upload.
    m_env->service->setResponse("POST", QStringLiteral("/2/upload.json"), FakeResponse::json(answer, 200));
    MXPostWindow *composer = composerWithPicture();
    composer->uploadImage();
    QVERIFY(TestWait::waitFor([&] { return !composer->dragAndFeedbackText()->text().isEmpty(); }));
    const QString prefix = QStringLiteral("**Error: The image host answered with an error: ");
    // filter keeps the log lines containing the prefix; exactly one means the failure is logged
    // once.
    const QStringList lines = m_env->hub->logController()->lines().filter(prefix);
    QCOMPARE(lines.size(), 1);
    // The excerpt is whatever follows the prefix on that line.
    const QString excerpt = lines.first().mid(lines.first().indexOf(prefix) + prefix.size());
    QVERIFY2(excerpt.size() <= 120, qPrintable(excerpt));
    const QString start = QStringLiteral("{\"error\":\"Upload refused\",\"debug\":\"access_token=");
    QVERIFY2(excerpt.startsWith(start), qPrintable(excerpt));
    // The excerpt ends in U+2026, the ellipsis, which marks that the answer was cut.
    QVERIFY(excerpt.endsWith(QChar(0x2026)));
    QVERIFY(!m_env->logText().contains(QString::fromLatin1(secret)));
    // The log view and the composer are grabbed as screenshots, which are saved and not checked
    // against anything.
    MXLogView log(m_env->hub->logController());
    log.resize(560, 260);
    TestShots::save(log.grab().toImage(), QStringLiteral("refusals-upload-excerpt-log"));
    TestShots::save(composer->grab().toImage(), QStringLiteral("refusals-upload-excerpt-composer"));
    // A long run of the padding's x characters must not appear, so the 5000-character page never
    // reaches the log.
    QVERIFY(!m_env->logText().contains(QStringLiteral("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx")));
}

void TestPostWindowDrawers::captionFromTheFileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("caption");
    // The caption is the file name after the last slash, cut at its first dot: "beach.day.jpg"
    // gives "beach", not "beach.day".
    QTest::newRow("up to the first dot") << "/home/anna/Pictures/beach.day.jpg" << "beach";
    // A name without a dot, or a path without a slash, gives no caption at all.
    QTest::newRow("no dot") << "/home/anna/Pictures/beach" << "";
    QTest::newRow("no slash") << "beach.jpg" << "";
    // Blanks and non-ASCII letters stay in the caption unchanged.
    QTest::newRow("blank and umlaut") << "/tmp/Grüße am Meer.png" << "Grüße am Meer";
}

void TestPostWindowDrawers::captionFromTheFileName()
{
    QFETCH(QString, path);
    QFETCH(QString, caption);
    QCOMPARE(MXPostWindow::captionFor(path), caption);
}

void TestPostWindowDrawers::uploadBodyAndEchoHeader_data()
{
    QTest::addColumn<int>("host");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QByteArray>("before");   // the parts before the file, as sent
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<QString>("address");

    // Closes one part and opens the next; every field part before the file ends with it.
    const QByteArray separator = "\r\n--" + kBoundary + "\r\n";
    // The first host's key; the second host sends a different, longer one. The rows show which
    // fields each host gets: key and message, key only, or message only.
    const QByteArray key1 = "Content-Disposition: form-data; name=\"key\"\r\n\r\n0123456789abcdef0123456789abcdef"
                            + separator;
    const QByteArray key2 = "Content-Disposition: form-data; name=\"key\"\r\n\r\n"
                            "ABCDEFGH0123456789abcdef0123456789abcdef" + separator;
    // The caption "Grüße am Meer" as raw UTF-8 bytes in the message part, unlike the file name,
    // which goes percent-encoded.
    const QByteArray message = "Content-Disposition: form-data; name=\"message\"\r\n\r\nGr\xC3\xBC\xC3\x9F" "e am Meer"
                               + separator;
    QTest::newRow("first host: key, then message")
        << 0 << "/2/upload.json" << "/1/account/verify_credentials.json" << key1 + message
        << FakeResponse::json(R"({"id":"abc","url":"http://img1.example/abc"})") << "http://img1.example/abc";
    // The second host answers in XML and is given the .xml provider path; the other two use .json.
    QTest::newRow("second host: key only") << 1 << "/api/xauth_upload" << "/1/account/verify_credentials.xml" << key2
                                           << FakeResponse::xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rsp><mediaid>x"
                                                                "</mediaid><mediaurl>http://img2.example/x</mediaurl></rsp>")
                                           << "http://img2.example/x";
    QTest::newRow("third host: message only")
        << 2 << "/api/2/upload.json" << "/1/account/verify_credentials.json" << message
        << FakeResponse::json(R"({"url":"http://img3.example/q"})") << "http://img3.example/q";
}

void TestPostWindowDrawers::uploadBodyAndEchoHeader()
{
    QFETCH(int, host);
    QFETCH(QString, path);
    QFETCH(QString, provider);
    QFETCH(QByteArray, before);
    QFETCH(FakeResponse, answer);
    QFETCH(QString, address);
    MessageCapture messages;
    m_env->service->setResponse("POST", path, answer);
    // The name gives the caption and the file name both blanks and non-ASCII letters.
    MXPostWindow *composer = composerWithPicture(QStringLiteral("Grüße am Meer.png"));
    QVERIFY(!m_picture.isEmpty());
    QCOMPARE(composer->captionField()->text(), QStringLiteral("Grüße am Meer"));
    QVERIFY(!composer->imageDrop()->pixmap().isNull());
    // A dropped picture shows in the well and enables the upload button.
    QVERIFY(composer->imgUploadButton()->isEnabled());
    composer->addToEditField(QStringLiteral("Look: "));
    composer->imageService()->setCurrentIndex(host);
    QTest::mouseClick(composer->imgUploadButton(), Qt::LeftButton);
    // The spinner runs as soon as the click sends the request, before any answer comes.
    QVERIFY(composer->spinner()->isAnimating());

    QVERIFY(TestWait::waitFor([&] { return composer->editTextView()->toPlainText() == "Look: " + address; }));
    QVERIFY(!composer->spinner()->isAnimating());
    QVERIFY(composer->dragAndFeedbackText()->text().isEmpty());
    QCOMPARE(m_env->service->requestCount(), 1);
    const RecordedRequest sent = m_env->service->lastRequest();
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.path, path);
    // The expected body has the opening boundary, then the host's fields, then the media part.
    // That part has the file name percent-encoded from UTF-8, a literal "Content-Type: NULL" line
    // and the file's bytes as written, and the closing boundary with its trailing "--" ends the
    // body.
    const QByteArray expected = "--" + kBoundary + "\r\n" + before
                                + "Content-Disposition: form-data; name=\"media\"; "
                                  "filename=\"Gr%C3%BC%C3%9Fe%20am%20Meer.png\"\r\n"
                                  "Content-Type: NULL\r\n\r\n"
                                + m_picture + "\r\n--" + kBoundary + "--\r\n";
    QCOMPARE(sent.body, expected);
    QCOMPARE(sent.header("Content-Type"), QByteArray("multipart/form-data; boundary=----Boundary+AaB03x"));

    // The image host would call the provider with the Echo header: an
    // independent checker accepts its signature, and only for that address.
    const QString providerAddress = QStringLiteral("http://127.0.0.1:%1").arg(m_env->service->port()) + provider;
    QCOMPARE(QString::fromUtf8(sent.header("X-Auth-Service-Provider")), providerAddress);
    const QByteArray echo = sent.header("X-Verify-Credentials-Authorization");
    QVERIFY(echo.startsWith("OAuth "));
    QVERIFY(echo.contains("oauth_token=\"12345-AliceTokenKey\""));
    QVERIFY(echo.contains("oauth_consumer_key=\"cnsmrKey0123456789abc\""));
    // The header's signature is checked as if for a GET to the provider with an empty body, using
    // the consumer and token secrets.
    QCOMPARE(OAuthVerifier::verify(providerAddress, "GET", QByteArray(), echo, ComposerHub::kConsumerSecret,
                                   ComposerHub::kTokenSecret),
             QStringLiteral("verified"));
    // The same header fails once a query is added, because the query becomes part of what is
    // signed.
    QCOMPARE(OAuthVerifier::verify(providerAddress + QStringLiteral("?x=1"), "GET", QByteArray(), echo,
                                   ComposerHub::kConsumerSecret, ComposerHub::kTokenSecret),
             QStringLiteral("rejected"));
    // Neither the whole Echo header nor the token secret may be logged or printed.
    const QString everything = everythingLogged(*m_env, messages);
    QVERIFY(!everything.contains(QString::fromLatin1(echo)));
    QVERIFY(!everything.contains(ComposerHub::kTokenSecret));
}

void TestPostWindowDrawers::servicesGoByNamesThatTellThemApart()
{
    // Collects a combo box's item texts in menu order.
    const auto items = [](QComboBox *menu) {
        QStringList texts;
        for (int i = 0; i < menu->count(); ++i)
            texts << menu->itemText(i);
        return texts;
    };
    // Without names, each goes by its address: on one local host the paths
    // tell them apart.
    const QString base = m_env->service->baseUrl();
    // The authority is host:port, without scheme or path.
    const QString host = QUrl(base).authority();
    MXEndpoints::setUrl(MXEndpoints::Image1, base + QStringLiteral("/img1"));
    MXEndpoints::setUrl(MXEndpoints::Image2, base + QStringLiteral("/img2"));
    MXEndpoints::setUrl(MXEndpoints::Image3, base + QStringLiteral("/img3"));
    // An address with no path shows as its host alone, "sho.rt".
    MXEndpoints::setUrl(MXEndpoints::Shortener1, QStringLiteral("http://sho.rt"));
    MXEndpoints::setUrl(MXEndpoints::Shortener2, base + QStringLiteral("/tiny"));
    MXPostWindow *composer = ComposerHub::open(MXPostWindow::StatusUpdate);
    QCOMPARE(items(composer->imageService()),
             (QStringList{host + QStringLiteral("/img1"), host + QStringLiteral("/img2"), host + QStringLiteral("/img3")}));
    QCOMPARE(items(composer->shortenService()), (QStringList{QStringLiteral("sho.rt"), host + QStringLiteral("/tiny")}));
    // The names are checked in a composer opened after they are set.
    composer->close();

    // Names from the build come first.
    MXEndpoints::setServiceName(MXEndpoints::Image2Service, QStringLiteral("Photo Pond"));
    MXEndpoints::setServiceName(MXEndpoints::Shortener1Service, QStringLiteral("Snip"));
    composer = ComposerHub::open(MXPostWindow::StatusUpdate);
    QCOMPARE(items(composer->imageService()),
             (QStringList{host + QStringLiteral("/img1"), QStringLiteral("Photo Pond"), host + QStringLiteral("/img3")}));
    QCOMPARE(items(composer->shortenService()), (QStringList{QStringLiteral("Snip"), host + QStringLiteral("/tiny")}));
}

void TestPostWindowDrawers::providerIsTheConfiguredApiAddress_data()
{
    QTest::addColumn<QString>("api");
    // One row uses http with a port and one uses https, so the scheme and port must both come
    // through unchanged.
    QTest::newRow("http, as a local service is configured") << "http://127.0.0.1:8642/api/1";
    QTest::newRow("https, as the default build is") << "https://api.example.org/1";
}

// The image host checks the account at the address the program itself uses
// for the microblogging API, scheme and all.
void TestPostWindowDrawers::providerIsTheConfiguredApiAddress()
{
    QFETCH(QString, api);
    MXEndpoints::setUrl(MXEndpoints::Api, api);
    m_env->service->setResponse("POST", QStringLiteral("/2/upload.json"), FakeResponse::json(R"({"url":"http://img1.example/p"})"));
    MXPostWindow *composer = composerWithPicture();
    composer->uploadImage();
    QVERIFY(TestWait::waitFor([&] { return m_env->service->requestCount() == 1; }));
    // The provider is the configured API address with the account path appended.
    QCOMPARE(QString::fromUtf8(m_env->service->lastRequest().header("X-Auth-Service-Provider")),
             api + QStringLiteral("/account/verify_credentials.json"));
}

void TestPostWindowDrawers::uploadAnswers_data()
{
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<QString>("appended");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<QString>("feedback");
    // An answer with both a picture address and an error: the link is appended and the error is
    // still shown.
    QTest::newRow("answer names an error and a picture")
        << FakeResponse::json(R"({"url":"http://img1.example/b","error":"resized"})") << "http://img1.example/b"
        << "**Error: The image host answered with an error" << "Error - resized";
    QTest::newRow("error status") << FakeResponse::json(R"({"error":"Invalid key"})", 401) << ""
                                  << "**Error: The image host answered with HTTP error 401." << "Error - Invalid key";
    // An error given as an object shows its message field.
    QTest::newRow("error status with a message")
        << FakeResponse::json(R"({"error":{"code":403,"message":"Invalid API key error"}})", 403) << ""
        << "**Error: The image host answered with HTTP error 403." << "Error - Invalid API key error";
    // XML entities are decoded, so "&amp;" and "&lt;b&gt;" become "& <b>", which shows as plain
    // text, not markup.
    QTest::newRow("xml refusal")
        << FakeResponse::xml("<?xml version=\"1.0\"?><rsp stat=\"fail\"><err code=\"401\" msg=\"Bad &amp; &lt;b&gt;old\"/></rsp>",
                             401)
        << "" << "**Error: The image host answered with HTTP error 401." << "Error - Bad & <b>old";
    QTest::newRow("error status without words") << FakeResponse::withBody("text/html", "<html>Down</html>", 502) << ""
                                                << "**Error: The image host answered with HTTP error 502."
                                                << "Error - the image host answered with HTTP error 502";
    // An unclosed mediaurl tag yields no address, though the URL is in the answer.
    QTest::newRow("xml without a closing tag")
        << FakeResponse::xml("<?xml version=\"1.0\"?><rsp><mediaurl>http://img2.example/x") << ""
        << "**Error: The image host's answer holds no picture address." << MXPostWindow::kNoPictureAddressText;
    QTest::newRow("garbage") << FakeResponse::withBody("text/html", "<html>Maintenance</html>") << ""
                             << "**Error: The image host's answer holds no picture address."
                             << MXPostWindow::kNoPictureAddressText;
    // A url field that is not a link counts as no address too.
    QTest::newRow("address that is no link") << FakeResponse::json(R"({"url":"see you later"})") << ""
                                             << "**Error: The image host's answer holds no picture address."
                                             << MXPostWindow::kNoPictureAddressText;
    // With the connection cut, only the prefixes are fixed.
    QTest::newRow("refused mid-answer") << cutShort(QByteArray(64, '{')) << "" << "**Error: " << "Error - ";
}

void TestPostWindowDrawers::uploadAnswers()
{
    QFETCH(FakeResponse, answer);
    QFETCH(QString, appended);
    QFETCH(QString, logged);
    QFETCH(QString, feedback);
    m_env->service->setResponse("POST", QStringLiteral("/2/upload.json"), answer);
    MXPostWindow *composer = composerWithPicture();
    // The trailing blank of "Keep me " is why the first row's appended link needs no blank of its
    // own.
    composer->addToEditField(QStringLiteral("Keep me "));
    composer->uploadImage();
    QVERIFY(TestWait::waitFor([&] { return !composer->dragAndFeedbackText()->text().isEmpty(); }));
    // Why, in words, as plain text (a service's markup shows as it is).
    QVERIFY2(feedbackIs(composer->dragAndFeedbackText()->text(), feedback), qPrintable(composer->dragAndFeedbackText()->text()));
    QCOMPARE(composer->dragAndFeedbackText()->textFormat(), Qt::PlainText);
    QCOMPARE(feedbackColour(composer), QColor(Qt::red));
    QCOMPARE(composer->editTextView()->toPlainText(), QStringLiteral("Keep me ") + appended);
    QVERIFY2(m_env->logText().contains(logged), qPrintable(m_env->logText()));
    QVERIFY(!composer->spinner()->isAnimating());
    // The picture is still there to send again.
    QVERIFY(!composer->imageDrop()->pixmap().isNull());
    QVERIFY(composer->imgUploadButton()->isEnabled());
    // No second request follows any of these failures.
    TestWait::settle(50);
    QCOMPARE(m_env->service->requestCount(), 1);
}

void TestPostWindowDrawers::uploadTimeOutIsTriedAgain()
{
    const QString path = QStringLiteral("/2/upload.json");
    // The first upload stalls past the time-out; later ones get the link.
    m_env->service->enqueueResponse("POST", path, stalled("{}", 3000));
    m_env->service->setResponse("POST", path, FakeResponse::json(R"({"url":"http://img1.example/late"})"));
    MXPostWindow *composer = composerWithPicture();
    composer->uploadImage();
    QVERIFY(TestWait::waitFor([&] { return composer->editTextView()->toPlainText() == "http://img1.example/late"; }));
    QCOMPARE(m_env->service->requestCount(), 2);
    // The second attempt sends the same body byte for byte.
    QCOMPARE(m_env->service->requests().at(1).body, m_env->service->requests().at(0).body);
    QVERIFY(m_env->logText().contains(QStringLiteral("**Error: The request timed out.")));
    QVERIFY(!composer->spinner()->isAnimating());
    // The time-out's words go once the picture has gone up.
    QVERIFY(composer->dragAndFeedbackText()->text().isEmpty());
}

void TestPostWindowDrawers::badDropsKeepThePicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");   // empty: the file does not exist
    QTest::addColumn<QString>("feedback");
    QTest::newRow("not a picture") << "notes.png" << QByteArray("just some words\n") << MXPostWindow::kNotPictureText;
    QTest::newRow("gone") << "gone.png" << QByteArray() << MXPostWindow::kUnreadableText;
    // The file starts with PNG's eight-byte signature followed by kMaxPictureBytes zero bytes, so
    // it is eight bytes over the limit.
    QByteArray huge("\x89PNG\r\n\x1a\n");
    huge.append(QByteArray(MXPostWindow::kMaxPictureBytes, '\0'));
    QTest::newRow("too large") << "huge.png" << huge << MXPostWindow::kTooLargeText;
}

void TestPostWindowDrawers::badDropsKeepThePicture()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, feedback);
    m_env->service->setResponse("POST", QStringLiteral("/2/upload.json"),
                                FakeResponse::json(R"({"url":"http://img1.example/kept"})"));
    MXPostWindow *composer = composerWithPicture();
    // The well's image before the bad drop, to show the drop leaves it untouched.
    const QImage before = composer->imageDrop()->pixmap().toImage();
    const QString bad = m_env->home->path() + QLatin1Char('/') + name;
    // A row with empty content writes no file, so the drop names a file that does not exist.
    if (!content.isEmpty())
        QVERIFY(writeFile(bad, content));
    drop(composer, bad);
    QCOMPARE(composer->dragAndFeedbackText()->text(), feedback);
    QCOMPARE(feedbackColour(composer), QColor(Qt::red));
    // The caption of the earlier picture stays too.
    QCOMPARE(composer->captionField()->text(), QStringLiteral("beach"));
    QCOMPARE(composer->imageDrop()->pixmap().toImage(), before);
    QVERIFY(composer->imgUploadButton()->isEnabled());

    // Uploading sends the picture that was kept.
    composer->uploadImage();
    QVERIFY(TestWait::waitFor([&] { return m_env->service->requestCount() == 1; }));
    // The request names the kept file and carries its bytes, not the rejected file's.
    QVERIFY(m_env->service->lastRequest().body.contains("filename=\"beach.day.png\""));
    QVERIFY(m_env->service->lastRequest().body.contains(m_picture));
}

void TestPostWindowDrawers::pictureGoneBeforeUploadSendsNothing()
{
    MXPostWindow *composer = composerWithPicture();
    composer->addToEditField(QStringLiteral("Keep me"));
    // Deleting the file after the drop shows that the upload reads the file when it sends, and
    // fails before any request.
    QVERIFY(QFile::remove(m_picturePath));
    composer->uploadImage();
    QCOMPARE(composer->dragAndFeedbackText()->text(), MXPostWindow::kUnreadableText);
    // The log names the file by its name only, without its folder.
    QVERIFY(m_env->logText().contains(QStringLiteral("**Error: %1: beach.day.png").arg(MXPostWindow::kUnreadableText)));
    QVERIFY(!composer->spinner()->isAnimating());
    QCOMPARE(composer->editTextView()->toPlainText(), QStringLiteral("Keep me"));
    TestWait::settle(50);
    QCOMPARE(m_env->service->requestCount(), 0);
}

void TestPostWindowDrawers::noAccountNoUpload()
{
    // The old hub goes first: in the assignment, make_unique runs before the old pointer is
    // released, so without this reset two hubs would exist while the new one is built.
    m_env.reset();
    m_env = std::make_unique<ComposerHub>(false);
    MXPostWindow *composer = composerWithPicture();
    QVERIFY(!composer->imageDrop()->pixmap().isNull());
    // With no account, the user menu is empty and disabled, and the upload button stays off even
    // with a picture in the well.
    QCOMPARE(composer->imageUser()->count(), 0);
    QVERIFY(!composer->imageUser()->isEnabled());
    QVERIFY(!composer->imgUploadButton()->isEnabled());

    MXPostWindow *withAccount = nullptr;
    // Once an account is added to the keychain, a composer opened afterwards lists it and enables
    // uploading.
    m_env->hub->preferencesController()->addKeychainItem(QStringLiteral("bob"), QStringLiteral("k,s"),
                                                         QStringLiteral("Twitter"));
    withAccount = composerWithPicture();
    QCOMPARE(withAccount->imageUser()->count(), 1);
    QCOMPARE(withAccount->imageUser()->itemText(0), QStringLiteral("bob"));
    QVERIFY(withAccount->imgUploadButton()->isEnabled());
}

// QTEST_MAIN builds the application object and runs every private slot. The .moc include that
// follows is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestPostWindowDrawers)
#include "tst_postwindowdrawers.moc"
