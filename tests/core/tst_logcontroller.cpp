/*
 * Drives an MXLogController together with an MXLogView built on it, and checks what the controller
 * feeds the view: timestamped text, the list of lines, line colours, the request meter, the reset
 * label and the redaction of secrets. Each test gets a fresh controller and view from init.
 * cleanup destroys the view before the controller and resets MXEndpoints, so a credential set by
 * one test never reaches the next. Three helpers support the tests: one reads the character format
 * of a console line, one scans a grabbed image for strongly red pixels, and one captures what a
 * callable writes to the process's stderr. The console, meter, label and button are found by
 * object name, so those names are part of what the tests rely on.
 */
#include "core/MXLogController.h"
#include "net/MXEndpoints.h"
#include "net/MXRedaction.h"
#include "window/MXLogView.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryFile>
#include <QTest>
#include <QTextBlock>
#include <QPlainTextEdit>

#include <limits>

#include <cstdio>
#include <unistd.h>

namespace {

// The colour every line without the error marker is expected to have. It is compared exactly, so a
// change to the plain colour must be made here as well.
const QColor kGrey = QColor::fromRgbF(0.1f, 0.1f, 0.1f, 1.0f);

// The format of the line at the given index of the console's text.
QTextCharFormat lineFormat(MXLogView &view, int line)
{
    // The console is looked up by object name on each call, so the helper works on whichever view
    // it is given.
    auto *console = view.findChild<QPlainTextEdit *>(QStringLiteral("console"));
    const QTextBlock block = console->document()->findBlockByNumber(line);
    QTextCursor cursor(block);
    // A cursor at the start of a block reports the format of the character before it. Moving one
    // character in reads the format of the line's own first character instead.
    cursor.movePosition(QTextCursor::NextCharacter);
    return cursor.charFormat();
}

// True as soon as one pixel has a high red channel and low green and blue ones. A whole-view grab
// is searched, so any red anywhere in the view counts.
bool hasReddishPixel(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // For example (220, 30, 30) counts as reddish, while a mid grey such as (128, 128,
            // 128) fails both the green and the blue limits.
            if (c.red() > 180 && c.green() < 80 && c.blue() < 80)
                return true;
        }
    }
    return false;
}

// Everything written to stderr while the action runs.
template<typename Action>
QByteArray capturedStderr(Action action)
{
    // The file stays open until the function returns, so its descriptor can stand in for stderr
    // while the action runs. If it cannot be opened, the action is never run and an empty array
    // comes back.
    QTemporaryFile file;
    if (!file.open())
        return {};
    // Flushing before the swap keeps text buffered earlier from landing in the capture.
    std::fflush(stderr);
    // A duplicate of the real stderr is kept so that it can be put back afterwards.
    const int saved = dup(STDERR_FILENO);
    // From here on, descriptor 2 refers to the temporary file, so both stdio writes and direct
    // writes to stderr are captured.
    dup2(file.handle(), STDERR_FILENO);
    action();
    // Pushes whatever the action left in stdio's buffer into the file before descriptor 2 is
    // restored. Without this, that text would later appear on the real stderr instead.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    // The writes went through a descriptor that shares the file's offset, so reading must start
    // again from the beginning.
    file.seek(0);
    return file.readAll();
}

} // namespace

// One controller and one view per test. The unique pointers let cleanup choose the order in which
// they are destroyed.
class TestLogController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void startsEmpty();
    void linesAreTimestamped();
    void colourDependsOnTheTextOnly_data();
    void colourDependsOnTheTextOnly();
    void onlyLogErrorMarksARecentError();
    void meterShowsTheAllowanceUsed_data();
    void meterShowsTheAllowanceUsed();
    void zeroAllowanceKeepsTheMeter();
    void resetTimeIsShown();
    void clearEmptiesTheLog();
    void keepsTheNewestLines_data();
    void keepsTheNewestLines();
    void scrollsToTheNewLine();
    void redactsSecrets_data();
    void redactsSecrets();
    void logLinesAreRedacted();
    void withoutTheHubLinesGoToStderrRedacted();
    void answerTextIsCutAfterItIsRedacted_data();
    void answerTextIsCutAfterItIsRedacted();
    void errorLinesRenderRed();

private:
    // Owned here and meant to outlive the view, which is handed only the raw pointer.
    std::unique_ptr<MXLogController> m_log;
    std::unique_ptr<MXLogView> m_view;
};

// A new pair per test keeps lines, the meter and the recent-error flag from one test out of the
// next.
void TestLogController::init()
{
    m_log = std::make_unique<MXLogController>();
    m_view = std::make_unique<MXLogView>(m_log.get());
}

// The view goes first because it was built on the controller. Resetting MXEndpoints then drops the
// consumer secret set by the redaction tests.
void TestLogController::cleanup()
{
    m_view.reset();
    m_log.reset();
    MXEndpoints::reset();
}

// Fixes the starting state: an allowance of 350, no recent error, empty text, a placeholder reset
// time in both the controller and its label, a meter with five steps, and a read-only console.
void TestLogController::startsEmpty()
{
    QCOMPARE(m_log->available(), 350);
    QVERIFY(!m_log->recentError());
    QVERIFY(m_log->text().isEmpty());
    QCOMPARE(m_log->resetText(), QStringLiteral("??:??"));
    auto *label = m_view.get()->findChild<QLabel *>(QStringLiteral("resetTime"));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("??:??"));
    auto *meter = m_view.get()->findChild<QProgressBar *>(QStringLiteral("requestLimit"));
    QVERIFY(meter);
    QCOMPARE(meter->maximum(), 5);
    QVERIFY(m_view.get()->findChild<QPlainTextEdit *>(QStringLiteral("console"))->isReadOnly());
}

void TestLogController::linesAreTimestamped()
{
    // The clock is read before and after logging, and either minute is accepted. This keeps the
    // test from failing when the minute changes between the two reads.
    const QString before = QTime::currentTime().toString(QStringLiteral("HH:mm"));
    m_log->log(QStringLiteral("Sent: [Twitter Messages]"));
    const QString after = QTime::currentTime().toString(QStringLiteral("HH:mm"));
    const QString text = m_log->text();
    QVERIFY2(text == before + QStringLiteral(" | Sent: [Twitter Messages]\n")
                 || text == after + QStringLiteral(" | Sent: [Twitter Messages]\n"),
             qPrintable(text));
    // Each call adds its own line, with the time and " | " before the message.
    m_log->log(QStringLiteral("second"));
    QCOMPARE(m_log->lines().size(), 2);
    QVERIFY(m_log->lines().at(1).endsWith(QLatin1String(" | second")));
}

// The rows separate the call used from the text logged. logError without the marker stays grey,
// while log with **Error in the text turns red, so colour follows the text alone.
void TestLogController::colourDependsOnTheTextOnly_data()
{
    QTest::addColumn<bool>("asError");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("red");
    QTest::newRow("plain line") << false << "Sent: [Twitter Timeline (me)]" << false;
    QTest::newRow("error line") << true << "**Error: The request timed out." << true;
    QTest::newRow("error without the marker") << true << "Something failed" << false;
    QTest::newRow("marker through log") << false << "Got **Error back" << true;
}

void TestLogController::colourDependsOnTheTextOnly()
{
    QFETCH(bool, asError);
    QFETCH(QString, message);
    QFETCH(bool, red);
    m_log->log(QStringLiteral("first line"));
    if (asError)
        m_log->logError(message);
    else
        m_log->log(message);
    const QTextCharFormat format = lineFormat(*m_view, 1);
    QCOMPARE(format.foreground().color(), red ? QColor(Qt::red) : kGrey);
    // Font family and size are read from the same character as the colour, so every line must
    // carry them, not only the first.
    QCOMPARE(format.font().family(), QStringLiteral("Lucida Grande"));
    QCOMPARE(format.font().pointSize(), 11);
    QCOMPARE(lineFormat(*m_view, 0).foreground().color(), kGrey);
}

// The flag works the opposite way to the colour: it follows the call rather than the text. A later
// plain line does not clear it.
void TestLogController::onlyLogErrorMarksARecentError()
{
    m_log->log(QStringLiteral("**Error: only looks like one"));
    QVERIFY(!m_log->recentError());
    m_log->logError(QStringLiteral("no marker"));
    QVERIFY(m_log->recentError());
    m_log->log(QStringLiteral("later"));
    QVERIFY(m_log->recentError());
}

void TestLogController::meterShowsTheAllowanceUsed_data()
{
    QTest::addColumn<int>("available");
    QTest::addColumn<qint64>("remaining");
    QTest::addColumn<int>("meter");
    QTest::newRow("all left") << 350 << qint64(350) << 0;
    QTest::newRow("half left") << 350 << qint64(175) << 3;
    QTest::newRow("one used") << 350 << qint64(349) << 1;
    QTest::newRow("none left") << 350 << qint64(0) << 5;
    QTest::newRow("more left than the limit") << 350 << qint64(400) << 0;
    QTest::newRow("other limit") << 150 << qint64(60) << 3;
    // Counts no service sends are held to the meter's ends.
    QTest::newRow("past 32 bits") << 350 << qint64(4294967296) << 0;
    // With an allowance of 1, even the largest qint64 must not overflow into a used share. Any
    // count above the allowance shows nothing used.
    QTest::newRow("largest count") << 1 << std::numeric_limits<qint64>::max() << 0;
    // Any count below zero shows the meter full, down to the smallest qint64.
    QTest::newRow("below nothing") << 350 << qint64(-1) << 5;
    QTest::newRow("far below nothing") << 1 << std::numeric_limits<qint64>::min() << 5;
}

void TestLogController::meterShowsTheAllowanceUsed()
{
    QFETCH(int, available);
    QFETCH(qint64, remaining);
    QFETCH(int, meter);
    // The allowance is set before the count arrives, so the count is measured against it.
    m_log->setAvailable(available);
    m_log->remaining(remaining);
    QCOMPARE(m_log->meterValue(), meter);
    // The tool tip quotes the raw count, even when it is negative or above the allowance, while
    // the bar shows only the clamped step.
    const QString tip = QStringLiteral("Remaining Requests: %1").arg(remaining);
    QCOMPARE(m_log->meterToolTip(), tip);
    auto *bar = m_view.get()->findChild<QProgressBar *>(QStringLiteral("requestLimit"));
    QCOMPARE(bar->value(), meter);
    QCOMPARE(bar->toolTip(), tip);
}

// With an allowance of zero, no new step is worked out. The meter keeps the 3 it got from 175 of
// the default 350, and only the tool tip follows the new count of 10.
void TestLogController::zeroAllowanceKeepsTheMeter()
{
    m_log->remaining(175);
    m_log->setAvailable(0);
    m_log->remaining(10);
    QCOMPARE(m_log->meterValue(), 3);
    QCOMPARE(m_log->meterToolTip(), QStringLiteral("Remaining Requests: 10"));
}

void TestLogController::resetTimeIsShown()
{
    m_log->resets(QStringLiteral("01:05"));
    // The label follows resets directly; the text is shown as given, not parsed as a time.
    QCOMPARE(m_view.get()->findChild<QLabel *>(QStringLiteral("resetTime"))->text(), QStringLiteral("01:05"));
}

void TestLogController::clearEmptiesTheLog()
{
    m_log->log(QStringLiteral("one"));
    m_log->logError(QStringLiteral("**Error: two"));
    // Clicking the view's own Clear button must empty the controller's text, not just the console.
    // Lines logged afterwards then start a fresh list.
    m_view.get()->findChild<QPushButton *>(QStringLiteral("clearButton"))->click();
    QVERIFY(m_log->text().isEmpty());
    m_log->log(QStringLiteral("afresh"));
    QCOMPARE(m_log->lines().size(), 1);
    QVERIFY(m_log->lines().first().endsWith(QLatin1String(" | afresh")));
}

void TestLogController::keepsTheNewestLines_data()
{
    // One line over checks the boundary itself. Going 2500 over after a Clear checks that trimming
    // still works once the log has been emptied.
    QTest::addColumn<bool>("clearedFirst");
    QTest::addColumn<int>("over");   // lines logged beyond the bound
    QTest::newRow("one over") << false << 1;
    QTest::newRow("many over, after Clear") << true << 2500;
}

void TestLogController::keepsTheNewestLines()
{
    QFETCH(bool, clearedFirst);
    QFETCH(int, over);
    if (clearedFirst) {
        m_log->log(QStringLiteral("before the clear"));
        m_log->clearLog();
    }
    // The bound is compared with its expected value, so a change to it shows up here first.
    const int kept = MXLogController::kKeptLines;
    QCOMPARE(kept, 10000);
    // Odd-numbered lines carry the error marker, so the colour of whichever line ends the log can
    // be checked.
    for (int i = 0; i < kept + over; ++i)
        m_log->log(i % 2 ? QStringLiteral("**Error: line %1").arg(i) : QStringLiteral("line %1").arg(i));

    const QStringList lines = m_log->lines();
    QCOMPARE(lines.size(), kept);
    QVERIFY2(lines.first().endsWith(QStringLiteral(" line %1").arg(over)), qPrintable(lines.first()));
    QVERIFY(lines.last().endsWith(QStringLiteral("line %1").arg(kept + over - 1)));
    // What is kept keeps its colour.
    QTextDocument *console = m_log->document();
    // The document has one block more than the kept lines, the last one empty after the final
    // newline. Block kept - 1 therefore holds the newest line.
    QCOMPARE(console->blockCount(), kept + 1);
    QTextCursor last(console->findBlockByNumber(kept - 1));
    last.movePosition(QTextCursor::NextCharacter);
    const bool lastIsError = (kept + over - 1) % 2;
    QCOMPARE(last.charFormat().foreground().color(), lastIsError ? QColor(Qt::red) : kGrey);
}

void TestLogController::scrollsToTheNewLine()
{
    QWidget *view = m_view.get();
    // Sixty lines are more than a 200-pixel-high view can show, so the scroll bar must have a
    // range.
    view->resize(400, 200);
    view->show();
    for (int i = 0; i < 60; ++i)
        m_log->log(QStringLiteral("line %1").arg(i));
    // Layout and scrolling settle through queued events, so the bar is read only after those
    // events run.
    QCoreApplication::processEvents();
    auto *console = view->findChild<QPlainTextEdit *>(QStringLiteral("console"));
    QScrollBar *bar = console->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
}

void TestLogController::redactsSecrets_data()
{
    // Each row names a secret that must vanish and a neighbouring piece that must survive, so a
    // redaction that removes too much fails as well.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("kept");
    QTest::newRow("query") << "GET /x?oauth_token=tok123&count=40" << "tok123" << "count=40";
    QTest::newRow("token secret") << "oauth_token=a1&oauth_token_secret=sec456&screen_name=bob" << "sec456"
                                  << "screen_name=bob";
    QTest::newRow("oauth header")
        << R"(Authorization: OAuth oauth_consumer_key="ck", oauth_signature="sig%3D")" << "sig%3D" << "Authorization";
    QTest::newRow("header field") << R"(oauth_signature="abc789", oauth_version="1.0")" << "abc789"
                                  << R"(oauth_version="1.0")";
    QTest::newRow("access token in a URL")
        << "https://graph.example/me/feed?access_token=AAA999|x&limit=5 failed" << "AAA999" << "limit=5 failed";
    QTest::newRow("json") << R"({"access_token": "jsonsecret", "id": 5})" << "jsonsecret" << R"("id": 5)";
    QTest::newRow("api key") << "shorten?login=someone&apiKey=R_0123abcd&longUrl=x" << "R_0123abcd" << "longUrl=x";
    // The login value counts as a secret too, while the path in front of the query stays.
    QTest::newRow("login") << "shorten?login=someone&apiKey=R_0123abcd" << "someone" << "shorten?";
    QTest::newRow("echo header") << "X-Verify-Credentials-Authorization: OAuth realm=\"x\", oauth_token=\"t\""
                                 << "realm" << "X-Verify-Credentials-Authorization";
    // This row is redacted only because redactsSecrets first sets the consumer secret to exactly
    // this text.
    QTest::newRow("build credential") << "key used: consumer-secret-value-xyz" << "consumer-secret-value-xyz"
                                      << "key used:";
    // Text with nothing to hide must come back character for character.
    QTest::newRow("harmless") << "Sent: [Twitter Search (cats)]" << "" << "Sent: [Twitter Search (cats)]";
}

void TestLogController::redactsSecrets()
{
    QFETCH(QString, text);
    QFETCH(QString, secret);
    QFETCH(QString, kept);
    // Set for every row. cleanup resets MXEndpoints after each one.
    MXEndpoints::setCredential(MXEndpoints::ConsumerSecret, QStringLiteral("consumer-secret-value-xyz"));
    const QString redacted = MXLogController::redact(text);
    // A row without a secret is checked for no change at all instead.
    if (!secret.isEmpty())
        QVERIFY2(!redacted.contains(secret), qPrintable(redacted));
    else
        QCOMPARE(redacted, text);
    QVERIFY2(redacted.contains(kept), qPrintable(redacted));
    // Texts are redacted again on their way to the log: nothing changes.
    QCOMPARE(MXLogController::redact(redacted), redacted);
}

void TestLogController::logLinesAreRedacted()
{
    // Both log and logError redact before the line is stored, and the two lines are still counted
    // as two.
    m_log->log(QStringLiteral("Sent: GET https://api.example/1/x.json?oauth_token=live-token-1"));
    m_log->logError(QStringLiteral("**Error: failed with oauth_token_secret=live-secret-2"));
    QVERIFY(!m_log->text().contains(QLatin1String("live-token-1")));
    QVERIFY(!m_log->text().contains(QLatin1String("live-secret-2")));
    QCOMPARE(m_log->lines().size(), 2);
}

void TestLogController::withoutTheHubLinesGoToStderrRedacted()
{
    // The static write and writeError print to stderr. The parameter names must remain, and only
    // their values are removed.
    const QByteArray printed = capturedStderr([] {
        MXLogController::write(QStringLiteral("Sent: ?access_token=stderr-secret-3&x=1"));
        MXLogController::writeError(QStringLiteral("**Error: oauth_token=stderr-secret-4"));
    });
    QVERIFY2(printed.contains("Sent: ?access_token="), printed.constData());
    QVERIFY(printed.contains("**Error: oauth_token="));
    QVERIFY(!printed.contains("stderr-secret-3"));
    QVERIFY(!printed.contains("stderr-secret-4"));
}

void TestLogController::answerTextIsCutAfterItIsRedacted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("start");    // what the line shows first
    QTest::addColumn<QString>("secret");   // no piece of it survives
    // The rows are built around kLongestLogLine so that a secret or a surrogate pair straddles the
    // point where a line is cut.
    const qsizetype bound = MXRedaction::kLongestLogLine;
    const QString megabyte(1'000'000, QLatin1Char('m'));
    auto filler = [](qsizetype size) { return QString(size, QLatin1Char('x')); };
    QTest::newRow("a megabyte of an answer")
        << QStringLiteral("**Error: 500 : ") + megabyte << QStringLiteral("**Error: 500 : mmm") << QString();
    // The token starts 20 characters before the bound, so cutting first would keep its start.
    // Redacting first must remove it, and not even its first five characters may remain.
    QTest::newRow("a token across the cut")
        << filler(bound - 20) + QStringLiteral("\"access_token\": \"tok-secret-5\" ") + megabyte
        << QStringLiteral("xxx") << QStringLiteral("tok-s");
    // A build credential is taken out only whole: cut first, its start
    // would stay.
    QTest::newRow("a build credential across the cut")
        << filler(bound - 8) + QStringLiteral("consumer-secret-value-xyz ") + megabyte << QStringLiteral("xxx")
        << QStringLiteral("consumer");
    // The emoji's two UTF-16 units fall at bound - 1 and bound, so a cut exactly at the bound
    // would split the pair.
    QTest::newRow("a surrogate pair at the cut")
        << filler(bound - 1) + QStringLiteral("\U0001F600") + megabyte << QStringLiteral("xxx") << QString();
}

// Each line quotes at most a few hundred characters of what it is given,
// after its secrets are out: in the console, and on stderr without one.
void TestLogController::answerTextIsCutAfterItIsRedacted()
{
    QFETCH(QString, text);
    QFETCH(QString, start);
    QFETCH(QString, secret);
    MXEndpoints::setCredential(MXEndpoints::ConsumerSecret, QStringLiteral("consumer-secret-value-xyz"));
    m_log->log(text);
    // The newest line is the one just logged.
    const QString shown = m_log->lines().last();
    // printToStderr is given the same text, so the stderr path is held to the same bound and the
    // same order of redacting before cutting.
    const QString printed = QString::fromLocal8Bit(capturedStderr([&text] { MXLogSink::printToStderr(text); })).trimmed();
    // Only the length of the prefix matters here; the sample time is never compared.
    const qsizetype timeLength = QStringLiteral("14:05 | ").size();
    for (const QString &line : {shown.mid(timeLength), printed}) {
        // A line may be at most the bound plus the one ellipsis character added at its end.
        QVERIFY2(line.size() <= MXRedaction::kLongestLogLine + 1, qPrintable(QString::number(line.size())));
        QVERIFY(line.endsWith(QChar(0x2026)));
        // The character before the ellipsis must not be a lone high surrogate, which a cut through
        // the emoji would leave behind.
        QVERIFY(!line.at(line.size() - 2).isHighSurrogate());
        QVERIFY(line.startsWith(start));
        if (!secret.isEmpty())
            QVERIFY2(!line.contains(secret), qPrintable(line.right(40)));
    }
}

void TestLogController::errorLinesRenderRed()
{
    // Checks the rendered pixels rather than formats. Before any error line the grabbed view has
    // no reddish pixel, and after one it must have some.
    QWidget *view = m_view.get();
    view->resize(420, 260);
    m_log->log(QStringLiteral("Sent: [Twitter Timeline (me)]"));
    // The meter and reset label are filled so the first shot includes them; they must not show red
    // themselves.
    m_log->setAvailable(350);
    m_log->remaining(120);
    m_log->resets(QStringLiteral("01:05"));
    QVERIFY(!hasReddishPixel(view->grab().toImage()));
    m_log->logError(QStringLiteral("**Error: The operation couldn’t be completed. (HTTP error 503.)"));
    m_log->log(QStringLiteral("Sent: [Twitter Mentions (Self)]"));
    const QImage shot = view->grab().toImage();
    QVERIFY(hasReddishPixel(shot));
    // For a look at the console by eye.
    if (const QByteArray dir = qgetenv("MURMEX_SHOT_DIR"); !dir.isEmpty())
        shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/log-console.png"));
}

QTEST_MAIN(TestLogController)
#include "tst_logcontroller.moc"
