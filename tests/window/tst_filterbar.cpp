// The filter bar: typing dims the shown tab's posts that do not hold the
// text and counts those that do; closing the bar (its button, the menu
// item, or switching tabs) shows every post again; an empty field changes
// nothing; the field keeps the keyboard while the bar is shown; the posts a
// theme change or Reload All brings back are filtered and counted too.
#include "controls/MXFilterField.h"
#include "controls/MXSearchFieldCell.h"
#include "controls/MXTextView.h"
#include "core/MXMurmex.h"
#include "core/MXPreferencesController.h"
#include "net/MXEndpoints.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXUserDefaults.h"
#include "support/TestFixtures.h"
#include "support/TestHub.h"
#include "support/TestWait.h"
#include "timelines/MXListController.h"
#include "timelines/MXListObjectController.h"
#include "timelines/MXListViewController.h"
#include "timelines/MXTwitterTab.h"
#include "window/MXFilterBar.h"
#include "window/MXWindowController.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QPointer>
#include <QTest>
#include <QToolButton>

namespace {

const QString kUserTimeline = QStringLiteral("/1/statuses/user_timeline.json");

QList<bool> dimmed(const MXTab *tab)
{
    QList<bool> out;
    for (const MXListObjectController *item : tab->listController()->controllerArray())
        out.append(item->isDimmed());
    return out;
}

// The background the text shows at a character.
QColor backgroundAt(const MXAttributedText &text, qsizetype at)
{
    const QBrush brush = text.formatAt(at).background();
    return brush.style() == Qt::NoBrush ? QColor() : brush.color();
}

} // namespace

class TestFilterBar : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void typingDimsThePostsWithoutTheText_data();
    void typingDimsThePostsWithoutTheText();
    void closingShowsEveryPostAgain_data();
    void closingShowsEveryPostAgain();
    void emptyFieldChangesNothing();
    void fieldKeepsTheKeyboardWhileShown();
    void postsThatComeBackAreFiltered_data();
    void postsThatComeBackAreFiltered();

private:
    MXTwitterTab *tabWithPosts();

    std::unique_ptr<TestHub> m_test;
    MXMurmex *m_hub = nullptr;
    MXWindowController *m_window = nullptr;
};

void TestFilterBar::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("murmex.keychain.warning=false"));
}

void TestFilterBar::init()
{
    TestHub::Settings settings;
    settings.delayScale = 0.05;
    m_test = std::make_unique<TestHub>(settings);
    m_hub = m_test->hub();
    m_test->service().setResponse("GET", kUserTimeline, FakeResponse::json(TestFixtures::read(QStringLiteral("home_timeline.json"))));
    m_window = m_hub->mainController();
}

void TestFilterBar::cleanup()
{
    m_hub = nullptr;
    m_test.reset();
}

// A user tab holding the three recorded posts, oldest first: Erin's
// "@alice yes", Carol Ann's "Original words by carol" (reposted) and Alice
// Liddell's with "@bob_smith" and "#qt6".
MXTwitterTab *TestFilterBar::tabWithPosts()
{
    auto *tab = qobject_cast<MXTwitterTab *>(m_window->addNewTab(MXWindowController::UserTab, QStringLiteral("alice")));
    if (!tab || !TestWait::waitFor([tab] { return tab->listController() && tab->listController()->count() == 3; }))
        return nullptr;
    return tab;
}

void TestFilterBar::typingDimsThePostsWithoutTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QList<bool>>("dimmedAfter");   // oldest first
    QTest::newRow("one post, any case") << "CAROL" << "1" << QList<bool>{true, false, true};
    QTest::newRow("name and mention") << "alice" << "2" << QList<bool>{false, true, false};
    QTest::newRow("none") << "zebra" << "0" << QList<bool>{true, true, true};
}

void TestFilterBar::typingDimsThePostsWithoutTheText()
{
    QFETCH(QString, text);
    QFETCH(QString, count);
    QFETCH(QList<bool>, dimmedAfter);
    MXTwitterTab *tab = tabWithPosts();
    QVERIFY(tab);
    MXFilterBar *bar = m_window->bottomBar();
    QVERIFY(bar->isHidden());
    m_window->toggleBottomBar();
    QVERIFY(bar->isVisibleTo(m_window->window()));
    QTest::keyClicks(bar->filterField(), text);
    QCOMPARE(bar->filterCount()->text(), count);
    QList<bool> oldestFirst = dimmed(tab);
    QCOMPARE(oldestFirst, dimmedAfter);
    // Every keystroke filters again: one letter less.
    QTest::keyClick(bar->filterField(), Qt::Key_Backspace);
    QVERIFY(bar->filterCount()->text().toInt() >= count.toInt());
}

void TestFilterBar::closingShowsEveryPostAgain_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("close button") << "button";
    QTest::newRow("menu item") << "menu";
    QTest::newRow("another tab") << "switch";
    QTest::newRow("field emptied") << "emptied";
    QTest::newRow("escape in the field") << "escape";
}

void TestFilterBar::closingShowsEveryPostAgain()
{
    QFETCH(QString, how);
    MXTwitterTab *tab = tabWithPosts();
    QVERIFY(tab);
    MXFilterBar *bar = m_window->bottomBar();
    m_hub->showFilter();
    QTest::keyClicks(bar->filterField(), QStringLiteral("zebra"));
    QCOMPARE(dimmed(tab), (QList<bool>{true, true, true}));
    if (how == QLatin1String("button"))
        bar->closeButton()->click();
    else if (how == QLatin1String("menu"))
        m_hub->showFilter();
    else if (how == QLatin1String("switch"))
        m_window->addNewTab(MXWindowController::SearchTab, QStringLiteral("qt"));
    else if (how == QLatin1String("escape")) {
        m_window->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window->window()));
        QTRY_VERIFY(bar->filterField()->hasFocus());
        QTest::keyClick(bar->filterField(), Qt::Key_Escape);
        // The close button shows itself pressed for a moment.
        QTRY_VERIFY(bar->isHidden());
    } else
        bar->filterField()->selectAll(), QTest::keyClick(bar->filterField(), Qt::Key_Backspace);
    QCOMPARE(dimmed(tab), (QList<bool>{false, false, false}));
    QCOMPARE(bar->filterCount()->text(), QStringLiteral("0"));
    QCOMPARE(bar->isHidden(), how != QLatin1String("emptied"));
}

void TestFilterBar::emptyFieldChangesNothing()
{
    MXTwitterTab *tab = tabWithPosts();
    QVERIFY(tab);
    MXFilterBar *bar = m_window->bottomBar();
    m_window->filter();
    QVERIFY(!bar->isHidden());
    bar->filterCount()->setText(QStringLiteral("7"));
    QTest::keyClick(bar->filterField(), Qt::Key_Return);
    QCOMPARE(bar->filterCount()->text(), QStringLiteral("7"));
    QCOMPARE(dimmed(tab), (QList<bool>{false, false, false}));
    // Closing a hidden bar does nothing at all.
    m_window->closeFilter();
    m_window->closeFilter();
    QVERIFY(bar->isHidden());
    QCOMPARE(bar->filterCount()->text(), QStringLiteral("0"));
}

void TestFilterBar::fieldKeepsTheKeyboardWhileShown()
{
    QVERIFY(tabWithPosts());
    QMainWindow *main = m_window->window();
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
    m_window->toggleBottomBar();
    MXFilterField *field = m_window->bottomBar()->filterField();
    QTRY_VERIFY(field->hasFocus());
    // A click elsewhere hands the keyboard straight back.
    m_window->searchField()->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(field->hasFocus());
    // Once the bar is closed the field lets go.
    m_window->toggleBottomBar();
    m_window->searchField()->setFocus(Qt::MouseFocusReason);
    TestWait::settle(20);
    QVERIFY(!field->hasFocus());
}

// A theme change reloads every tab, as Reload All does: the posts come back
// as new rows, under the filter the bar still shows, highlighted, dimmed
// and counted.
void TestFilterBar::postsThatComeBackAreFiltered_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("theme applied") << "theme";
    QTest::newRow("Reload All") << "reload";
}

void TestFilterBar::postsThatComeBackAreFiltered()
{
    QFETCH(QString, how);
    MXTwitterTab *tab = tabWithPosts();
    QVERIFY(tab);
    MXFilterBar *bar = m_window->bottomBar();
    m_hub->showFilter();
    QTest::keyClicks(bar->filterField(), QStringLiteral("CAROL"));
    QCOMPARE(bar->filterCount()->text(), QStringLiteral("1"));
    QCOMPARE(dimmed(tab), (QList<bool>{true, false, true}));
    QList<QPointer<MXListObjectController>> before;
    for (MXListObjectController *item : tab->listController()->controllerArray())
        before.append(item);

    if (how == QLatin1String("theme")) {
        MXPreferencesController *preferences = m_hub->preferencesController();
        preferences->setPreviewTheme(QStringLiteral("Matte"), std::nullopt);
        preferences->applyTheme(QStringLiteral("Matte"));
    } else {
        m_hub->reloadAll();
    }
    // The posts shown are the ones the reload brought.
    QVERIFY(TestWait::waitFor([&] {
        const bool gone = std::all_of(before.cbegin(), before.cend(), [](const auto &item) { return item.isNull(); });
        return gone && tab->listController() && tab->listController()->count() == 3;
    }));
    TestWait::settle(50);
    QVERIFY(!bar->isHidden());
    QCOMPARE(bar->filterField()->text(), QStringLiteral("CAROL"));
    QCOMPARE(dimmed(tab), (QList<bool>{true, false, true}));
    QCOMPARE(bar->filterCount()->text(), QStringLiteral("1"));
    MXListObjectController *match = tab->listController()->itemAt(1);
    const qsizetype at = match->textContent().string().indexOf(QLatin1String("carol"), 0, Qt::CaseInsensitive);
    QVERIFY(at >= 0);
    QCOMPARE(backgroundAt(match->textContent(), at), QColor(Qt::yellow));
    QVERIFY(match->viewController() && match->viewController()->mainTextView());
    QCOMPARE(backgroundAt(match->viewController()->mainTextView()->text(), at), QColor(Qt::yellow));

    // Closed, the filter stays off the posts the next reload brings.
    bar->closeButton()->click();
    QCOMPARE(dimmed(tab), (QList<bool>{false, false, false}));
    before.clear();
    for (MXListObjectController *item : tab->listController()->controllerArray())
        before.append(item);
    m_hub->reloadAll();
    QVERIFY(TestWait::waitFor([&] {
        const bool gone = std::all_of(before.cbegin(), before.cend(), [](const auto &item) { return item.isNull(); });
        return gone && tab->listController() && tab->listController()->count() == 3;
    }));
    QCOMPARE(dimmed(tab), (QList<bool>{false, false, false}));
    QCOMPARE(backgroundAt(tab->listController()->itemAt(1)->textContent(), at), QColor());
}

QTEST_MAIN(TestFilterBar)
#include "tst_filterbar.moc"
