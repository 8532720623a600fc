/*
 * Tests the trends fetcher against a fake web service. An MXTrends object asks for the weekly,
 * daily and current trend lists in that order, fills the miner controller's three trend nodes from
 * the answers, and puts the current trends into the window's search menu and the status bar's
 * menu. Before each test, init points every endpoint host at a fresh FakeWebService and builds a
 * SettingsHub. cleanup tears the hub down before the service it was pointed at. The helpers build
 * trend answers, flatten a miner node into "name|data" rows, and give a local address with no
 * listener so a stage can be made to fail.
 */
#include "core/MXLogController.h"
#include "core/MXMurmex.h"
#include "core/MXTrends.h"
#include "net/MXEndpoints.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXUserDefaults.h"
#include "support/FakeWebService.h"
#include "support/SettingsHub.h"
#include "support/TestWait.h"
#include "timelines/MXTwitterTab.h"
#include "window/DataMinerNode.h"
#include "window/MXMinerController.h"
#include "window/MXStatusBarController.h"
#include "window/MXWindowController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMenu>
#include <QTcpServer>
#include <QTest>

namespace {

// Request paths of the three stages, compared with the paths the fake service records.
const QString kWeekly = QStringLiteral("/trends/weekly.json");
const QString kDaily = QStringLiteral("/trends/daily.json");
const QString kCurrent = QStringLiteral("/trends/current.json");

// {"trends": {key: [{"query": ...}, ...], ...}}
QByteArray trendsAnswer(const QList<QPair<QString, QStringList>> &keys)
{
    // QJsonObject keeps its keys sorted and overwrites duplicates, so the order of the pairs
    // passed in does not survive into the answer, and a repeated key keeps only its last list.
    QJsonObject trends;
    for (const auto &[key, queries] : keys) {
        QJsonArray list;
        for (const QString &query : queries)
            list.append(QJsonObject{{QStringLiteral("name"), query}, {QStringLiteral("query"), query}});
        trends.insert(key, list);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("trends"), trends}}).toJson();
}

// Group or leaf names of a trend node, with sizes for groups.
QStringList rows(const DataMinerNode *node)
{
    QStringList out;
    // A null node gives an empty list, because the check sits in the loop condition.
    for (qsizetype i = 0; node && i < node->count(); ++i) {
        const DataMinerEntry *entry = node->objectAtIndex(i);
        // Examples from the tests: "Sun - 03 PM|2 trends" for a group of two, "Sun - 04 PM|coffee"
        // for a one-trend group, and "1|#qt" for a numbered current trend.
        out << entry->objectForKey(QStringLiteral("name")).toString() + QLatin1Char('|')
                + entry->objectForKey(QStringLiteral("data")).toString();
    }
    return out;
}

QString deadAddress()
{
    // Listening on port 0 of localhost lets the system pick a free port. Closing the server right
    // away leaves a URL that refuses connections as long as no other process takes that port.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

} // namespace

class TestTrends : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void keysAreMadeReadable_data();
    void keysAreMadeReadable();
    void chainFillsTheMinerAndTheMenus();
    void answersWithoutTrendsKeepTheChainGoing();
    void hugeAnswersGiveBoundedLists();
    void failedStageIsFetchedAgain();
    void mainTabFetchesAtOnceAndOnItsTimer();
    void fetchEndsWithItsTab();

private:
    MXMinerController *miner() const { return (*m_hub)->minerController(); }
    MXMurmex *hub() const { return m_hub->get(); }

    std::unique_ptr<FakeWebService> m_service;
    std::unique_ptr<SettingsHub> m_hub;
};

void TestTrends::initTestCase()
{
    // Keychain warnings are turned off so they do not fill the test output.
    QLoggingCategory::setFilterRules(QStringLiteral("murmex.keychain.warning=false"));
    // Day names, month names and AM/PM come from the default locale, so it is fixed here to match
    // the expected strings on any machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestTrends::init()
{
    m_service = std::make_unique<FakeWebService>();
    // Every endpoint goes to this test's own service, so each test sees only its own requests.
    MXEndpoints::setAllHosts(m_service->baseUrl());
    // The hub starts with showStatusBar set to 1. The menu checks below read the bar controller's
    // menu.
    m_hub = std::make_unique<SettingsHub>(QVariantMap{{QStringLiteral("showStatusBar"), 1}});
}

void TestTrends::cleanup()
{
    m_hub.reset();
    m_service.reset();
}

void TestTrends::keysAreMadeReadable_data()
{
    QTest::addColumn<bool>("weekly");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("shown");
    // Weekly keys are "yyyy-MM-dd" and show as day, month and day number. The year-end rows check
    // that the weekday is right across a year change.
    QTest::newRow("a day of the week") << true << "2026-03-02" << "Mon, Mar 02";
    QTest::newRow("new year's eve") << true << "2025-12-31" << "Wed, Dec 31";
    QTest::newRow("new year's day") << true << "2027-01-01" << "Fri, Jan 01";
    // Daily keys carry a time. Only the hour is shown, on a 12-hour clock, so "00:20" becomes "12
    // AM" and the minutes go.
    QTest::newRow("afternoon slot") << false << "2026-03-02 15:00" << "Mon - 03 PM";
    QTest::newRow("midnight slot") << false << "2026-03-03 00:20" << "Tue - 12 AM";
    QTest::newRow("morning slot") << false << "2026-03-03 09:00" << "Tue - 09 AM";
    // Keys that do not parse are shown unchanged. This includes a plain date passed to dailyKey.
    QTest::newRow("not a date") << true << "yesterday" << "yesterday";
    QTest::newRow("not a time") << false << "2026-03-02" << "2026-03-02";
}

void TestTrends::keysAreMadeReadable()
{
    QFETCH(bool, weekly);
    QFETCH(QString, key);
    QFETCH(QString, shown);
    QCOMPARE(weekly ? MXTrends::weeklyKey(key) : MXTrends::dailyKey(key), shown);
}

void TestTrends::chainFillsTheMinerAndTheMenus()
{
    QList<QPair<QString, QStringList>> week;
    // Each of the seven days has its own topic plus "shared", so every day is a group of two
    // trends.
    for (int day = 1; day <= 7; ++day)
        week.append({QStringLiteral("2026-03-0%1").arg(day), {QStringLiteral("topic %1").arg(day), QStringLiteral("shared")}});
    m_service->setResponse("GET", kWeekly, FakeResponse::json(trendsAnswer(week)));
    // The 15:00 slot has two trends and becomes a group. The 16:00 slot has one and shows that
    // trend itself.
    m_service->setResponse("GET", kDaily,
                           FakeResponse::json(trendsAnswer({{"2026-03-08 15:00", {"tea", "Zürich"}},
                                                            {"2026-03-08 16:00", {"coffee"}}})));
    m_service->setResponse("GET", kCurrent,
                           FakeResponse::json(trendsAnswer({{"2026-03-08 16:20:00", {"#qt", "R&B", "café"}}})));
    // The fetcher is not kept. The QPointer only watches for it to delete itself.
    QPointer<QObject> trends = new MXTrends(hub());
    // The current list is the last stage, so three current trends means all three answers were
    // handled.
    QVERIFY(TestWait::waitFor([&] { return miner()->currentTrends()->count() == 3; }));

    QStringList weekly = rows(miner()->weeklyTrends());
    QCOMPARE(weekly.size(), 7);
    // The earliest date, Mar 01, comes last among the weekly rows.
    QCOMPARE(weekly.last(), QStringLiteral("Sun, Mar 01|2 trends"));
    QVERIFY(weekly.contains(QStringLiteral("Sat, Mar 07|2 trends")));
    QCOMPARE(rows(miner()->dailyTrends()),
             (QStringList{"Sun - 03 PM|2 trends", "Sun - 04 PM|coffee"}));
    // Current trends are numbered from 1 in the order of the answer.
    QCOMPARE(rows(miner()->currentTrends()), (QStringList{"1|#qt", "2|R&B", "3|café"}));
    // In the order of the answer, into the window's search menu and the tray.
    QCOMPARE(hub()->mainController()->trendsArray(), (QStringList{"#qt", "R&B", "café"}));
    QStringList menu;
    for (QAction *item : hub()->barController()->menu()->actions())
        menu << item->text();
    // The first three actions of the tray menu are skipped. Then come a separator and the trends.
    // "&" is doubled so Qt shows it literally instead of taking it as a shortcut mark.
    QCOMPARE(menu.mid(3), (QStringList{"", "#qt", "R&&B", "café"}));
    QStringList search;
    for (QAction *item : hub()->mainController()->searchCellMenu()->actions())
        search << item->text();
    QCOMPARE(search, (QStringList{"Clear Searches", "", "Recent Searches", "Start Recents", "No Recent Searches", "",
                                  "Trends", "#qt", "R&&B", "café"}));
    // Choosing a trend in the tray's menu opens a search for it.
    const int tabs = int(hub()->mainController()->tabArray().size());
    // Index 5 is "R&&B": 3 is the separator, 4 is "#qt" and 5 is the second trend.
    hub()->barController()->menu()->actions().at(5)->trigger();
    QCOMPARE(int(hub()->mainController()->tabArray().size()), tabs + 1);
    QCOMPARE(hub()->mainController()->tabArray().last()->query(), QStringLiteral("R&B"));

    // Weekly, daily, current: once each, in that order; gone ten seconds later.
    QStringList paths;
    for (const RecordedRequest &r : m_service->requests())
        paths << r.path;
    // Only the first three requests are checked. The later chain below adds more.
    QCOMPARE(paths.mid(0, 3), (QStringList{kWeekly, kDaily, kCurrent}));
    QVERIFY(TestWait::waitForDestroyed(trends));
    // A new chain starts from empty trends.
    new MXTrends(hub());
    // A new fetcher empties the nodes as it is constructed, before any answer comes.
    QCOMPARE(rows(miner()->weeklyTrends()), QStringList());
    QVERIFY(TestWait::waitFor([&] { return miner()->currentTrends()->count() == 3; }));
}

void TestTrends::answersWithoutTrendsKeepTheChainGoing()
{
    // The three answers fail in different ways: an error object with status 420, a body that is
    // not JSON, and an empty "trends" object.
    m_service->setResponse("GET", kWeekly, FakeResponse::json(R"({"error":"Rate limit exceeded"})", 420));
    m_service->setResponse("GET", kDaily, FakeResponse::text("<html>not json</html>"));
    m_service->setResponse("GET", kCurrent, FakeResponse::json(R"({"trends":{}})"));
    // An old entry is seeded so that the empty menu at the end shows the trends were replaced, not
    // just never filled.
    hub()->mainController()->updateTrendsMenu({QStringLiteral("old")});
    QPointer<QObject> trends = new MXTrends(hub());
    QVERIFY(TestWait::waitFor([&] { return hub()->mainController()->trendsArray().isEmpty(); }));
    QCOMPARE(miner()->weeklyTrends()->count() + miner()->dailyTrends()->count() + miner()->currentTrends()->count(), 0);
    // Exactly three requests: a bad answer moves on to the next stage without asking again.
    QCOMPARE(m_service->requests().size(), 3);
    QVERIFY(TestWait::waitForDestroyed(trends));
}

// The service sends ten trends a list; answers of 100,000 give 50, and the
// menus hold no more. A week of 60 days gives 50 of them.
void TestTrends::hugeAnswersGiveBoundedLists()
{
    QStringList many;
    for (int n = 0; n < 100000; ++n)
        many << QStringLiteral("topic %1").arg(n);
    QList<QPair<QString, QStringList>> days;
    for (int day = 0; day < 60; ++day)
        days.append({QDate(2026, 1, 1).addDays(day).toString(Qt::ISODate), many.mid(0, 60)});
    m_service->setResponse("GET", kWeekly, FakeResponse::json(trendsAnswer(days)));
    m_service->setResponse("GET", kDaily, FakeResponse::json(trendsAnswer({{"2026-03-08 15:00", many}})));
    m_service->setResponse("GET", kCurrent, FakeResponse::json(trendsAnswer({{"2026-03-08 16:20:00", many}})));
    new MXTrends(hub());
    QVERIFY(TestWait::waitFor([&] { return miner()->currentTrends()->count() > 0; }));

    // 100,000 current trends are cut to kMaximumTrends.
    QCOMPARE(miner()->currentTrends()->count(), MXTrends::kMaximumTrends);
    QCOMPARE(rows(miner()->dailyTrends()), QStringList{"Sun - 03 PM|50 trends"});
    const QStringList weekly = rows(miner()->weeklyTrends());
    // 60 days are cut to kMaximumLists, and each kept day is cut to 50 trends.
    QCOMPARE(weekly.size(), MXTrends::kMaximumLists);
    QCOMPARE(weekly.filter(QStringLiteral("|50 trends")).size(), weekly.size());
    QCOMPARE(hub()->mainController()->trendsArray(), many.mid(0, 50));
    for (QMenu *menu : {hub()->mainController()->searchCellMenu(), hub()->barController()->menu()}) {
        QStringList trends;
        for (const QAction *item : menu->actions()) {
            // Trends are picked out by their action data, not their text, which skips the fixed
            // items and separators.
            if (item->data().toString().startsWith(QLatin1String("topic ")))
                trends << item->data().toString();
        }
        QCOMPARE(trends, many.mid(0, 50));
    }
    // One plain line an answer, not an error: 10 more in each of 50 days,
    // and 10 days of 60.
    for (const int dropped : {50 * 10 + 10 * 60, 99950, 99950})
        QVERIFY(m_hub->logged(QStringLiteral("Murmex shows at most 50 trends in a list and 50 lists; %1 more trends in "
                                             "this answer are left out.").arg(dropped)));
    const QStringList dropped = hub()->logController()->lines().filter(QStringLiteral("left out"));
    QCOMPARE(dropped.size(), 3);
    // The cut is logged as a plain line, never as "**Error".
    QVERIFY2(dropped.filter(QStringLiteral("**Error")).isEmpty(), qPrintable(dropped.join(QLatin1Char('\n'))));
}

void TestTrends::failedStageIsFetchedAgain()
{
    m_service->setResponse("GET", kWeekly, FakeResponse::json(trendsAnswer({{"2026-03-02", {"a"}}})));
    m_service->setResponse("GET", kDaily, FakeResponse::json(trendsAnswer({{"2026-03-02 10:00", {"b"}}})));
    m_service->setResponse("GET", kCurrent, FakeResponse::json(trendsAnswer({{"now", {"c"}}})));
    const QString dead = deadAddress();
    // Once the weekly trends are asked for, the service goes away.
    connect(m_service.get(), &FakeWebService::requestReceived, this, [&](const RecordedRequest &r) {
        if (r.path == kWeekly)
            MXEndpoints::setUrl(MXEndpoints::Search, dead);
    });
    new MXTrends(hub());
    // This waits for the failure to be logged before the service comes back.
    QVERIFY(TestWait::waitFor([&] { return m_hub->logged(QStringLiteral("Trend lookup failed. Will retry in one minute.")); }));
    MXEndpoints::setUrl(MXEndpoints::Search, m_service->baseUrl());
    // A longer wait, because the retry comes on its own delay.
    QVERIFY(TestWait::waitFor([&] { return miner()->currentTrends()->count() == 1; }, 5000));
    // The failed daily request never reached the fake service. So the one recorded daily request
    // is the retry, and weekly was not fetched again: the retry resumes at the stage that failed.
    QCOMPARE(m_service->requestsTo("GET", kWeekly).size(), 1);
    QCOMPARE(m_service->requestsTo("GET", kDaily).size(), 1);
    QCOMPARE(rows(miner()->dailyTrends()), QStringList{"Mon - 10 AM|b"});
    // The weekly list from before the failure is still there after the retry.
    QCOMPARE(rows(miner()->weeklyTrends()), QStringList{"Mon, Mar 02|a"});
}

void TestTrends::mainTabFetchesAtOnceAndOnItsTimer()
{
    // Weekly and daily are empty, so only the current stage gives trends.
    m_service->setResponse("GET", kWeekly, FakeResponse::json(trendsAnswer({})));
    m_service->setResponse("GET", kDaily, FakeResponse::json(trendsAnswer({})));
    m_service->setResponse("GET", kCurrent, FakeResponse::json(trendsAnswer({{"now", {"c"}}})));
    // Twenty minutes become half a second, and the tab's other timers
    // shrink alike.
    MXTimelineDelays::setScale(TestWait::kSlowdown * (500.0 / MXTwitterTab::kTrendsIntervalMs));
    // A tab with kMainTabCode starts a trend fetch as soon as it is created.
    MXTwitterTab tab(QString(), MXTwitterTab::kMainTabCode);
    QVERIFY(TestWait::waitFor([&] { return !m_service->requestsTo("GET", kCurrent).isEmpty(); }));
    // The first chain asked for the weekly list once.
    QCOMPARE(m_service->requestsTo("GET", kWeekly).size(), 1);
    // Nothing but the timer starts another chain here.
    QVERIFY(TestWait::waitFor([&] { return m_service->requestsTo("GET", kWeekly).size() == 3; }));
    QVERIFY(TestWait::waitFor([&] { return m_service->requestsTo("GET", kCurrent).size() == 3; }));
    tab.close();
}

// The chain of a tab that is gone fetches nothing more: its fetcher goes
// with it, the running fetch too.
void TestTrends::fetchEndsWithItsTab()
{
    // The weekly answer is held back 300 ms, so the tab is destroyed while the first stage is
    // still waiting.
    m_service->setResponse("GET", kWeekly, FakeResponse{.status = 200, .headers = {}, .body = "{}", .gzip = false, .stallMs = 300});
    auto tab = std::make_unique<MXTwitterTab>(QString(), MXTwitterTab::kMainTabCode);
    QVERIFY(TestWait::waitFor([&] { return !m_service->requestsTo("GET", kWeekly).isEmpty(); }));
    // The fetcher is a QObject child of the tab, so deleting the tab deletes it.
    const QList<MXTrends *> fetchers = tab->findChildren<MXTrends *>();
    QCOMPARE(fetchers.size(), 1);
    QPointer<QObject> fetcher = fetchers.first();
    tab->close();
    tab.reset();
    // The fetcher is gone as soon as the tab is reset, not later.
    QVERIFY(fetcher.isNull());
    // Past the time the weekly answer would have come.
    TestWait::settle(600);
    // No daily request means the weekly answer, had it come, started no next stage.
    QCOMPARE(m_service->requestsTo("GET", kDaily).size(), 0);
}

QTEST_MAIN(TestTrends)
#include "tst_trends.moc"
