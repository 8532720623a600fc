// A feed that keeps failing is asked again once per retry delay, however
// many refreshes have come since it began: a retry belongs to its feed, and
// a refresh takes the place of a retry still waiting.
#include "core/MXMurmex.h"
#include "core/MXNetworkController.h"
#include "core/MXPreferencesController.h"
#include "net/MXFacebookEngine.h"
#include "net/MXTwitterEngine.h"
#include "platform/MXMemoryKeychainStore.h"
#include "platform/MXTimelineDelays.h"
#include "support/FakeWebService.h"
#include "support/TestHub.h"
#include "support/TestWait.h"
#include "timelines/MXFacebookTab.h"
#include "timelines/MXTwitterTab.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTest>

#include <memory>

namespace {

const QString kToken = QStringLiteral("123456789012345%7C2.AbCdEf-12345%7Cs3cr3t");
const QString kUserTimeline = QStringLiteral("/1/statuses/user_timeline.json");
const QString kMultiQuery = QStringLiteral("/method/FQL.multiQuery");

} // namespace

class TestFeedRetries : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void oneRetryPerFeed_data();
    void oneRetryPerFeed();

private:
    int feedRequests(bool social) const;

    std::unique_ptr<TestHub> m_world;
    FakeWebService *m_service = nullptr;
    std::unique_ptr<MXTab> m_tab;
};

void TestFeedRetries::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("murmex.keychain.warning=false"));
}

void TestFeedRetries::init()
{
    m_world = std::make_unique<TestHub>();
    m_service = &m_world->service();
    MXMurmex *hub = m_world->hub();
    hub->preferencesController()->setKeychainStore(std::make_shared<MXMemoryKeychainStore>());
    hub->preferencesController()->addKeychainItem(QStringLiteral("carol"), kToken, QStringLiteral("Facebook"));
    hub->networkController()->facebookEngine()->setAccessToken(kToken);
}

void TestFeedRetries::cleanup()
{
    m_tab.reset();
    m_service = nullptr;
    m_world.reset();
}

int TestFeedRetries::feedRequests(bool social) const
{
    if (!social)
        return int(m_service->requestsTo("GET", kUserTimeline).size());
    int count = 0;
    for (const RecordedRequest &request : m_service->requestsTo("GET", kMultiQuery))
        count += request.rawQuery.contains("user_stream") ? 1 : 0;
    return count;
}

void TestFeedRetries::oneRetryPerFeed_data()
{
    QTest::addColumn<bool>("social");
    QTest::addColumn<int>("retryMs");
    // The microblogging service asks again after a 503, the social network
    // after an answer that says it timed out.
    QTest::newRow("microblogging user tab") << false << MXTwitterTab::kRetryDelayMs;
    QTest::newRow("social-network wall") << true << MXFacebookTab::kRetryDelayMs;
}

void TestFeedRetries::oneRetryPerFeed()
{
    QFETCH(bool, social);
    QFETCH(int, retryMs);
    // A retry every 50 ms; the refreshes come far more often than the
    // program's own, every four retries.
    MXTimelineDelays::setScale(50.0 / retryMs);
    const int retryAfter = MXTimelineDelays::scaled(retryMs);
    if (social) {
        m_service->setResponse("GET", kMultiQuery,
                               FakeResponse::json(R"({"error_code":2,"error_msg":"The request timed out"})"));
        m_tab = std::make_unique<MXFacebookTab>(QStringLiteral("4242"), 0);
    } else {
        m_service->setResponse("GET", kUserTimeline, FakeResponse::json("{}", 503));
        m_tab = std::make_unique<MXTwitterTab>(QStringLiteral("bob"), MXTwitterEngine::UserTimeline);
    }
    QVERIFY(TestWait::waitFor([&] { return feedRequests(social) >= 2; }));
    // Refresh after refresh while the feed keeps failing.
    for (int refresh = 0; refresh < 4; ++refresh) {
        m_tab->updateTimeline();
        TestWait::settle(4 * retryAfter);
    }

    // Counted over twenty retry delays: once per delay, and once for each
    // refresh of the timer, which may come meanwhile.
    const int before = feedRequests(social);
    QElapsedTimer clock;
    clock.start();
    TestWait::settle(20 * retryAfter);
    const int asked = feedRequests(social) - before;
    const int periods = int(clock.elapsed() / retryAfter);
    QVERIFY2(asked >= 1, qPrintable(QString::number(asked)));
    QVERIFY2(asked <= periods + 3, qPrintable(QStringLiteral("%1 requests in %2 retry delays").arg(asked).arg(periods)));
}

QTEST_MAIN(TestFeedRetries)
#include "tst_feedretries.moc"
