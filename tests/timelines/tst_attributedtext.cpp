#include "platform/MXAttributedText.h"

#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace {

QTextCharFormat colour(Qt::GlobalColor c)
{
    QTextCharFormat format;
    format.setForeground(QColor(c));
    return format;
}

// The format of the character at a position of the document.
QTextCharFormat documentFormatAt(QTextDocument &document, int position)
{
    QTextCursor cursor(&document);
    cursor.setPosition(position);
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    return cursor.charFormat();
}

} // namespace

class TestAttributedText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void laterRunsWinWhereTheyOverlap();
    void rangesAreCutToTheText_data();
    void rangesAreCutToTheText();
    void linksCarryTargetToolTipAndCursor();
    void documentHoldsTheSameTextAndFormats();
    void documentMatchesEveryCharactersFormat_data();
    void documentMatchesEveryCharactersFormat();
    void settingTheStringDropsStyles();
};

void TestAttributedText::laterRunsWinWhereTheyOverlap()
{
    MXAttributedText text(QStringLiteral("hello world"));
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    text.addAttributes(colour(Qt::black));
    text.addAttributes(colour(Qt::blue), 6, 5);
    text.addAttributes(bold, 0, 7);
    QCOMPARE(text.formatAt(0).foreground().color(), QColor(Qt::black));
    QCOMPARE(text.formatAt(6).foreground().color(), QColor(Qt::blue));
    QCOMPARE(text.formatAt(6).fontWeight(), int(QFont::Bold));
    QCOMPARE(text.formatAt(7).fontWeight(), QTextCharFormat().fontWeight());
}

void TestAttributedText::rangesAreCutToTheText_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("runs");
    QTest::newRow("inside") << 1 << 2 << 1;
    QTest::newRow("past the end") << 3 << 10 << 1;
    QTest::newRow("before the start") << -2 << 3 << 1;
    QTest::newRow("empty") << 2 << 0 << 0;
    QTest::newRow("wholly outside") << 9 << 3 << 0;
}

void TestAttributedText::rangesAreCutToTheText()
{
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(int, runs);
    MXAttributedText text(QStringLiteral("abcde"));
    text.addAttributes(colour(Qt::red), start, length);
    QCOMPARE(text.runs().size(), qsizetype(runs));
    for (const MXAttributedText::Run &run : text.runs()) {
        QVERIFY(run.start >= 0);
        QVERIFY(run.start + run.length <= text.length());
    }
}

void TestAttributedText::linksCarryTargetToolTipAndCursor()
{
    MXAttributedText text(QStringLiteral("hi @bob and http://a.com"));
    const QTextCharFormat style = MXAttributedText::linkStyle(colour(Qt::green));
    text.addLink(style, QStringLiteral("http://web.test/bob"), QStringLiteral("bob"), 3, 4);
    text.addLink(style, QStringLiteral("http://a.com"), QString(), 12, 12);
    QCOMPARE(text.anchorAt(4), QStringLiteral("http://web.test/bob"));
    QCOMPARE(text.formatAt(4).toolTip(), QStringLiteral("bob"));
    QCOMPARE(text.formatAt(4).foreground().color(), QColor(Qt::green));
    QCOMPARE(text.formatAt(4).property(MXAttributedText::kCursorProperty).toInt(), int(Qt::PointingHandCursor));
    QCOMPARE(text.anchorAt(20), QStringLiteral("http://a.com"));
    QVERIFY(text.formatAt(20).toolTip().isEmpty());
    QVERIFY(text.anchorAt(8).isEmpty());
    // Both links share the one style.
    QCOMPARE(text.runs().at(0).format, text.runs().at(1).format);
}

void TestAttributedText::documentHoldsTheSameTextAndFormats()
{
    MXAttributedText text(QStringLiteral("Grüße @jörg\nsee http://a.com/x 😀 #tag"));
    text.addAttributes(colour(Qt::black));
    text.addLink(MXAttributedText::linkStyle(colour(Qt::blue)), QStringLiteral("http://web.test/j"), QStringLiteral("jörg"), 6, 5);
    text.addLink(MXAttributedText::linkStyle(colour(Qt::red)), QStringLiteral("http://a.com/x"), QString(), 16, 14);
    text.addAttributes(colour(Qt::magenta), 34, 4);
    QTextDocument document;
    document.setPlainText(QStringLiteral("something else first"));
    text.fillDocument(&document);
    QCOMPARE(document.toPlainText(), text.string());
    QCOMPARE(document.blockCount(), 2);
    for (int position : {0, 6, 10, 12, 16, 29, 31, 34, 37}) {
        const QTextCharFormat expected = text.formatAt(position);
        const QTextCharFormat actual = documentFormatAt(document, position);
        QCOMPARE(actual.foreground(), expected.foreground());
        QCOMPARE(actual.anchorHref(), expected.anchorHref());
        QCOMPARE(actual.isAnchor(), expected.isAnchor());
        QCOMPARE(actual.toolTip(), expected.toolTip());
    }
}

void TestAttributedText::documentMatchesEveryCharactersFormat_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("runs");
    for (quint32 seed : {1u, 7u, 42u, 1234u, 99991u})
        QTest::addRow("seed %u, 60 runs", seed) << seed << 60;
    QTest::addRow("seed 5, 600 runs") << 5u << 600;
}

// Random runs that overlap in every way, links and plain styles among them,
// some cut by later edits: every character of the filled document has
// exactly the format that merging every run over it gives.
void TestAttributedText::documentMatchesEveryCharactersFormat()
{
    QFETCH(quint32, seed);
    QFETCH(int, runs);
    QRandomGenerator random(seed);
    QString plain;
    const QString letters = QStringLiteral("abc de\nfgé😀 ");
    for (int i = 0; i < 400; ++i)
        plain += letters.at(random.bounded(letters.size()));
    MXAttributedText text(plain);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::black, Qt::yellow};
    for (int i = 0; i < runs; ++i) {
        const qsizetype start = random.bounded(int(plain.size()) + 10) - 5;
        const qsizetype length = random.bounded(i % 7 == 0 ? 300 : 30);
        QTextCharFormat format;
        switch (random.bounded(6)) {
        case 0: format.setForeground(colours[random.bounded(5)]); break;
        case 1: format.setBackground(colours[random.bounded(5)]); break;
        case 2: format.setFontWeight(random.bounded(2) ? QFont::Bold : QFont::Normal); break;
        case 3: format.setFontItalic(true); format.setForeground(colours[random.bounded(5)]); break;
        case 4: format.setFontPointSize(8 + random.bounded(8)); break;
        default: break;
        }
        if (random.bounded(3) == 0)
            text.addLink(MXAttributedText::linkStyle(format), QStringLiteral("http://x.test/%1").arg(i),
                         random.bounded(2) ? QStringLiteral("tip %1").arg(i) : QString(), start, length);
        else
            text.addAttributes(format, start, length);
        if (i % 25 == 24)
            text.replaceCharacters(random.bounded(int(text.length())), random.bounded(6), QStringLiteral("xyz"));
    }
    if (seed % 2 == 1)
        text.removeBackgrounds();

    QTextDocument document;
    text.fillDocument(&document);
    QCOMPARE(document.toPlainText(), text.string());
    for (int position = 0; position < text.length(); ++position) {
        if (text.string().at(position) == QLatin1Char('\n'))
            continue;   // a block's end, not a character
        const QTextCharFormat expected = text.formatAt(position);
        const QTextCharFormat actual = documentFormatAt(document, position);
        if (actual.properties() != expected.properties())
            QFAIL(qPrintable(QStringLiteral("position %1 differs").arg(position)));
    }
}

void TestAttributedText::settingTheStringDropsStyles()
{
    MXAttributedText text(QStringLiteral("abc"));
    text.addAttributes(colour(Qt::red));
    text.setString(QStringLiteral("xyz"));
    QVERIFY(text.runs().isEmpty());
    QCOMPARE(text.string(), QStringLiteral("xyz"));
}

QTEST_MAIN(TestAttributedText)
#include "tst_attributedtext.moc"
