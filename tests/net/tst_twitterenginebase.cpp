/*
 * Tests the helpers and client identity of the Twitter engine. It checks KPTwitterEngine's static
 * query-string builder and percent-encoder, and the client name, version, URL and source token
 * that the base class and MXTwitterEngine report. It also checks that two identical requests in
 * flight are tracked apart. Addresses come from the global MXEndpoints table, and cleanup resets
 * that table after every test so hosts set in one test do not leak into the next.
 */
#include "TwitterEngineRecorder.h"

#include "net/MXEndpoints.h"
#include "net/MXTwitterEngine.h"
#include "support/FakeWebService.h"
#include "support/TestWait.h"

#include <QSet>
#include <QTest>

class TestTwitterEngineBase : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void queryString_data();
    void queryString();
    void encodeString_data();
    void encodeString();
    void clientIdentity();
    void eachCallHasItsOwnIdentifier();
};

void TestTwitterEngineBase::cleanup()
{
    MXEndpoints::reset();
}

void TestTwitterEngineBase::queryString_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QStringList>("flat");
    QTest::addColumn<bool>("prefixed");
    QTest::addColumn<QString>("expected");
    // When prefixed, a '?' joins the base to the pairs, and the pairs are joined by '&' in the
    // order given.
    QTest::newRow("timeline address") << "statuses/home_timeline.json" << QStringList{"count", "40", "since_id", "123"}
                                      << true << "statuses/home_timeline.json?count=40&since_id=123";
    // With no prefix and an empty base, the result is a form body. The blank in a value becomes
    // "%20", never '+'.
    QTest::newRow("body, one pair") << "" << QStringList{"status", "hi there"} << false << "status=hi%20there";
    QTest::newRow("body, two pairs") << "" << QStringList{"text", "a", "user", "b"} << false << "text=a&user=b";
    // Without pairs the base comes back unchanged, with no stray '?'.
    QTest::newRow("no pairs keeps the base") << "search.json" << QStringList{} << true << "search.json";
    // A prefixed string with an empty base still starts with '?'.
    QTest::newRow("no base, prefixed") << "" << QStringList{"q", "x"} << true << "?q=x";
    // Only values are escaped: the name "a b" goes out verbatim while the value "c d" becomes
    // "c%20d".
    QTest::newRow("names stay unescaped") << "p" << QStringList{"a b", "c d"} << true << "p?a b=c%20d";
}

void TestTwitterEngineBase::queryString()
{
    QFETCH(QString, base);
    QFETCH(QStringList, flat);
    QFETCH(bool, prefixed);
    QFETCH(QString, expected);
    KPTwitterEngine::Parameters parameters;
    // The flat list is read two items at a time as name and value. The test "i + 1 < size" skips a
    // trailing unpaired item instead of reading past the end.
    for (int i = 0; i + 1 < flat.size(); i += 2)
        parameters.append({flat.at(i), flat.at(i + 1)});
    QCOMPARE(KPTwitterEngine::queryStringWithBase(base, parameters, prefixed), expected);
}

void TestTwitterEngineBase::encodeString_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("blank") << "a b" << "a%20b";
    QTest::newRow("ampersand") << "a&b" << "a%26b";
    QTest::newRow("at sign") << "@name" << "%40name";
    // '+' must be escaped as "%2B", or a receiver could read it as a blank.
    QTest::newRow("plus") << "1+1" << "1%2B1";
    // Non-ASCII text is encoded as UTF-8 first and each byte escaped: é is the two bytes C3 A9.
    QTest::newRow("e acute") << "é" << "%C3%A9";
    QTest::newRow("reserved marks") << ";/?:@&=$+{}<>," << "%3B%2F%3F%3A%40%26%3D%24%2B%7B%7D%3C%3E%2C";
    QTest::newRow("quotes, hash, percent") << "\"#%" << "%22%23%25";
    // Besides letters and digits, these marks are left as they are: - _ . ~ ! * ' ( ).
    QTest::newRow("marks that stay") << "a-b_c.d~e!f*g'h(i)" << "a-b_c.d~e!f*g'h(i)";
    // A character outside the Basic Multilingual Plane is encoded as its four UTF-8 bytes, not as
    // two escaped UTF-16 halves.
    QTest::newRow("emoji") << "🙂" << "%F0%9F%99%82";
}

void TestTwitterEngineBase::encodeString()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(KPTwitterEngine::encodeString(value), expected);
}

void TestTwitterEngineBase::clientIdentity()
{
    // clientURL returns whatever MXEndpoints holds for HomePage, so the test sets it first.
    MXEndpoints::setUrl(MXEndpoints::HomePage, QStringLiteral("https://home.example"));
    KPTwitterEngine base(nullptr);
    QCOMPARE(base.clientName(), QStringLiteral("Murmex"));
    QCOMPARE(base.clientVersion(), QStringLiteral("1.0"));
    QCOMPARE(base.clientURL(), QStringLiteral("https://home.example"));
    // The base class's source token is lower case, unlike its client name.
    QCOMPARE(base.clientSourceToken(), QStringLiteral("murmex"));

    // The engine sends its name as the source of what it posts.
    MXTwitterEngine engine(nullptr);
    QCOMPARE(engine.clientName(), QStringLiteral("Murmex"));
    QCOMPARE(engine.clientSourceToken(), QStringLiteral("Murmex"));
    QCOMPARE(engine.clientURL(), QStringLiteral("https://home.example"));
    // A new engine starts with its default timeout and an empty access token. A token is only
    // present after setAccessToken.
    QCOMPARE(engine.requestTimeout(), MXTwitterEngine::kRequestTimeoutMs);
    QVERIFY(engine.accessToken().key().isEmpty() && engine.accessToken().secret().isEmpty());
}

void TestTwitterEngineBase::eachCallHasItsOwnIdentifier()
{
    FakeWebService service;
    MXEndpoints::setAllHosts(service.baseUrl());
    // The fake answers every mentions call with an empty list.
    service.setResponse("GET", QStringLiteral("/1/statuses/mentions.json"), FakeResponse::json("[]"));
    TwitterEngineRecorder delegate;
    MXTwitterEngine engine(nullptr);
    const auto first = twitterRequest(MXTwitterEngine::Mentions, &delegate);
    const auto second = twitterRequest(MXTwitterEngine::Mentions, &delegate);
    // Both requests are sent before the event loop runs, so both are in flight at the same time.
    engine.sendRequest(first);
    engine.sendRequest(second);
    // Two running calls, each filed once under its own identifier.
    QCOMPARE(engine.connectionCount(), 2);
    QCOMPARE(engine.requestCount(), 2);
    // Each answered call gives the delegate two events, a success and its statuses, so four events
    // mean both calls ended.
    QVERIFY(TestWait::waitFor([&] { return delegate.events.size() == 4; }));
    QSet<MXTwitterRequest *> answered;
    for (const auto &event : delegate.events)
        answered.insert(event.request.get());
    // Both request objects appear among the events, so neither answer was handed to the other
    // request.
    QCOMPARE(answered, (QSet<MXTwitterRequest *>{first.get(), second.get()}));
    // Once both calls have ended, the engine holds no request and no connection.
    QCOMPARE(engine.connectionCount(), 0);
    QCOMPARE(engine.requestCount(), 0);
}

QTEST_GUILESS_MAIN(TestTwitterEngineBase)
#include "tst_twitterenginebase.moc"
