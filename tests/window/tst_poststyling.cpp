// The composer's styling of the text being written: which runs become tags,
// links and mentions, at positions in the text as typed.
#include "net/MXEndpoints.h"
#include "window/MXPostStyling.h"

#include <QTest>

namespace {

// "tag@8+5" for a tag of five characters at position 8.
QStringList describe(const QList<MXPostStyling::Span> &spans)
{
    // Indexed by span.kind, so the three names have to stay in the order of the kind values;
    // otherwise a tag, link or mention is reported under the wrong name and every row compares
    // unequal.
    static const char *const kinds[] = {"tag", "link", "mention"};
    QStringList out;
    for (const MXPostStyling::Span &span : spans)
        out.append(QStringLiteral("%1@%2+%3").arg(QLatin1String(kinds[span.kind])).arg(span.start).arg(span.length));
    return out;
}

} // namespace

class TestPostStyling : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // init runs before every test function and every data row, so a web address set by
    // tagsLinkToTheSiteSearch does not carry over into the next test.
    void init() { MXEndpoints::reset(); }
    void runs_data();
    void runs();
    void tagsLinkToTheSiteSearch();
};

void TestPostStyling::runs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    // The # belongs to the tag's span, so one letter after it gives a length of two.
    QTest::newRow("tag of one letter") << "#a" << QStringList{"tag@0+2"};
    QTest::newRow("lone #") << "a # b" << QStringList{};
    QTest::newRow("# and a comma") << "#," << QStringList{};
    QTest::newRow("tag loses a comma") << "#qt, yes" << QStringList{"tag@0+3"};
    // Only the full stop is trimmed: the closing parenthesis stays inside the tag, so "#qt)" gives
    // start 1 and length 4. Links lose both.
    QTest::newRow("tag loses only the full stop") << "(#qt)." << QStringList{"tag@1+4"};
    QTest::newRow("mention of one letter") << "hi @a" << QStringList{"mention@3+2"};
    QTest::newRow("lone @") << "a @ b" << QStringList{};
    QTest::newRow("mention cut at a delimiter") << "@bob: hi" << QStringList{"mention@0+4"};
    QTest::newRow("link loses parenthesis and full stop")
        << "(see http://qt.io/a)." << QStringList{"link@5+14"};
    QTest::newRow("link cut at a double quote") << "http://a.b/\"x\"" << QStringList{"link@0+10"};
    QTest::newRow("link that is no valid URL") << "go http://a%zz b" << QStringList{"link@3+11"};
    QTest::newRow("www link") << "www.qt.io!" << QStringList{"link@0+9"};
    QTest::newRow("www inside a link") << "http://www.qt.io" << QStringList{"link@0+16", "link@7+9"};
    // The "www." runs are looked for behind the last "http://" only.
    QTest::newRow("www before a link") << "www.a.io http://b.io" << QStringList{"link@9+11"};
    // "https://" links are styled as "http://" ones.
    QTest::newRow("https link loses parenthesis and full stop")
        << "(see https://qt.io/a)." << QStringList{"link@5+15"};
    QTest::newRow("https link cut at a double quote") << "https://a.b/\"x\"" << QStringList{"link@0+11"};
    QTest::newRow("https link that is no valid URL") << "go https://a%zz b" << QStringList{"link@3+12"};
    QTest::newRow("www inside an https link") << "https://www.qt.io" << QStringList{"link@0+17", "link@8+9"};
    QTest::newRow("www before an https link") << "www.a.io https://b.io" << QStringList{"link@9+12"};
    QTest::newRow("capital scheme not styled") << "HTTPS://A.IO" << QStringList{};
    // Without blanks, a link after the first ends where the next begins.
    QTest::newRow("links in links") << "http://a.io/?u=https://b.io/?v=http://c.io"
                                    << QStringList{"link@0+42", "link@15+16", "link@31+11"};
    QTest::newRow("www in www") << "www.a.io/?u=www.b.io/?v=www.c.io"
                                << QStringList{"link@0+32", "link@12+12", "link@24+8"};
    QTest::newRow("positions in the text as typed") << "50% off #deal" << QStringList{"tag@8+5"};
    QTest::newRow("emoji counts two") << "\U0001F642 #tag @al" << QStringList{"tag@3+4", "mention@8+3"};
    // Spans come grouped by kind, tags then links then mentions, not in text order: the link at 10
    // comes before the mention at 5.
    QTest::newRow("runs end at a line end") << "#one\n@two\nhttp://x.io\nend"
                                            << QStringList{"tag@0+4", "link@10+11", "mention@5+4"};
    QTest::newRow("https runs end at a line end") << "#one\n@two\nhttps://x.io\nend"
                                                  << QStringList{"tag@0+4", "link@10+12", "mention@5+4"};
}

void TestPostStyling::runs()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(describe(MXPostStyling::spans(text)), expected);
}

void TestPostStyling::tagsLinkToTheSiteSearch()
{
    // spans() reads this web address when it builds a tag's target.
    MXEndpoints::setUrl(MXEndpoints::Web, QStringLiteral("http://site.example"));
    const QList<MXPostStyling::Span> spans = MXPostStyling::spans(QStringLiteral("#qt @bob http://x.io"));
    QCOMPARE(spans.size(), 3);
    // The target joins the web address, "/search?q=" and the tag as typed, with the # kept as it
    // is rather than percent-encoded.
    QCOMPARE(spans.at(0).target, QStringLiteral("http://site.example/search?q=#qt"));
    QCOMPARE(spans.at(0).toolTip, QStringLiteral("#qt"));
    // Links and mentions are coloured but lead nowhere from the editor.
    QVERIFY(spans.at(1).target.isEmpty());
    QVERIFY(spans.at(2).target.isEmpty());
    QVERIFY(spans.at(2).toolTip.isEmpty());
}

QTEST_GUILESS_MAIN(TestPostStyling)
#include "tst_poststyling.moc"
