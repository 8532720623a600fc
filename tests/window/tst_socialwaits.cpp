// Every wait for the social network ends: the composer's "Sending...", the
// album viewer's "Retrieving albums..." and its spinner, a tab's spinner,
// whatever the service answers: a refusal of the account, an answer dropped
// for its size, one that cannot be read. Each says in words what happened.
#include "core/MXLogController.h"
#include "core/MXMurmex.h"
#include "core/MXNetworkController.h"
#include "core/MXPreferencesController.h"
#include "net/MXFacebookEngine.h"
#include "platform/MXMemoryKeychainStore.h"
#include "platform/MXNotificationCenter.h"
#include "platform/MXURLRequest.h"
#include "platform/MXUserDefaults.h"
#include "support/FakeWebService.h"
#include "support/TestFixtures.h"
#include "support/TestHub.h"
#include "support/TestWait.h"
#include "timelines/MXFacebookTab.h"
#include "timelines/MXTabContentView.h"
#include "window/MXAlbumViewer.h"
#include "window/MXPostWindow.h"

#include <QApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QProgressBar>
#include <QTextEdit>
#include <QTest>

#include <functional>
#include <memory>

Q_DECLARE_METATYPE(FakeResponse)

namespace {

const QString kToken = QStringLiteral("123456789012345%7C2.AbCdEf-12345%7Cs3cr3t");
const QString kMultiQuery = QStringLiteral("/method/FQL.multiQuery");
const QString kEvents = QStringLiteral("/method/events.get");
const QString kAlbums = QStringLiteral("/12345/albums");
const QString kAlbumRows = QStringLiteral("/method/photos.getAlbums");
const QString kPhotos = QStringLiteral("/1001/photos");

// The refusal text names carol, the account that init() stores in the keychain; the album viewer
// shows kShortRefusal instead.
const QString kRefused = QStringLiteral("Facebook refused the account carol: its sign-in has expired or was revoked. "
                                        "Sign in again in Preferences ▸ Accounts.");
const QString kShortRefusal = QStringLiteral("Facebook refused the account: sign in again in Preferences ▸ Accounts.");
const QString kErrorText = QStringLiteral("Error - see log");

// Each of the six surfaces is paired with each of the four outcomes, giving 24 rows in
// everyWaitEnds_data.
enum Surface { ComposerStatus, ComposerPhotoComment, AlbumList, AlbumPhotos, Notifications, Wall };
enum Outcome { EmptyRefusal, ExpiredToken, Dropped, Unreadable };

FakeResponse answerFor(Outcome outcome)
{
    switch (outcome) {
    case EmptyRefusal:
        // A 401 with an empty body.
        return FakeResponse::json("", 401);
    case ExpiredToken:
        // A 401 whose body carries the service's error code 190 and its message.
        return FakeResponse::json(R"({"error_code":190,"error_msg":"Invalid OAuth 2.0 Access Token","request_args":[]})",
                                  401);
    case Dropped: {
        FakeResponse tooLarge = FakeResponse::json(R"({"id":"1_2"})");
        // The Content-Length header claims one byte more than MXURLRequest::kMaxBodyBytes while
        // the body itself is short, so the answer is judged too large by its declared size alone.
        tooLarge.headers.append({QByteArray("Content-Length"), QByteArray::number(MXURLRequest::kMaxBodyBytes + 1)});
        return tooLarge;
    }
    case Unreadable:
        // HTML where JSON is expected, so the body cannot be parsed.
        return FakeResponse::withBody("text/html", "<html><body>Bad gateway</body></html>");
    }
    return FakeResponse();
}

bool isRefusal(Outcome outcome)
{
    // Both 401 answers count as refusals: the album viewer then shows kShortRefusal, and tabs show
    // kRefused, instead of the generic error text.
    return outcome == EmptyRefusal || outcome == ExpiredToken;
}

// The line the log must hold afterwards.
QString loggedFor(Surface surface, Outcome outcome)
{
    // An empty result means no log line is required, and everyWaitEnds then skips the log check.
    switch (outcome) {
    case EmptyRefusal:
        return QStringLiteral("**Error: ") + kRefused;
    case ExpiredToken:
        // The composer logs the service's own words, as for any error it names.
        if (surface == ComposerStatus || surface == ComposerPhotoComment)
            return QStringLiteral("**Error: Invalid OAuth 2.0 Access Token");
        // The album viewer's status says it where the user looks.
        if (surface == AlbumList || surface == AlbumPhotos)
            return QString();
        // The tabs log the full refusal that names the account.
        return QStringLiteral("**Error: ") + kRefused;
    case Dropped:
        return QStringLiteral("**Error: The answer is larger than 16 MB. It is dropped.");
    case Unreadable:
        // Only a fragment is given; QStringList::filter matches any log line that contains it.
        return QStringLiteral("could not be read");
    }
    return QString();
}

} // namespace

class TestSocialWaits : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void everyWaitEnds_data();
    void everyWaitEnds();
    void oneRefusalIsLoggedOnce();

private:
    QStringList logLines() const { return m_hub->logController()->lines(); }
    // Starts the surface's wait; returns whether it waits still, and
    // whether it shows the words of the outcome.
    struct Probe
    {
        std::function<bool()> waiting;
        std::function<bool()> told;
    };
    Probe start(Surface surface, Outcome outcome);
    Probe startComposer(int type, const QString &path, const QString &replyID, Outcome outcome);
    Probe startAlbums(bool photos, Outcome outcome);
    Probe startTab(bool wall, Outcome outcome);

    std::unique_ptr<TestHub> m_world;
    FakeWebService *m_service = nullptr;
    MXMurmex *m_hub = nullptr;
    QPointer<MXPostWindow> m_composer;
    QPointer<MXAlbumViewer> m_viewer;
    std::unique_ptr<MXFacebookTab> m_tab;
};

void TestSocialWaits::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("murmex.keychain.warning=false"));
}

void TestSocialWaits::init()
{
    m_world = std::make_unique<TestHub>();
    m_service = &m_world->service();
    m_hub = m_world->hub();
    auto keyring = std::make_shared<MXMemoryKeychainStore>();
    m_hub->preferencesController()->setKeychainStore(keyring);
    m_hub->preferencesController()->addKeychainItem(QStringLiteral("carol"), kToken, QStringLiteral("Facebook"));
    MXFacebookEngine *engine = m_hub->networkController()->facebookEngine();
    engine->setAccessToken(kToken);
    engine->setUsername(QStringLiteral("carol"));
}

void TestSocialWaits::cleanup()
{
    // Deleting through a null QPointer does nothing, so a test that never opened the composer or
    // the viewer still cleans up.
    delete m_composer;
    delete m_viewer;
    m_tab.reset();
    // Objects queued with deleteLater are destroyed here, while the hub and the fake service still
    // exist; m_world is reset last.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_hub = nullptr;
    m_service = nullptr;
    m_world.reset();
}

TestSocialWaits::Probe TestSocialWaits::start(Surface surface, Outcome outcome)
{
    switch (surface) {
    case ComposerStatus:
        return startComposer(MXPostWindow::FacebookStatus, QStringLiteral("/me/feed"), QString(), outcome);
    case ComposerPhotoComment:
        return startComposer(MXPostWindow::Comment, QStringLiteral("/2001/comments"), QStringLiteral("2001"), outcome);
    case AlbumList:
        return startAlbums(false, outcome);
    case AlbumPhotos:
        return startAlbums(true, outcome);
    case Notifications:
        return startTab(false, outcome);
    case Wall:
        return startTab(true, outcome);
    }
    return {};
}

TestSocialWaits::Probe TestSocialWaits::startComposer(int type, const QString &path, const QString &replyID,
                                                       Outcome outcome)
{
    m_service->setResponse("POST", path, answerFor(outcome));
    m_composer = new MXPostWindow;
    m_composer->loadWindow();
    m_composer->setUser(QStringLiteral("Dave"));
    m_composer->setReplyID(replyID);
    m_composer->setType(type);
    m_composer->addToEditField(QStringLiteral("weekend!"));
    // post() sends the text to the canned answer set above for this path.
    m_composer->post();
    // The lambdas hold a QPointer, so they return false instead of touching a deleted window.
    QPointer<MXPostWindow> composer = m_composer;
    return {[composer] { return composer && composer->statusText()->text() == MXPostWindow::kSendingText; },
            [composer] {
                // Told means the window is still open, its status reads "Error - see log", and the
                // typed text is still in the editor.
                return composer && composer->isVisible() && composer->statusText()->text() == kErrorText
                       && composer->editTextView()->toPlainText() == QLatin1String("weekend!");
            }};
}

TestSocialWaits::Probe TestSocialWaits::startAlbums(bool photos, Outcome outcome)
{
    // For photos, the album list succeeds with album 1001, so only that album's photo request
    // fails; otherwise the album list itself fails.
    if (photos) {
        m_service->setResponse("GET", kAlbums,
                               FakeResponse::json(R"({"data":[{"id":"1001","name":"Lake","count":"2"}]})"));
        m_service->setResponse("GET", kAlbumRows, FakeResponse::json("[]"));
        m_service->setResponse("GET", kPhotos, answerFor(outcome));
    } else {
        m_service->setResponse("GET", kAlbums, answerFor(outcome));
    }
    m_viewer = new MXAlbumViewer(m_hub->networkController()->facebookEngine());
    m_viewer->setUserID(QStringLiteral("12345"));
    m_viewer->loadWindow();
    m_viewer->window()->show();
    QPointer<MXAlbumViewer> viewer = m_viewer;
    const QString words = isRefusal(outcome) ? kShortRefusal : kErrorText;
    // The viewer counts as waiting while its status begins with "Retrieving" or its progress bar
    // is not hidden.
    return {[viewer] {
                return viewer
                       && (viewer->statusText()->text().startsWith(QLatin1String("Retrieving"))
                           || !viewer->brProgress()->isHidden());
            },
            [viewer, words] { return viewer && viewer->statusText()->text() == words; }};
}

// The notifications panel's messages and events are asked for by the main
// tab; a refused account refuses every call alike, so the main tab's notice
// tells the panel's refusal too. A wall tab asks for its wall alone.
TestSocialWaits::Probe TestSocialWaits::startTab(bool wall, Outcome outcome)
{
    const FakeResponse answer = answerFor(outcome);
    const QByteArray feed =
        TestFixtures::read(QStringLiteral("news_feed.json")).replace("BASE", m_service->baseUrl().toUtf8());
    // A wall's feed always fails; the main tab's feed fails only when the account is refused.
    const bool feedFails = wall || isRefusal(outcome);
    m_service->setHandler("GET", kMultiQuery, [=](const RecordedRequest &request) {
        const bool stream = request.rawQuery.contains("user_stream");
        if (stream && !feedFails)
            return FakeResponse::json(feed);
        // A wall gets the failing answer only for its stream query and "[]" for any other query.
        // The main tab gets the failing answer for every non-stream query, and for the stream too
        // once refused.
        return stream || !wall ? answer : FakeResponse::json("[]");
    });
    // Events fail only for the main tab; a wall gets an empty list.
    m_service->setResponse("GET", kEvents, wall ? FakeResponse::json("[]") : answer);
    if (wall) {
        m_tab = std::make_unique<MXFacebookTab>(QStringLiteral("4242"), 0);
    } else {
        m_tab = std::make_unique<MXFacebookTab>(QString(), MXFacebookTab::kMainTabCode);
        MXNotificationCenter::defaultCenter()->post(QStringLiteral("Facebook user changed"));
    }
    MXFacebookTab *tab = m_tab.get();
    const bool refused = isRefusal(outcome);
    // Told means either the notice shows the full refusal, or, for other outcomes, the failing
    // path was requested at least once and the notice stays empty, with the failure reported only
    // through the log line.
    return {[tab] { return tab->isProcessing(); },
            [this, tab, refused, wall] {
                if (refused)
                    return tab->contentView()->notice() == kRefused;
                // The feed answers; the panel's calls end with their line.
                const QString path = wall ? kMultiQuery : kEvents;
                return !m_service->requestsTo("GET", path).isEmpty() && tab->contentView()->notice().isEmpty();
            }};
}

void TestSocialWaits::everyWaitEnds_data()
{
    QTest::addColumn<int>("surface");
    QTest::addColumn<int>("outcome");
    const QList<QPair<Surface, const char *>> surfaces{{ComposerStatus, "composer status"},
                                                       {ComposerPhotoComment, "composer photo comment"},
                                                       {AlbumList, "album list"},
                                                       {AlbumPhotos, "album photos"},
                                                       {Notifications, "notifications"},
                                                       {Wall, "wall"}};
    const QList<QPair<Outcome, const char *>> outcomes{{EmptyRefusal, "empty 401"},
                                                       {ExpiredToken, "error code 190"},
                                                       {Dropped, "dropped over the size bound"},
                                                       {Unreadable, "unreadable"}};
    // Row names join the two labels, for example "wall, unreadable".
    for (const auto &[surface, surfaceName] : surfaces) {
        for (const auto &[outcome, outcomeName] : outcomes)
            QTest::addRow("%s, %s", surfaceName, outcomeName) << int(surface) << int(outcome);
    }
}

void TestSocialWaits::everyWaitEnds()
{
    QFETCH(int, surface);
    QFETCH(int, outcome);
    const Probe probe = start(Surface(surface), Outcome(outcome));
    const QString logged = loggedFor(Surface(surface), Outcome(outcome));
    // All three conditions must hold together: the words are shown, the wait has ended, and the
    // required log line exists.
    QVERIFY(TestWait::waitFor([&] {
        return probe.told() && !probe.waiting()
               && (logged.isEmpty() || !logLines().filter(logged).isEmpty());
    }));
    // Nothing later puts the wait back.
    TestWait::settle(300);
    QVERIFY(!probe.waiting());
    // On failure, the whole log is printed as the message.
    QVERIFY2(probe.told(), qPrintable(logLines().join(QLatin1Char('\n'))));
    QVERIFY(logged.isEmpty() || !logLines().filter(logged).isEmpty());
}

// The wall hears of the refusal from its answer, the composer from an empty
// 401: both say so where the user looks, the log once.
void TestSocialWaits::oneRefusalIsLoggedOnce()
{
    // The wall's code-190 answer already logs the full refusal for carol, as loggedFor gives for
    // tabs.
    const Probe wall = start(Wall, ExpiredToken);
    QVERIFY(TestWait::waitFor([&] { return wall.told(); }));
    const Probe composer = start(ComposerStatus, EmptyRefusal);
    QVERIFY(TestWait::waitFor([&] { return composer.told(); }));
    TestWait::settle(300);
    // The composer's empty 401 for the same account must not add a second line, so exactly one is
    // expected.
    QCOMPARE(logLines().filter(QStringLiteral("**Error: ") + kRefused).size(), 1);
}

QTEST_MAIN(TestSocialWaits)
#include "tst_socialwaits.moc"
