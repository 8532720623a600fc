// Text from outside (posts, names, profile fields, searches taken from
// links, the social network's rows) reaches every tool tip, row and desktop
// notice as the characters it holds: markup shows as markup and loads
// nothing, and a direction override turns nothing around. Each place is fed
// the markup and read back as a user sees it.
#include "controls/MXHyperlinkButton.h"
#include "controls/MXInsetTextField.h"
#include "controls/MXTextFieldCell.h"
#include "controls/MXTextView.h"
#include "core/MXImageController.h"
#include "core/MXLogController.h"
#include "net/MXEndpoints.h"
#include "net/MXFacebookEngine.h"
#include "platform/MXDesktopNotifier.h"
#include "platform/MXPlainText.h"
#include "support/FakeNotificationServer.h"
#include "support/ShownToolTip.h"
#include "support/TestHub.h"
#include "support/TestWait.h"
#include "timelines/MXListController.h"
#include "timelines/MXListObjectController.h"
#include "timelines/MXListViewController.h"
#include "timelines/MXTab.h"
#include "timelines/MXTabContentView.h"
#include "window/MXNotificationsController.h"
#include "window/MXTabBarControl.h"
#include "window/MXWindowController.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QAbstractButton>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QTest>

namespace {

// The right-to-left override character that the direction test splices into names and texts. Each
// check expects it dropped, so the joined string reads as the plain concatenation: "Ann" +
// override + "ydob" must come back as "Annydob".
const QString kOverride = QStringLiteral("\u202E");

// These are the shared data rows for the four markup tests, so each of those tests runs once per
// row. The rows hold a picture with a local file source, a formatting tag and a link. A tip
// rendered as rich text would therefore show an image, bold text or a link instead of the
// characters.
void markupRows()
{
    QTest::addColumn<QString>("markup");
    QTest::newRow("a local picture") << QStringLiteral("<img src=\"file:///tmp/murmex-outside.png\">");
    QTest::newRow("bold") << QStringLiteral("<b>bold</b>");
    QTest::newRow("a link") << QStringLiteral("<a href=\"http://elsewhere.test/\">a link</a>");
}

// The tip shows exactly the text, and neither a picture nor a link.
bool showsAsItIs(const QString &tip, const QString &text)
{
    // A null tip means no tool tip was found at the point, and that fails the check rather than
    // passing as empty. The rendered text must then equal the raw input character for character,
    // so "<b>bold</b>" must read with its angle brackets.
    return !tip.isNull() && ShownToolTip::rendered(tip) == text && !ShownToolTip::showsPictureOrLink(tip);
}

// A point of the text view whose text carries a tool tip.
QPoint pointWithToolTip(const MXTextView *view)
{
    // Probes every second pixel from (1, 1), so a 400 by 60 view is tried at 200 by 30 points. It
    // returns the first point whose tool tip is not empty.
    for (int y = 1; y < view->height(); y += 2) {
        for (int x = 1; x < view->width(); x += 2) {
            if (!view->toolTipAt(QPoint(x, y)).isEmpty())
                return {x, y};
        }
    }
    // (-1, -1) means that no probed point carried a tip.
    return {-1, -1};
}

// True when the override character appears anywhere in the string, not only at its start.
bool holdsOverride(const QString &text)
{
    return text.contains(kOverride);
}

} // namespace

class TestOutsideText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void tabBarLabel_data() { markupRows(); }
    void tabBarLabel();
    void rowTagsAndMentions_data() { markupRows(); }
    void rowTagsAndMentions();
    void profileFields_data() { markupRows(); }
    void profileFields();
    void birthdayEntries_data() { markupRows(); }
    void birthdayEntries();
    // This test has no data rows. It builds its own inputs around the override character.
    void directionOverridesInRowsToolTipsAndNotices();
};

void TestOutsideText::initTestCase()
{
    // Turns off warnings of the keychain logging category for the whole run.
    QLoggingCategory::setFilterRules(QStringLiteral("murmex.keychain.warning=false"));
}

// A search link in anyone's post opens a tab named by its query.
void TestOutsideText::tabBarLabel()
{
    QFETCH(QString, markup);
    TestHub world;
    MXWindowController *window = world.hub()->mainController();
    window->window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(window->window()));
    // The query is percent-encoded so the markup travels inside the URL intact. For example,
    // "<b>bold</b>" goes as "%3Cb%3Ebold%3C%2Fb%3E", and the tab must decode it back to the exact
    // markup.
    window->linkClicked(QUrl(world.service().baseUrl() + QStringLiteral("/search?q=")
                             + QString::fromLatin1(QUrl::toPercentEncoding(markup))));
    MXTabBarControl *bar = window->tabBar();
    // The new tab is expected last. On an empty bar this gives -1, which the next check rejects.
    const int last = bar->count() - 1;
    QVERIFY(last >= 0);
    // The tab's label must hold the literal markup too, not only its tip.
    QCOMPARE(bar->tabText(last), markup);
    const QString tip = ShownToolTip::at(bar, bar->tabRect(last).center());
    QVERIFY2(showsAsItIs(tip, markup), qPrintable(tip));
}

void TestOutsideText::rowTagsAndMentions()
{
    QFETCH(QString, markup);
    MXAttributedText text(QStringLiteral("see @someone here"));
    // The link spans the 8 characters from offset 4, which is "@someone". The markup goes in as
    // the third argument, which the check below expects back as the tip's text.
    text.addLink(MXAttributedText::linkStyle(), QStringLiteral("http://web.test/someone"), markup, 4, 8);
    MXTextView view;
    view.resize(400, 60);
    view.setText(text);
    view.show();
    // The scan finds the linked span wherever layout put it, instead of relying on a fixed
    // coordinate.
    const QPoint point = pointWithToolTip(&view);
    QVERIFY(point.x() >= 0);
    const QString tip = ShownToolTip::at(&view, point);
    QVERIFY2(showsAsItIs(tip, markup), qPrintable(tip));
}

// A profile's screen name and web address, in a user tab's header.
void TestOutsideText::profileFields()
{
    QFETCH(QString, markup);
    TestHub world;
    MXTabContentView content(QStringLiteral("MXTwitterUserTab"));
    // Both the screen name and the web address carry the same markup, so each field must show it
    // literally.
    content.setInformation(QJsonObject{{QStringLiteral("screen_name"), markup}, {QStringLiteral("url"), markup}});
    content.view()->resize(700, 400);
    content.view()->show();
    MXInsetTextField *name = content.nameField();
    QVERIFY(name);
    // Each field is probed 2 pixels in from its top-left corner.
    QString tip = ShownToolTip::at(name, QPoint(2, 2));
    QVERIFY2(showsAsItIs(tip, markup), qPrintable(tip));
    MXHyperlinkButton *website = content.website();
    QVERIFY(website);
    // The button gets a size of its own before the probe so that (2, 2) falls inside it.
    website->resize(200, 20);
    tip = ShownToolTip::at(website, QPoint(2, 2));
    QVERIFY2(showsAsItIs(tip, markup), qPrintable(tip));
}

// The social network's birthday rows: the id shows as text in the tip.
void TestOutsideText::birthdayEntries()
{
    QFETCH(QString, markup);
    TestHub world;
    MXNotificationsController *panel = world.hub()->notificationsController();
    // One birthday for today whose uid carries the markup. The second array is empty, hence the
    // expected count of 1.
    panel->setBdaysForToday(
        QJsonArray{QJsonObject{{QStringLiteral("uid"), markup}, {QStringLiteral("name"), QStringLiteral("Gus")},
                               {QStringLiteral("birthday_date"), QStringLiteral("03/14")}}},
        QJsonArray());
    QListWidget *today = panel->collectionViewB();
    QCOMPARE(today->count(), 1);
    panel->view()->resize(500, 400);
    panel->view()->show();
    // Clicking segment 4 of the panel brings the birthday list into view. The list must be visible
    // before its row rectangle means anything.
    QTest::mouseClick(panel->segment(4), Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowExposed(panel->view()));
    QVERIFY(today->isVisible());
    // Item rectangles are in viewport coordinates, so the tip is probed on the viewport at the
    // centre of the only row.
    const QString tip = ShownToolTip::at(today->viewport(), today->visualItemRect(today->item(0)).center());
    QVERIFY2(showsAsItIs(tip, markup), qPrintable(tip));
}

// "…\u202Etxt.exe" would show "…exe.txt": the override is dropped in the
// row's name and text, in tool tips and in desktop notices.
void TestOutsideText::directionOverridesInRowsToolTipsAndNotices()
{
    TestHub world;
    MXTab tab(QStringLiteral("Test"));
    MXListController list(&tab);
    // Called only for its effect; the returned view is dropped before the item is built.
    list.view();
    auto *item = new MXListObjectController(
        &list, QJsonObject{{QStringLiteral("id"), 1},
                           {QStringLiteral("text"), QStringLiteral("open report") + kOverride + QStringLiteral("txt.exe")},
                           {QStringLiteral("user"),
                            QJsonObject{{QStringLiteral("screen_name"), QStringLiteral("a")},
                                        {QStringLiteral("name"), QStringLiteral("Ann") + kOverride + QStringLiteral("ydob")}}}});
    list.addViews({item});
    QVERIFY(item->view());
    // Both the row text and the user's name lose only the override and keep every other character
    // in order.
    QCOMPARE(item->textContent().string(), QStringLiteral("open reporttxt.exe"));
    QCOMPARE(item->name(), QStringLiteral("Annydob"));
    // The user field shown in the row is only checked for the character, not compared in full.
    QVERIFY(!holdsOverride(item->viewController()->userField()->text()));

    MXAttributedText text(QStringLiteral("see @someone"));
    text.addLink(MXAttributedText::linkStyle(), QStringLiteral("http://web.test/x"),
                 QStringLiteral("evil") + kOverride + QStringLiteral("gpj.exe"), 4, 8);
    MXTextView view;
    view.resize(300, 40);
    view.setText(text);
    view.show();
    // Uses the same scan as the markup test. The rendered tip must read "evilgpj.exe" with the
    // override gone.
    const QString tip = ShownToolTip::at(&view, pointWithToolTip(&view));
    QCOMPARE(ShownToolTip::rendered(tip), QStringLiteral("evilgpj.exe"));

    FakeNotificationServer server;
    // The fake notification server must be registered before the notifier sends, or there is
    // nothing to read notices back from.
    QVERIFY(server.isRegistered());
    MXDesktopNotifier notifier(QStringLiteral("Murmex"));
    MXDesktopNotifier::Notice notice;
    notice.title = QStringLiteral("Ann") + kOverride + QStringLiteral("ydob");
    notice.text = QStringLiteral("open report") + kOverride + QStringLiteral("txt.exe");
    notifier.notify(notice);
    // Notices arrive asynchronously, so the test waits for at least one. It then reads the first:
    // the title must arrive as the summary and the text as the body.
    QVERIFY(TestWait::waitFor([&] { return !server.notices().isEmpty(); }));
    QCOMPARE(server.notices().first().summary, QStringLiteral("Annydob"));
    QCOMPARE(server.notices().first().body, QStringLiteral("open reporttxt.exe"));
}

QTEST_MAIN(TestOutsideText)
#include "tst_outsidetext.moc"
