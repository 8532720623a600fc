// Signing accounts into the two engines: the accounts come from an in-memory
// keychain, and the signed-in engines talk to the fake web service so each
// test sees which account's credentials the service would receive.
#include "core/MXCollectionController.h"
#include "core/MXNetworkController.h"
#include "core/MXPreferencesController.h"
#include "net/MXEndpoints.h"
#include "net/MXFacebookEngine.h"
#include "net/MXFacebookRequest.h"
#include "net/MXTwitterEngine.h"
#include "net/MXTwitterRequest.h"
#include "platform/MXMemoryKeychainStore.h"
#include "platform/MXNotificationCenter.h"
#include "platform/MXUserDefaults.h"
#include "support/FakeWebService.h"
#include "support/TempHome.h"
#include "support/TestWait.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The controller announces sign-ins under these two names, and the fixture's observers count each
// one it hears.
const QString kTwitterUserChanged = QStringLiteral("Twitter user changed");
const QString kFacebookUserChanged = QStringLiteral("Facebook user changed");

// The value of one field of an OAuth Authorization header.
QString authorizationField(const RecordedRequest &request, const QByteArray &field)
{
    // Skips the first six bytes, the word "OAuth" and its space, then splits the rest on commas;
    // e.g. `oauth_token="bob-key"` is one part once trimmed.
    for (const QByteArray &part : request.header("Authorization").mid(6).split(',')) {
        const QByteArray trimmed = part.trimmed();
        // The match needs the name plus `="`, so a field whose name only begins with the asked one
        // is passed over; mid() then drops the name, the '=' and the opening quote, chopped(1) the
        // closing quote, and the value is percent-decoded.
        if (trimmed.startsWith(field + "=\""))
            return QString::fromUtf8(QByteArray::fromPercentEncoding(trimmed.mid(field.size() + 2).chopped(1)));
    }
    // Empty when the header lacks the field, or lacks the header altogether.
    return QString();
}

// A plain copy of what one menu item showed when read, so the checks compare values rather than
// QAction objects.
struct MenuEntry
{
    QString text;
    bool enabled = false;
    bool checked = false;
    bool separator = false;
};

} // namespace

// Each test builds its controller with makeController() on top of what init() prepared; cleanup()
// tears it all down so no test sees another's accounts or defaults.
class TestNetworkController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Lets QSignalSpy store the QMenu pointer carried by usersMenuChanged, which
    // threeSignInsWithinASecondBuildTheMenuOnce reads back with value<QMenu *>().
    void initTestCase();
    void init();
    void cleanup();
    void defaultAccountsAreSignedInAfterATenthOfASecond();
    void accountsAreSignedInOnceASlowKeychainAnswers();
    void defaultAccountChoice_data();
    void defaultAccountChoice();
    void serviceWithItsMainTabOffIsNotSignedInAtStart();
    void withoutMicrobloggingAccountsNothingIsAnnounced();
    void threeSignInsWithinASecondBuildTheMenuOnce();
    void menuItemSignsItsAccountIn();
    void newMainWindowHearsItsAccountsAgain();
    void staleMenuIndexDoesNothing_data();
    void staleMenuIndexDoesNothing();
    void menuItemSignsInItsOwnAccountAfterTheListsChange_data();
    void menuItemSignsInItsOwnAccountAfterTheListsChange();
    void defaultIndex_data();
    void defaultIndex();

private:
    void addTwitter(const QString &name, const QString &key, const QString &secret);
    void addFacebook(const QString &label, const QString &token);
    void makeController();
    // Made before the controller each time, so the counts start at the first announcement it
    // makes.
    void countNotifications();
    // The credentials the fake service receives from each engine now.
    QString twitterTokenSent();
    QString facebookTokenSent();
    // Reads the users menu as it stands now; an empty list if it has not been built.
    QList<MenuEntry> menuEntries() const;

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeWebService> m_service;
    // Shared because the preferences controller takes it as well; the slow-keychain test also
    // writes to it directly.
    std::shared_ptr<MXMemoryKeychainStore> m_store;
    std::unique_ptr<MXPreferencesController> m_preferences;
    std::unique_ptr<MXCollectionController> m_collection;
    std::unique_ptr<MXNetworkController> m_network;
    // The context object both counting observers are tied to, replaced each time
    // countNotifications() runs.
    std::unique_ptr<QObject> m_observer;
    // Announcements heard since init(); the fixture object outlives each test, so init() sets them
    // back to zero.
    int m_twitterChanges = 0;
    int m_facebookChanges = 0;
};

void TestNetworkController::initTestCase()
{
    qRegisterMetaType<QMenu *>();
}

void TestNetworkController::init()
{
    // The temporary home comes first, so the defaults reset after it are written under it.
    m_home = std::make_unique<TempHome>();
    QVERIFY(m_home->isValid());
    MXUserDefaults::resetStandard();
    MXUserDefaults *defaults = MXUserDefaults::standard();
    // With both main tabs on, both services are signed in at start; single tests turn one off.
    defaults->setObject(QStringLiteral("twitterTab"), 1);
    defaults->setObject(QStringLiteral("facebookTab"), 1);

    m_service = std::make_unique<FakeWebService>();
    QVERIFY(m_service->isListening());
    MXEndpoints::reset();
    // Points every engine's host at the fake service, so what the engines send can be inspected.
    MXEndpoints::setAllHosts(m_service->baseUrl());
    m_service->setResponse("GET", QStringLiteral("/1/statuses/home_timeline.json"), FakeResponse::json("[]"));
    // Empty JSON arrays answer the home timeline and events requests that the token helpers send.
    m_service->setResponse("GET", QStringLiteral("/method/events.get"), FakeResponse::json("[]"));

    m_store = std::make_shared<MXMemoryKeychainStore>();
    m_preferences = std::make_unique<MXPreferencesController>();
    // Must come before any keychain item is added, since addTwitter and addFacebook write through
    // the preferences.
    m_preferences->setKeychainStore(m_store);
    m_preferences->setDoneLoadingDelay(10);
    m_collection = std::make_unique<MXCollectionController>();
    m_twitterChanges = 0;
    m_facebookChanges = 0;
}

void TestNetworkController::cleanup()
{
    // The controller goes first because it holds raw pointers to the preferences and collection
    // controllers passed in makeController().
    m_network.reset();
    m_observer.reset();
    m_collection.reset();
    m_preferences.reset();
    // The service is stopped before the endpoints are reset and the home removed last, the reverse
    // of init().
    m_service.reset();
    MXEndpoints::reset();
    MXUserDefaults::resetStandard();
    m_home.reset();
}

void TestNetworkController::addTwitter(const QString &name, const QString &key, const QString &secret)
{
    // A microblogging account is stored as one "key,secret" string; the key half is what later
    // shows as oauth_token.
    QVERIFY(m_preferences->addKeychainItem(name, key + QLatin1Char(',') + secret, QStringLiteral("Twitter")));
}

void TestNetworkController::addFacebook(const QString &label, const QString &token)
{
    // A social-network token is stored whole, with no comma.
    QVERIFY(m_preferences->addKeychainItem(label, token, QStringLiteral("Facebook")));
}

// Made as the hub makes it, with its partners set before the first event.
void TestNetworkController::makeController()
{
    // Observers go in before the controller exists, so no announcement it makes early can be
    // missed.
    countNotifications();
    m_network = std::make_unique<MXNetworkController>();
    m_network->setPreferencesController(m_preferences.get());
    m_network->setCollectionController(m_collection.get());
}

void TestNetworkController::countNotifications()
{
    m_observer = std::make_unique<QObject>();
    MXNotificationCenter *center = MXNotificationCenter::defaultCenter();
    center->observe(kTwitterUserChanged, m_observer.get(), [this](const QVariant &object) {
        // Announcements carry no object; a valid one fails the test inside the callback.
        QVERIFY(!object.isValid());
        ++m_twitterChanges;
    });
    center->observe(kFacebookUserChanged, m_observer.get(), [this](const QVariant &object) {
        QVERIFY(!object.isValid());
        ++m_facebookChanges;
    });
}

QString TestNetworkController::twitterTokenSent()
{
    // Sends a real request through the engine, so the test sees the credentials the engine would
    // use, not just its username.
    auto request = std::make_shared<MXTwitterRequest>();
    request->setType(MXTwitterEngine::HomeTimeline);
    const int before = m_service->requestCount();
    m_network->twitterEngine()->sendRequest(request);
    // Waits for the service's count to pass the value taken before sending; on timeout the marker
    // text shows in the QCOMPARE failure in place of a token.
    if (!TestWait::waitFor([&] { return m_service->requestCount() > before; }))
        return QStringLiteral("<nothing sent>");
    return authorizationField(m_service->lastRequest(), "oauth_token");
}

QString TestNetworkController::facebookTokenSent()
{
    auto request = std::make_shared<MXFacebookRequest>();
    request->setType(MXFacebookEngine::Events);
    const int before = m_service->requestCount();
    m_network->facebookEngine()->sendRequest(request);
    if (!TestWait::waitFor([&] { return m_service->requestCount() > before; }))
        return QStringLiteral("<nothing sent>");
    // This engine sends its token as the access_token query parameter rather than in a header.
    return m_service->lastRequest().queryValue(QStringLiteral("access_token"));
}

QList<MenuEntry> TestNetworkController::menuEntries() const
{
    QList<MenuEntry> entries;
    if (!m_network->usersMenu())
        return entries;
    for (const QAction *item : m_network->usersMenu()->actions())
        entries.append({item->text(), item->isEnabled(), item->isChecked(), item->isSeparator()});
    return entries;
}

void TestNetworkController::defaultAccountsAreSignedInAfterATenthOfASecond()
{
    addTwitter("alice", "alice-key", "alice-secret");
    addTwitter("bob", "bob-key", "bob-secret");
    addFacebook("Home", "home-token");
    addFacebook("Work", "work-token");
    MXUserDefaults::standard()->setObject(QStringLiteral("defaultTwitterAccount"), QStringLiteral("bob"));
    MXUserDefaults::standard()->setObject(QStringLiteral("defaultFacebookAccount"), QStringLiteral("Work"));

    QElapsedTimer clock;
    clock.start();
    makeController();
    // Minus one until the first announcement; only the first time is kept.
    qint64 announcedAt = -1;
    QObject timing;
    MXNotificationCenter::defaultCenter()->observe(kTwitterUserChanged, &timing, [&](const QVariant &) {
        if (announcedAt < 0)
            announcedAt = clock.elapsed();
    });
    QCOMPARE(m_twitterChanges, 0);
    // Right after construction nothing is signed in yet; sign-in waits for the login delay.
    QCOMPARE(m_network->twitterEngine()->username(), QString());

    QVERIFY(TestWait::waitFor([this] { return m_twitterChanges > 0 && m_facebookChanges > 0; }));
    // The clock started before makeController(), so this shows sign-in waited at least
    // kLoginDelayMs but came within a second.
    QVERIFY2(announcedAt >= MXNetworkController::kLoginDelayMs, qPrintable(QString::number(announcedAt)));
    QVERIFY2(announcedAt < 1000, qPrintable(QString::number(announcedAt)));
    // After settling, one announcement each proves the defaults were not announced twice.
    TestWait::settle(300);
    QCOMPARE(m_twitterChanges, 1);
    QCOMPARE(m_facebookChanges, 1);

    QCOMPARE(m_network->twitterEngine()->username(), QStringLiteral("bob"));
    // The collection controller's TWSN follows the signed-in account too.
    QCOMPARE(m_collection->TWSN(), QStringLiteral("bob"));
    QCOMPARE(twitterTokenSent(), QStringLiteral("bob-key"));
    QCOMPARE(m_network->facebookEngine()->username(), QStringLiteral("Work"));
    QCOMPARE(facebookTokenSent(), QStringLiteral("work-token"));
}

void TestNetworkController::accountsAreSignedInOnceASlowKeychainAnswers()
{
    // Items go straight into the store, bypassing addKeychainItem, under the "tw-" and "fa-"
    // account names the preferences use.
    m_store->insert({QString(), MXPreferencesController::kKeychainService, MXPreferencesController::kKeychainService,
                     QStringLiteral("tw-alice"), QStringLiteral("Twitter"), QString(), "alice-key,alice-secret", 0});
    m_store->insert({QString(), MXPreferencesController::kKeychainService, MXPreferencesController::kKeychainService,
                     QStringLiteral("fa-Home"), QStringLiteral("Facebook"), QString(), "home-token", 0});
    // The first read at start waits for the keyring longer than the sign-in
    // waits for the read (an unlock prompt the user answers, say).
    m_store->setAnswerDelay(MXNetworkController::kLoginDelayMs * 5 * TestWait::kSlowdown);
    // Makes the preferences read the store again so they see the two inserted items.
    m_preferences->reload();
    makeController();

    TestWait::settle(MXNetworkController::kLoginDelayMs * 2);
    // Nothing is announced while the read is pending, rather than signing in from empty lists.
    QCOMPARE(m_twitterChanges, 0);
    QVERIFY(TestWait::waitFor([this] { return m_twitterChanges > 0 && m_facebookChanges > 0; }));
    TestWait::settle(200);
    // Still one each after settling: the late answer leads to a single sign-in, not a repeat.
    QCOMPARE(m_twitterChanges, 1);
    QCOMPARE(m_facebookChanges, 1);
    QCOMPARE(m_network->twitterEngine()->username(), QStringLiteral("alice"));
    QCOMPARE(m_network->facebookEngine()->username(), QStringLiteral("Home"));
}

void TestNetworkController::defaultAccountChoice_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QVariant>("defaultName");
    QTest::addColumn<QString>("signedIn");
    QTest::addColumn<QString>("tokenSent");
    const QStringList names = {"first", "second", "third"};
    // The default is signed in only when it names a listed account; every other row falls back to
    // the first account, "first".
    QTest::newRow("default listed") << names << QVariant("third") << "third" << "third-key";
    QTest::newRow("default no longer listed") << names << QVariant("gone") << "first" << "first-key";
    QTest::newRow("no default") << names << QVariant() << "first" << "first-key";
    QTest::newRow("empty default") << names << QVariant("") << "first" << "first-key";
}

void TestNetworkController::defaultAccountChoice()
{
    QFETCH(QStringList, names);
    QFETCH(QVariant, defaultName);
    QFETCH(QString, signedIn);
    QFETCH(QString, tokenSent);
    for (const QString &name : names)
        addTwitter(name, name + QStringLiteral("-key"), name + QStringLiteral("-secret"));
    // An invalid QVariant leaves the default unset, not set to an empty string as in the last row.
    if (defaultName.isValid())
        MXUserDefaults::standard()->setObject(QStringLiteral("defaultTwitterAccount"), defaultName);

    makeController();
    QVERIFY(TestWait::waitFor([this] { return m_twitterChanges == 1; }));
    QCOMPARE(m_network->twitterEngine()->username(), signedIn);
    QCOMPARE(twitterTokenSent(), tokenSent);
}

void TestNetworkController::serviceWithItsMainTabOffIsNotSignedInAtStart()
{
    addTwitter("alice", "alice-key", "alice-secret");
    addFacebook("Home", "home-token");
    // With the social-network tab off, only the microblogging account is signed in at start.
    MXUserDefaults::standard()->setObject(QStringLiteral("facebookTab"), 0);

    makeController();
    QVERIFY(TestWait::waitFor([this] { return m_twitterChanges == 1; }));
    TestWait::settle(200);
    QCOMPARE(m_facebookChanges, 0);
    QCOMPARE(m_network->facebookEngine()->username(), QString());

    // Chosen in the menu, it is signed in.
    m_network->updateUsersMenu();
    const QList<QAction *> items = m_network->usersMenu()->actions();
    // Menu order here is Online, Twitter, alice, separator, Facebook, Home, so the last item is
    // Home; triggering it announces at once.
    items.last()->trigger();
    QCOMPARE(m_facebookChanges, 1);
    QCOMPARE(facebookTokenSent(), QStringLiteral("home-token"));
}

void TestNetworkController::withoutMicrobloggingAccountsNothingIsAnnounced()
{
    addFacebook("Home", "home-token");
    makeController();
    // Keeps the login delay but shortens the menu delay to 100 so the build comes quickly.
    m_network->setDelays(MXNetworkController::kLoginDelayMs, 100);
    // Made before the login timer fires, so the first build is caught.
    QSignalSpy built(m_network.get(), &MXNetworkController::usersMenuChanged);

    QVERIFY(TestWait::waitFor([this] { return m_facebookChanges == 1; }));
    QVERIFY(TestWait::waitForCount(built, 1));
    QCOMPARE(m_twitterChanges, 0);

    const QList<MenuEntry> entries = menuEntries();
    // With no microblogging accounts the Twitter heading stands alone: Online, Twitter, separator,
    // Facebook, then Home checked as the signed-in account.
    QCOMPARE(entries.size(), 5);
    QCOMPARE(entries.at(0).text, QStringLiteral("Online"));
    QCOMPARE(entries.at(1).text, QStringLiteral("Twitter"));
    QVERIFY(entries.at(2).separator);
    QCOMPARE(entries.at(3).text, QStringLiteral("Facebook"));
    QCOMPARE(entries.at(4).text, QStringLiteral("Home"));
    QVERIFY(entries.at(4).checked);
}

void TestNetworkController::threeSignInsWithinASecondBuildTheMenuOnce()
{
    addTwitter("alice", "alice-key", "alice-secret");
    // An ampersand in the name checks escaping: the item reads "b&&b", since QAction takes a
    // single '&' as a mnemonic marker.
    addTwitter("b&b", "bb-key", "bb-secret");
    addFacebook("Home", "home-token");
    makeController();
    QSignalSpy built(m_network.get(), &MXNetworkController::usersMenuChanged);
    QVERIFY(TestWait::waitFor([this] { return m_twitterChanges == 1; }));

    QElapsedTimer clock;
    clock.start();
    // Real time, not settle(): the three must fall within the program's own
    // second, which no build stretches.
    m_network->finishTwitterUser(1);
    QTest::qWait(400);
    m_network->finishTwitterUser(0);
    QTest::qWait(400);
    m_network->finishTwitterUser(1);
    // Each call pushes the build back, so none has happened between them.
    QCOMPARE(built.size(), 0);

    QVERIFY(TestWait::waitForCount(built, 1, 3000));
    // 800 ms of waiting plus the menu delay: the build is timed from the last call, not the first.
    QVERIFY(clock.elapsed() >= 800 + MXNetworkController::kMenuDelayMs);
    TestWait::settle(MXNetworkController::kMenuDelayMs + 200);
    QCOMPARE(built.size(), 1);
    // One announcement at start plus three calls makes four.
    QCOMPARE(m_twitterChanges, 4);

    QCOMPARE(built.first().first().value<QMenu *>(), m_network->usersMenu());
    const QList<MenuEntry> entries = menuEntries();
    QCOMPARE(entries.size(), 7);
    // The separator has empty text; headings are disabled; "b&&b" is checked because index 1 came
    // last, and Home as the signed-in Facebook account.
    const QStringList texts = {"Online", "Twitter", "alice", "b&&b", "", "Facebook", "Home"};
    const QList<bool> enabled = {false, false, true, true, true, false, true};
    const QList<bool> checked = {false, false, false, true, false, false, true};
    for (int i = 0; i < entries.size(); ++i) {
        QCOMPARE(entries.at(i).text, texts.at(i));
        QCOMPARE(entries.at(i).enabled, enabled.at(i));
        QCOMPARE(entries.at(i).checked, checked.at(i));
    }
    QVERIFY(entries.at(4).separator);
}

void TestNetworkController::menuItemSignsItsAccountIn()
{
    addTwitter("alice", "alice-key", "alice-secret");
    addTwitter("bob", "bob-key", "bob-secret");
    makeController();
    QVERIFY(TestWait::waitFor([this] { return m_twitterChanges == 1; }));
    m_network->updateUsersMenu();

    // Items are Online, Twitter, alice, bob, so index 3 is bob.
    m_network->usersMenu()->actions().at(3)->trigger();   // bob
    QCOMPARE(m_twitterChanges, 2);
    QCOMPARE(twitterTokenSent(), QStringLiteral("bob-key"));
    // The account already signed in reloads all the same.
    m_network->usersMenu()->actions().at(3)->trigger();
    QCOMPARE(m_twitterChanges, 3);
    // Without a menu item: the first account.
    m_network->changeTwitterUser(nullptr);
    QCOMPARE(twitterTokenSent(), QStringLiteral("alice-key"));
}

// A main window made anew has new main tabs: the account signed in (not the
// default one) is announced again for a tab that is shown, and a service
// whose tab was off is signed in with its default account.
void TestNetworkController::newMainWindowHearsItsAccountsAgain()
{
    addTwitter("alice", "alice-key", "alice-secret");
    addTwitter("bob", "bob-key", "bob-secret");
    addFacebook("Home", "home-token");
    MXUserDefaults::standard()->setObject(QStringLiteral("facebookTab"), 0);
    makeController();
    QVERIFY(TestWait::waitFor([this] { return m_twitterChanges == 1; }));
    m_network->updateUsersMenu();
    m_network->usersMenu()->actions().at(3)->trigger();   // bob
    QCOMPARE(m_twitterChanges, 2);
    QCOMPARE(m_facebookChanges, 0);

    MXUserDefaults::standard()->setObject(QStringLiteral("facebookTab"), 1);
    // Re-announces bob, the current account, for the shown microblogging tab, and signs in the
    // default Facebook account now that its tab is on.
    m_network->announceUsers();
    QCOMPARE(m_twitterChanges, 3);
    QCOMPARE(twitterTokenSent(), QStringLiteral("bob-key"));
    QCOMPARE(m_facebookChanges, 1);
    QCOMPARE(facebookTokenSent(), QStringLiteral("home-token"));
    // A main tab that is not shown hears nothing.
    MXUserDefaults::standard()->setObject(QStringLiteral("twitterTab"), 0);
    m_network->announceUsers();
    QCOMPARE(m_twitterChanges, 3);
    // Facebook is announced again, its second time, because its tab is still shown.
    QCOMPARE(m_facebookChanges, 2);
}

void TestNetworkController::staleMenuIndexDoesNothing_data()
{
    QTest::addColumn<bool>("social");
    // Both rows run the same steps, one per service.
    QTest::newRow("microblogging") << false;
    QTest::newRow("social network") << true;
}

void TestNetworkController::staleMenuIndexDoesNothing()
{
    QFETCH(bool, social);
    const QString word = social ? QStringLiteral("Facebook") : QStringLiteral("Twitter");
    const QString prefix = social ? QStringLiteral("fa-") : QStringLiteral("tw-");
    // A social-network token holds no comma; a microblogging one is a pair.
    const QString tail = social ? QStringLiteral("-key") : QStringLiteral("-key,s");
    for (const QString &name : {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")})
        QVERIFY(m_preferences->addKeychainItem(name, name + tail, word));
    makeController();
    m_network->setDelays(MXNetworkController::kLoginDelayMs, 50);
    QVERIFY(TestWait::waitFor([&] { return (social ? m_facebookChanges : m_twitterChanges) == 1; }));
    m_network->updateUsersMenu();
    const QList<QAction *> items = m_network->usersMenu()->actions();
    // Seven either way: for Twitter, Online, heading, three accounts, separator and the Facebook
    // heading; for Facebook the three accounts come last.
    QCOMPARE(items.size(), 7);
    // Index 4 under Twitter, after Online, heading, one and two; index 6 under Facebook.
    QAction *third = items.at(social ? 6 : 4);
    QCOMPARE(third->text(), QStringLiteral("three"));

    // The keychain loses two accounts; the menu still offers the third.
    const QString service = MXPreferencesController::kKeychainService;
    // Deleting "three" and "two" leaves one account, so the third item's position now lies past
    // the list.
    QVERIFY(m_preferences->deleteKeychainItem(prefix + QStringLiteral("three"), service));
    QVERIFY(m_preferences->deleteKeychainItem(prefix + QStringLiteral("two"), service));
    QSignalSpy built(m_network.get(), &MXNetworkController::usersMenuChanged);
    // The token sent before the trigger, so the one after can be shown unchanged.
    const QString before = social ? facebookTokenSent() : twitterTokenSent();
    const int twitterChanges = m_twitterChanges;
    const int facebookChanges = m_facebookChanges;

    third->trigger();

    TestWait::settle(200);
    QCOMPARE(m_twitterChanges, twitterChanges);
    QCOMPARE(m_facebookChanges, facebookChanges);
    // No rebuild either: a stale item leaves the menu as it was.
    QCOMPARE(built.size(), 0);
    QCOMPARE(social ? facebookTokenSent() : twitterTokenSent(), before);
}

void TestNetworkController::menuItemSignsInItsOwnAccountAfterTheListsChange_data()
{
    // The same two rows, one per service.
    staleMenuIndexDoesNothing_data();
}

void TestNetworkController::menuItemSignsInItsOwnAccountAfterTheListsChange()
{
    QFETCH(bool, social);
    const QString word = social ? QStringLiteral("Facebook") : QStringLiteral("Twitter");
    const QString prefix = social ? QStringLiteral("fa-") : QStringLiteral("tw-");
    const QString tail = social ? QStringLiteral("-key") : QStringLiteral("-key,s");
    for (const QString &name : {QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("carol")})
        QVERIFY(m_preferences->addKeychainItem(name, name + tail, word));
    makeController();
    QVERIFY(TestWait::waitFor([&] { return (social ? m_facebookChanges : m_twitterChanges) == 1; }));
    m_network->updateUsersMenu();
    const QList<QAction *> items = m_network->usersMenu()->actions();
    // bob sits at 3 under Twitter (Online, Twitter, alice, bob) and at 5 under Facebook (after
    // separator, heading and alice).
    QAction *bob = items.at(social ? 5 : 3);
    QCOMPARE(bob->text(), QStringLiteral("bob"));

    // The lists are read again at once; the menu is rebuilt only later.
    QVERIFY(m_preferences->deleteKeychainItem(prefix + QStringLiteral("alice"),
                                              MXPreferencesController::kKeychainService));
    // After the deletion bob is first in the list and its old position holds carol, yet the item
    // must still sign in bob.
    QCOMPARE((social ? m_preferences->facebookUsers() : m_preferences->twitterUsers()).size(), 2);
    bob->trigger();

    QCOMPARE(social ? m_facebookChanges : m_twitterChanges, 2);
    QCOMPARE(social ? m_network->facebookEngine()->username() : m_network->twitterEngine()->username(),
             QStringLiteral("bob"));
    QCOMPARE(social ? facebookTokenSent() : twitterTokenSent(), QStringLiteral("bob-key"));
}

void TestNetworkController::defaultIndex_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("defaultName");
    QTest::addColumn<int>("index");
    QTest::newRow("listed") << QStringList{"a", "b", "c"} << "b" << 1;
    QTest::newRow("missing") << QStringList{"a", "b"} << "z" << 0;
    QTest::newRow("empty default") << QStringList{"a", "b"} << "" << 0;
    // With a name listed twice, the later match wins, so index 2, not 0.
    QTest::newRow("two with one name: the later") << QStringList{"a", "b", "a", "c"} << "a" << 2;
    // An empty list still gives 0, the same as a missing or empty default.
    QTest::newRow("empty list") << QStringList{} << "a" << 0;
}

void TestNetworkController::defaultIndex()
{
    QFETCH(QStringList, names);
    QFETCH(QString, defaultName);
    QFETCH(int, index);
    QList<MXAccountRecord> users;
    for (const QString &name : names)
        users.append({{QStringLiteral("username"), name}});
    // Called on the class with no controller built, so the choice depends only on the list and the
    // name.
    QCOMPARE(MXNetworkController::defaultIndex(users, defaultName), index);
}

QTEST_MAIN(TestNetworkController)
#include "tst_networkcontroller.moc"
