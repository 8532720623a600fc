// A user tab's and a wall's header take the user's name from the feed's
// answer. Whatever the feed's answer is (unreadable, an error status, a
// refusal of the account), the header stops saying "Loading" and names the
// user the tab was opened for, and the Info pane says why it holds nothing.
#include "controls/MXInsetTextField.h"
#include "core/MXCollectionController.h"
#include "core/MXMurmex.h"
#include "core/MXNetworkController.h"
#include "core/MXPreferencesController.h"
#include "net/MXFacebookEngine.h"
#include "net/MXTwitterEngine.h"
#include "platform/MXMemoryKeychainStore.h"
#include "support/FakeWebService.h"
#include "support/TestHub.h"
#include "support/TestWait.h"
#include "timelines/MXFacebookTab.h"
#include "timelines/MXTabContentView.h"
#include "timelines/MXTwitterTab.h"

#include <QJsonObject>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(FakeResponse)

namespace {

enum class Service { Twitter, Facebook };

const QString kUserTimeline = QStringLiteral("/1/statuses/user_timeline.json");
const QString kFriendship = QStringLiteral("/1/friendships/exists.json");
const QString kMultiQuery = QStringLiteral("/method/FQL.multiQuery");
const QString kFacebookToken = QStringLiteral("123456789012345%7C2.AbCdEf-12345%7Cs3cr3t");
const QString kProtected = QStringLiteral("No profile to show: it comes with this user's posts, which the user protects.");
const QString kNoPosts = QStringLiteral("No profile to show: it comes with this user's posts, and none came.");

} // namespace

class TestTabHeaders : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void headerNamesTheUserWhateverTheAnswer_data();
    void headerNamesTheUserWhateverTheAnswer();
    void infoPaneSaysWhyItIsEmpty_data();
    void infoPaneSaysWhyItIsEmpty();

private:
    // Opens the tab and waits until its first fetch has ended.
    void openAndWait(Service service, const QString &query);

    std::unique_ptr<TestHub> m_world;
    std::unique_ptr<MXTab> m_tab;
};

void TestTabHeaders::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("murmex.keychain.warning=false"));
}

void TestTabHeaders::init()
{
    m_world = std::make_unique<TestHub>();
    MXMurmex *hub = m_world->hub();
    hub->networkController()->twitterEngine()->setUsername(QStringLiteral("alice"));
    hub->collectionController()->setTWSN(QStringLiteral("alice"));
    hub->preferencesController()->setKeychainStore(std::make_shared<MXMemoryKeychainStore>());
    hub->preferencesController()->addKeychainItem(QStringLiteral("carol"), kFacebookToken, QStringLiteral("Facebook"));
    hub->networkController()->facebookEngine()->setAccessToken(kFacebookToken);
    m_world->service().setResponse("GET", kFriendship, FakeResponse::json("false"));
}

void TestTabHeaders::cleanup()
{
    m_tab.reset();
    m_world.reset();
}

void TestTabHeaders::openAndWait(Service service, const QString &query)
{
    if (service == Service::Twitter) {
        m_tab = std::make_unique<MXTwitterTab>(query, MXTwitterEngine::UserTimeline);
    } else {
        m_tab = std::make_unique<MXFacebookTab>(query, 0);
        // As the window labels a wall tab.
        m_tab->setTitle(query);
    }
    // The watch goes with this call: the tab outlives it and changes again.
    QObject watch;
    bool wasBusy = false;
    connect(m_tab.get(), &MXTab::isProcessingChanged, &watch, [&] { wasBusy = wasBusy || m_tab->isProcessing(); });
    QVERIFY(TestWait::waitFor([&] { return wasBusy && !m_tab->isProcessing(); }));
    // Time enough for anything the end of the fetch sets off.
    TestWait::settle(100);
}

void TestTabHeaders::headerNamesTheUserWhateverTheAnswer_data()
{
    QTest::addColumn<Service>("service");
    QTest::addColumn<QString>("query");
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<QString>("metAs");   // the name a feed has shown for the wall's owner
    QTest::addColumn<QString>("header");

    const FakeResponse refused =
        FakeResponse::json(R"({"request":"/1/statuses/user_timeline.json","error":"Could not authenticate you."})", 401);
    const FakeResponse expired = FakeResponse::json(
        R"({"error_code":190,"error_msg":"Error validating access token: Session has expired","request_args":[]})");
    QTest::newRow("unreadable") << Service::Twitter << "bob"
                                << FakeResponse::text("<html><body>Over capacity</body></html>") << "" << "@bob";
    QTest::newRow("414") << Service::Twitter << "bob"
                         << FakeResponse::text("<html><body>Request-URI Too Large</body></html>", 414) << ""
                         << "@bob";
    QTest::newRow("400") << Service::Twitter << "bob" << FakeResponse::json("{}", 400) << "" << "@bob";
    QTest::newRow("refused own user") << Service::Twitter << "alice" << refused << "" << "@alice";
    QTest::newRow("refused wall") << Service::Facebook << "4242" << expired << "" << "4242";
    QTest::newRow("refused wall, empty 401")
        << Service::Facebook << "4242" << FakeResponse::json("", 401) << "" << "4242";
    QTest::newRow("refused wall, owner met in a feed")
        << Service::Facebook << "4242" << expired << "Dana Example" << "Dana Example";
}

void TestTabHeaders::headerNamesTheUserWhateverTheAnswer()
{
    QFETCH(Service, service);
    QFETCH(QString, query);
    QFETCH(FakeResponse, answer);
    QFETCH(QString, metAs);
    QFETCH(QString, header);
    FakeWebService &web = m_world->service();
    web.setResponse("GET", service == Service::Twitter ? kUserTimeline : kMultiQuery, answer);
    if (!metAs.isEmpty())
        m_world->hub()->collectionController()->addProfile(
            query, QJsonObject{{QStringLiteral("id"), query}, {QStringLiteral("name"), metAs}});

    openAndWait(service, query);
    MXTabContentView *content = m_tab->contentView();
    QCOMPARE(content->nameField()->text(), header);
    if (service == Service::Facebook)
        return;
    // The feed failed: nothing says whether the account follows the user,
    // and nothing waits to say it.
    QVERIFY(web.requestsTo("GET", kFriendship).isEmpty());
    QCOMPARE(content->followToggle()->text(), QStringLiteral("Follow"));
    QVERIFY(!content->followToggle()->isEnabled());
}

void TestTabHeaders::infoPaneSaysWhyItIsEmpty_data()
{
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<QString>("note");
    QTest::newRow("protected")
        << FakeResponse::json(R"({"request":"/1/statuses/user_timeline.json","error":"Not authorized"})", 401)
        << kProtected;
    QTest::newRow("unreadable") << FakeResponse::text("<html><body>Over capacity</body></html>") << kNoPosts;
    QTest::newRow("no posts") << FakeResponse::json("[]") << kNoPosts;
}

// The Info pane's details come with the user's posts. Without them it says
// why it is empty, in plain text, until a post of the user brings them.
void TestTabHeaders::infoPaneSaysWhyItIsEmpty()
{
    QFETCH(FakeResponse, answer);
    QFETCH(QString, note);
    FakeWebService &web = m_world->service();
    web.setResponse("GET", kUserTimeline, answer);
    openAndWait(Service::Twitter, QStringLiteral("bob"));
    MXTabContentView *content = m_tab->contentView();
    QLabel *shown = content->drawer()->findChild<QLabel *>(QStringLiteral("profileNote"));
    QVERIFY(shown);
    QCOMPARE(shown->text(), note);
    QCOMPARE(shown->textFormat(), Qt::PlainText);
    QVERIFY(!shown->isHidden());
    QCOMPARE(content->drawerField(QStringLiteral("description"))->text(), QString());

    // bob's posts come: the profile takes the note's place.
    web.setResponse("GET", kUserTimeline, FakeResponse::json(R"([{"id":1,"text":"Out at sea",
        "created_at":"Tue Mar 02 10:15:30 +0000 2021",
        "user":{"screen_name":"bob","name":"Bob Smith","description":"Sails"}}])"));
    m_tab->updateTimeline();
    QVERIFY(TestWait::waitFor([&] { return shown->isHidden(); }));
    QCOMPARE(content->nameField()->text(), QStringLiteral("Bob Smith (@bob)"));
    QCOMPARE(content->drawerField(QStringLiteral("description"))->text(), QStringLiteral("Sails"));
}

QTEST_MAIN(TestTabHeaders)
#include "tst_tabheaders.moc"
