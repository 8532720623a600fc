// What a tab shows around its list, against the fake service: the header's
// colours from the theme, the main tab's segments (timeline, messages,
// mentions) with the slide from one list to the next, a user tab's profile,
// avatar, follow toggle and segments, paging, the wall buttons, a short list
// at the top and the picture that stands in during a live resize.
#include "controls/MXGradientBox.h"
#include "controls/MXHyperlinkButton.h"
#include "controls/MXInsetTextField.h"
#include "controls/MXResizeInformer.h"
#include "controls/MXSegmentedControl.h"
#include "controls/MXView.h"
#include "controls/MXWrappingLabel.h"
#include "core/MXCollectionController.h"
#include "core/MXLogController.h"
#include "core/MXMurmex.h"
#include "core/MXNetworkController.h"
#include "core/MXTheme.h"
#include "net/MXEndpoints.h"
#include "net/MXFacebookEngine.h"
#include "net/MXTwitterEngine.h"
#include "platform/MXNotificationCenter.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXUserDefaults.h"
#include "support/FakeWebService.h"
#include "support/TestFixtures.h"
#include "support/TestHub.h"
#include "support/TestWait.h"
#include "support/UrlCatcher.h"
#include "timelines/MXListController.h"
#include "timelines/MXListObjectController.h"
#include "timelines/MXTab.h"
#include "timelines/MXTabContentView.h"
#include "timelines/MXTwitterTab.h"
#include "window/MXAlbumViewer.h"
#include "window/MXPostWindow.h"
#include "window/MXWindowController.h"

#include <QApplication>
#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QPointer>
#include <QTest>

namespace {

// Request paths of the fake service. init preloads the first three with the posts signInMainTab
// waits for.
const QString kHome = QStringLiteral("/1/statuses/home_timeline.json");
const QString kMessages = QStringLiteral("/1/direct_messages.json");
const QString kMentions = QStringLiteral("/1/statuses/mentions.json");
const QString kUserTimeline = QStringLiteral("/1/statuses/user_timeline.json");
const QString kFriendship = QStringLiteral("/1/friendships/exists.json");

// The image is a single colour, so the pixel the avatar test samples at (24, 24) shows the colour
// whatever the scaling.
QByteArray png(const QColor &colour)
{
    QImage image(73, 73, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Formats the time in the service's date layout. The C locale keeps day and month names in English
// whatever the system locale.
QString serviceDate(int minutesAgo)
{
    return QLocale::c().toString(QDateTime::currentDateTimeUtc().addSecs(-60LL * minutesAgo),
                                 QStringLiteral("ddd MMM dd HH:mm:ss +0000 yyyy"));
}

// Ids count down from firstId and the ages grow by 5 minutes (3, 8, 13…), so the list is newest
// first. A non-empty profile replaces the plain author on every post.
QByteArray statuses(const QString &user, int count, qint64 firstId, const QJsonObject &profile = {})
{
    QJsonArray out;
    for (int i = 0; i < count; ++i) {
        QJsonObject author = profile.isEmpty()
            ? QJsonObject{{QStringLiteral("screen_name"), user}, {QStringLiteral("name"), user}}
            : profile;
        out.append(QJsonObject{{QStringLiteral("id"), firstId - i},
                               {QStringLiteral("text"), QStringLiteral("%1 says %2").arg(user).arg(i)},
                               {QStringLiteral("created_at"), serviceDate(3 + 5 * i)},
                               {QStringLiteral("user"), author}});
    }
    return QJsonDocument(out).toJson();
}

// Three messages give ids 900, 899, 898, each from heidi and one minute older than the last.
QByteArray messages(int count)
{
    QJsonArray out;
    for (int i = 0; i < count; ++i)
        out.append(QJsonObject{{QStringLiteral("id"), 900 - i},
                               {QStringLiteral("text"), QStringLiteral("Message %1").arg(i)},
                               {QStringLiteral("created_at"), serviceDate(4 + i)},
                               {QStringLiteral("sender"), QJsonObject{{QStringLiteral("screen_name"), QStringLiteral("heidi")},
                                                                      {QStringLiteral("name"), QStringLiteral("Heidi")}}}});
    return QJsonDocument(out).toJson();
}

QColor rgb(double r, double g, double b)
{
    return QColor::fromRgbF(float(r), float(g), float(b));
}

// Allows 0.002 per channel so that float-to-colour rounding does not fail the comparisons.
bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.redF() - b.redF()) < 0.002 && qAbs(a.greenF() - b.greenF()) < 0.002
        && qAbs(a.blueF() - b.blueF()) < 0.002;
}

// The gradient's start and end are the same "r,g,b" string, so the whole bar has one colour.
QVariantMap navGradientTheme(const QColor &middle)
{
    const QString colour = QStringLiteral("%1,%2,%3").arg(middle.redF()).arg(middle.greenF()).arg(middle.blueF());
    const QVariantMap nav{{QStringLiteral("start"), colour}, {QStringLiteral("end"), colour}};
    return {{QStringLiteral("gradients"), QVariantMap{{QStringLiteral("navGradient"), nav}}}};
}

} // namespace

class TestTabContentView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void headerColors_data();
    void headerColors();
    void biggerAvatar_data();
    void biggerAvatar();
    void mainTabSegmentsShowMessagesAndMentions();
    void switchDuringASwitchIsCarriedOutLater();
    void userTabHeader();
    void longProfileFieldsWrapWithinTheDrawer_data();
    void longProfileFieldsWrapWithinTheDrawer();
    void followToggleWaitsForAClearAnswer();
    void userTabSegmentFetchesAtOnce();
    void paging();
    void wallButtons();
    void shortListStandsAtTheTop();
    void liveResizeShowsAPicture();
    void themeChangeRecoloursTheHeader();

private:
    MXTwitterTab *signInMainTab();
    QMainWindow *window() const { return m_hub->mainController()->window(); }

    // Owns the fake world. m_service and m_hub point into it and are cleared in cleanup once it is
    // gone.
    std::unique_ptr<TestHub> m_world;
    FakeWebService *m_service = nullptr;
    std::unique_ptr<UrlCatcher> m_browser;
    MXMurmex *m_hub = nullptr;
};

void TestTabContentView::initTestCase()
{
    // Silences warnings from three logging categories so they do not fill the test output.
    QLoggingCategory::setFilterRules(
        QStringLiteral("murmex.keychain.warning=false\nmurmex.images.warning=false\nmurmex.item.warning=false"));
}

// Each endpoint gets a queued first answer and a set fallback of "[]". That gives 12 home posts, 3
// messages and 2 mentions on first load, the counts signInMainTab waits for.
void TestTabContentView::init()
{
    TestHub::Settings settings;
    settings.twitterTab = true;
    settings.frame = QStringLiteral("20 20 600 700");
    settings.delayScale = 0.05;
    m_world = std::make_unique<TestHub>(settings);
    m_service = &m_world->service();
    m_hub = m_world->hub();
    m_service->enqueueResponse("GET", kHome, FakeResponse::json(statuses(QStringLiteral("bob"), 12, 500)));
    m_service->setResponse("GET", kHome, FakeResponse::json("[]"));
    m_service->enqueueResponse("GET", kMessages, FakeResponse::json(messages(3)));
    m_service->setResponse("GET", kMessages, FakeResponse::json("[]"));
    m_service->enqueueResponse("GET", kMentions, FakeResponse::json(statuses(QStringLiteral("carol"), 2, 700)));
    m_service->setResponse("GET", kMentions, FakeResponse::json("[]"));
    m_service->setResponse("GET", QStringLiteral("/1/saved_searches.json"), FakeResponse::json("[]"));
    for (const char *path : {"/1/alice/lists/subscriptions.json", "/1/alice/lists.json"})
        m_service->setResponse("GET", QString::fromLatin1(path), FakeResponse::json("{\"lists\":[]}"));
    m_browser = std::make_unique<UrlCatcher>();
    // Shortens the informer's quiet period to 30 so the end of a live resize arrives within the
    // test's waits.
    m_hub->mainController()->resizeInformer()->setQuietPeriod(30);
    // Waits until the main window is shown, because several tests click on it and measure its
    // widgets.
    QVERIFY(QTest::qWaitForWindowExposed(window()));
}

void TestTabContentView::cleanup()
{
    // Deleting one window may take others with it: hold them weakly.
    QList<QPointer<QWidget>> opened;
    // Only post windows and album viewers are gathered, the windows the tests open.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (qobject_cast<MXPostWindow *>(top) || top->objectName() == QLatin1String("AlbumViewer"))
            opened.append(top);
    }
    for (const QPointer<QWidget> &top : opened)
        delete top.data();
    // The world goes first, while the URL catcher still exists for anything it opens on the way
    // down.
    m_world.reset();
    m_hub = nullptr;
    m_service = nullptr;
    m_browser.reset();
}

// Setting the Twitter user and posting the change notice makes the main tab load.
MXTwitterTab *TestTabContentView::signInMainTab()
{
    m_hub->networkController()->twitterEngine()->setUsername(QStringLiteral("alice"));
    m_hub->collectionController()->setTWSN(QStringLiteral("alice"));
    MXNotificationCenter::defaultCenter()->post(QStringLiteral("Twitter user changed"));
    auto *tab = qobject_cast<MXTwitterTab *>(m_hub->mainController()->twitterTab());
    if (!tab)
        return nullptr;
    // Done when all three timelines hold their first batches and the main list has finished laying
    // out. On timeout it returns null, which every caller checks with QVERIFY.
    const bool loaded = TestWait::waitFor([&] {
        return tab->mainTimeline() && tab->mainTimeline()->count() == 12 && tab->messageTimeline()->count() == 3
            && tab->otherTimeline()->count() == 2 && !tab->mainTimeline()->isEnumerating();
    });
    return loaded ? tab : nullptr;
}

// ---- Rules ----

void TestTabContentView::headerColors_data()
{
    QTest::addColumn<QVariantMap>("theme");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("shadow");
    QTest::addColumn<bool>("below");
    // On the dark bar the shadow is the text colour divided by 3 and sits above the text (below is
    // false).
    QTest::newRow("dark blue bar") << navGradientTheme(rgb(0.2, 0.4, 0.6)) << rgb(0.88, 0.91, 0.94)
                                   << rgb(0.88 / 3, 0.91 / 3, 0.94 / 3) << false;
    // On the light bar the text is 0.405 grey and the shadow 0.851 grey, drawn below.
    QTest::newRow("light bar") << navGradientTheme(rgb(0.9, 0.9, 0.9)) << rgb(0.405, 0.405, 0.405)
                               << rgb(0.851, 0.851, 0.851) << true;
}

void TestTabContentView::headerColors()
{
    QFETCH(QVariantMap, theme);
    QFETCH(QColor, text);
    QFETCH(QColor, shadow);
    QFETCH(bool, below);
    const MXTabContentView::HeaderColors colors = MXTabContentView::headerColors(MXTheme(theme));
    QVERIFY2(near(colors.text, text), qPrintable(colors.text.name()));
    QVERIFY2(near(colors.shadow, shadow), qPrintable(colors.shadow.name()));
    QCOMPARE(colors.shadowBelow, below);
}

void TestTabContentView::biggerAvatar_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");
    // "_normal" just before the extension becomes "_bigger". The other rows check that a URL
    // without that suffix or without an extension, and an empty URL, come back unchanged.
    QTest::newRow("normal picture") << "http://img.test/p/photo_normal.png" << "http://img.test/p/photo_bigger.png";
    QTest::newRow("jpeg") << "http://img.test/abc_normal.jpeg" << "http://img.test/abc_bigger.jpeg";
    QTest::newRow("name too short") << "http://img.test/p/a.png" << "http://img.test/p/a.png";
    QTest::newRow("no extension") << "http://img.test/p/photo_normal" << "http://img.test/p/photo_normal";
    QTest::newRow("empty") << "" << "";
}

void TestTabContentView::biggerAvatar()
{
    QFETCH(QString, url);
    QFETCH(QString, expected);
    QCOMPARE(MXTabContentView::biggerAvatarURL(url), expected);
}

// ---- The main tab ----

void TestTabContentView::mainTabSegmentsShowMessagesAndMentions()
{
    MXTwitterTab *tab = signInMainTab();
    QVERIFY(tab);
    MXTabContentView *content = tab->contentView();
    QCOMPARE(content->nameField()->text(), QStringLiteral("alice"));
    QCOMPARE(content->selectedText()->text(), QStringLiteral("Timeline"));
    MXSegmentedControl *segments = content->segmentedControl();
    QCOMPARE(segments->segmentCount(), 3);
    QTRY_COMPARE(content->currentView(), tab->mainTimeline()->listView());

    // Segment 1 switches the tab to the messages list at once, even though the slide has only
    // begun.
    QTest::mouseClick(segments, Qt::LeftButton, Qt::NoModifier, segments->segmentRect(1).center());
    QCOMPARE(tab->activeArray(), 1);
    QCOMPARE(tab->listController(), tab->messageTimeline());
    QCOMPARE(content->selectedText()->text(), QStringLiteral("Direct Messages"));
    // The halves of the old list slide apart while the messages grow in.
    QVERIFY(content->inTransition());
    // During the slide, MXView pieces sit in the document view. Once it ends they are gone and the
    // new list is parented there directly.
    QVERIFY(!content->documentView()->findChildren<MXView *>().isEmpty());
    QTRY_VERIFY(!content->inTransition());
    QTRY_VERIFY(content->documentView()->findChildren<MXView *>().isEmpty());
    QCOMPARE(content->currentView(), tab->messageTimeline()->listView());
    QCOMPARE(content->currentView()->parentWidget(), content->documentView());
    // Three direct child widgets, one per direct message from init.
    QTRY_COMPARE(content->currentView()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size(), 3);

    QTest::mouseClick(segments, Qt::LeftButton, Qt::NoModifier, segments->segmentRect(2).center());
    QCOMPARE(content->selectedText()->text(), QStringLiteral("Mentions"));
    QTRY_VERIFY(!content->inTransition());
    QTRY_COMPARE(content->currentView(), tab->otherTimeline()->listView());
    // After a switch the old messages list no longer has a list view.
    QVERIFY(!tab->messageTimeline()->listView());
    QTRY_VERIFY(content->documentView()->findChildren<MXView *>().isEmpty());
}

void TestTabContentView::switchDuringASwitchIsCarriedOutLater()
{
    MXTwitterTab *tab = signInMainTab();
    QVERIFY(tab);
    MXTabContentView *content = tab->contentView();
    QTRY_COMPARE(content->currentView(), tab->mainTimeline()->listView());
    content->setActive(1);
    QVERIFY(content->inTransition());
    // Asked for while the slide runs: carried out afterwards, the last one wins.
    content->setActive(2);
    content->setActive(0);
    // The active list controller follows the last request at once. Only the view change waits for
    // the running slide.
    QCOMPARE(tab->listController(), tab->mainTimeline());
    // Waits for the slide to finish, the main list's view to be current and the leftover pieces to
    // be gone, up to 3000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(!content->inTransition() && content->currentView() == tab->mainTimeline()->listView()
                                 && content->documentView()->findChildren<MXView *>().isEmpty(),
                             3000);
    QCOMPARE(content->currentView()->parentWidget(), content->documentView());
}

// ---- A user's tab ----

void TestTabContentView::userTabHeader()
{
    MXTwitterTab *main = signInMainTab();
    QVERIFY(main);
    const QJsonObject profile{
        {QStringLiteral("screen_name"), QStringLiteral("grace")},
        {QStringLiteral("name"), QStringLiteral("Grace Hopper")},
        {QStringLiteral("profile_image_url"), m_service->baseUrl() + QStringLiteral("/pics/grace_normal.png")},
        {QStringLiteral("favourites_count"), 12},
        {QStringLiteral("statuses_count"), 3456},
        {QStringLiteral("friends_count"), 78},
        {QStringLiteral("followers_count"), 9012},
        {QStringLiteral("description"), QStringLiteral("Compilers & ships")},
        {QStringLiteral("location"), QJsonValue::Null},
        {QStringLiteral("url"), QStringLiteral("http://grace.example.org/")},
    };
    m_service->setResponse("GET", kUserTimeline, FakeResponse::json(statuses(QStringLiteral("grace"), 5, 300, profile)));
    m_service->setResponse("GET", kFriendship, FakeResponse::text("true"));
    m_service->setResponse("GET", QStringLiteral("/pics/grace_bigger.png"), FakeResponse::withBody("image/png", png(Qt::darkCyan)));
    MXTab *tab = m_hub->mainController()->addNewTab(MXWindowController::UserTab, QStringLiteral("grace"));
    MXTabContentView *content = tab->contentView();
    // The header reads "Loading" until the user's timeline returns the profile.
    QCOMPARE(content->nameField()->text(), QStringLiteral("Loading"));
    QTRY_COMPARE(content->nameField()->text(), QStringLiteral("Grace Hopper (@grace)"));
    // The tooltip shows the bare screen name, while the field shows "name (@screen_name)".
    QCOMPARE(content->nameField()->toolTip(), QStringLiteral("grace"));
    QCOMPARE(content->nameField()->font().pointSize(), MXTabContentView::kProfileNameFontSize);
    QCOMPARE(content->drawerField(QStringLiteral("totalTweets"))->text(), QStringLiteral("3456"));
    QCOMPARE(content->drawerField(QStringLiteral("followers"))->text(), QStringLiteral("9012"));
    QCOMPARE(content->drawerField(QStringLiteral("description"))->text(), QStringLiteral("Compilers & ships"));
    // A null location shows as empty text.
    QCOMPARE(content->drawerField(QStringLiteral("location"))->text(), QString());
    QCOMPARE(content->website()->urlString(), QStringLiteral("http://grace.example.org/"));
    // The friendship check says yes: the toggle offers to unfollow.
    QTRY_COMPARE(content->followToggle()->text(), QStringLiteral("Unfollow"));
    QVERIFY(content->followToggle()->isEnabled());
    // The signed-in user comes first and the viewed user second in the friendship query.
    QCOMPARE(m_service->requestsTo("GET", kFriendship).first().rawQuery, QByteArray("user_a=alice&user_b=grace"));
    // The larger avatar, through the cache.
    QTRY_VERIFY(content->avatar()->pixmap().toImage().pixelColor(24, 24) == QColor(Qt::darkCyan));
    QCOMPARE(m_service->requestsTo("GET", QStringLiteral("/pics/grace_bigger.png")).size(), 1);
    QTRY_COMPARE(tab->listController()->count(), 5);
    // The drawer of details opens and closes.
    QPushButton *info = content->view()->findChild<QPushButton *>(QStringLiteral("drawerButton"));
    info->click();
    QVERIFY(content->isDrawerOpen());
    content->closeDrawer();
    QVERIFY(!content->isDrawerOpen());

    // Unfollow, then follow again.
    m_service->setResponse("POST", QStringLiteral("/1/friendships/destroy/grace.json"), FakeResponse::json("{}"));
    content->followToggle()->click();
    QTRY_COMPARE(content->followToggle()->text(), QStringLiteral("Follow"));
    QVERIFY(m_hub->logController()->lines().join(QLatin1Char('\n')).contains(QLatin1String("Sent: ")));
    m_service->setResponse("POST", QStringLiteral("/1/friendships/create/grace.json"), FakeResponse::json("{}"));
    content->followToggle()->click();
    QTRY_COMPARE(content->followToggle()->text(), QStringLiteral("Unfollow"));
}

// A profile's bio and location may be a whole field of one word: in the
// drawer each wraps within the drawer's width on the lines it may take and
// ends with "…" when it goes on; no line runs past the drawer's edge.
void TestTabContentView::longProfileFieldsWrapWithinTheDrawer_data()
{
    QTest::addColumn<QString>("bio");
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("cut");

    // The rows are one unbroken word, 1000 wide CJK characters, long ordinary prose, and a short
    // pair that must fit without an ellipsis.
    QTest::newRow("unbroken") << QString(1000, QLatin1Char('b')) << QString(1000, QLatin1Char('l')) << true;
    QTest::newRow("wide characters") << QString(1000, QChar(0x5B57)) << QString(1000, QChar(0x5730)) << true;
    QTest::newRow("words") << QStringLiteral("Compilers & ships. ").repeated(52) << QStringLiteral("Rua ").repeated(250)
                           << true;
    QTest::newRow("short") << QStringLiteral("Compilers & ships") << QStringLiteral("Arlington, Virginia") << false;
}

void TestTabContentView::longProfileFieldsWrapWithinTheDrawer()
{
    QFETCH(QString, bio);
    QFETCH(QString, location);
    QFETCH(bool, cut);
    QVERIFY(signInMainTab());
    const QJsonObject profile{
        {QStringLiteral("screen_name"), QStringLiteral("grace")}, {QStringLiteral("name"), QStringLiteral("Grace")},
        {QStringLiteral("description"), bio},                     {QStringLiteral("location"), location},
        {QStringLiteral("statuses_count"), 3456},
    };
    m_service->setResponse("GET", kUserTimeline, FakeResponse::json(statuses(QStringLiteral("grace"), 2, 300, profile)));
    m_service->setResponse("GET", kFriendship, FakeResponse::text("true"));
    MXTab *tab = m_hub->mainController()->addNewTab(MXWindowController::UserTab, QStringLiteral("grace"));
    MXTabContentView *content = tab->contentView();
    QTRY_COMPARE(content->drawerField(QStringLiteral("description"))->text(), bio);
    content->view()->findChild<QPushButton *>(QStringLiteral("drawerButton"))->click();
    QVERIFY(content->isDrawerOpen());

    for (const auto &[name, text] : {std::pair{QStringLiteral("description"), bio}, {QStringLiteral("location"), location}}) {
        QLabel *field = content->drawerField(name);
        const QWidget *drawer = field->parentWidget();
        // Each field lies inside the drawer, asks for no more width than it has, and is tall
        // enough for its wrapped text.
        QVERIFY(drawer->rect().contains(field->geometry()));
        QVERIFY2(field->minimumSizeHint().width() <= field->width(),
                 qPrintable(QStringLiteral("%1 wants %2 of %3").arg(name).arg(field->minimumSizeHint().width()).arg(field->width())));
        QVERIFY(field->height() >= field->heightForWidth(field->width()));
        auto *wrapping = qobject_cast<MXWrappingLabel *>(field);
        QVERIFY(wrapping);
        const QStringList lines = wrapping->shownLines();
        QVERIFY(!lines.isEmpty());
        // A space at the end of a line may hang past it, as in any text.
        for (const QString &line : lines) {
            // Trailing whitespace is stripped before measuring, so only visible characters must
            // fit within the contents width.
            const QString shown = QString(line).remove(QRegularExpression(QStringLiteral("\\s+$")));
            QVERIFY2(field->fontMetrics().horizontalAdvance(shown) <= field->contentsRect().width(), qPrintable(line));
        }
        // U+2026 is the ellipsis. A cut field's first line must be the start of the text; an uncut
        // field's lines join back to exactly the text, so wrapping adds or drops no characters.
        QCOMPARE(lines.last().endsWith(QChar(0x2026)), cut);
        if (cut)
            QVERIFY(text.startsWith(lines.first()));
        else
            QCOMPARE(lines.join(QString()), text);
    }
}

void TestTabContentView::followToggleWaitsForAClearAnswer()
{
    // Built without a tab, so the follow toggle starts disabled until information arrives.
    MXTabContentView content(QStringLiteral("MXTwitterUserTab"));
    QCOMPARE(content.followToggle()->isEnabled(), false);
    content.setInformation(QJsonObject{{QStringLiteral("screen_name"), QStringLiteral("x")}});
    QCOMPARE(content.followToggle()->text(), QStringLiteral("Loading..."));
    // An answer that is neither true nor false enables the toggle but leaves its text at
    // "Loading...".
    content.stringReceived(QStringLiteral("{\"error\":\"rate\"}"));
    QVERIFY(content.followToggle()->isEnabled());
    QCOMPARE(content.followToggle()->text(), QStringLiteral("Loading..."));
    content.stringReceived(QStringLiteral("false"));
    QCOMPARE(content.followToggle()->text(), QStringLiteral("Follow"));
    // A failure is logged and changes nothing.
    MXError broken;
    broken.domain = QStringLiteral("HTTP");
    broken.code = 500;
    broken.description = QStringLiteral("broken");
    // The failure is passed with a null request. The test checks only that the error text reaches
    // the log.
    content.requestFailed(nullptr, broken);
    QCOMPARE(content.followToggle()->text(), QStringLiteral("Follow"));
    QVERIFY(m_hub->logController()->lines().last().contains(QLatin1String("**Error: broken")));
}

void TestTabContentView::userTabSegmentFetchesAtOnce()
{
    MXTwitterTab *main = signInMainTab();
    QVERIFY(main);
    m_service->setResponse("GET", kUserTimeline, FakeResponse::json(statuses(QStringLiteral("grace"), 2, 300)));
    m_service->setResponse("GET", QStringLiteral("/search.json"),
                           FakeResponse::json("{\"results\":[{\"id\":7,\"from_user\":\"x\",\"text\":\"@grace hi\","
                                              "\"created_at\":\"Wed, 03 Mar 2021 12:00:00 +0000\"}]}"));
    MXTab *tab = m_hub->mainController()->addNewTab(MXWindowController::UserTab, QStringLiteral("grace"));
    QTRY_COMPARE(tab->listController()->count(), 2);
    // Clearing the request log makes sure the search request found next comes from the segment
    // switch.
    m_service->clearRequests();
    // On a user tab, segment 1 is Mentions. It searches for "@grace" straight away and fills the
    // list with the one result.
    tab->contentView()->setActive(1);
    QCOMPARE(tab->contentView()->selectedText()->text(), QStringLiteral("Mentions"));
    QTRY_VERIFY(!m_service->requestsTo("GET", QStringLiteral("/search.json")).isEmpty());
    QCOMPARE(m_service->requestsTo("GET", QStringLiteral("/search.json")).first().queryValue(QStringLiteral("q")),
             QStringLiteral("@grace"));
    QTRY_COMPARE(tab->listController()->count(), 1);
    QTRY_COMPARE(tab->contentView()->currentView(), tab->listController()->listView());
}

// ---- Pages and walls ----

void TestTabContentView::paging()
{
    auto tab = std::make_unique<MXTab>(QStringLiteral("Feed"));
    // Service 1 with a Facebook main tab is what gives the content view its pagination.
    tab->setService(1);
    tab->setContentView(std::make_unique<MXTabContentView>(QStringLiteral("MXFacebookMainTab")));
    MXTabContentView *content = tab->contentView();
    content->setTab(tab.get());
    MXListController list(tab.get());
    tab->setListController(&list);
    QSignalSpy reloads(tab.get(), &MXTab::reloadRequested);
    MXSegmentedControl *pages = content->pagination();
    QCOMPARE(content->infoString()->text(), QStringLiteral("First Page"));
    // On page 1 the first two segments are disabled and only the third (next) is enabled.
    QVERIFY(!pages->isSegmentEnabled(0) && !pages->isSegmentEnabled(1) && pages->isSegmentEnabled(2));
    QCOMPARE(content->pageString(), QString());

    // Segment 0 on page 1 changes nothing. Segment 1 reloads page 1 and emits reloadRequested.
    content->paginate(0);   // back on the first page: nothing
    QCOMPARE(content->page(), 1);
    QCOMPARE(reloads.size(), 0);
    content->paginate(1);   // the first page again: reloaded
    QCOMPARE(reloads.size(), 1);

    QList<MXListObjectController *> items{
        new MXListObjectController(&list, QJsonObject{{QStringLiteral("post_id"), QStringLiteral("1_1")},
                                                      {QStringLiteral("created_time"), 1700000000}}),
        new MXListObjectController(&list, QJsonObject{{QStringLiteral("post_id"), QStringLiteral("1_2")},
                                                      {QStringLiteral("created_time"), 1700000500}})};
    list.addViews(items);
    // Moving forward takes its bound from the shown posts: the smaller created_time, 1700000000.
    // It also leaves no segment selected.
    content->paginate(2);
    QCOMPARE(content->page(), 2);
    QCOMPARE(content->infoString()->text(), QStringLiteral("Page 2"));
    QVERIFY(pages->isSegmentEnabled(0) && pages->isSegmentEnabled(1));
    QCOMPARE(pages->selectedSegment(), -1);
    QCOMPARE(content->pageString(), QStringLiteral("1700000000"));
    QCOMPARE(reloads.size(), 2);
    // Back: page 1 has no bound, and going back learns none.
    content->paginate(0);
    QCOMPARE(content->page(), 1);
    QCOMPARE(content->pageString(), QString());
    content->paginate(2);
    QCOMPARE(content->pageString(), QStringLiteral("1700000000"));
    // The list is prepared for release before the tab closes over it.
    list.prepRelease();
    tab->close();
}

void TestTabContentView::wallButtons()
{
    auto tab = std::make_unique<MXTab>(QStringLiteral("Wall"));
    tab->setService(1);
    tab->setQuery(QStringLiteral("42"));
    tab->setContentView(std::make_unique<MXTabContentView>(QStringLiteral("MXFacebookWallTab")));
    MXTabContentView *content = tab->contentView();
    content->setTab(tab.get());
    m_hub->networkController()->facebookEngine()->setAccessToken(QStringLiteral("secret-token"));
    // The picture is fetched with the access token as a query value, and the log must never show
    // the token.
    m_service->setResponse("GET", QStringLiteral("/42/picture"), FakeResponse::withBody("image/png", png(Qt::red)));
    content->setFBInformation(QJsonObject{{QStringLiteral("id"), 42}, {QStringLiteral("name"), QStringLiteral("Ann Lee")}});
    QCOMPARE(content->nameField()->text(), QStringLiteral("Ann Lee"));
    QTRY_VERIFY(!content->avatar()->pixmap().isNull());
    QCOMPARE(m_service->requestsTo("GET", QStringLiteral("/42/picture")).first().queryValue(QStringLiteral("access_token")),
             QStringLiteral("secret-token"));
    QVERIFY(!m_hub->logController()->lines().join(QLatin1Char('\n')).contains(QLatin1String("secret-token")));

    content->writeOnWall();
    MXPostWindow *composer = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<MXPostWindow *>(top))
            composer = found;
    }
    QVERIFY(composer);
    // The composer is given the wall owner's name and id as its target.
    QCOMPARE(composer->type(), 22);
    QCOMPARE(composer->user(), QStringLiteral("Ann Lee"));
    QCOMPARE(composer->userID(), QStringLiteral("42"));

    content->launchAlbums();
    QWidget *viewer = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QLatin1String("AlbumViewer"))
            viewer = top;
    }
    QVERIFY(viewer);
    // The title names whose albums they are.
    QCOMPARE(viewer->windowTitle(), QStringLiteral("42's Photos"));
    // Closed, the viewer goes with its window.
    QPointer<QWidget> viewerWindow = viewer;
    viewer->close();
    // Runs the pending deleteLater calls so the closed viewer's deletion can be checked now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!viewerWindow);

    content->viewInBrowser();
    // Opens the profile page for the tab's query id on the social web endpoint.
    QTRY_COMPARE(m_browser->opened,
                 QList<QUrl>{QUrl(MXEndpoints::url(MXEndpoints::SocialWeb) + QStringLiteral("/profile.php?id=42"))});
    tab->close();
}

// ---- Sizes ----

void TestTabContentView::shortListStandsAtTheTop()
{
    MXTwitterTab *tab = signInMainTab();
    QVERIFY(tab);
    MXTabContentView *content = tab->contentView();
    // Segment 2 shows the two mentions from init.
    content->setActive(2);   // two mentions: far shorter than the window
    QTRY_VERIFY(!content->inTransition() && content->documentView()->findChildren<MXView *>().isEmpty());
    QTRY_COMPARE(content->currentView(), tab->otherTimeline()->listView());
    QWidget *list = content->currentView();
    QTRY_COMPARE(list->height(), int(tab->otherTimeline()->frameRect().height()));
    QCOMPARE(list->pos(), QPoint(0, 0));
    // The document view is stretched to the viewport height, so there is nothing to scroll.
    QCOMPARE(content->documentView()->height(), content->scrollView()->viewport()->height());
    QCOMPARE(content->scrollView()->verticalScrollBar()->maximum(), 0);
    // In the list's own terms it hangs from the top of the visible area.
    QCOMPARE(tab->otherTimeline()->frameRect().y(),
             double(content->scrollView()->viewport()->height() - list->height()));
}

void TestTabContentView::liveResizeShowsAPicture()
{
    MXTwitterTab *tab = signInMainTab();
    QVERIFY(tab);
    MXTabContentView *content = tab->contentView();
    QTRY_COMPARE(content->currentView(), tab->mainTimeline()->listView());
    QWidget *list = content->currentView();
    // What the window's resize informer sends when a resize starts.
    m_hub->mainController()->prepResize();
    QVERIFY(content->isShowingSnapshot());
    QVERIFY(list->isHidden());
    window()->resize(760, 700);
    // Once the resize goes quiet, the snapshot goes away and the list comes back at the window's
    // new width minus 17.
    QTRY_VERIFY_WITH_TIMEOUT(!content->isShowingSnapshot(), 3000);
    QVERIFY(!list->isHidden());
    QTRY_COMPARE(list->width(), m_hub->mainController()->superFrame().width() - 17);
}

void TestTabContentView::themeChangeRecoloursTheHeader()
{
    MXTwitterTab *tab = signInMainTab();
    QVERIFY(tab);
    MXTabContentView *content = tab->contentView();
    const auto light = std::make_shared<MXTheme>(navGradientTheme(rgb(0.9, 0.9, 0.9)));
    m_hub->setCurrentTheme(light);
    // The header is recoloured within the notification itself, so the checks need no wait.
    MXNotificationCenter::defaultCenter()->post(QStringLiteral("General theme changed"));
    QVERIFY(near(content->nameField()->textColor(), rgb(0.405, 0.405, 0.405)));
    QVERIFY(content->nameField()->shadowBelow());
    // The gradient box starts from the new theme's first gradient stop.
    QCOMPARE(content->gradientBox()->fillStartingColor(), light->navGradient()->stops.first().second);
}

QTEST_MAIN(TestTabContentView)
#include "tst_tabcontentview.moc"
