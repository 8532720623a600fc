// A theme applied while tabs are open reaches every row on screen at once:
// post rows, comment rows and the more-comments row, in the tabs that never
// fetch again (interactions, comments) as much as in the others. What is
// checked is what the window shows after the normal repaint, read back from
// the screen (the window's backing store), not a fresh rendering.
//
// With MURMEX_SHOT_DIR set, the window is saved there before and after; run
// on a virtual display with QT_QPA_PLATFORM=xcb the whole screen is taken
// too.
#include "controls/MXTextFieldCell.h"
#include "controls/MXTextView.h"
#include "core/MXMurmex.h"
#include "core/MXNetworkController.h"
#include "core/MXPreferencesController.h"
#include "core/MXTheme.h"
#include "net/MXFacebookEngine.h"
#include "net/MXTwitterEngine.h"
#include "core/MXCollectionController.h"
#include "platform/MXMemoryKeychainStore.h"
#include "platform/MXUserDefaults.h"
#include "support/FakeWebService.h"
#include "support/TestAnswers.h"
#include "support/TestFixtures.h"
#include "support/TestHub.h"
#include "support/TestShots.h"
#include "support/TestWait.h"
#include "timelines/MXFacebookExpandItemTab.h"
#include "timelines/MXImagesView.h"
#include "timelines/MXListChildController.h"
#include "timelines/MXListController.h"
#include "timelines/MXListExtraObjectController.h"
#include "timelines/MXListObjectController.h"
#include "timelines/MXListView.h"
#include "timelines/MXSharedListController.h"
#include "timelines/MXTab.h"
#include "timelines/MXTabContentView.h"
#include "timelines/MXTabHost.h"
#include "window/MXWindowController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include <algorithm>

namespace {

const QString kStatuses = QStringLiteral("/1/statuses/user_timeline.json");
const QString kMultiQuery = QStringLiteral("/method/FQL.multiQuery");
const QString kComments = QStringLiteral("/method/stream.getComments");
const QString kDarkTheme = QStringLiteral("Matte");

QJsonObject status(qint64 id, const QString &author, const QString &minute, const QString &repliedTo)
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("text"), QStringLiteral("%1 answers @%2 about #lakes at %3").arg(author, repliedTo, minute)},
        {QStringLiteral("created_at"), QStringLiteral("Tue Mar 02 10:%1:00 +0000 2021").arg(minute)},
        {QStringLiteral("in_reply_to_status_id"), 1},
        {QStringLiteral("in_reply_to_screen_name"), repliedTo},
        {QStringLiteral("user"), QJsonObject{{QStringLiteral("screen_name"), author}, {QStringLiteral("name"), author}}},
    };
}

// One row of a tab as the screen shows it: where it stands in the window,
// where its name field stands, and the parts that are no picture of their
// own (avatar, buttons, pictures), which are left out of the colour count.
struct ShownRow
{
    QString what;
    QRect frame;
    QRect nameField;
    QRegion checked;
};

QList<ShownRow> shownRows(MXTab *tab, QWidget *window)
{
    QList<ShownRow> rows;
    MXListController *list = tab ? tab->listController() : nullptr;
    QScrollArea *scroll = tab && tab->contentView() ? tab->contentView()->scrollView() : nullptr;
    if (!list || !scroll)
        return rows;
    const QRect visible(scroll->viewport()->mapTo(window, QPoint(0, 0)), scroll->viewport()->size());
    auto add = [&](const QString &what, QWidget *row) {
        if (!row || !row->isVisible())
            return;
        ShownRow shown{what, QRect(row->mapTo(window, QPoint(0, 0)), row->size()), QRect(), QRegion()};
        shown.frame &= visible;
        if (shown.frame.isEmpty())
            return;
        shown.checked = QRegion(shown.frame);
        for (QWidget *child : row->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!child->isVisible())
                continue;
            const QRect inWindow(child->mapTo(window, QPoint(0, 0)), child->size());
            if (child->objectName() == QLatin1String("userField"))
                shown.nameField = inWindow & visible;
            // Text and fields are the theme's; everything else brings its
            // own pictures.
            if (!qobject_cast<MXTextFieldCell *>(child) && !qobject_cast<MXTextView *>(child)
                && !qobject_cast<QPushButton *>(child))
                shown.checked -= inWindow;
        }
        rows.append(shown);
    };
    for (MXListObjectController *item : list->controllerArray()) {
        add(QStringLiteral("post %1").arg(item->objectID()), item->view());
        for (MXListChildController *comment : item->children())
            add(QStringLiteral("comment of %1 by %2").arg(item->objectID(), comment->name()), comment->view());
        if (MXListExtraObjectController *extra = item->extra())
            add(QStringLiteral("more comments of %1").arg(item->objectID()), extra->view());
    }
    return rows;
}

// What the screen shows of the window now.
QImage onScreen(QWidget *window)
{
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestRowThemes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void interactionsTabShowsTheNewThemeAtOnce();
    void commentsTabShowsTheNewThemeAtOnce();
    void everyRowOfAWallIsRethemedInPlace();

private:
    QMainWindow *window() const { return m_hub->mainController()->window(); }
    MXTab *openWall();
    // The theme of that title becomes current through the preferences, as
    // the Apply button makes it.
    void applyTheme(const QString &title);
    // Every row of the tab in front shows the theme, and nothing of the one
    // before: the name fields are filled with the new row colour, and no
    // point of a row is the old row or table colour.
    QString rowsFault(const MXTheme &now, const MXTheme &before) const;
    bool showsOnly(const MXTheme &now, const MXTheme &before, QString *fault) const;

    std::unique_ptr<TestHub> m_world;
    FakeWebService *m_service = nullptr;
    MXMurmex *m_hub = nullptr;
};

void TestRowThemes::initTestCase()
{
    QLoggingCategory::setFilterRules(
        QStringLiteral("murmex.keychain.warning=false\nmurmex.images.warning=false\nmurmex.strip.warning=false"));
}

void TestRowThemes::init()
{
    TestHub::Settings settings;
    settings.frame = QStringLiteral("20 20 640 700");
    m_world = std::make_unique<TestHub>(settings);
    m_service = &m_world->service();
    m_hub = m_world->hub();
    m_hub->networkController()->twitterEngine()->setUsername(QStringLiteral("zed"));
    m_hub->collectionController()->setTWSN(QStringLiteral("zed"));
    const QString token = QStringLiteral("123456789012345%7C2.AbCdEf-12345%7Cs3cr3t");
    // The social tabs fetch only while an account of theirs is stored.
    m_hub->preferencesController()->setKeychainStore(std::make_shared<MXMemoryKeychainStore>());
    m_hub->preferencesController()->addKeychainItem(QStringLiteral("carol"), token, QStringLiteral("Facebook"));
    m_hub->networkController()->facebookEngine()->setAccessToken(token);
    MXUserDefaults::standard()->setObject(QStringLiteral("displayFBImages"), true);
    QVERIFY(QTest::qWaitForWindowExposed(window()));
}

void TestRowThemes::cleanup()
{
    m_world.reset();
    m_hub = nullptr;
    m_service = nullptr;
}

MXTab *TestRowThemes::openWall()
{
    const QByteArray feed = TestFixtures::read(QStringLiteral("news_feed.json")).replace("BASE", m_service->baseUrl().toUtf8());
    m_service->setHandler("GET", kMultiQuery, [feed](const RecordedRequest &request) {
        return FakeResponse::json(request.rawQuery.contains("user_stream") ? feed : QByteArray("[]"));
    });
    for (const char *name : {"lake1", "lake2", "carol", "erin"})
        m_service->setResponse("GET", QStringLiteral("/pictures/%1.png").arg(QLatin1String(name)),
                               FakeResponse::withBody("image/png", TestAnswers::png(Qt::blue, QSize(48, 48))));
    MXTab *wall = m_hub->mainController()->addNewTab(MXTabHost::WallTab, QStringLiteral("4242"));
    const bool filled = TestWait::waitFor([&] { return wall->listController() && wall->listController()->count() == 3; });
    return filled ? wall : nullptr;
}

void TestRowThemes::applyTheme(const QString &title)
{
    MXPreferencesController *preferences = m_hub->preferencesController();
    preferences->setPreviewTheme(title, std::nullopt);
    preferences->applyTheme(title);
}

bool TestRowThemes::showsOnly(const MXTheme &now, const MXTheme &before, QString *fault) const
{
    MXTab *tab = nullptr;
    for (MXTab *open : m_hub->mainController()->tabArray()) {
        if (open->isFront())
            tab = open;
    }
    const QList<ShownRow> rows = shownRows(tab, window());
    if (rows.isEmpty()) {
        *fault = QStringLiteral("no row on screen");
        return false;
    }
    const QImage shot = onScreen(window());
    const QRgb oldRow = before.tweetBGColor().rgb();
    const QRgb oldTable = before.tableBGColor().rgb();
    for (const ShownRow &row : rows) {
        if (!row.nameField.isEmpty()) {
            // The field is wider than the name: its end shows the field.
            const QPoint end(row.nameField.right() - 1, row.nameField.center().y());
            if (shot.pixel(end) != now.tweetBGColor().rgb()) {
                *fault = QStringLiteral("%1: name field shows %2").arg(row.what, QColor(shot.pixel(end)).name());
                return false;
            }
        }
        for (const QRect &part : row.checked) {
            for (int y = part.top(); y <= part.bottom(); ++y) {
                for (int x = part.left(); x <= part.right(); ++x) {
                    const QRgb seen = shot.pixel(x, y) | 0xff000000;
                    if (seen == oldRow || seen == oldTable) {
                        *fault = QStringLiteral("%1: the old theme's %2 at (%3, %4)")
                                     .arg(row.what, QColor(seen).name())
                                     .arg(x)
                                     .arg(y);
                        return false;
                    }
                }
            }
        }
    }
    return true;
}

QString TestRowThemes::rowsFault(const MXTheme &now, const MXTheme &before) const
{
    QString fault;
    // The repaint comes through the event loop, and the new styles are
    // measured and stacked a moment later.
    if (TestWait::waitFor([&] { return showsOnly(now, before, &fault); }, 3000))
        return QString();
    return fault;
}

void TestRowThemes::interactionsTabShowsTheNewThemeAtOnce()
{
    m_service->setHandler("GET", kStatuses, [](const RecordedRequest &request) {
        const bool alice = request.queryValue(QStringLiteral("id")) == QLatin1String("alice");
        const QJsonArray answer = alice ? QJsonArray{status(14, "alice", "20", "bob"), status(12, "alice", "10", "bob")}
                                        : QJsonArray{status(23, "bob", "15", "alice")};
        return FakeResponse::json(QJsonDocument(answer).toJson());
    });
    MXTab *tab = m_hub->mainController()->addNewTab(MXTabHost::InteractionsTab, QStringLiteral("alice/bob"));
    QVERIFY(TestWait::waitFor([&] { return tab->listController() && tab->listController()->count() == 3; }));
    const std::shared_ptr<MXTheme> before = MXTheme::current();
    QVERIFY(TestWait::waitFor([&] { return shownRows(tab, window()).size() == 3; }));
    TestWait::settle(300);
    TestShots::save(onScreen(window()), QStringLiteral("interactions-default"));
    TestShots::screen(QStringLiteral("interactions-default"));

    applyTheme(kDarkTheme);
    const std::shared_ptr<MXTheme> dark = MXTheme::current();
    QCOMPARE(dark->tableBGColor(), QColor::fromRgbF(0.122f, 0.129f, 0.145f));
    const QString shown = rowsFault(*dark, *before);
    TestShots::save(onScreen(window()), QStringLiteral("interactions-dark"));
    TestShots::screen(QStringLiteral("interactions-dark"));
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
    // The tab fetched nothing again: these are the rows it had.
    QCOMPARE(tab->listController()->count(), 3);
}

void TestRowThemes::commentsTabShowsTheNewThemeAtOnce()
{
    const QByteArray five = R"([
        {"fromid":9007199254740995,"text":"one","time":2200000201},{"fromid":1001,"text":"two","time":2200000202},
        {"fromid":1001,"text":"three","time":2200000203},{"fromid":1001,"text":"four","time":2200000204},
        {"fromid":1001,"text":"five","time":2200000205}])";
    m_service->setResponse("GET", kComments, FakeResponse::json(five));
    MXTab *wall = openWall();
    QVERIFY(wall);
    MXListObjectController *album = wall->listController()->controllerArray().last();
    QVERIFY(album->extra());
    QVERIFY(TestWait::waitFor([&] { return album->extra()->view() && album->extra()->view()->isVisible(); }));
    QTest::mouseClick(album->extra()->showButton(), Qt::LeftButton);
    auto *comments = qobject_cast<MXFacebookExpandItemTab *>(m_hub->mainController()->tabArray().last());
    QVERIFY(comments);
    QVERIFY(TestWait::waitFor([&] { return comments->isFront() && comments->listController()->itemAt(0)->children().size() == 5; }));
    const std::shared_ptr<MXTheme> before = MXTheme::current();
    // Every comment row has been placed and painted.
    QVERIFY(TestWait::waitFor([&] { return shownRows(comments, window()).size() == 6; }));
    TestWait::settle(300);
    TestShots::save(onScreen(window()), QStringLiteral("comments-default"));
    TestShots::screen(QStringLiteral("comments-default"));

    applyTheme(kDarkTheme);
    const QString shown = rowsFault(*MXTheme::current(), *before);
    TestShots::save(onScreen(window()), QStringLiteral("comments-dark"));
    TestShots::screen(QStringLiteral("comments-dark"));
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
    QCOMPARE(comments->listController()->itemAt(0)->children().size(), 5);
}

// A wall fetches again after a theme is applied; until its answer comes its
// rows, the more-comments row among them, are re-themed where they stand.
void TestRowThemes::everyRowOfAWallIsRethemedInPlace()
{
    MXTab *wall = openWall();
    QVERIFY(wall);
    QVERIFY(TestWait::waitFor([&] {
        const QList<ShownRow> rows = shownRows(wall, window());
        return std::any_of(rows.cbegin(), rows.cend(), [](const ShownRow &row) { return row.what.startsWith("more"); })
               && std::any_of(rows.cbegin(), rows.cend(), [](const ShownRow &row) { return row.what.startsWith("comment"); });
    }));
    // The post's pictures have come and stand in its row.
    MXListObjectController *album = wall->listController()->controllerArray().last();
    QVERIFY(album->imagesView());
    QVERIFY(TestWait::waitFor([&] { return album->imagesView()->layout().size() == 2; }));
    TestWait::settle(300);
    TestShots::save(onScreen(window()), QStringLiteral("wall-default"));
    const std::shared_ptr<MXTheme> before = MXTheme::current();
    MXPreferencesController *preferences = m_hub->preferencesController();
    preferences->setPreviewTheme(kDarkTheme, std::nullopt);
    m_hub->setCurrentTheme(preferences->previewTheme());
    m_hub->sharedListController()->doInitialSetup();
    m_hub->mainController()->updateTheme();
    const QString shown = rowsFault(*MXTheme::current(), *before);
    TestShots::save(onScreen(window()), QStringLiteral("wall-dark"));
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
    // The pictures stay in the row bound again.
    QCOMPARE(album->imagesView()->parentWidget(), album->view());
    QVERIFY(album->imagesView()->isVisible());
    QCOMPARE(album->imagesView()->height(), 48);
}

QTEST_MAIN(TestRowThemes)
#include "tst_rowthemes.moc"
