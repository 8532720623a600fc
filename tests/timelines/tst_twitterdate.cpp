/*
 * Checks that MXTwitterDate::createTwitterDate reads the two forms the service writes dates in,
 * the status form with the offset and year last and the search form with a comma after the weekday
 * and the day before the month, into a UTC QDateTime, and gives an invalid one for any other text.
 * A data-driven case covers accepted and rejected texts, and a second case shows the result does
 * not depend on the default QLocale.
 */
#include "timelines/MXTwitterDate.h"

#include <QLocale>
#include <QTest>

class TestTwitterDate : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parses_data();
    void parses();
    void ignoresTheUsersLocale();
};

void TestTwitterDate::parses_data()
{
    QTest::addColumn<QString>("text");
    // An empty utc marks a row whose text must not parse.
    QTest::addColumn<QString>("utc");   // ISO text, empty when no date
    QTest::newRow("status") << "Wed Aug 27 13:08:45 +0000 2008" << "2008-08-27T13:08:45Z";
    // +0100 is an hour ahead of UTC, so 10:10 local becomes 09:10 UTC.
    QTest::newRow("status east") << "Tue Mar 02 10:10:00 +0100 2021" << "2021-03-02T09:10:00Z";
    // -0230 is two and a half hours behind UTC: 22:30 plus 2:30 crosses midnight into the next day
    // and the next year.
    QTest::newRow("status west, crossing midnight") << "Sun Dec 31 22:30:00 -0230 2023" << "2024-01-01T01:00:00Z";
    QTest::newRow("search") << "Wed, 27 Aug 2008 13:08:45 +0000" << "2008-08-27T13:08:45Z";
    QTest::newRow("search one-digit day") << "Mon, 1 Mar 2021 08:00:00 -0500" << "2021-03-01T13:00:00Z";
    QTest::newRow("lower-case names") << "wed aug 27 13:08:45 +0000 2008" << "2008-08-27T13:08:45Z";
    // Past the last moment a signed 32-bit time_t can hold.
    QTest::newRow("beyond 2038") << "Fri Jan 01 00:00:00 +0000 2100" << "2100-01-01T00:00:00Z";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("words") << "yesterday, more or less" << "";
    // ISO text is neither accepted form, so it is rejected.
    QTest::newRow("ISO") << "2008-08-27T13:08:45Z" << "";
    QTest::newRow("German month") << "Mi Okt 27 13:08:45 +0000 2008" << "";
    QTest::newRow("no offset") << "Wed Aug 27 13:08:45 2008" << "";
    QTest::newRow("bad offset") << "Wed Aug 27 13:08:45 +00 2008" << "";
    QTest::newRow("hour 24") << "Wed Aug 27 24:08:45 +0000 2008" << "";
    QTest::newRow("February 30") << "Wed Feb 30 13:08:45 +0000 2008" << "";
    // A search-form comma with status-form order matches neither form.
    QTest::newRow("forms mixed") << "Wed, Aug 27 13:08:45 +0000 2008" << "";
}

void TestTwitterDate::parses()
{
    QFETCH(QString, text);
    QFETCH(QString, utc);
    const QDateTime date = MXTwitterDate::createTwitterDate(text);
    if (utc.isEmpty()) {
        QVERIFY(!date.isValid());
        return;
    }
    QVERIFY(date.isValid());
    // Not only the instant but the spec must be UTC, so toString writes the trailing Z.
    QCOMPARE(date.timeSpec(), Qt::UTC);
    QCOMPARE(date.toString(Qt::ISODate), utc);
}

void TestTwitterDate::ignoresTheUsersLocale()
{
    // The default locale is put back before the compare, which returns early on failure, so a
    // failing run still leaves the default as it was.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QDateTime date = MXTwitterDate::createTwitterDate(QStringLiteral("Wed Oct 27 13:08:45 +0000 2010"));
    QLocale::setDefault(before);
    QCOMPARE(date.toString(Qt::ISODate), QStringLiteral("2010-10-27T13:08:45Z"));
}

// No QApplication is needed: nothing here uses widgets or the event loop.
QTEST_APPLESS_MAIN(TestTwitterDate)
#include "tst_twitterdate.moc"
