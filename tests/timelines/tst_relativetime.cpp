/*
 * Checks that MXRelativeTime turns an age in seconds into "ago" text, through both textForAge and
 * fancyDate. Each data function fills a table of ages and expected text, and the matching test
 * function reads one row at a time through QFETCH. The rows sit on each side of every boundary
 * between tiers: seconds, minutes, hours, days, weeks and 28-day months. The second test checks
 * that fancyDate drops milliseconds toward zero.
 */
#include "timelines/MXRelativeTime.h"

#include <QTest>

class TestRelativeTime : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tiers_data();
    void tiers();
    void ageTruncatesTowardZero_data();
    void ageTruncatesTowardZero();
};

// Months are the last tier, so seventy years is 25550 days, and 25550 / 28 = 912.5 gives 912
// months. A year gives 365 / 28, which is 13.
void TestRelativeTime::tiers_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    // A negative age, meaning a time in the future, keeps the seconds wording and its minus sign.
    QTest::newRow("future") << qint64(-5) << "-5 seconds ago";
    QTest::newRow("now") << qint64(0) << "0 seconds ago";
    QTest::newRow("one second") << qint64(1) << "1 seconds ago";
    QTest::newRow("59 s") << qint64(59) << "59 seconds ago";
    QTest::newRow("60 s") << qint64(60) << "1 minute ago";
    QTest::newRow("119 s") << qint64(119) << "1 minute ago";
    QTest::newRow("120 s") << qint64(120) << "2 minutes ago";
    QTest::newRow("3599 s") << qint64(3599) << "59 minutes ago";
    QTest::newRow("3600 s") << qint64(3600) << "1 hour ago";
    QTest::newRow("7199 s") << qint64(7199) << "1 hour ago";
    QTest::newRow("7200 s") << qint64(7200) << "2 hours ago";
    QTest::newRow("a day less a second") << qint64(86399) << "23 hours ago";
    QTest::newRow("a day") << qint64(86400) << "1 day ago";
    QTest::newRow("two days less a second") << qint64(172799) << "1 day ago";
    QTest::newRow("two days") << qint64(172800) << "2 days ago";
    QTest::newRow("a week less a second") << qint64(604799) << "6 days ago";
    QTest::newRow("a week") << qint64(604800) << "1 week ago";
    QTest::newRow("two weeks less a second") << qint64(1209599) << "1 week ago";
    QTest::newRow("two weeks") << qint64(1209600) << "2 weeks ago";
    QTest::newRow("28 days less a second") << qint64(2419199) << "3 weeks ago";
    QTest::newRow("28 days") << qint64(2419200) << "1 month ago";
    QTest::newRow("56 days less a second") << qint64(4838399) << "1 month ago";
    QTest::newRow("56 days") << qint64(4838400) << "2 months ago";
    QTest::newRow("a year") << qint64(365) * 86400 << "13 months ago";
    QTest::newRow("seventy years") << qint64(70) * 365 * 86400 << "912 months ago";
}

void TestRelativeTime::tiers()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(MXRelativeTime::textForAge(seconds), text);
    // The fixed instant keeps the result independent of the clock. Subtracting the age from it
    // gives fancyDate the same age to format.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(4000000000, Qt::UTC);
    QCOMPARE(MXRelativeTime::fancyDate(now.addSecs(-seconds), now), text);
}

void TestRelativeTime::ageTruncatesTowardZero_data()
{
    QTest::addColumn<qint64>("milliseconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("59.999 s") << qint64(59999) << "59 seconds ago";
    QTest::newRow("60.001 s") << qint64(60001) << "1 minute ago";
    // The -500 row reads 0 and the -1500 row reads -1, not -1 and -2, because the value is
    // truncated toward zero rather than rounded down.
    QTest::newRow("half a second ahead") << qint64(-500) << "0 seconds ago";
    QTest::newRow("1.5 s ahead") << qint64(-1500) << "-1 seconds ago";
}

void TestRelativeTime::ageTruncatesTowardZero()
{
    QFETCH(qint64, milliseconds);
    QFETCH(QString, text);
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
    QCOMPARE(MXRelativeTime::fancyDate(now.addMSecs(-milliseconds), now), text);
}

QTEST_APPLESS_MAIN(TestRelativeTime)
#include "tst_relativetime.moc"
