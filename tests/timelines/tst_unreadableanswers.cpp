// Answers a tab cannot use: nested deeper than any reader goes, no JSON at
// all, packed so that they do not unpack, or past the size bound. Whatever
// the service sent, the tab that asked stops showing that it is busy, and
// the log says once, in words, why nothing came.
#include "core/MXLogController.h"
#include "core/MXMurmex.h"
#include "core/MXNetworkController.h"
#include "core/MXPreferencesController.h"
#include "net/MXFacebookEngine.h"
#include "net/MXTwitterEngine.h"
#include "platform/MXMemoryKeychainStore.h"
#include "platform/MXURLRequest.h"
#include "support/FakeWebService.h"
#include "support/TestHub.h"
#include "support/TestWait.h"
#include "timelines/MXFacebookTab.h"
#include "timelines/MXListController.h"
#include "timelines/MXTwitterTab.h"

#include <QLoggingCategory>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(FakeResponse)

namespace {

enum class Service { Twitter, Facebook };

const QString kUserTimeline = QStringLiteral("/1/statuses/user_timeline.json");
const QString kMultiQuery = QStringLiteral("/method/FQL.multiQuery");
const QString kFacebookToken = QStringLiteral("123456789012345%7C2.AbCdEf-12345%7Cs3cr3t");
constexpr int kDeep = 100000;

QByteArray nestedDeep()
{
    return QByteArray(kDeep, '[') + QByteArray(kDeep, ']');
}

// Said to be packed, and not packed at all.
FakeResponse packedInName(const QByteArray &body)
{
    FakeResponse response = FakeResponse::json(body);
    response.headers.append({QByteArray("Content-Encoding"), QByteArray("gzip")});
    return response;
}

// A packed stream cut short, sent as it is: no text, and nothing to unpack.
FakeResponse cutPackedStream()
{
    QByteArray list;
    for (int n = 0; n < 5000; ++n)
        list += QByteArray::number(n * 7919) + ',';
    return FakeResponse::withBody("application/json", FakeResponse::gzipped(list).left(100));
}

// Its header announces a body past the bound; nothing more is read.
FakeResponse pastTheBound()
{
    FakeResponse response = FakeResponse::json("[]");
    response.headers.append({QByteArray("Content-Length"), QByteArray::number(MXURLRequest::kMaxBodyBytes + 1)});
    return response;
}

} // namespace

class TestUnreadableAnswers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void tabStopsAndTheLogSaysWhy_data();
    void tabStopsAndTheLogSaysWhy();

private:
    std::unique_ptr<TestHub> m_world;
    std::unique_ptr<MXTab> m_tab;
};

void TestUnreadableAnswers::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("murmex.keychain.warning=false"));
}

void TestUnreadableAnswers::init()
{
    m_world = std::make_unique<TestHub>();
    MXMurmex *hub = m_world->hub();
    // Later refreshes find nothing new.
    m_world->service().setResponse("GET", kUserTimeline, FakeResponse::json("[]"));
    m_world->service().setResponse("GET", kMultiQuery, FakeResponse::json("[]"));
    hub->networkController()->twitterEngine()->setUsername(QStringLiteral("alice"));
    hub->preferencesController()->setKeychainStore(std::make_shared<MXMemoryKeychainStore>());
    hub->preferencesController()->addKeychainItem(QStringLiteral("carol"), kFacebookToken, QStringLiteral("Facebook"));
    hub->networkController()->facebookEngine()->setAccessToken(kFacebookToken);
}

void TestUnreadableAnswers::cleanup()
{
    m_tab.reset();
    m_world.reset();
}

void TestUnreadableAnswers::tabStopsAndTheLogSaysWhy_data()
{
    QTest::addColumn<Service>("service");
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<QString>("why");

    const QList<QPair<Service, QString>> services{{Service::Twitter, QStringLiteral("microblogging tab")},
                                                  {Service::Facebook, QStringLiteral("social tab")}};
    for (const auto &serviceAndTab : services) {
        // Plain names, not a structured binding: the lambda below captures the
        // tab, and clang (the sanitized build's compiler) refuses to capture a
        // binding under C++20.
        const Service service = serviceAndTab.first;
        const QString &tab = serviceAndTab.second;
        const QString name = service == Service::Twitter ? QStringLiteral("Twitter") : QStringLiteral("Facebook");
        const auto row = [&tab](const char *answer) -> QTestData & {
            return QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(tab, QLatin1String(answer))));
        };
        row("nested 100,000 deep")
            << service << FakeResponse::json(nestedDeep())
            << QStringLiteral("**Error: A %1 answer could not be read (it is JSON nested deeper than any reader goes).").arg(name);
        row("no JSON") << service << FakeResponse::text("<html><body>Over capacity</body></html>")
                       << QStringLiteral("**Error: A %1 answer could not be read (it is not JSON).").arg(name);
        row("said to be packed, and not")
            << service << packedInName(R"([{"id":"100001_1","message":"a post long enough to fail unpacking"}])")
                                          << QStringLiteral("The answer's compressed body could not be unpacked.");
        row("past the size bound") << service << pastTheBound()
                                   << QStringLiteral("**Error: The answer is larger than 16 MB. It is dropped.");
    }
    // Bytes that are no text go to the social network's retries instead.
    QTest::newRow("microblogging tab, a packed stream cut short")
        << Service::Twitter << cutPackedStream()
        << QStringLiteral("**Error: A Twitter answer could not be read (its body is neither UTF-8 text nor a "
                          "compressed body that unpacks).");
}

void TestUnreadableAnswers::tabStopsAndTheLogSaysWhy()
{
    QFETCH(Service, service);
    QFETCH(FakeResponse, answer);
    QFETCH(QString, why);
    FakeWebService &web = m_world->service();
    const QString path = service == Service::Twitter ? kUserTimeline : kMultiQuery;
    web.enqueueResponse("GET", path, answer);
    const qsizetype linesBefore = m_world->hub()->logController()->lines().size();

    if (service == Service::Twitter)
        m_tab = std::make_unique<MXTwitterTab>(QStringLiteral("bob"), MXTwitterEngine::UserTimeline);
    else
        m_tab = std::make_unique<MXFacebookTab>(QStringLiteral("4242"), 0);
    bool wasBusy = false;
    connect(m_tab.get(), &MXTab::isProcessingChanged, this, [&] { wasBusy = wasBusy || m_tab->isProcessing(); });
    QVERIFY(TestWait::waitFor([&] { return !web.requestsTo("GET", path).isEmpty(); }));
    QVERIFY(TestWait::waitFor([&] { return wasBusy && !m_tab->isProcessing(); }));
    // Time enough for a second line, had there been one.
    TestWait::settle(100);

    QStringList added = m_world->hub()->logController()->lines().mid(linesBefore);
    added.removeIf([](const QString &line) { return line.contains(QLatin1String(" | Sent: ")); });
    QCOMPARE(added.size(), 1);
    QVERIFY2(added.first().contains(why), qPrintable(added.first()));
    QVERIFY2(!added.first().trimmed().endsWith(QLatin1Char(':')), qPrintable(added.first()));
    QCOMPARE(web.requestsTo("GET", path).size(), 1);
    QCOMPARE(m_tab->listController()->count(), 0);
}

QTEST_MAIN(TestUnreadableAnswers)
#include "tst_unreadableanswers.moc"
