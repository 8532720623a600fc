// The composer: the hub's menu opens it, the counter and its texts, the type
// menu's titles and targets, sending every post type through the engines
// against the fake service, the answers, failures that keep the text, the
// styling of its text, and the question before the user's text is lost.
#include "ComposerHub.h"

#include "controls/MXElidingComboBox.h"
#include "controls/MXProgressIndicator.h"
#include "core/MXTheme.h"
#include "platform/MXURLRequest.h"
#include "support/QuestionAnswerer.h"
#include "support/ShownToolTip.h"
#include "support/TestKeyboard.h"
#include "support/TestShots.h"
#include "support/TestWait.h"
#include "window/MXPostStyling.h"
#include "window/MXWindowController.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QScreen>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>

// Registering FakeResponse as a metatype lets it be a QTest data column, both in addColumn and in
// QFETCH.
Q_DECLARE_METATYPE(FakeResponse)

namespace {

const QString kUpdate = QStringLiteral("/1/statuses/update.json");
const QString kDirectMessage = QStringLiteral("/1/direct_messages/new.json");
// init serves this body for every status update, so a post succeeds unless a test sets or queues
// another answer for the path.
const QByteArray kPostedStatus = R"({"id":1,"id_str":"1","text":"hi","user":{"screen_name":"alice"}})";

QString repeated(int count)
{
    // A count of 0 gives an empty string. The rows use exact counts, such as 140 and 141, to sit
    // on either side of a limit.
    return QString(count, QLatin1Char('a'));
}

// Searches only the direct actions of each top-level menu of the hub and matches the title
// exactly. It returns the first match, or nullptr, which the callers check with QVERIFY.
QAction *menuAction(MXMurmex *hub, const QString &title)
{
    for (QMenu *menu : hub->mainMenu()) {
        for (QAction *action : menu->actions()) {
            if (action->text() == title)
                return action;
        }
    }
    return nullptr;
}

// Only visible composers count, so a window that has been hidden but not yet deleted is left out.
QList<MXPostWindow *> openComposers()
{
    QList<MXPostWindow *> found;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *composer = qobject_cast<MXPostWindow *>(window); composer && composer->isVisible())
            found.append(composer);
    }
    return found;
}

QMessageBox *sheetOf(MXPostWindow *composer)
{
    // Null while no error sheet is shown. lengthIsCheckedBeforeSending reads null as "the post
    // went out".
    return composer->findChild<QMessageBox *>(QStringLiteral("errorSheet"));
}

bool itemEnabled(MXPostWindow *composer, int tag)
{
    // Items are found by the type tag stored as their data. The tag has to be in the menu, and the
    // menu's model has to be a QStandardItemModel.
    auto *model = qobject_cast<QStandardItemModel *>(composer->typeMenu()->model());
    return model->item(composer->typeMenu()->findData(tag))->isEnabled();
}

QString itemTitle(MXPostWindow *composer, int tag)
{
    return composer->typeMenu()->itemText(composer->typeMenu()->findData(tag));
}

// Whether the label's drawn text has a clearly red pixel.
bool drawsRed(QWidget *label)
{
    // grab() renders the label off screen, so this needs no visible window.
    const QImage shot = label->grab().toImage();
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            // Pure red passes and black text fails. The wide margins allow for the antialiased
            // edges of glyphs.
            if (pixel.red() > 200 && pixel.green() < 80 && pixel.blue() < 80)
                return true;
        }
    }
    return false;
}

// Counts the times the window is asked to close.
class CloseCounter : public QObject
{
public:
    // The number of Close events seen. The filter returns false, so each close still reaches the
    // window.
    int closes = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            ++closes;
        return false;
    }
};

// Whether the character at the position is drawn, in the window as the
// screen shows it, in that colour rather than the other: its darkest pixel
// is the glyph's own colour.
bool drawnIn(const QImage &shot, QTextEdit *editor, int position, const QColor &colour, const QColor &other)
{
    // The glyph's cell runs across from the cursor rectangle at the position to the one after it.
    // This only holds while both are on the same line, so callers skip line ends.
    QTextCursor at(editor->document());
    at.setPosition(position);
    const QRect before = editor->cursorRect(at);
    at.setPosition(position + 1);
    const QRect after = editor->cursorRect(at);
    // The shot covers the whole window, so viewport coordinates are moved into window coordinates
    // before any pixel is read.
    const QPoint origin = editor->viewport()->mapTo(editor->window(), QPoint(0, 0));
    // The search starts from white, so a cell holding only background keeps a light colour and is
    // judged by its distance to the two colours.
    QColor darkest = Qt::white;
    // Lines of some fonts (Nimbus Sans) overlap by a pixel: the rows shared
    // with the line above and the line below are theirs as much.
    for (int y = before.top() + 1; y < before.bottom(); ++y) {
        for (int x = before.left(); x < after.left(); ++x) {
            const QColor pixel = shot.pixelColor(origin + QPoint(x, y));
            if (pixel.lightness() < darkest.lightness())
                darkest = pixel;
        }
    }
    const auto distance = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    // Uses the summed RGB distance. For example, darkest (0,0,230) is 25 from (0,0,255) but 230
    // from black, so it counts as drawn in the first colour.
    return distance(darkest, colour) < distance(darkest, other);
}

// A styled run of the editor's text as its paragraph draws it.
struct StyledRun
{
    int start = 0;
    QString text;
    QTextCharFormat format;
};

// The styled runs of the editor's text, in text order.
QList<StyledRun> styledRuns(QTextEdit *editor)
{
    // Reads the formats set on each paragraph's layout rather than the document's character
    // formats. It stays empty until the styler has run.
    QList<StyledRun> runs;
    for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next()) {
        for (const QTextLayout::FormatRange &range : block.layout()->formats())
            runs.append({block.position() + range.start, block.text().mid(range.start, range.length), range.format});
    }
    return runs;
}

// The middle of the character at that position, in the editor's viewport.
QPoint pointAt(QTextEdit *editor, int position)
{
    QTextCursor at(editor->document());
    at.setPosition(position);
    const QRect before = editor->cursorRect(at);
    at.setPosition(position + 1);
    // The x is midway between the two cursor rectangles and the y is the line's middle. The next
    // character has to be on the same line.
    return QPoint((before.left() + editor->cursorRect(at).left()) / 2, before.center().y());
}

} // namespace

class TestPostWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void newTweetMenuOpensTheComposerAndSends();
    void counter_data();
    void counter();
    void counterFollowsWhatTheProgramSets_data();
    void counterFollowsWhatTheProgramSets();
    void lengthIsCheckedBeforeSending_data();
    void lengthIsCheckedBeforeSending();
    void everyTypeReachesItsService_data();
    void everyTypeReachesItsService();
    void typeMenuFollowsServiceAndTarget();
    void directMessageStartsWithTheNameWhenAsked_data();
    void directMessageStartsWithTheNameWhenAsked();
    void directMessagePrefixDropsTheReply();
    void twoSuccessCallbacksCloseTheWindowOnce();
    void microblogFailureKeepsTheText();
    void microblogUnreadableAnswerKeepsTheText_data();
    void microblogUnreadableAnswerKeepsTheText();
    void socialNetworkErrorAnswerKeepsTheText_data();
    void socialNetworkErrorAnswerKeepsTheText();
    void editorTakesTheThemeAndStylesItsText();
    void linksOnWrappedLinesAreStyled_data();
    void linksOnWrappedLinesAreStyled();
    void tagsShowAndOpenTheirSearch();
    void toolbarTextsShowWholeAtEveryWidth_data();
    void toolbarTextsShowWholeAtEveryWidth();
    void closingAsksOnlyForTheUsersText_data();
    void closingAsksOnlyForTheUsersText();
    void answerAtQuitDecidesTheQuit_data();
    void answerAtQuitDecidesTheQuit();

private:
    // Each test gets a fresh ComposerHub with its fake service. cleanup destroys it before the
    // next one is built.
    std::unique_ptr<ComposerHub> m_env;
};

void TestPostWindow::init()
{
    m_env = std::make_unique<ComposerHub>();
    m_env->service->setResponse("POST", kUpdate, FakeResponse::json(kPostedStatus));
    // Default answers for both microblogging paths, so a post of these types succeeds unless a
    // test sets another answer.
    m_env->service->setResponse("POST", kDirectMessage, FakeResponse::json(R"({"id":2,"text":"hi"})"));
}

void TestPostWindow::cleanup()
{
    m_env.reset();
}

void TestPostWindow::newTweetMenuOpensTheComposerAndSends()
{
    QAction *newTweet = menuAction(m_env->hub, QStringLiteral("New Tweet"));
    QVERIFY(newTweet);
    newTweet->trigger();
    // Triggering the menu item opens exactly one visible composer, as a new status update for the
    // microblogging service.
    QCOMPARE(openComposers().size(), 1);
    QPointer<MXPostWindow> composer = openComposers().first();
    QCOMPARE(composer->type(), int(MXPostWindow::StatusUpdate));
    QCOMPARE(composer->service(), MXPostWindow::kTwitterService);
    QCOMPARE(composer->typeMenu()->currentData().toInt(), int(MXPostWindow::StatusUpdate));

    QTest::keyClicks(composer->editTextView(), QStringLiteral("Hello from the composer & friends"));
    // The typed text is 33 characters, with the "&" counted as one, so 140 - 33 = 107.
    QCOMPARE(composer->lengthText()->text(), QStringLiteral("107 characters remaining"));
    QTest::mouseClick(composer->postButton(), Qt::LeftButton);

    QVERIFY(TestWait::waitFor([&] { return m_env->service->requestsTo("POST", kUpdate).size() == 1; }));
    const RecordedRequest sent = m_env->service->requestsTo("POST", kUpdate).first();
    // The form field decodes back to the typed text, so the "&" arrives as part of the value and
    // does not split the field.
    QCOMPARE(sent.formValue(QStringLiteral("status")), QStringLiteral("Hello from the composer & friends"));
    // The request is signed with the access token of the hub's account.
    QVERIFY(sent.header("Authorization").contains("oauth_token=\"12345-AliceTokenKey\""));
    // The QPointer is checked first, because the window may already be gone when the button is
    // read.
    QVERIFY(TestWait::waitFor([&] { return composer && composer->postButton()->text() == QStringLiteral("Sent!"); }));
    QVERIFY(!composer->postButton()->isEnabled());
    // After a success the window closes and deletes itself; the guarded pointer turns null.
    QVERIFY(TestWait::waitForDestroyed(composer.data()));
}

void TestPostWindow::counter_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<bool>("red");
    const QString emoji = QStringLiteral("\U0001F642");
    // With no text, the counter shows nothing at all, not "140 characters remaining".
    QTest::newRow("empty") << 10 << QString() << QString() << false;
    QTest::newRow("one character") << 10 << "a" << "139 characters remaining" << false;
    QTest::newRow("140") << 10 << repeated(140) << "0 characters remaining" << false;
    // The counter uses "characters" even for one, in both directions.
    QTest::newRow("141") << 10 << repeated(141) << "1 characters too long" << true;
    // An emoji is two code units, as the service counts it.
    QTest::newRow("emoji makes 140") << 11 << repeated(138) + emoji << "0 characters remaining" << false;
    QTest::newRow("emoji makes 141") << 12 << repeated(139) + emoji << "1 characters too long" << true;
    // The social-network types count against 420, not 140.
    QTest::newRow("420 on the social network") << 20 << repeated(420) << "0 characters remaining" << false;
    QTest::newRow("421 on the social network") << 22 << repeated(421) << "1 characters too long" << true;
}

void TestPostWindow::counter()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QString, counter);
    QFETCH(bool, red);
    // Opened with a name, a user id and reply id "9". The field is cleared because an opener may
    // already have put text in it.
    MXPostWindow *composer = ComposerHub::open(type, QStringLiteral("Bob"), QStringLiteral("bob"), QStringLiteral("9"));
    composer->editTextView()->clear();
    composer->addToEditField(text);
    QCOMPARE(composer->lengthText()->text(), counter);
    // The colour is checked twice, in the palette here and in the drawn pixels by drawsRed, so a
    // palette that is never painted would fail.
    QCOMPARE(composer->lengthText()->palette().color(QPalette::WindowText), red ? QColor(Qt::red) : QColor(Qt::black));
    QCOMPARE(drawsRed(composer->lengthText()), red);
    // addToEditField puts the text in unchanged, with no prefix or trimming.
    QCOMPARE(composer->editTextView()->toPlainText(), text);
}

// Openers put text in before they choose the type, and may choose it again:
// the counter always reads against the limit of the type in force.
void TestPostWindow::counterFollowsWhatTheProgramSets_data()
{
    QTest::addColumn<QList<int>>("types");   // set one after the other, after the text
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<bool>("red");
    const QString quoted = QStringLiteral("RT @bob Found the heron, third step from the top");
    QTest::newRow("quoted repost")
        << QList<int>{10} << quoted << QStringLiteral("%1 characters remaining").arg(140 - quoted.size()) << false;
    QTest::newRow("quoted repost too long for a status")
        << QList<int>{10} << repeated(150) << "10 characters too long" << true;
    QTest::newRow("social-network repost") << QList<int>{20} << quoted
                                           << QStringLiteral("%1 characters remaining").arg(420 - quoted.size())
                                           << false;
    // A status, then a wall post: the 420 limit is in force, so 420 - 150 = 270 remaining.
    QTest::newRow("status, then a wall post") << QList<int>{10, 22} << repeated(150) << "270 characters remaining"
                                              << false;
    // The other way round, the status limit wins: 150 - 140 = 10 too long.
    QTest::newRow("wall post, then a status") << QList<int>{22, 10} << repeated(150) << "10 characters too long"
                                              << true;
}

void TestPostWindow::counterFollowsWhatTheProgramSets()
{
    QFETCH(QList<int>, types);
    QFETCH(QString, text);
    QFETCH(QString, counter);
    QFETCH(bool, red);
    // Built directly rather than through ComposerHub::open, so the text goes in before any type is
    // set, as some openers do.
    auto *composer = new MXPostWindow;
    composer->loadWindow();
    composer->setReplyID(QStringLiteral("9"));
    composer->addToEditField(text);
    // Each type is applied in turn, and the counter has to reflect the last one.
    for (const int type : std::as_const(types))
        composer->setType(type);
    QCOMPARE(composer->lengthText()->text(), counter);
    QCOMPARE(composer->lengthText()->palette().color(QPalette::WindowText), red ? QColor(Qt::red) : QColor(Qt::black));
}

void TestPostWindow::lengthIsCheckedBeforeSending_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");   // empty: the post goes out
    // Empty text never goes out. The check runs inside post(), so the sheet exists as soon as
    // post() returns.
    QTest::newRow("empty") << 10 << QString() << MXPostWindow::kEmptyMessage;
    QTest::newRow("141") << 10 << repeated(141) << MXPostWindow::kTooLongMessage;
    QTest::newRow("140") << 10 << repeated(140) << QString();
    QTest::newRow("420 on the social network") << 20 << repeated(420) << QString();
    QTest::newRow("421 on the social network") << 20 << repeated(421) << MXPostWindow::kTooLongMessage;
}

void TestPostWindow::lengthIsCheckedBeforeSending()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QString, message);
    // Answers the social-network path that type 20 posts to, so the rows within the limit can
    // succeed.
    m_env->service->setResponse("POST", QStringLiteral("/me/feed"), FakeResponse::json(R"({"id":"1_2"})"));
    QPointer<MXPostWindow> composer = ComposerHub::open(type);
    composer->addToEditField(text);
    composer->post();
    if (message.isEmpty()) {
        QVERIFY(TestWait::waitFor([&] { return m_env->service->requestCount() == 1; }));
        QVERIFY(!sheetOf(composer));
        return;
    }
    QMessageBox *sheet = sheetOf(composer);
    QVERIFY(sheet);
    QCOMPARE(sheet->windowTitle(), QStringLiteral("Error"));
    QCOMPARE(sheet->informativeText(), message);
    // The sheet is modal to the composer only, not to the whole application.
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    // Waiting a little makes sure no request leaves late after the error sheet.
    TestWait::settle(50);
    // A rejected post reaches the service with no request at all, and its text stays in the field.
    QCOMPARE(m_env->service->requestCount(), 0);
    QVERIFY(composer->isVisible());
    QCOMPARE(composer->editTextView()->toPlainText(), text);
}

void TestPostWindow::everyTypeReachesItsService_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("path");
    // name=value pairs the request must carry, in its body or its query.
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("absent");
    // A plain status must not carry in_reply_to_status_id at all, not even empty.
    QTest::newRow("status") << 10 << kUpdate << QStringList{"status=a & b"} << QStringList{"in_reply_to_status_id"};
    QTest::newRow("reply carries the status id")
        << 11 << kUpdate << QStringList{"status=a & b", "in_reply_to_status_id=1234567890123456789"} << QStringList{};
    // A direct message names its recipient by the user id given to open, the third argument.
    QTest::newRow("direct message") << 12 << kDirectMessage << QStringList{"text=a & b", "user=bob"} << QStringList{};
    // The social network's fields, the access token among them, travel in the query, not the body.
    QTest::newRow("social status") << 20 << "/me/feed" << QStringList{"message=a & b", "access_token=fb-token-123"}
                                   << QStringList{};
    // A comment's path is built from the reply id, and a wall post's path from the user id.
    QTest::newRow("comment") << 21 << "/1234567890123456789/comments" << QStringList{"message=a & b"} << QStringList{};
    QTest::newRow("wall post") << 22 << "/bob/feed" << QStringList{"message=a & b"} << QStringList{};
}

void TestPostWindow::everyTypeReachesItsService()
{
    QFETCH(int, type);
    QFETCH(QString, path);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, absent);
    m_env->service->setResponse("POST", path, FakeResponse::json(R"({"id":"1_2"})"));
    QPointer<MXPostWindow> composer =
        ComposerHub::open(type, QStringLiteral("Bob"), QStringLiteral("bob"), QStringLiteral("1234567890123456789"));
    composer->editTextView()->clear();
    composer->addToEditField(QStringLiteral("a & b"));
    composer->post();
    QVERIFY(TestWait::waitFor([&] { return m_env->service->requestsTo("POST", path).size() == 1; }));
    const RecordedRequest sent = m_env->service->requestsTo("POST", path).first();
    // Types numbered from kFirstFacebookType on are the social network's. Their fields are read
    // from the query, and the others from the form body.
    const bool social = type >= MXPostWindow::kFirstFacebookType;
    for (const QString &field : fields) {
        const QString name = field.section(QLatin1Char('='), 0, 0);
        // section splits at the first '=', so a value that itself holds '=' would stay whole.
        const QString value = field.section(QLatin1Char('='), 1);
        QCOMPARE(social ? sent.queryValue(name) : sent.formValue(name), value);
    }
    for (const QString &name : absent)
        QVERIFY2(!sent.body.contains(name.toUtf8()), sent.body.constData());
    if (social)
        QCOMPARE(composer->statusText()->text(), MXPostWindow::kSendingText);
    QVERIFY(TestWait::waitForDestroyed(composer.data()));
}

void TestPostWindow::typeMenuFollowsServiceAndTarget()
{
    MXPostWindow *composer =
        ComposerHub::open(MXPostWindow::Reply, QStringLiteral("Bob"), QStringLiteral("bob"), QStringLiteral("77"));
    QCOMPARE(itemTitle(composer, MXPostWindow::Reply), QStringLiteral("Reply to Bob"));
    QCOMPARE(itemTitle(composer, MXPostWindow::DirectMessage), QStringLiteral("Send Message to Bob"));
    QVERIFY(itemEnabled(composer, MXPostWindow::Reply));
    QVERIFY(itemEnabled(composer, MXPostWindow::DirectMessage));
    // Comments and wall posts need a social-network target, so they stay disabled for a
    // microblogging one.
    QVERIFY(!itemEnabled(composer, MXPostWindow::Comment));
    QVERIFY(!itemEnabled(composer, MXPostWindow::WallPost));
    QCOMPARE(itemTitle(composer, MXPostWindow::Comment), QStringLiteral("Comment on a Post"));
    QCOMPARE(itemTitle(composer, MXPostWindow::WallPost), QStringLiteral("Write on a User's Wall"));

    // Within one service nothing is forgotten.
    composer->setType(MXPostWindow::DirectMessage);
    QCOMPARE(composer->user(), QStringLiteral("Bob"));
    QCOMPARE(composer->replyID(), QStringLiteral("77"));

    // The user picks a social-network type: the microblogging target goes,
    // the user id stays, and the counter follows the new limit.
    composer->addToEditField(repeated(200));
    // setCurrentIndex alone does not emit activated, which Qt sends only for the user's choice, so
    // the test emits it to stand for the user's pick.
    composer->typeMenu()->setCurrentIndex(composer->typeMenu()->findData(MXPostWindow::FacebookStatus));
    Q_EMIT composer->typeMenu()->activated(composer->typeMenu()->currentIndex());
    QCOMPARE(composer->service(), MXPostWindow::kFacebookService);
    QVERIFY(composer->user().isEmpty());
    QVERIFY(composer->replyID().isEmpty());
    QCOMPARE(composer->userID(), QStringLiteral("bob"));
    // The 200 letters follow the 5 characters the field already held, so 420 - 205 remain.
    QCOMPARE(composer->lengthText()->text(), QStringLiteral("%1 characters remaining").arg(420 - 205));
    QCOMPARE(itemTitle(composer, MXPostWindow::Reply), QStringLiteral("Reply to a Tweet"));
    QCOMPARE(itemTitle(composer, MXPostWindow::DirectMessage), QStringLiteral("Send Message to a User"));
    // With the target cleared, all four target-bound types are disabled. A failing tag is named in
    // the message.
    for (const int tag : {MXPostWindow::Reply, MXPostWindow::DirectMessage, MXPostWindow::Comment,
                          MXPostWindow::WallPost})
        QVERIFY2(!itemEnabled(composer, tag), qPrintable(QString::number(tag)));

    // A social-network target names the comment and wall items.
    MXPostWindow *wall =
        ComposerHub::open(MXPostWindow::WallPost, QStringLiteral("Carol"), QStringLiteral("42"), QStringLiteral("42_7"));
    QCOMPARE(itemTitle(wall, MXPostWindow::Comment), QStringLiteral("Comment on Carol's Post"));
    QCOMPARE(itemTitle(wall, MXPostWindow::WallPost), QStringLiteral("Write on Carol's Wall"));
    QVERIFY(itemEnabled(wall, MXPostWindow::Comment));
    QVERIFY(itemEnabled(wall, MXPostWindow::WallPost));
    QVERIFY(!itemEnabled(wall, MXPostWindow::Reply));
}

void TestPostWindow::directMessageStartsWithTheNameWhenAsked_data()
{
    QTest::addColumn<int>("autoReplyText");
    QTest::addColumn<QString>("text");
    // With the setting on, a direct message starts with "@", the user id (not the name) and a
    // space. With it off, the field is empty.
    QTest::newRow("on") << 1 << "@bob ";
    QTest::newRow("off") << 0 << "";
}

void TestPostWindow::directMessageStartsWithTheNameWhenAsked()
{
    QFETCH(int, autoReplyText);
    QFETCH(QString, text);
    // The setting is read when the composer opens, so it is set before open.
    MXUserDefaults::standard()->setObject(QStringLiteral("autoReplyText"), autoReplyText);
    MXPostWindow *composer = ComposerHub::open(MXPostWindow::DirectMessage, QStringLiteral("Bob"), QStringLiteral("bob"));
    QCOMPARE(composer->editTextView()->toPlainText(), text);
}

void TestPostWindow::closingAsksOnlyForTheUsersText_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("asks");
    // Only text beyond what the opener put in counts as the user's. Blanks alone do not count.
    QTest::newRow("empty new post") << "new" << "" << false;
    QTest::newRow("only blanks typed") << "new" << "   " << false;
    QTest::newRow("words typed") << "new" << "half a thought" << true;
    QTest::newRow("reply holding only its mention") << "reply" << "" << false;
    QTest::newRow("reply with words after the mention") << "reply" << "thanks!" << true;
    QTest::newRow("repost as the item put it") << "repost" << "" << false;
    QTest::newRow("repost with a word of one's own") << "repost" << " yes" << true;
}

void TestPostWindow::closingAsksOnlyForTheUsersText()
{
    QFETCH(QString, opener);
    QFETCH(QString, typed);
    QFETCH(bool, asks);
    // Replies then start with their mention, which is still not the user's own text.
    MXUserDefaults::standard()->setObject(QStringLiteral("autoReplyText"), 1);
    // Each way of closing gets a fresh composer, so an answer given for one way cannot affect the
    // next.
    enum Way { Button, Escape, CloseKey };
    for (const Way way : {Button, Escape, CloseKey}) {
        QPointer<MXPostWindow> composer;
        if (opener == QLatin1String("reply")) {
            composer = ComposerHub::open(MXPostWindow::Reply, QStringLiteral("Bob"), QStringLiteral("bob"),
                                         QStringLiteral("555"));
        } else {
            // The repost text goes in before setType, in the order openers use.
            composer = new MXPostWindow;
            composer->loadWindow();
            if (opener == QLatin1String("repost"))
                composer->addToEditField(QStringLiteral("RT @bob lunch at noon"));
            composer->setType(MXPostWindow::StatusUpdate);
        }
        // The window has to be exposed before key events reach the editor.
        QVERIFY(QTest::qWaitForWindowExposed(composer));
        // The cursor moves to the end, so typed text follows whatever the opener put in.
        composer->editTextView()->moveCursor(QTextCursor::End);
        QTest::keyClicks(composer->editTextView(), typed);
        // Kept for comparison after Cancel, which has to leave the text exactly as it was.
        const QString text = composer->editTextView()->toPlainText();
        // holdsUserText has to agree with whether closing asks.
        QCOMPARE(composer->holdsUserText(), asks);
        auto closeIt = [&] {
            if (way == Button)
                composer->close();
            else if (way == Escape)
                QTest::keyClick(composer->editTextView(), Qt::Key_Escape);
            else
                QTest::keySequence(composer->editTextView(), QKeySequence::Close);
        };
        // With nothing of the user's, the window goes without a question, and the guarded pointer
        // turns null.
        closeIt();
        if (!asks) {
            QVERIFY(TestWait::waitFor([&] { return !composer; }));
            continue;
        }
        // Asked first; Cancel keeps the window and the text.
        QMessageBox *question = composer->discardQuestion();
        // The message names the way of closing that failed to ask.
        QVERIFY2(question, qPrintable(QStringLiteral("way %1").arg(int(way))));
        QVERIFY(TestWait::waitFor([question] { return question->isVisible(); }));
        QCOMPARE(question->text(), QStringLiteral("Discard this post?"));
        // Exactly two buttons, Discard and Cancel, with these texts.
        QCOMPARE(question->buttons().size(), 2);
        QCOMPARE(question->button(QMessageBox::Discard)->text(), QStringLiteral("Discard"));
        QCOMPARE(question->button(QMessageBox::Cancel)->text(), QStringLiteral("Cancel"));
        // Pictures are saved only when the variable names a folder, and only for the button way,
        // so one run gives one pair.
        if (const QString folder = qEnvironmentVariable("MURMEX_SHOT_DIR"); !folder.isEmpty() && way == Button) {
            // For a person to look at.
            QDir().mkpath(folder);
            composer->grab().save(QDir(folder).filePath(QStringLiteral("composer-asking.png")));
            question->grab().save(QDir(folder).filePath(QStringLiteral("discard-question.png")));
        }
        QTest::mouseClick(question->button(QMessageBox::Cancel), Qt::LeftButton);
        // Cancel removes the question, and the window and its text stay as they were.
        QVERIFY(TestWait::waitFor([&] { return !composer->discardQuestion(); }));
        QVERIFY(composer->isVisible());
        QCOMPARE(composer->editTextView()->toPlainText(), text);
        // Asked again; Discard closes it.
        closeIt();
        // A second close asks again with a fresh question. Discard then destroys the window.
        QVERIFY(TestWait::waitFor([&] { return composer->discardQuestion() && composer->discardQuestion()->isVisible(); }));
        QTest::mouseClick(composer->discardQuestion()->button(QMessageBox::Discard), Qt::LeftButton);
        QVERIFY(TestWait::waitFor([&] { return !composer; }));
    }
}

void TestPostWindow::answerAtQuitDecidesTheQuit_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("quits");
    QTest::newRow("Discard") << "Discard" << true;
    QTest::newRow("Cancel") << "Cancel" << false;
}

// Quitting once (Ctrl+Q on desktops, which the offscreen platform does not
// bind, or the menu item) while a composer holds the user's text: the
// composer asks, and its answer decides. Discard ends the program; Cancel
// leaves every window as it was.
void TestPostWindow::answerAtQuitDecidesTheQuit()
{
    QFETCH(QString, answer);
    QFETCH(bool, quits);
    // Exit codes that tell the outcomes apart: 0 when the quit went through, kStillRunning when
    // the program was still running after the answer, and kNothingAsked when nothing happened
    // within ten seconds.
    constexpr int kStillRunning = 7;
    constexpr int kNothingAsked = 8;
    QMainWindow *main = m_env->hub->mainController()->window();
    // The main window is shown so that its visibility afterwards tells whether the quit went
    // through.
    main->show();
    QPointer<MXPostWindow> composer = ComposerHub::open(MXPostWindow::StatusUpdate);
    // The editor has focus before typing, so the composer holds the user's text when the quit
    // comes.
    QVERIFY(TestKeyboard::showWithFocusIn(*composer, composer->editTextView()));
    QTest::keyClicks(composer->editTextView(), QStringLiteral("half a thought"));

    // Until the question has its answer, every other window stays.
    bool othersStayWhileAsking = false;
    // Every question is answered with the button named by the row, and the main window's state is
    // recorded at that moment.
    const QuestionAnswerer user([&](QMessageBox *) {
        othersStayWhileAsking = main->isVisible();
        return answer;
    });
    // The program runs as it does for the user. Once the question has been
    // answered, a program that is still running is told to stop, and says so.
    QObject running;
    QAction *quit = menuAction(m_env->hub, QStringLiteral("Quit Murmex"));
    QVERIFY(quit);
    // Queued, so the quit starts inside the event loop run below, as it would for the user.
    QTimer::singleShot(0, quit, &QAction::trigger);
    QTimer look;
    connect(&look, &QTimer::timeout, &running, [&] {
        // Once a question has been answered and no question is open, a program still running is
        // stopped. The exit is queued, so a quit already under way finishes first.
        if (!user.asked().isEmpty() && !(composer && composer->discardQuestion()))
            QMetaObject::invokeMethod(&running, [] { QCoreApplication::exit(kStillRunning); }, Qt::QueuedConnection);
    });
    look.start(20);
    // A guard: if nothing happens within ten seconds, the loop ends with kNothingAsked, and the
    // checks below fail.
    QTimer::singleShot(10000, &running, [] { QCoreApplication::exit(kNothingAsked); });
    // Runs the application's own loop. It returns the code passed to exit, or 0 when the quit ends
    // the program.
    const int status = QCoreApplication::exec();

    // Exactly one question is asked; its recorded text ends in a newline.
    QCOMPARE(user.asked(), QStringList{QStringLiteral("Discard this post?\n")});
    QVERIFY(othersStayWhileAsking);
    QCOMPARE(status, quits ? 0 : kStillRunning);
    QCOMPARE(main->isVisible(), !quits);
    // On Discard the composer is gone or hidden. On Cancel it stays, with its text.
    QCOMPARE(composer && composer->isVisible(), !quits);
    if (!quits)
        QCOMPARE(composer->editTextView()->toPlainText(), QStringLiteral("half a thought"));
}

void TestPostWindow::directMessagePrefixDropsTheReply()
{
    MXPostWindow *composer =
        ComposerHub::open(MXPostWindow::Reply, QStringLiteral("Bob"), QStringLiteral("bob"), QStringLiteral("555"));
    composer->editTextView()->clear();
    // "d bob" alone leaves the reply id alone: the prefix counts only once text follows it.
    QTest::keyClicks(composer->editTextView(), QStringLiteral("d bob"));
    QCOMPARE(composer->replyID(), QStringLiteral("555"));
    QTest::keyClicks(composer->editTextView(), QStringLiteral(" see you"));
    // The rest of the message turns the reply into a direct message by prefix, so the reply id is
    // dropped.
    QVERIFY(composer->replyID().isEmpty());
    composer->post();
    QVERIFY(TestWait::waitFor([&] { return m_env->service->requestsTo("POST", kUpdate).size() == 1; }));
    const RecordedRequest sent = m_env->service->requestsTo("POST", kUpdate).first();
    QCOMPARE(sent.formValue(QStringLiteral("status")), QStringLiteral("d bob see you"));
    // Sent as a status update holding the prefix, with no reply id in the body.
    QVERIFY(!sent.body.contains("in_reply_to_status_id"));
}

void TestPostWindow::twoSuccessCallbacksCloseTheWindowOnce()
{
    QPointer<MXPostWindow> composer = ComposerHub::open(MXPostWindow::StatusUpdate);
    CloseCounter counter;
    // Counts the Close events the window gets.
    composer->installEventFilter(&counter);
    composer->addToEditField(QStringLiteral("once"));
    composer->post();
    QVERIFY(TestWait::waitForDestroyed(composer.data()));
    // After the window is destroyed, a short wait lets a second success callback arrive. It must
    // not close the window again.
    TestWait::settle(100);
    QCOMPARE(counter.closes, 1);
}

void TestPostWindow::microblogFailureKeepsTheText()
{
    // The queued 403 answers the first post only. The resend gets init's success answer, as the
    // two requests counted below show.
    m_env->service->enqueueResponse("POST", kUpdate, FakeResponse::json(R"({"error":"Status is a duplicate."})", 403));
    QPointer<MXPostWindow> composer = ComposerHub::open(MXPostWindow::StatusUpdate);
    composer->addToEditField(QStringLiteral("same again"));
    composer->post();
    QVERIFY(TestWait::waitFor([&] { return composer->statusText()->text() == MXPostWindow::kErrorText; }));
    // The failure is logged with its HTTP status, and the window shows kErrorText.
    QVERIFY(m_env->logText().contains(QStringLiteral("**Error: The operation couldn’t be completed. (HTTP error 403.)")));
    TestWait::settle(100);
    QVERIFY(composer && composer->isVisible());
    QCOMPARE(composer->editTextView()->toPlainText(), QStringLiteral("same again"));
    // The window stays open, with its text and an enabled button, so the same text can be sent
    // again.
    QVERIFY(composer->postButton()->isEnabled());

    // It can be sent again, and then it goes.
    composer->post();
    QVERIFY(TestWait::waitForDestroyed(composer.data()));
    QCOMPARE(m_env->service->requestsTo("POST", kUpdate).size(), 2);
}

void TestPostWindow::microblogUnreadableAnswerKeepsTheText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("path");
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<QString>("logged");   // empty: a success
    const QString notJson = QStringLiteral("**Error: A Twitter answer could not be read (it is not JSON).");
    // The logged wording tells an empty answer apart from one that is not JSON.
    const QString empty = QStringLiteral("**Error: A Twitter answer could not be read (it is empty).");
    // A portal's sign-in page, or a proxy's, comes with a 200 of its own.
    const FakeResponse page =
        FakeResponse::withBody("text/html", "<html><body><h1>Sign in to the network</h1></body></html>");
    // Each microblogging type with its path and a body that reads as a success.
    const struct
    {
        const char *name;
        int type;
        QString path;
        QByteArray posted;
    } kinds[] = {{"status update", MXPostWindow::StatusUpdate, kUpdate, kPostedStatus},
                 {"reply", MXPostWindow::Reply, kUpdate, kPostedStatus},
                 {"direct message", MXPostWindow::DirectMessage, kDirectMessage, R"({"id":2,"text":"hi"})"}};
    for (const auto &kind : kinds) {
        QTest::addRow("%s, HTML page", kind.name) << kind.type << kind.path << page << notJson;
        QTest::addRow("%s, empty body", kind.name) << kind.type << kind.path << FakeResponse::json("") << empty;
        // The first half of the success body, which cannot be parsed as JSON.
        QTest::addRow("%s, truncated JSON", kind.name)
            << kind.type << kind.path << FakeResponse::json(kind.posted.left(kind.posted.size() / 2)) << notJson;
        // The whole body is a success: the window shows kSentTitle and closes.
        QTest::addRow("%s, posted", kind.name) << kind.type << kind.path << FakeResponse::json(kind.posted)
                                               << QString();
    }
}

// The service answers a post with what was posted: an answer that cannot be
// read says nothing of whether it went, so the text stays to be sent again.
void TestPostWindow::microblogUnreadableAnswerKeepsTheText()
{
    QFETCH(int, type);
    QFETCH(QString, path);
    QFETCH(FakeResponse, answer);
    QFETCH(QString, logged);
    // Replaces init's answer for this path for the whole test.
    m_env->service->setResponse("POST", path, answer);
    QPointer<MXPostWindow> composer =
        ComposerHub::open(type, QStringLiteral("Bob"), QStringLiteral("bob"), QStringLiteral("1234567890123456789"));
    composer->editTextView()->clear();
    composer->addToEditField(QStringLiteral("see you at eight"));
    composer->post();
    if (logged.isEmpty()) {
        QVERIFY(TestWait::waitFor([&] { return composer && composer->postButton()->text() == MXPostWindow::kSentTitle; }));
        QVERIFY(TestWait::waitForDestroyed(composer.data()));
        return;
    }
    QVERIFY(TestWait::waitFor([&] { return m_env->service->requestsTo("POST", path).size() == 1; }));
    // Stops waiting if the window goes as well, so a window that closed wrongly fails the next
    // check rather than running the wait out.
    QVERIFY(TestWait::waitFor([&] { return !composer || composer->statusText()->text() == MXPostWindow::kErrorText; }));
    TestWait::settle(100);
    QVERIFY(composer && composer->isVisible());
    QCOMPARE(composer->statusText()->text(), MXPostWindow::kErrorText);
    QVERIFY(composer->postButton()->text() != MXPostWindow::kSentTitle);
    QVERIFY(composer->postButton()->isEnabled());
    QCOMPARE(composer->editTextView()->toPlainText(), QStringLiteral("see you at eight"));
    // Each unreadable answer is logged once, not once per handler.
    QCOMPARE(m_env->logText().count(logged), 1);
}

void TestPostWindow::socialNetworkErrorAnswerKeepsTheText_data()
{
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<QString>("logged");   // empty: a success
    // The service answers errors with a 400 status; the engine hands on the body.
    const QByteArray unauthorized =
        R"({"error":{"message":"(#200) The user hasn't authorized the application","type":"OAuthException"}})";
    // The error object's message is logged after "**Error: ".
    QTest::newRow("error object") << FakeResponse::json(unauthorized, 400)
                                  << "**Error: (#200) The user hasn't authorized the application";
    // The other error form: error_msg is logged.
    QTest::newRow("error code") << FakeResponse::json(R"({"error_code":100,"error_msg":"Invalid parameter"})", 400)
                                << "**Error: Invalid parameter";
    QTest::newRow("posted") << FakeResponse::json(R"({"id":"1_2"})") << QString();
    // A bare true is read as a success, just like a body with an id.
    QTest::newRow("plain true") << FakeResponse::json("true") << QString();
    // The engine drops it and tells why; the composer no longer says it is
    // sending.
    FakeResponse tooLarge = FakeResponse::json(R"({"id":"1_2"})");
    // A Content-Length one byte over kMaxBodyBytes makes the engine drop the answer before reading
    // it.
    tooLarge.headers.append({QByteArray("Content-Length"), QByteArray::number(MXURLRequest::kMaxBodyBytes + 1)});
    QTest::newRow("past the size bound") << tooLarge << "**Error: The answer is larger than 16 MB. It is dropped.";
}

void TestPostWindow::socialNetworkErrorAnswerKeepsTheText()
{
    QFETCH(FakeResponse, answer);
    QFETCH(QString, logged);
    m_env->service->setResponse("POST", QStringLiteral("/me/feed"), answer);
    QPointer<MXPostWindow> composer = ComposerHub::open(MXPostWindow::FacebookStatus);
    composer->addToEditField(QStringLiteral("weekend!"));
    composer->post();
    if (logged.isEmpty()) {
        QVERIFY(TestWait::waitFor([&] { return composer && composer->postButton()->text() == MXPostWindow::kSentTitle; }));
        QVERIFY(TestWait::waitForDestroyed(composer.data()));
        return;
    }
    QVERIFY(TestWait::waitFor([&] { return composer->statusText()->text() == MXPostWindow::kErrorText; }));
    QVERIFY2(m_env->logText().contains(logged), qPrintable(m_env->logText()));
    // The access token never appears in the log, even though it travels in the request's query.
    QVERIFY(!m_env->logText().contains(ComposerHub::kFacebookToken));
    TestWait::settle(100);
    QVERIFY(composer && composer->isVisible());
    QCOMPARE(composer->editTextView()->toPlainText(), QStringLiteral("weekend!"));
    QVERIFY(composer->postButton()->isEnabled());
}

void TestPostWindow::editorTakesTheThemeAndStylesItsText()
{
    const std::shared_ptr<MXTheme> theme = m_env->hub->currentTheme();
    QVERIFY(theme);
    MXPostWindow *composer = ComposerHub::open(MXPostWindow::StatusUpdate);
    QTextEdit *editor = composer->editTextView();
    // The editor takes its background and text colours from the hub's current theme.
    QCOMPARE(editor->palette().color(QPalette::Base), theme->tweetBGColor());
    QCOMPARE(editor->palette().color(QPalette::Text), theme->mainColor());
    QCOMPARE(editor->font().family(), QStringLiteral("Helvetica"));
    QCOMPARE(editor->font().pointSize(), 12);
    QCOMPARE(editor->document()->documentMargin(), 10.0);

    QTest::keyClicks(editor, QStringLiteral("50% off #deal for @ann http://x.io/a)."));
    // Counted after typing and before styling, so any undo step that styling added would show up
    // below.
    const int undoSteps = editor->document()->availableUndoSteps();
    // The styling waits for a pause in the typing.
    QVERIFY(styledRuns(editor).isEmpty());
    // styledRuns lists runs in text order: tag, mention, link.
    QVERIFY(TestWait::waitFor([&] { return styledRuns(editor).size() == 3; }));
    const QList<StyledRun> runs = styledRuns(editor);
    QCOMPARE(runs.at(0).text, QStringLiteral("#deal"));
    QCOMPARE(runs.at(0).format.foreground().color(), theme->hashAttributes().foreground().color());
    // A tag's anchor leads to the service's search for the tag, with the # kept.
    QCOMPARE(runs.at(0).format.anchorHref(), m_env->service->baseUrl() + QStringLiteral("/search?q=#deal"));
    QCOMPARE(runs.at(1).text, QStringLiteral("@ann"));
    QCOMPARE(runs.at(1).format.foreground().color(), theme->replyAttributes().foreground().color());
    // A mention keeps the editor's font family and changes only its colour.
    QCOMPARE(runs.at(1).format.font().family(), QStringLiteral("Helvetica"));
    // The closing parenthesis and the full stop are left out of the link's run.
    QCOMPARE(runs.at(2).text, QStringLiteral("http://x.io/a"));
    QCOMPARE(runs.at(2).format.foreground().color(), theme->linkAttributes().foreground().color());
    // A link is coloured but has no anchor, so the editor opens nothing for it.
    QVERIFY(runs.at(2).format.anchorHref().isEmpty());

    // Styling is no edit: undo takes back what was typed, nothing else.
    QCOMPARE(editor->document()->availableUndoSteps(), undoSteps);

    // Editing moves the runs with their characters until the next restyle.
    QTextCursor start(editor->document());
    // Four characters go in before the tag. The formats move with their characters, so the first
    // run still reads "#deal".
    start.insertText(QStringLiteral("Now "));
    QCOMPARE(styledRuns(editor).at(0).text, QStringLiteral("#deal"));
    editor->undo();
    // One undo takes back the insertion, and the text is as typed before.
    QCOMPARE(editor->toPlainText(), QStringLiteral("50% off #deal for @ann http://x.io/a)."));
}

void TestPostWindow::linksOnWrappedLinesAreStyled_data()
{
    QTest::addColumn<QStringList>("typed");   // typed in pieces, a pause after each
    QTest::addColumn<bool>("pasted");          // each piece pasted rather than typed
    QTest::addColumn<int>("width");
    // The last link is typed in two pieces with a pause between them, so the styler runs once with
    // half a link.
    const QStringList three{"a http://x.io/s100", " b http://x.io/s101", " c http://exa", "mple.org/x d"};
    const QStringList shortened{"a http://127.0.0.1:8642/snip/s100", " b http://127.0.0.1:8642/snip/s101",
                                " c http://example.org/x d"};
    // A host of 40 letters forces the wrapping to break inside the first link.
    const QStringList broken{"a http://" + QString(40, QLatin1Char('a')) + "/s100 b", " http://example.org/x d"};
    // Widths from wide to narrow move the line breaks to different places in the links.
    for (const int width : {420, 260, 200, 150, 110}) {
        QTest::addRow("three links, %d wide", width) << three << false << width;
        QTest::addRow("short links, %d wide", width) << shortened << false << width;
        QTest::addRow("a link broken inside, %d wide", width) << broken << false << width;
    }
    // A piece ending in a newline is typed with Return, so the links stand in two paragraphs.
    QTest::addRow("after a hard line break")
        << QStringList{"a http://x.io/s100 b http://x.io/s101\n", "c http://example.org/x d"} << false << 200;
    // A paragraph of notes with its links, as one paste, in windows as wide
    // as desktops open them.
    const QString notes = "Notes from today http://x.io/s100 and the slides http://example.org/slides/"
                          + QString(60, QLatin1Char('q'))
                          + " then the recording http://127.0.0.1:8642/snip/s101 with its thread "
                            "http://example.org/thread/42 and the photos http://x.io/s102 d";
    for (const int width : {420, 560, 800})
        QTest::addRow("notes pasted, %d wide", width) << QStringList{notes} << true << width;
}

// Every character of every link is drawn in the link colour, whichever
// line the wrapping puts it on, with the desktop's "Helvetica" (Nimbus Sans)
// and with any other font.
void TestPostWindow::linksOnWrappedLinesAreStyled()
{
    QFETCH(QStringList, typed);
    QFETCH(bool, pasted);
    QFETCH(int, width);
    const std::shared_ptr<MXTheme> theme = m_env->hub->currentTheme();
    const QColor link = theme->linkAttributes().foreground().color();
    MXPostWindow *composer = ComposerHub::open(MXPostWindow::StatusUpdate);
    composer->resize(width, 320);
    QVERIFY(QTest::qWaitForWindowExposed(composer));
    QTextEdit *editor = composer->editTextView();
    // The suite runs this once with the fonts of fonts-urw-base35 and once
    // with fontconfig refusing them; each run says which it is.
    const QString urwFonts = qEnvironmentVariable("MURMEX_URW_FONTS");
    // With the variable unset, the font is not checked. "present" requires the URW family for the
    // editor's font; any other value requires a different one.
    if (!urwFonts.isEmpty()) {
        const QString family = QFontInfo(editor->font()).family();
        QVERIFY2(family.startsWith(QLatin1String("Nimbus Sans")) == (urwFonts == QLatin1String("present")),
                 qPrintable(QStringLiteral("\"Helvetica\" is %1 in a run with the URW fonts %2").arg(family, urwFonts)));
    }
    // Each piece is a copy, so chopping its newline leaves the data row unchanged.
    for (QString piece : typed) {
        const bool lineBreak = piece.endsWith(QLatin1Char('\n'));
        if (lineBreak)
            piece.chop(1);
        if (pasted) {
            QApplication::clipboard()->setText(piece);
            // Pasting goes through the clipboard and the Paste key sequence, as a user's paste
            // would.
            QTest::keySequence(editor, QKeySequence::Paste);
        } else {
            QTest::keyClicks(editor, piece);
        }
        if (lineBreak)
            QTest::keyClick(editor, Qt::Key_Return);
        // A pause in the typing: the styling runs.
        TestWait::settle(150);
    }
    const QString text = editor->toPlainText();
    // The text joins the pieces exactly, with Return giving the same newline that the piece
    // carried.
    QCOMPARE(text, typed.join(QString()));
    // Where the links are, by the composer's own rules.
    const QList<MXPostStyling::Span> links = MXPostStyling::links(text);
    QCOMPARE(links.size(), text.count(QLatin1String("http://")));
    TestWait::settle(50);
    // Grabbed from the screen rather than rendered by the widget, so the check sees what is shown,
    // in window coordinates as drawnIn expects.
    const QImage shot = composer->screen()->grabWindow(composer->winId()).toImage();
    TestShots::save(shot, QStringLiteral("composer-wrapped-links-%1").arg(width));
    int checked = 0;
    for (const MXPostStyling::Span &run : links) {
        for (int at = int(run.start); at < int(run.start + run.length); ++at) {
            QTextCursor next(editor->document());
            next.setPosition(at);
            const QRect here = editor->cursorRect(next);
            next.setPosition(at + 1);
            // The last character of a line has no neighbour to its right.
            if (editor->cursorRect(next).top() != here.top() || !editor->viewport()->rect().contains(here))
                continue;
            QVERIFY2(drawnIn(shot, editor, at, link, theme->mainColor()),
                     qPrintable(QStringLiteral("%1 at %2 of \"%3\"").arg(text.at(at)).arg(at).arg(text)));
            ++checked;
        }
    }
    // More than 30 characters checked, so the skips cannot let the test pass with almost nothing
    // looked at.
    QVERIFY(checked > 30);
    // The words between are not links.
    QVERIFY(!drawnIn(shot, editor, int(text.indexOf(QLatin1String(" d"))) + 1, link, theme->mainColor()));
}

// A tag tells what it is under the pointer and opens the site's search for
// it when clicked; a link and a mention show the pointing hand and open
// nothing.
void TestPostWindow::tagsShowAndOpenTheirSearch()
{
    MXPostWindow *composer = ComposerHub::open(MXPostWindow::StatusUpdate);
    composer->resize(420, 220);
    QVERIFY(QTest::qWaitForWindowExposed(composer));
    QTextEdit *editor = composer->editTextView();
    const QString text = QStringLiteral("lunch #deal with @ann at http://x.io/a");
    QTest::keyClicks(editor, text);
    // Three runs appear once the typing pauses, so the tag, mention and link are styled.
    QVERIFY(TestWait::waitFor([&] { return styledRuns(editor).size() == 3; }));
    QWidget *viewport = editor->viewport();
    const QPoint tag = pointAt(editor, int(text.indexOf(QLatin1String("deal"))));
    const QPoint mention = pointAt(editor, int(text.indexOf(QLatin1String("ann"))));
    const QPoint link = pointAt(editor, int(text.indexOf(QLatin1String("x.io"))));
    // Points in the middle of a character inside each run, and in the plain word "lunch".
    const QPoint word = pointAt(editor, int(text.indexOf(QLatin1String("unch"))));

    // A tip that has shown stays a moment after it is hidden: the runs
    // without one come first.
    QVERIFY(ShownToolTip::at(viewport, mention).isNull());
    QVERIFY(ShownToolTip::at(viewport, link).isNull());
    QCOMPARE(ShownToolTip::at(viewport, tag), QStringLiteral("#deal"));
    for (const QPoint &point : {tag, mention, link, word}) {
        QMouseEvent move(QEvent::MouseMove, point, viewport->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        // Hovering shows the pointing hand over each of the three runs and the text cursor over
        // plain text.
        QCOMPARE(viewport->cursor().shape(), point == word ? Qt::IBeamCursor : Qt::PointingHandCursor);
    }

    for (const QPoint &point : {mention, link, word})
        QTest::mouseClick(viewport, Qt::LeftButton, {}, point);
    // Clicks on the mention, the link and the plain word open nothing.
    QVERIFY(m_env->browser->opened.isEmpty());
    QTest::mouseClick(viewport, Qt::LeftButton, {}, tag);
    // Only the tag's click opens a page, once: the site's search for "#deal".
    QCOMPARE(m_env->browser->opened, QList<QUrl>{QUrl(m_env->service->baseUrl() + QStringLiteral("/search?q=#deal"))});

    // A tag runs to the end of its word, markup and all: its tip shows the
    // characters typed, not what they would render to.
    const QString marked = QStringLiteral("#deal<b>x</b>y");
    editor->setPlainText(marked);
    QVERIFY(TestWait::waitFor([&] { return styledRuns(editor).size() == 1; }));
    // After rendering the tip as rich text, it still reads the typed characters, so the markup in
    // the tag is shown, not applied.
    QCOMPARE(ShownToolTip::rendered(ShownToolTip::at(viewport, pointAt(editor, 2))), marked);
}

void TestPostWindow::toolbarTextsShowWholeAtEveryWidth_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    // A width of 0 stands for the window's minimum size hint.
    QTest::addColumn<int>("width");   // 0: the narrowest the window goes
    const QString longName = QStringLiteral("Bartholomew Featherstonehaugh-Cholmondeley of Kirkcudbrightshire");
    for (const int width : {0, 420, 560}) {
        QTest::addRow("status, %d wide", width) << int(MXPostWindow::StatusUpdate) << QString() << width;
        QTest::addRow("reply to a long name, %d wide", width) << int(MXPostWindow::Reply) << longName << width;
        QTest::addRow("wall post to a long name, %d wide", width) << int(MXPostWindow::WallPost) << longName << width;
    }
}

// The counter and the status line show whole at any width the window takes,
// however far over the limit the text is; the type menu's title, which
// carries a name from outside, is cut with "…" rather than clipped, and
// neither widens the window.
void TestPostWindow::toolbarTextsShowWholeAtEveryWidth()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(int, width);
    MXPostWindow *composer = ComposerHub::open(type, name, QStringLiteral("42"), QStringLiteral("42_7"));
    // A width of 0 resizes to the minimum size hint, the narrowest the window goes.
    composer->resize(width > 0 ? width : composer->minimumSizeHint().width(), 220);
    QVERIFY(QTest::qWaitForWindowExposed(composer));
    TestWait::settle(50);
    const int shownWidth = composer->width();
    // The window never becomes narrower than its minimum hint.
    QCOMPARE(shownWidth, qMax(width, composer->minimumSizeHint().width()));

    QWidget *toolbar = composer->lengthText()->parentWidget();
    // A label counts as whole when it is at least as wide as its text's advance and lies inside
    // the toolbar.
    const auto wholeInside = [&](QLabel *label) {
        const QRect drawn(label->mapTo(toolbar, QPoint(0, 0)), label->size());
        return label->width() >= label->fontMetrics().horizontalAdvance(label->text())
               && toolbar->rect().contains(drawn);
    };
    // Longer texts lengthen the counter's text, as in "8860 characters too long", and the window
    // width has to stay the same.
    for (const int length : {10, 1200, 9000}) {
        composer->editTextView()->setPlainText(repeated(length));
        TestWait::settle(20);
        QCOMPARE(composer->width(), shownWidth);
        QVERIFY2(wholeInside(composer->lengthText()),
                 qPrintable(QStringLiteral("\"%1\" in %2 px").arg(composer->lengthText()->text()).arg(composer->lengthText()->width())));
    }
    composer->statusText()->setText(MXPostWindow::kErrorText);
    TestWait::settle(20);
    // The error text fits whole too.
    QVERIFY(wholeInside(composer->statusText()));
    TestShots::save(composer->grab().toImage(), QStringLiteral("composer-toolbar-%1-%2").arg(type).arg(shownWidth));

    MXElidingComboBox *menu = composer->typeMenu();
    // The type menu stays inside the toolbar at every width.
    QVERIFY(toolbar->rect().contains(QRect(menu->mapTo(toolbar, QPoint(0, 0)), menu->size())));
    const QString shown = menu->shownTitle();
    QVERIFY(!shown.isEmpty());
    // When the title is cut, it ends in "…", starts with a leading part of the full title, and the
    // tip shows the full title.
    if (shown != menu->currentText()) {
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
        QVERIFY(menu->currentText().startsWith(shown.chopped(1)));
        QCOMPARE(ShownToolTip::at(menu, menu->rect().center()), menu->currentText());
    }
    // At the narrowest width, a long name has to be cut.
    if (!name.isEmpty() && width == 0)
        QVERIFY2(shown != menu->currentText(), "a long name is cut in the narrowest window");
}

// QTEST_MAIN starts a full GUI application, which the grabs, cursors and clipboard need.
QTEST_MAIN(TestPostWindow)
#include "tst_postwindow.moc"
