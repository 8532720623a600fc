/*
 * Checks the plain record types the network code passes around. It covers how MXTwitterRequest
 * renders its fields as a one-line log label and as a multi-line description, and that its
 * delegate reads back as null once that object is deleted. It also covers what a default
 * MXFacebookRequest reports, and how stringValue turns a JSON value, given directly or through
 * QVariant, into text. Each test builds its own record, so no state carries from one test to the
 * next.
 */
#include "net/MXFacebookRequest.h"
#include "net/MXStringValue.h"
#include "net/MXTwitterRequest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

class TestRequestRecords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void logString_data();
    void logString();
    void newRequestDescribesItsEmptyFields();
    void descriptionKeepsPercentSignsLiteral();
    void delegateIsDroppedWhenItGoes();
    void socialNetworkRecordKeepsBaseLabel();
    void stringValueOfJson_data();
    void stringValueOfJson();
};

void TestRequestRecords::logString_data()
{
    // The request type is a plain int here, so rows can also feed types that have no label, such
    // as 2, 0 and -1.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");
    // Each label fills in one field; the fields hold distinct texts so a
    // label that reads the wrong one shows.
    QTest::newRow("home timeline") << 1 << "[Twitter Timeline (uid)]";
    // Types 1 and 4 share one label; both read the user ID field, so "uid" shows in each.
    QTest::newRow("user timeline") << 4 << "[Twitter Timeline (uid)]";
    QTest::newRow("messages") << 3 << "[Twitter Messages]";
    QTest::newRow("mentions") << 6 << "[Twitter Mentions (Self)]";
    QTest::newRow("list") << 10 << "[Twitter List (uid)]";
    QTest::newRow("search") << 50 << "[Twitter Search (q)]";
    // The expected label for type 100 ends without a closing ']'. The comparison is exact, so any
    // change to that text must change this row too.
    QTest::newRow("post, no closing bracket") << 100 << "[Twitter Post (Tweet)";
    QTest::newRow("message") << 101 << "[Twitter Post (Message)]";
    QTest::newRow("follow") << 102 << "[Twitter Follow (target)]";
    QTest::newRow("unfollow") << 103 << "[Twitter UnFollow (target)]";
    QTest::newRow("favorite") << 104 << "[Twitter Favorite (tweet)]";
    QTest::newRow("de-favorite") << 105 << "[Twitter De-Favorite (tweet)]";
    QTest::newRow("delete") << 106 << "[Twitter Delete (tweet)]";
    QTest::newRow("self") << 500 << "[Twitter User (Self)]";
    QTest::newRow("subscribed lists") << 501 << "[Twitter Index (Subscribed Lists)]";
    QTest::newRow("own lists") << 502 << "[Twitter Index (Own Lists)]";
    QTest::newRow("saved searches") << 503 << "[Twitter Index (Saved Searches)]";
    // Any type without a label of its own falls back to one fixed text, whether it lies between
    // known types, is zero or is negative.
    QTest::newRow("unknown 2") << 2 << "[Twitter Unknown]";
    QTest::newRow("unknown 0") << 0 << "[Twitter Unknown]";
    QTest::newRow("unknown negative") << -1 << "[Twitter Unknown]";
}

void TestRequestRecords::logString()
{
    QFETCH(int, type);
    QFETCH(QString, expected);
    // Every field is set before the comparison, even the ones a label does not use, so a label
    // that reads an unexpected field shows up as a mismatch.
    MXTwitterRequest request;
    request.setType(type);
    request.setQuery(QStringLiteral("q"));
    request.setUserID(QStringLiteral("uid"));
    request.setTargetID(QStringLiteral("target"));
    request.setTweetID(QStringLiteral("tweet"));
    QCOMPARE(request.logString(), expected);
}

void TestRequestRecords::newRequestDescribesItsEmptyFields()
{
    MXTwitterRequest request;
    // A fresh request has empty strings, page 0, update false printed as 0, and type 0. The key
    // "Update:" has no blank after its colon, unlike the other keys, and the comparison is exact.
    QCOMPARE(request.description(),
             QStringLiteral("Query: ,\nUser ID: ,\nTarget ID: ,\nUpdate ID: ,\nTweet ID: ,\nPage: 0,\nUpdate:0,\nType: 0"));
    // Type 0 has no label, so a fresh request logs as unknown.
    QCOMPARE(request.logString(), QStringLiteral("[Twitter Unknown]"));

    request.setQuery(QStringLiteral("qt"));
    request.setUserID(QStringLiteral("7"));
    request.setTargetID(QStringLiteral("8"));
    // A 19-digit ID must come back digit for digit in the description, so it is held and printed
    // as text.
    request.setUpdateID(QStringLiteral("1234567890123456789"));
    request.setTweetID(QStringLiteral("9"));
    request.setPage(2);
    // The boolean update flag prints as 1 once set.
    request.setUpdate(true);
    request.setType(50);
    QCOMPARE(request.description(), QStringLiteral("Query: qt,\nUser ID: 7,\nTarget ID: 8,\nUpdate ID: "
                                                   "1234567890123456789,\nTweet ID: 9,\nPage: 2,\nUpdate:1,\nType: 50"));
}

void TestRequestRecords::descriptionKeepsPercentSignsLiteral()
{
    MXTwitterRequest request;
    // The query holds a bare '%' and the markers "%1" and "%2". Both checks require them
    // unchanged, so the user ID "u" and the later fields are never put in their place.
    request.setQuery(QStringLiteral("100% %1 %2"));
    request.setUserID(QStringLiteral("u"));
    QVERIFY(request.description().startsWith(QStringLiteral("Query: 100% %1 %2,\nUser ID: u,")));
    request.setType(50);
    QCOMPARE(request.logString(), QStringLiteral("[Twitter Search (100% %1 %2)]"));
}

void TestRequestRecords::delegateIsDroppedWhenItGoes()
{
    MXTwitterRequest request;
    QVERIFY(!request.delegate());
    // The receiver is a plain heap QObject with no parent, so only the explicit delete below ends
    // its life.
    auto *receiver = new QObject;
    request.setDelegate(receiver);
    QCOMPARE(request.delegate(), receiver);
    delete receiver;
    // After the delete, delegate() reports null rather than the old address, so the request
    // follows the object's lifetime.
    QVERIFY(!request.delegate());
}

void TestRequestRecords::socialNetworkRecordKeepsBaseLabel()
{
    MXFacebookRequest request;
    // A Facebook request returns the base label text as is, and its parameters, type, page and
    // update flag all start empty, zero or false.
    QCOMPARE(request.logString(), QStringLiteral("I'm the superclass, honey."));
    QVERIFY(request.parameters().isEmpty());
    QCOMPARE(request.type(), 0);
    QCOMPARE(request.page(), 0);
    QVERIFY(!request.update());
}

void TestRequestRecords::stringValueOfJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");
    // A 19-digit integer must come out exactly, not rounded through a double.
    QTest::newRow("64-bit id") << QByteArray(R"({"v": 1234567890123456789})") << "1234567890123456789";
    // The largest qint64 value is the upper edge of the exact range.
    QTest::newRow("largest 64-bit") << QByteArray(R"({"v": 9223372036854775807})") << "9223372036854775807";
    QTest::newRow("negative") << QByteArray(R"({"v": -42})") << "-42";
    // A string that holds digits passes through unchanged.
    QTest::newRow("string id") << QByteArray(R"({"v": "1234567890123456789"})") << "1234567890123456789";
    // A fraction keeps its decimal part in the text.
    QTest::newRow("fraction") << QByteArray(R"({"v": 1.5})") << "1.5";
    QTest::newRow("zero") << QByteArray(R"({"v": 0})") << "0";
    // JSON null and an absent key both give the empty string.
    QTest::newRow("null") << QByteArray(R"({"v": null})") << "";
    QTest::newRow("missing") << QByteArray(R"({})") << "";
}

void TestRequestRecords::stringValueOfJson()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    // For the "missing" row, value() on an absent key returns an undefined QJsonValue, which
    // stringValue must treat like null.
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    QCOMPARE(stringValue(object.value(QStringLiteral("v"))), expected);
    // The same value is read again through QVariant, so the QJsonValue and QVariant overloads must
    // give the same text for every row.
    QCOMPARE(stringValue(object.value(QStringLiteral("v")).toVariant()), expected);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, which is all these records and the
// JSON classes need.
QTEST_GUILESS_MAIN(TestRequestRecords)
#include "tst_requestrecords.moc"
