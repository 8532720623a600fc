// The settings a row shows reach the rows already on screen at once, in
// every open tab, without a reload: the client line, where the avatar
// stands (with the bubble and the measures it brings) and the pictures of
// social-network posts. A restyle, for a theme or for the name setting,
// keeps the filter's highlight where it was.
//
// With MURMEX_SHOT_DIR set, the window is saved there before and after the
// avatar setting changes.
#include "controls/MXTextView.h"
#include "controls/MXTextFieldCell.h"
#include "core/MXCollectionController.h"
#include "core/MXMurmex.h"
#include "core/MXNetworkController.h"
#include "core/MXPreferencesController.h"
#include "core/MXTheme.h"
#include "net/MXFacebookEngine.h"
#include "net/MXTwitterEngine.h"
#include "platform/MXMemoryKeychainStore.h"
#include "platform/MXUserDefaults.h"
#include "support/FakeWebService.h"
#include "support/TestAnswers.h"
#include "support/TestFixtures.h"
#include "support/TestHub.h"
#include "support/TestShots.h"
#include "support/TestWait.h"
#include "timelines/MXAvatarView.h"
#include "timelines/MXImagesView.h"
#include "timelines/MXListController.h"
#include "timelines/MXListMetrics.h"
#include "timelines/MXListObjectController.h"
#include "timelines/MXListView.h"
#include "timelines/MXListViewController.h"
#include "timelines/MXSharedListController.h"
#include "timelines/MXTab.h"
#include "timelines/MXTabHost.h"
#include "window/MXWindowController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QScreen>
#include <QTest>

#include <algorithm>

namespace {

// Builds a whole app in a TestHub whose network goes to a FakeWebService, then opens a user tab,
// an exchanges tab or a social wall filled from canned answers. Each test then changes a user
// default, or the theme, and checks that the very row controllers already on screen follow: their
// fields, positions, heights, picture strips, and the filter's highlight and dimming. Each open
// helper installs its answers before adding the tab and waits until the rows exist, returning null
// if they never do, so callers can QVERIFY it. init builds the hub, stores an account and waits
// for the window; cleanup destroys it all.
const QString kStatuses = QStringLiteral("/1/statuses/user_timeline.json");
// The wall fetches through this path, and openWall's handler answers it.
const QString kMultiQuery = QStringLiteral("/method/FQL.multiQuery");
// Appears in exactly one post of the user tab and of the exchanges tab, and serves as the filter
// word.
const QString kWord = QStringLiteral("lakes");

// A plain post (no reply, no repost) sent from a client with a page.
QJsonObject status(qint64 id, const QString &minute, const QString &text, const QString &avatar)
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("text"), text},
        {QStringLiteral("created_at"), QStringLiteral("Tue Mar 02 10:%1:00 +0000 2021").arg(minute)},
        {QStringLiteral("source"), QStringLiteral("<a href=\"http://client.example\">Pebble</a>")},
        {QStringLiteral("user"), QJsonObject{{QStringLiteral("screen_name"), QStringLiteral("alice")},
                                             {QStringLiteral("name"), QStringLiteral("Alice Liddell")},
                                             {QStringLiteral("profile_image_url"), avatar}}},
    };
}

// A reply of one user to another, for the tab of their exchanges.
QJsonObject reply(qint64 id, const QString &author, const QString &minute, const QString &repliedTo, const QString &text)
{
    // The display name is the author uppercased, so alice shows as ALICE unless preferUsernames is
    // set; in_reply_to_status_id is always 1, and no avatar is given.
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("text"), QStringLiteral("@%1 %2").arg(repliedTo, text)},
        {QStringLiteral("created_at"), QStringLiteral("Tue Mar 02 10:%1:00 +0000 2021").arg(minute)},
        {QStringLiteral("in_reply_to_status_id"), 1},
        {QStringLiteral("in_reply_to_screen_name"), repliedTo},
        {QStringLiteral("user"), QJsonObject{{QStringLiteral("screen_name"), author},
                                             {QStringLiteral("name"), author.toUpper()}}},
    };
}

// What the screen shows of the window now.
QImage onScreen(QWidget *window)
{
    // Grabbed from the screen rather than rendered from widgets, and converted so pixel() compares
    // directly with a QRgb.
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The background the text shows at a character.
QColor backgroundAt(const MXAttributedText &text, qsizetype at)
{
    const QBrush brush = text.formatAt(at).background();
    // A missing brush yields an invalid QColor, which the tests compare with QColor() to mean no
    // highlight.
    return brush.style() == Qt::NoBrush ? QColor() : brush.color();
}

} // namespace

class TestRowSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void clientLineFollowsTheSettingAtOnce();
    void avatarPlaceFollowsTheSettingAtOnce();
    void picturesFollowTheSettingAtOnce();
    void restyledRowsKeepTheFilterHighlight_data();
    void restyledRowsKeepTheFilterHighlight();

private:
    QMainWindow *window() const { return m_hub->mainController()->window(); }
    MXTab *openUserTab();
    // The exchanges of alice and bob: a tab that keeps its rows through a
    // theme change, having nothing to fetch again.
    MXTab *openInteractionsTab();
    MXTab *openWall();

    std::unique_ptr<TestHub> m_world;
    FakeWebService *m_service = nullptr;
    MXMurmex *m_hub = nullptr;
};

void TestRowSettings::initTestCase()
{
    // Turns off these warning categories for the whole run.
    QLoggingCategory::setFilterRules(
        QStringLiteral("murmex.keychain.warning=false\nmurmex.images.warning=false\nmurmex.strip.warning=false"));
}

void TestRowSettings::init()
{
    TestHub::Settings settings;
    settings.frame = QStringLiteral("20 20 640 700");
    m_world = std::make_unique<TestHub>(settings);
    m_service = &m_world->service();
    m_hub = m_world->hub();
    // zed is the signed-in name on both the engine and the collection, distinct from alice and
    // bob, whose posts are shown.
    m_hub->networkController()->twitterEngine()->setUsername(QStringLiteral("zed"));
    m_hub->collectionController()->setTWSN(QStringLiteral("zed"));
    const QString token = QStringLiteral("123456789012345%7C2.AbCdEf-12345%7Cs3cr3t");
    // The social tabs fetch only while an account of theirs is stored.
    m_hub->preferencesController()->setKeychainStore(std::make_shared<MXMemoryKeychainStore>());
    // The account is stored under carol, and the same token is given to the engine directly.
    m_hub->preferencesController()->addKeychainItem(QStringLiteral("carol"), token, QStringLiteral("Facebook"));
    m_hub->networkController()->facebookEngine()->setAccessToken(token);
    // Every test measures or grabs the window, so init waits until it is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(window()));
}

void TestRowSettings::cleanup()
{
    // The world owns the service and the hub, so the raw pointers into it are cleared once it is
    // destroyed.
    m_world.reset();
    m_hub = nullptr;
    m_service = nullptr;
}

MXTab *TestRowSettings::openUserTab()
{
    // The avatar address points at the fake service, which serves a 48 by 48 PNG there.
    const QString avatar = m_service->baseUrl() + QStringLiteral("/alice.png");
    m_service->setResponse("GET", QStringLiteral("/alice.png"),
                           FakeResponse::withBody("image/png", TestAnswers::png(QColor(0xd0, 0x60, 0x30), QSize(48, 48))));
    // Newest first, so itemAt(0) is the post holding kWord.
    const QJsonArray answer{status(14, "20", QStringLiteral("Walking by the %1 at noon").arg(kWord), avatar),
                            status(12, "10", QStringLiteral("Nothing to see here"), avatar)};
    m_service->setResponse("GET", kStatuses, FakeResponse::json(QJsonDocument(answer).toJson()));
    MXTab *tab = m_hub->mainController()->addNewTab(MXTabHost::UserTab, QStringLiteral("alice"));
    const bool filled = TestWait::waitFor([&] {
        MXListController *list = tab->listController();
        // Waits for both rows to have views and for the second to be visible, meaning it is laid
        // out; on timeout the caller gets null.
        return list && list->count() == 2 && list->itemAt(0)->view() && list->itemAt(1)->view()
               && list->itemAt(1)->view()->isVisible();
    });
    return filled ? tab : nullptr;
}

MXTab *TestRowSettings::openInteractionsTab()
{
    // A handler rather than a fixed answer, because the tab asks the same path for each user and
    // the id query tells them apart.
    m_service->setHandler("GET", kStatuses, [](const RecordedRequest &request) {
        const bool alice = request.queryValue(QStringLiteral("id")) == QLatin1String("alice");
        // alice gets two replies to bob, and anyone else gets bob's one reply, making three rows.
        const QJsonArray answer =
            alice ? QJsonArray{reply(14, "alice", "20", "bob", QStringLiteral("meet me by the %1").arg(kWord)),
                               reply(12, "alice", "10", "bob", QStringLiteral("are you there?"))}
                  : QJsonArray{reply(23, "bob", "15", "alice", QStringLiteral("yes, at noon"))};
        return FakeResponse::json(QJsonDocument(answer).toJson());
    });
    MXTab *tab = m_hub->mainController()->addNewTab(MXTabHost::InteractionsTab, QStringLiteral("alice/bob"));
    const bool filled = TestWait::waitFor([&] {
        MXListController *list = tab->listController();
        if (!list || list->count() != 3)
            return false;
        const QList<MXListObjectController *> items = list->controllerArray();
        // Every row needs a view, since the highlight test reads text from the views.
        return std::all_of(items.cbegin(), items.cend(), [](MXListObjectController *item) { return item->view(); });
    });
    return filled ? tab : nullptr;
}

MXTab *TestRowSettings::openWall()
{
    // The fixture's BASE placeholders become the service URL, so its picture links reach the fake
    // service.
    const QByteArray feed = TestFixtures::read(QStringLiteral("news_feed.json")).replace("BASE", m_service->baseUrl().toUtf8());
    m_service->setHandler("GET", kMultiQuery, [feed](const RecordedRequest &request) {
        // Only the query naming user_stream gets the feed; any other query gets an empty array.
        return FakeResponse::json(request.rawQuery.contains("user_stream") ? feed : QByteArray("[]"));
    });
    // These are the four pictures the feed names, all served as the same blue 48 by 48 PNG.
    for (const char *name : {"lake1", "lake2", "carol", "erin"})
        m_service->setResponse("GET", QStringLiteral("/pictures/%1.png").arg(QLatin1String(name)),
                               FakeResponse::withBody("image/png", TestAnswers::png(Qt::blue, QSize(48, 48))));
    MXTab *wall = m_hub->mainController()->addNewTab(MXTabHost::WallTab, QStringLiteral("4242"));
    // The feed yields three rows.
    const bool filled = TestWait::waitFor([&] { return wall->listController() && wall->listController()->count() == 3; });
    return filled ? wall : nullptr;
}

void TestRowSettings::clientLineFollowsTheSettingAtOnce()
{
    MXUserDefaults *defaults = MXUserDefaults::standard();
    // Set before the tab opens, so the rows are first built without the client line.
    defaults->setObject(QStringLiteral("displaySource"), false);
    MXTab *tab = openUserTab();
    QVERIFY(tab);
    MXListObjectController *item = tab->listController()->itemAt(0);
    QCOMPARE(item->viewController()->extraField()->text(), QString());

    defaults->setObject(QStringLiteral("displaySource"), true);
    // Checked without waiting: turning the setting on fills other() and the field at once.
    QCOMPARE(item->other(), QStringLiteral(" (sent via Pebble)"));
    QCOMPARE(item->viewController()->extraField()->text(), QStringLiteral(" (sent via Pebble)"));
    QCOMPARE(item->sourceURL(), QUrl(QStringLiteral("http://client.example")));
    QVERIFY(item->viewController()->extraField()->isVisible());

    defaults->setObject(QStringLiteral("displaySource"), false);
    QCOMPARE(item->viewController()->extraField()->text(), QString());
    // Turning it off also clears the source URL.
    QVERIFY(item->sourceURL().isEmpty());
    // Shown in place: the rows are the ones the tab had, not a reload's.
    QVERIFY(tab->listController()->controllerArray().contains(item));
}

void TestRowSettings::avatarPlaceFollowsTheSettingAtOnce()
{
    MXUserDefaults *defaults = MXUserDefaults::standard();
    // Set before doInitialSetup, so the shared metrics start in mode 1, with the avatar beside the
    // bubble.
    defaults->setObject(QStringLiteral("offsetMode"), 1);
    m_hub->sharedListController()->doInitialSetup();
    MXTab *tab = openUserTab();
    QVERIFY(tab);
    MXListObjectController *item = tab->listController()->itemAt(0);
    MXListViewController *row = item->viewController();
    const MXTheme &theme = *MXTheme::current();
    const float b = theme.borderWidth();
    const int s = theme.imageSize();
    // The expected metrics for both modes come from the theme's border width and image size;
    // widget positions are compared with them truncated to int.
    const MXListMetrics beside = MXListMetrics::compute(b, s, 1);
    const MXListMetrics inside = MXListMetrics::compute(b, s, 0);
    QCOMPARE(row->mainTextView()->x(), int(beside.viewTextXOrigin));
    // Lets the rows finish painting before any pixel is sampled.
    TestWait::settle(300);
    // Left of the bubble's tail and below the avatar: the table, beside the
    // bubble; inside it, once the avatar stands in the bubble.
    const QRgb table = theme.tableBGColor().rgb();
    const auto tailPlace = [&] {
        QWidget *view = item->view();
        // Samples the screen 8 px from the row's left edge and the border plus 20 px above its
        // bottom, mapped into window coordinates.
        return onScreen(window()).pixel(view->mapTo(window(), QPoint(8, view->height() - int(b) - 20)));
    };
    QVERIFY(TestWait::waitFor([&] { return tailPlace() == table; }, 3000));
    TestShots::save(onScreen(window()), QStringLiteral("settings-avatar-beside"));
    TestShots::screen(QStringLiteral("settings-avatar-beside"));

    defaults->setObject(QStringLiteral("offsetMode"), 0);
    // The shared metrics, the rows and their measures all take the new look.
    MXSharedListController *shared = m_hub->sharedListController();
    // Checked without waiting: the change reaches the shared controller and the row positions at
    // once.
    QCOMPARE(shared->viewTextXOrigin(), inside.viewTextXOrigin);
    QCOMPARE(shared->viewAvaXOrigin(), inside.viewAvaXOrigin);
    QCOMPARE(row->mainTextView()->x(), int(inside.viewTextXOrigin));
    // The avatar position is floored while the text position is truncated; for positive values
    // both round down.
    QCOMPARE(row->avatar()->x(), int(std::floor(inside.viewAvaXOrigin)));
    QVERIFY(TestWait::waitFor([&] {
        // Worked: the row height must be floor(textHeight + viewFinalHeightModifier + measured +
        // 1), where measured is the item's own text in the new metrics, and the view's height must
        // equal it as an int.
        const float measured = shared->heightForAttributedString(item->textContent());
        return item->rowHeight()
                   == std::floor(shared->textHeight() + shared->viewFinalHeightModifier() + measured + 1.0f)
               && item->view()->height() == int(item->rowHeight());
    }));
    // Once the avatar stands inside the bubble, the sampled point is no longer the table's colour.
    QVERIFY(TestWait::waitFor([&] { return tailPlace() != table; }, 3000));
    TestShots::save(onScreen(window()), QStringLiteral("settings-avatar-inside"));
    TestShots::screen(QStringLiteral("settings-avatar-inside"));

    // And back, in place again.
    defaults->setObject(QStringLiteral("offsetMode"), 1);
    // Back in mode 1, the text origin returns at once.
    QCOMPARE(row->mainTextView()->x(), int(beside.viewTextXOrigin));
    QVERIFY(TestWait::waitFor([&] { return tailPlace() == table; }, 3000));
    // Shown in place: the rows are the ones the tab had, not a reload's.
    QVERIFY(tab->listController()->controllerArray().contains(item));
}

void TestRowSettings::picturesFollowTheSettingAtOnce()
{
    MXUserDefaults *defaults = MXUserDefaults::standard();
    // Set before the wall opens, so the album row builds its picture strip.
    defaults->setObject(QStringLiteral("displayFBImages"), true);
    MXTab *wall = openWall();
    QVERIFY(wall);
    // The last of the three rows is the album holding the two lake pictures.
    MXListObjectController *album = wall->listController()->controllerArray().last();
    QVERIFY(album->imagesView());
    QVERIFY(TestWait::waitFor([&] { return album->imagesView()->layout().size() == 2 && album->view(); }));
    // The view's height settles on rowHeight once the strip is laid out.
    QVERIFY(TestWait::waitFor([&] { return album->view()->height() == int(album->rowHeight()); }));
    const int withPictures = album->view()->height();

    defaults->setObject(QStringLiteral("displayFBImages"), false);
    // The strip is removed at once when the setting goes off.
    QVERIFY(!album->imagesView());
    // The row is measured again without them.
    QVERIFY(TestWait::waitFor([&] { return album->view()->height() < withPictures; }));
    QCOMPARE(album->view()->height(), int(album->rowHeight()));
    const int without = album->view()->height();

    // Counts the requests for both lake pictures over the whole test.
    const auto pictureRequests = [this] {
        return m_service->requestsTo("GET", QStringLiteral("/pictures/lake1.png")).size()
            + m_service->requestsTo("GET", QStringLiteral("/pictures/lake2.png")).size();
    };
    const qsizetype fetched = pictureRequests();
    // Each picture was fetched once while the strip was first shown.
    QCOMPARE(fetched, 2);

    defaults->setObject(QStringLiteral("displayFBImages"), true);
    QVERIFY(album->imagesView());
    // The new strip is a child of the same row view, not of a new row.
    QCOMPARE(album->imagesView()->parentWidget(), album->view());
    // The pictures fetched before come from the image cache, not the service.
    QVERIFY(TestWait::waitFor([&] { return album->imagesView()->layout().size() == 2; }));
    // Gives any late request time to show up in the count.
    TestWait::settle(100);
    QCOMPARE(pictureRequests(), fetched);
    // Measured again with them: as tall as without, plus the strip.
    const auto grown = [&] {
        // The strip adds maxHeight plus kStripGap, truncated to int; maxHeight > 0 keeps the check
        // from passing before the pictures are measured.
        const int strip = int(album->imagesView()->maxHeight() + MXListObjectController::kStripGap);
        return album->imagesView()->maxHeight() > 0 && album->view()->height() == without + strip;
    };
    // On failure the message gives the current height, the height without pictures and the strip's
    // height.
    QVERIFY2(TestWait::waitFor(grown), qPrintable(QStringLiteral("%1 high, %2 without, strip %3")
                                                     .arg(album->view()->height())
                                                     .arg(without)
                                                     .arg(album->imagesView()->maxHeight())));
    QVERIFY(album->imagesView()->isVisible());
    // Shown in place: the rows are the ones the tab had, not a reload's.
    QCOMPARE(wall->listController()->count(), 3);
    QVERIFY(wall->listController()->controllerArray().contains(album));
}

void TestRowSettings::restyledRowsKeepTheFilterHighlight_data()
{
    // Names the restyle to perform: a theme change or the name setting.
    QTest::addColumn<QString>("change");
    QTest::newRow("theme applied") << "theme";
    QTest::newRow("user names") << "preferUsernames";
}

void TestRowSettings::restyledRowsKeepTheFilterHighlight()
{
    QFETCH(QString, change);
    MXTab *tab = openInteractionsTab();
    QVERIFY(tab);
    MXListObjectController *match = nullptr;
    QList<MXListObjectController *> others;
    // Splits the rows: exactly one holds kWord, and the other two do not.
    for (MXListObjectController *item : tab->listController()->controllerArray()) {
        if (item->textContent().string().contains(kWord))
            match = item;
        else
            others.append(item);
    }
    QVERIFY(match);
    QCOMPARE(others.size(), 2);
    // The word's position in the model text; the view's text is read at the same index.
    const qsizetype at = match->textContent().string().indexOf(kWord);
    // filterToggle returns the number of matching rows, here 1.
    QCOMPARE(tab->filterToggle(true, kWord), 1);
    QCOMPARE(backgroundAt(match->viewController()->mainTextView()->text(), at), QColor(Qt::yellow));
    QVERIFY(others.first()->isDimmed());

    if (change == QLatin1String("theme")) {
        MXPreferencesController *preferences = m_hub->preferencesController();
        // The Matte theme is previewed and then applied; fields are rebuilt, but the display name
        // stays ALICE.
        preferences->setPreviewTheme(QStringLiteral("Matte"), std::nullopt);
        preferences->applyTheme(QStringLiteral("Matte"));
        QCOMPARE(match->viewController()->userField()->text(), QStringLiteral("ALICE"));
    } else {
        // With preferUsernames set to 1, the user field shows the lowercase screen name instead.
        MXUserDefaults::standard()->setObject(QStringLiteral("preferUsernames"), 1);
        QCOMPARE(match->viewController()->userField()->text(), QStringLiteral("alice"));
    }
    QCOMPARE(tab->listController()->controllerArray().size(), 3);
    QVERIFY(tab->listController()->controllerArray().contains(match));
    // The highlight must survive the restyle in both the view's text and the model's text.
    QCOMPARE(backgroundAt(match->viewController()->mainTextView()->text(), at), QColor(Qt::yellow));
    QCOMPARE(backgroundAt(match->textContent(), at), QColor(Qt::yellow));
    QVERIFY(!match->isDimmed());
    for (MXListObjectController *other : std::as_const(others))
        QVERIFY(other->isDimmed());
    // Cleared, the highlight goes and stays gone through the next restyle.
    QCOMPARE(tab->filterToggle(false, QString()), 0);
    // A restyle after clearing must not bring the cleared highlight back.
    m_hub->mainController()->updateTheme();
    QCOMPARE(backgroundAt(match->textContent(), at), QColor());
    QCOMPARE(backgroundAt(match->viewController()->mainTextView()->text(), at), QColor());
    // Clearing the filter also undims the other rows.
    QVERIFY(!others.first()->isDimmed());
}

QTEST_MAIN(TestRowSettings)
#include "tst_rowsettings.moc"
