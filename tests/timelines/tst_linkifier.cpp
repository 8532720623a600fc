/*
 * Drives MXLinkifier through data-driven Qt tests: each *_data slot builds a table of input texts
 * and expected results, and the matching slot fetches one row at a time and compares what
 * findURLs, findMentions, findTags, isAcceptedURL, formatIt or decodeTextEntities return. Matches
 * are turned by describe into "start:text" strings, where start counts UTF-16 code units of the
 * QString, so an emoji before a link adds two. initTestCase must point the Web endpoint at a fixed
 * host before any mention or tag test runs, because their expected targets are built from it, and
 * cleanupTestCase undoes that setting.
 */
#include "net/MXEndpoints.h"
#include "timelines/MXLinkifier.h"

#include <QTest>

using MXLinkifier::Match;

namespace {

// "start:text" for each match, so a table row reads like the text it tests.
QStringList describe(const QList<Match> &matches)
{
    QStringList out;
    // The list keeps the finder's order, and QCOMPARE on QStringList is order-sensitive, so each
    // row also checks that matches come out in that order.
    for (const Match &m : matches)
        out.append(QStringLiteral("%1:%2").arg(m.start).arg(m.text));
    return out;
}

} // namespace

// Qt's test runner calls each private slot as a test, and for a slot X with an X_data partner it
// runs X once per table row.
class TestLinkifier : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void urls_data();
    void urls();
    void urlTargetIsTheLinkedText();
    void urlsWithoutASiteLeadNowhere_data();
    void urlsWithoutASiteLeadNowhere();
    void mentions_data();
    void mentions();
    void mentionTargetsProfilePage();
    void tags_data();
    void tags();
    void tagTargetsSearchWithHashUnescaped();
    void matchesPerTextAreBounded_data();
    void matchesPerTextAreBounded();
    void acceptedURL_data();
    void acceptedURL();
    void formatIt_data();
    void formatIt();
    void decodeTextEntities_data();
    void decodeTextEntities();
};

void TestLinkifier::initTestCase()
{
    MXEndpoints::setUrl(MXEndpoints::Web, QStringLiteral("http://web.test"));
}

void TestLinkifier::cleanupTestCase()
{
    // Undoes the endpoint set in initTestCase so that setting does not outlast these tests.
    MXEndpoints::reset();
}

void TestLinkifier::urls_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("none") << "no links here, just a.com and www.b.com" << QStringList();
    QTest::newRow("plain") << "see http://a.com/x now" << QStringList{"4:http://a.com/x"};
    QTest::newRow("closing paren and comma") << "(http://a.com/x), ok" << QStringList{"1:http://a.com/x"};
    QTest::newRow("trailing slash dropped") << "http://a.com/" << QStringList{"0:http://a.com"};
    QTest::newRow("many delimiters dropped") << "go http://a.com/p?!.'\"" << QStringList{"3:http://a.com/p"};
    QTest::newRow("double quote inside") << "<a href=\"http://a.com/q\">x</a>" << QStringList{"9:http://a.com/q"};
    // The match stops before the first double quote, leaving "?b=" at the end of the link.
    QTest::newRow("quote mid-link") << "http://a.com/?b=\"c\"" << QStringList{"0:http://a.com/?b="};
    // A scheme followed by a blank is still reported, but only as the word "http";
    // urlsWithoutASiteLeadNowhere checks that it gets no target.
    QTest::newRow("bare scheme") << "http:// next" << QStringList{"0:http"};
    QTest::newRow("url inside url") << "http://r.com/?u=http://in.com/z"
                                    << QStringList{"0:http://r.com/?u=http://in.com/z", "16:http://in.com/z"};
    QTest::newRow("capital scheme ignored") << "HTTP://A.COM" << QStringList();
    // The first link holds é and is refused whole rather than cut short; the second starts at 24:
    // "Café " is 5, the refused link 14, then " ünd " 5.
    QTest::newRow("non-ASCII around") << "Café http://a.com/é ünd http://b.com/ok."
                                      << QStringList{"24:http://b.com/ok"};
    // The emoji is a surrogate pair, two UTF-16 units, plus one space gives 3.
    QTest::newRow("emoji before") << "😀 http://a.com" << QStringList{"3:http://a.com"};
    QTest::newRow("line break ends") << "http://a.com/x\nnext" << QStringList{"0:http://a.com/x"};
    QTest::newRow("bad escape refused") << "http://a.com/%zz" << QStringList();
    QTest::newRow("two hashes refused") << "http://a.com/#a#b" << QStringList();
    QTest::newRow("host label over 63 refused")
        << "http://" + QString(64, QLatin1Char('a')) + ".com/ and http://b.com" << QStringList{"81:http://b.com"};
    QTest::newRow("apostrophe in the host refused") << "see http://it's.example/ now" << QStringList();

    // The same with "https://".
    QTest::newRow("https plain") << "see https://a.com/x now" << QStringList{"4:https://a.com/x"};
    QTest::newRow("https closing paren and comma") << "(https://a.com/x), ok" << QStringList{"1:https://a.com/x"};
    QTest::newRow("https trailing slash dropped") << "https://a.com/" << QStringList{"0:https://a.com"};
    QTest::newRow("https many delimiters dropped") << "go https://a.com/p?!.'\"" << QStringList{"3:https://a.com/p"};
    QTest::newRow("https double quote inside") << "<a href=\"https://a.com/q\">x</a>"
                                               << QStringList{"9:https://a.com/q"};
    QTest::newRow("https quote mid-link") << "https://a.com/?b=\"c\"" << QStringList{"0:https://a.com/?b="};
    QTest::newRow("https bare scheme") << "https:// next" << QStringList{"0:https"};
    QTest::newRow("https url inside https url")
        << "https://r.com/?u=https://in.com/z" << QStringList{"0:https://r.com/?u=https://in.com/z", "17:https://in.com/z"};
    QTest::newRow("https url inside http url")
        << "http://r.com/?u=https://in.com/z" << QStringList{"0:http://r.com/?u=https://in.com/z", "16:https://in.com/z"};
    QTest::newRow("https capital scheme ignored") << "HTTPS://A.COM Https://a.com" << QStringList();
    QTest::newRow("https non-ASCII around") << "Café https://a.com/é ünd https://b.com/ok."
                                            << QStringList{"25:https://b.com/ok"};
    QTest::newRow("https emoji before") << "😀 https://a.com" << QStringList{"3:https://a.com"};
    QTest::newRow("https line break ends") << "https://a.com/x\nnext" << QStringList{"0:https://a.com/x"};
    QTest::newRow("https bad escape refused") << "https://a.com/%zz" << QStringList();
    QTest::newRow("https two hashes refused") << "https://a.com/#a#b" << QStringList();
    QTest::newRow("https host label over 63 refused")
        << "https://" + QString(64, QLatin1Char('a')) + ".com/ and https://b.com" << QStringList{"82:https://b.com"};
    QTest::newRow("https apostrophe in the host refused") << "see https://it's.example/ now" << QStringList();
    // A scheme is found even when a letter runs straight into it, starting at the "h".
    QTest::newRow("https after a word") << "xhttps://a.com" << QStringList{"1:https://a.com"};
    // "httpss" is not a scheme and "http:/" lacks the second slash, so neither yields a match.
    QTest::newRow("httpss is no scheme") << "httpss://a.com http:/a.com" << QStringList();

    // Without white space, a link after the first of a stretch ends where
    // the next begins; the first may still hold the others in its query.
    QTest::newRow("links joined by a comma") << "http://a.com/x,https://b.com"
                                             << QStringList{"0:http://a.com/x,https://b.com", "15:https://b.com"};
    QTest::newRow("a host that no URL can have, then a link") << "http://a.com,https://b.com"
                                                               << QStringList{"13:https://b.com"};
    QTest::newRow("links in links in links")
        << "http://a.com/?u=https://b.com/?v=http://c.com"
        << QStringList{"0:http://a.com/?u=https://b.com/?v=http://c.com", "16:https://b.com/?v=", "33:http://c.com"};
}

void TestLinkifier::urls()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    // Compares the row's expected strings with describe() of findURLs on the row's text.
    QCOMPARE(describe(MXLinkifier::findURLs(text)), expected);
}

void TestLinkifier::urlTargetIsTheLinkedText()
{
    const QList<Match> found = MXLinkifier::findURLs(QStringLiteral("x http://a.com/y, z"));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().target, QStringLiteral("http://a.com/y"));
    QCOMPARE(found.first().length, 14);
    QVERIFY(found.first().toolTip.isEmpty());
}

void TestLinkifier::urlsWithoutASiteLeadNowhere_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("linked");
    QTest::addColumn<QString>("target");
    // The third column is empty: the text is found and styled but has no link target.
    QTest::newRow("http:// alone") << "http:// next" << "http" << "";
    QTest::newRow("https:// alone") << "see https://" << "https" << "";
    // With a path or port but no host, the whole written text is matched yet still gets no target.
    QTest::newRow("a path and no host") << "https:///x" << "https:///x" << "";
    QTest::newRow("a port and no host") << "http://:80/x" << "http://:80/x" << "";
    QTest::newRow("a site") << "https://a.io" << "https://a.io" << "https://a.io";
}

// Found and styled as written, but with nothing to follow.
void TestLinkifier::urlsWithoutASiteLeadNowhere()
{
    QFETCH(QString, text);
    QFETCH(QString, linked);
    QFETCH(QString, target);
    const QList<Match> found = MXLinkifier::findURLs(text);
    // Each text here must give exactly one match.
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().text, linked);
    QCOMPARE(found.first().target, target);
}

void TestLinkifier::mentions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("none") << "nobody here" << QStringList();
    QTest::newRow("plain") << "hi @bob and @carol" << QStringList{"3:@bob", "12:@carol"};
    QTest::newRow("apostrophe") << "@bob's cat" << QStringList{"0:@bob"};
    QTest::newRow("colon") << "@bob: hi" << QStringList{"0:@bob"};
    QTest::newRow("hyphen") << "@bob-ok" << QStringList{"0:@bob"};
    // An address gives a mention from the @ up to the first full stop.
    QTest::newRow("email") << "mail me@example.com" << QStringList{"7:@example"};
    QTest::newRow("lone at") << "meet @ noon" << QStringList();
    QTest::newRow("at then delimiter") << "@: hi" << QStringList();
    // Offsets are in characters of the QString: "Grüße " is 6, and "@jörg und " adds 10 to reach
    // 16.
    QTest::newRow("non-ASCII around") << "Grüße @jörg und @ann." << QStringList{"6:@jörg", "16:@ann"};
    QTest::newRow("underscore kept") << "@a_b!" << QStringList{"0:@a_b"};
    // A second @ with no blank in between closes the first mention and starts a new one.
    QTest::newRow("next @ ends a mention") << "@ann@bob: hi" << QStringList{"0:@ann", "4:@bob"};
    // An @ directly followed by another @ gives nothing, so only the second one opens a mention.
    QTest::newRow("lone @ before a mention") << "@@bob" << QStringList{"1:@bob"};
}

void TestLinkifier::mentions()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(describe(MXLinkifier::findMentions(text)), expected);
}

void TestLinkifier::mentionTargetsProfilePage()
{
    const QList<Match> found = MXLinkifier::findMentions(QStringLiteral("@bob and @jörg"));
    QCOMPARE(found.size(), 2);
    QCOMPARE(found.at(0).target, QStringLiteral("http://web.test/bob"));
    // The tooltip is the name without its leading @.
    QCOMPARE(found.at(0).toolTip, QStringLiteral("bob"));
    // A name no URL can carry keeps its style and its place in the result,
    // without a link.
    QVERIFY(found.at(1).target.isEmpty());
    QCOMPARE(found.at(1).text, QStringLiteral("@jörg"));
}

void TestLinkifier::tags_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("none") << "no tags" << QStringList();
    QTest::newRow("full stop") << "love #qt." << QStringList{"5:#qt"};
    // Unlike URLs, a closing paren before the full stop stays part of the tag.
    QTest::newRow("paren then stop keeps paren") << "(#qt)." << QStringList{"1:#qt)"};
    QTest::newRow("one letter") << "#a" << QStringList{"0:#a"};
    QTest::newRow("lone hash") << "# nothing" << QStringList();
    QTest::newRow("hash then delimiter") << "#. x" << QStringList();
    QTest::newRow("two tags") << "#one #two" << QStringList{"0:#one", "5:#two"};
    QTest::newRow("non-ASCII") << "über #café!" << QStringList{"5:#café"};
    // A # with no blank before it ends the tag before it and starts a new one.
    QTest::newRow("next # ends a tag") << "#one#two." << QStringList{"0:#one", "4:#two"};
    QTest::newRow("tag, stop, tag") << "#one.#two" << QStringList{"0:#one", "5:#two"};
}

void TestLinkifier::tags()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(describe(MXLinkifier::findTags(text)), expected);
}

void TestLinkifier::tagTargetsSearchWithHashUnescaped()
{
    const QList<Match> found = MXLinkifier::findTags(QStringLiteral("#qt and #café"));
    QCOMPARE(found.size(), 2);
    // The hash stays literal in the query, not percent-encoded.
    QCOMPARE(found.at(0).target, QStringLiteral("http://web.test/search?q=#qt"));
    QCOMPARE(found.at(0).toolTip, QStringLiteral("#qt"));
    // As with @jörg, a non-ASCII tag is still found but gets an empty target.
    QVERIFY(found.at(1).target.isEmpty());
}

void TestLinkifier::matchesPerTextAreBounded_data()
{
    QTest::addColumn<QString>("unit");
    // kind picks the finder in the test body: 0 for findURLs, 1 for findMentions, 2 for findTags.
    QTest::addColumn<int>("kind");   // 0 links, 1 mentions, 2 tags
    QTest::newRow("tags without blanks") << "#a" << 2;
    QTest::newRow("tags with blanks") << "#a " << 2;
    QTest::newRow("mentions without blanks") << "@a" << 1;
    QTest::newRow("mentions with blanks") << "@a " << 1;
    QTest::newRow("links without blanks") << "http://a" << 0;
    QTest::newRow("https links without blanks") << "https://a" << 0;
    QTest::newRow("links with blanks") << "https://a.com/ " << 0;
}

// However many markers a text holds, it gives at most the bound of each kind,
// and the runs found add up to no more than twice the text.
void TestLinkifier::matchesPerTextAreBounded()
{
    QFETCH(QString, unit);
    QFETCH(int, kind);
    // 1000 copies of the unit; since exactly kMaxMatches matches are expected, the test relies on
    // that bound being below the number of markers in the text.
    const QString text = unit.repeated(1000);
    const QList<Match> found = kind == 0   ? MXLinkifier::findURLs(text)
                               : kind == 1 ? MXLinkifier::findMentions(text)
                                           : MXLinkifier::findTags(text);
    QCOMPARE(found.size(), MXLinkifier::kMaxMatches);
    qsizetype covered = 0;
    for (const Match &match : found) {
        // Every match's text must equal the slice its start and length pick out of the input.
        QCOMPARE(match.text, text.mid(match.start, match.length));
        // Nested URLs overlap, so a character can be counted more than once in covered.
        covered += match.length;
    }
    // Lets nested runs overlap but fails if their total length grows beyond twice the text,
    // printing the total on failure.
    QVERIFY2(covered <= 2 * text.size(), qPrintable(QString::number(covered)));
    // The first matches are those of an unbounded scan.
    QCOMPARE(found.first().start, 0);
    QCOMPARE(found.at(1).start, unit.size());
}

void TestLinkifier::acceptedURL_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain") << "http://a.com/x?y=1&z=%20" << true;
    // The bare scheme is accepted, matching the "bare scheme" rows where "http" alone is reported.
    QTest::newRow("http alone") << "http" << true;
    QTest::newRow("blank") << "http://a.com/x y" << false;
    QTest::newRow("non-ASCII") << "http://a.com/é" << false;
    QTest::newRow("lone percent") << "http://a.com/100%" << false;
    QTest::newRow("one hash") << "http://a.com/#x" << true;
    QTest::newRow("two hashes") << "http://a.com/#x#y" << false;
    QTest::newRow("angle bracket") << "http://a.com/<" << false;
    // Empty text is refused.
    QTest::newRow("empty") << "" << false;
    // The character set alone lets these through; no URL can have them.
    QTest::newRow("host label of 64") << "http://" + QString(64, QLatin1Char('a')) + ".com/" << false;
    QTest::newRow("host label of 63") << "http://" + QString(63, QLatin1Char('a')) + ".com/" << true;
    QTest::newRow("apostrophe in the host") << "http://it's.example" << false;
    // An apostrophe is refused in the host but allowed in the path.
    QTest::newRow("apostrophe in the path") << "http://a.com/it's" << true;
    QTest::newRow("empty host label") << "http://a..com/" << false;
    QTest::newRow("port out of range") << "http://a.com:99999/" << false;
}

void TestLinkifier::acceptedURL()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QCOMPARE(MXLinkifier::isAcceptedURL(text), accepted);
}

void TestLinkifier::formatIt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // A null QString must give an empty string, and formatIt() below also checks that the result
    // is not null.
    QTest::newRow("null") << QString() << "";
    QTest::newRow("angles") << "a &lt; b &gt; c" << "a < b > c";
    QTest::newRow("bold tags") << "<b>bold</b>" << "bold";
    // Encoded bold tags are decoded and then removed just like real ones.
    QTest::newRow("encoded bold goes too") << "&lt;b&gt;bold&lt;/b&gt;" << "bold";
    QTest::newRow("quote") << "say &quot;hi&quot;" << "say \"hi\"";
    // formatIt leaves &amp; encoded, whereas decodeTextEntities turns it into &.
    QTest::newRow("ampersand kept") << "Tom &amp; Jerry" << "Tom &amp; Jerry";
    // Any two line breaks in a row, in any CR/LF mix, become one space; a single newline stays as
    // it is.
    QTest::newRow("double break") << "a\n\nb" << "a b";
    QTest::newRow("crlf") << "a\r\nb" << "a b";
    QTest::newRow("lfcr") << "a\n\rb" << "a b";
    QTest::newRow("crcr") << "a\r\rb" << "a b";
    QTest::newRow("single break stays") << "a\nb" << "a\nb";
    // An encoded anchor is decoded into real markup and kept, unlike bold tags, which are removed.
    QTest::newRow("anchor") << "&lt;a href=&quot;http://x.com/&quot;&gt;X&lt;/a&gt;"
                            << "<a href=\"http://x.com/\">X</a>";
}

void TestLinkifier::formatIt()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QString cleaned = MXLinkifier::formatIt(text);
    QCOMPARE(cleaned, expected);
    // Checked apart from QCOMPARE, which treats a null string and an empty string as equal.
    QVERIFY(!cleaned.isNull());
}

void TestLinkifier::decodeTextEntities_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ampersand") << "Tom &amp; Jerry" << "Tom & Jerry";
    QTest::newRow("angles") << "a &lt;3 b &gt; c" << "a <3 b > c";
    // Decoding is done once, so "&amp;lt;" becomes "&lt;" and not "<".
    QTest::newRow("escaped entity stays an entity") << "write &amp;lt; for <" << "write &lt; for <";
    // &quot; is left as it is here, although formatIt decodes it.
    QTest::newRow("quote untouched") << "say &quot;hi&quot;" << "say &quot;hi&quot;";
    // An ampersand that starts no entity is kept unchanged.
    QTest::newRow("bare ampersand") << "R&B" << "R&B";
    QTest::newRow("nothing to do") << "plain" << "plain";
}

void TestLinkifier::decodeTextEntities()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(MXLinkifier::decodeTextEntities(text), expected);
}

// Creates no QApplication object, so the code under test runs without one.
QTEST_APPLESS_MAIN(TestLinkifier)
#include "tst_linkifier.moc"
