/*
 * Exercises MXAttributedText, a string carrying overlapping runs of character formats and link
 * runs. Each test builds a text, adds styles through addAttributes or addLink, and then does one
 * of two things: it checks formatAt, anchorAt and runs against traced positions, or it fills a
 * QTextDocument and reads each character's format back through a cursor. Later runs override
 * earlier ones where they overlap. Long texts are shown cut to kMostShown units plus an ellipsis.
 * laidOut(width) hands out a document that copies made by sharingLayout reuse, while plain copies
 * get their own.
 */
#include "platform/MXAttributedText.h"

#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// A format that sets only the foreground brush, so a colour run leaves weight and other properties
// of earlier runs in place when merged.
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
    // charFormat reads the character just before the cursor position, so selecting one character
    // forward makes it report the character at position rather than the one before it.
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    return cursor.charFormat();
}

} // namespace

// Each private slot is a test that QTest runs; a slot ending in _data supplies rows, and its
// namesake runs once per row.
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
    void shownPartIsCutWithAnEllipsis_data();
    void shownPartIsCutWithAnEllipsis();
    void shownPartKeepsLinksAndStyles();
    void copiesShowingTheTextShareItsLayout();
    void aChangedTextIsLaidOutAnew();
    void longWordsBreakAnywhere_data();
    void longWordsBreakAnywhere();
};

void TestAttributedText::laterRunsWinWhereTheyOverlap()
{
    MXAttributedText text(QStringLiteral("hello world"));
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    text.addAttributes(colour(Qt::black));
    // In "hello world", blue covers "world" (6 to 10) and bold covers 0 to 6, so position 6 merges
    // blue and bold, while position 7 keeps blue but falls back to the default weight.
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
    // For "abcde" (length 5), a range of 3 and 10 is cut to 3..4, and -2 and 3 is cut to 0 alone;
    // each keeps one run.
    QTest::newRow("inside") << 1 << 2 << 1;
    QTest::newRow("past the end") << 3 << 10 << 1;
    QTest::newRow("before the start") << -2 << 3 << 1;
    // A zero length and a start of 9, past the text's 5 units, each leave no run at all.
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
        // Every run that remains lies wholly within the text, whatever range was asked for.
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
    // The cursor shape is stored as an int under kCursorProperty, so it is read back with toInt.
    QCOMPARE(text.formatAt(4).property(MXAttributedText::kCursorProperty).toInt(), int(Qt::PointingHandCursor));
    QCOMPARE(text.anchorAt(20), QStringLiteral("http://a.com"));
    QVERIFY(text.formatAt(20).toolTip().isEmpty());
    // Position 8 is the "a" of "and", outside both link ranges.
    QVERIFY(text.anchorAt(8).isEmpty());
    // Both links share the one style.
    QCOMPARE(text.runs().at(0).format, text.runs().at(1).format);
}

void TestAttributedText::documentHoldsTheSameTextAndFormats()
{
    // Positions count UTF-16 units: the newline is 11, the link spans 16 to 29, the emoji takes 31
    // and 32, and "#tag" starts at 34.
    MXAttributedText text(QStringLiteral("Grüße @jörg\nsee http://a.com/x 😀 #tag"));
    text.addAttributes(colour(Qt::black));
    text.addLink(MXAttributedText::linkStyle(colour(Qt::blue)), QStringLiteral("http://web.test/j"), QStringLiteral("jörg"), 6, 5);
    text.addLink(MXAttributedText::linkStyle(colour(Qt::red)), QStringLiteral("http://a.com/x"), QString(), 16, 14);
    text.addAttributes(colour(Qt::magenta), 34, 4);
    QTextDocument document;
    // The document starts with other text so the test shows fillDocument replaces what was there.
    document.setPlainText(QStringLiteral("something else first"));
    text.fillDocument(&document);
    QCOMPARE(document.toPlainText(), text.string());
    // The single newline splits the text into two blocks.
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
    // The alphabet holds a newline, an accented letter and a two-unit emoji, so random runs can
    // start or end between blocks or inside a surrogate pair.
    const QString letters = QStringLiteral("abc de\nfgé😀 ");
    for (int i = 0; i < 400; ++i)
        plain += letters.at(random.bounded(letters.size()));
    MXAttributedText text(plain);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::black, Qt::yellow};
    for (int i = 0; i < runs; ++i) {
        // bounded(size + 10) - 5 gives starts from -5 to size + 4, so some runs begin before the
        // text or past its end.
        const qsizetype start = random.bounded(int(plain.size()) + 10) - 5;
        // Runs 0, 7, 14 and so on may be up to 299 units long; the rest stay under 30.
        const qsizetype length = random.bounded(i % 7 == 0 ? 300 : 30);
        QTextCharFormat format;
        // Cases 4 and 5 both leave the format empty, so one draw in three adds a run with no
        // properties.
        switch (random.bounded(6)) {
        case 0: format.setForeground(colours[random.bounded(5)]); break;
        case 1: format.setBackground(colours[random.bounded(5)]); break;
        case 2: format.setFontWeight(random.bounded(2) ? QFont::Bold : QFont::Normal); break;
        case 3: format.setFontItalic(true); format.setForeground(colours[random.bounded(5)]); break;
        case 4: format.setFontPointSize(8 + random.bounded(8)); break;
        default: break;
        }
        // About one run in three becomes a link, half of those with a tooltip.
        if (random.bounded(3) == 0)
            text.addLink(MXAttributedText::linkStyle(format), QStringLiteral("http://x.test/%1").arg(i),
                         random.bounded(2) ? QStringLiteral("tip %1").arg(i) : QString(), start, length);
        else
            text.addAttributes(format, start, length);
        // After runs 24, 49 and so on, zero to five units at a random position become "xyz",
        // changing the text's length under the existing runs.
        if (i % 25 == 24)
            text.replaceCharacters(random.bounded(int(text.length())), random.bounded(6), QStringLiteral("xyz"));
    }
    // Odd seeds (1, 7, 99991 and 5) also strip every background brush before filling.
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
        // Whole property maps are compared, stricter than the four properties checked in
        // documentHoldsTheSameTextAndFormats.
        if (actual.properties() != expected.properties())
            QFAIL(qPrintable(QStringLiteral("position %1 differs").arg(position)));
    }
}

void TestAttributedText::settingTheStringDropsStyles()
{
    MXAttributedText text(QStringLiteral("abc"));
    text.addAttributes(colour(Qt::red));
    // Replacing the string discards every run, even though the new string has the same length.
    text.setString(QStringLiteral("xyz"));
    QVERIFY(text.runs().isEmpty());
    QCOMPARE(text.string(), QStringLiteral("xyz"));
}

void TestAttributedText::shownPartIsCutWithAnEllipsis_data()
{
    const qsizetype most = MXAttributedText::kMostShown;
    const QString ellipsis(QChar(0x2026));
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("short") << QStringLiteral("a short post") << QStringLiteral("a short post");
    QTest::newRow("exactly the most") << QString(most, QLatin1Char('a')) << QString(most, QLatin1Char('a'));
    // One unit over the limit keeps kMostShown units and appends U+2026.
    QTest::newRow("one over") << QString(most + 1, QLatin1Char('a')) << QString(most, QLatin1Char('a')) + ellipsis;
    QTest::newRow("megabytes") << QString(2000000, QLatin1Char('b')) << QString(most, QLatin1Char('b')) + ellipsis;
    // An emoji is two units: one that the cut would split is left out whole.
    const QString emoji = QStringLiteral("\U0001F600");
    QTest::newRow("a pair across the cut") << QString(most - 1, QLatin1Char('c')) + emoji + QStringLiteral("d")
                                           << QString(most - 1, QLatin1Char('c')) + ellipsis;
    // Here the pair sits at most - 2 and most - 1, wholly before the cut, so it is kept ahead of
    // the ellipsis.
    QTest::newRow("a pair just before the cut") << QString(most - 2, QLatin1Char('c')) + emoji + QStringLiteral("d")
                                                << QString(most - 2, QLatin1Char('c')) + emoji + ellipsis;
}

void TestAttributedText::shownPartIsCutWithAnEllipsis()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    const MXAttributedText whole(text);
    QCOMPARE(whole.shownPart().string(), shown);
    // The text itself stays whole.
    QCOMPARE(whole.string(), text);
    // What is laid out is the shown part.
    QCOMPARE(whole.laidOut(300.0)->toPlainText(), shown);
}

void TestAttributedText::shownPartKeepsLinksAndStyles()
{
    const qsizetype most = MXAttributedText::kMostShown;
    const QString link = QStringLiteral("http://example.test/") + QString(40, QLatin1Char('x'));
    // The link is 60 units long and starts at most - 10, so the cut at most falls inside it.
    MXAttributedText text(QString(most - 10, QLatin1Char(' ')) + link + QStringLiteral(" and more"));
    text.addAttributes(colour(Qt::black));
    text.addLink(MXAttributedText::linkStyle(colour(Qt::blue)), link, QString(), most - 10, link.size());
    text.addAttributes(colour(Qt::red), 0, 3);
    const MXAttributedText shown = text.shownPart();
    // The shown part holds kMostShown units plus one for the ellipsis.
    QCOMPARE(shown.length(), most + 1);
    // The link is cut, but leads where it always did; the ellipsis after it
    // is in the post's style and leads nowhere.
    QCOMPARE(shown.anchorAt(most - 1), link);
    QVERIFY(shown.anchorAt(most).isEmpty());
    QCOMPARE(shown.formatAt(most).foreground().color(), QColor(Qt::black));
    QCOMPARE(shown.formatAt(1).foreground().color(), QColor(Qt::red));
    // Laying out the whole text yields the shown part's document, with the same link and ellipsis
    // formats as shownPart.
    QTextDocument *document = text.laidOut(400.0);
    QCOMPARE(documentFormatAt(*document, int(most) - 1).anchorHref(), link);
    QCOMPARE(documentFormatAt(*document, int(most)).foreground().color(), QColor(Qt::black));
    QVERIFY(!documentFormatAt(*document, int(most)).isAnchor());
}

// The copy a row's view draws shares the document its item's text was
// measured in: one layout per width, not one for measuring and one for
// drawing. A plain copy (the miner's, a reply's) keeps none of it.
void TestAttributedText::copiesShowingTheTextShareItsLayout()
{
    MXAttributedText text(QStringLiteral("one two three four five six seven eight nine ten"));
    text.addAttributes(colour(Qt::black));
    // Measuring at width 120 leaves a document that later calls for the same width hand back.
    QTextDocument *measured = text.laidOut(120.0);
    const double height = measured->size().height();
    const MXAttributedText drawn = text.sharingLayout();
    QCOMPARE(drawn.laidOut(120.0), measured);
    QCOMPARE(drawn.laidOut(120.0)->size().height(), height);
    const MXAttributedText copy = text;
    // A plain copy lays out a document of its own rather than reusing the measured one.
    QVERIFY(copy.laidOut(120.0) != measured);
    // Another width lays the same document out again.
    QCOMPARE(drawn.laidOut(60.0), measured);
    QCOMPARE(measured->textWidth(), 60.0);
    QVERIFY(measured->size().height() > height);
}

void TestAttributedText::aChangedTextIsLaidOutAnew()
{
    MXAttributedText text(QStringLiteral("find me here"));
    const MXAttributedText drawn = text.sharingLayout();
    QTextDocument *before = text.laidOut(200.0);
    // "me" starts at position 5 of "find me here"; highlightFirst returns true when it finds the
    // text.
    QVERIFY(text.highlightFirst(QStringLiteral("me"), Qt::yellow));
    QTextDocument *after = text.laidOut(200.0);
    QVERIFY(documentFormatAt(*after, 5).hasProperty(QTextFormat::BackgroundBrush));
    // The copy that shared the old document still shows what it holds.
    QCOMPARE(drawn.laidOut(200.0), before);
    QVERIFY(!documentFormatAt(*before, 5).hasProperty(QTextFormat::BackgroundBrush));
    // Setting a new string also gives a fresh layout with the new text.
    text.setString(QStringLiteral("something else"));
    QCOMPARE(text.laidOut(200.0)->toPlainText(), QStringLiteral("something else"));
}

void TestAttributedText::longWordsBreakAnywhere_data()
{
    const qsizetype longest = MXAttributedText::kLongestWord;
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("anywhere");
    // Six hundred short words keep word-boundary wrapping despite the text's length.
    QTest::newRow("words") << QStringLiteral("lorem ipsum dolor ").repeated(200) << false;
    QTest::newRow("a long link among words") << QStringLiteral("see http://a.test/") + QString(200, QLatin1Char('x'))
                                                    + QStringLiteral(" there")
                                             << false;
    QTest::newRow("a word of the longest length") << QString(longest, QLatin1Char('w')) << false;
    // A single word one unit past kLongestWord switches the whole text to WrapAnywhere, even with
    // a short word before it.
    QTest::newRow("a word one longer") << QStringLiteral("a ") + QString(longest + 1, QLatin1Char('w')) << true;
    QTest::newRow("a word of megabytes") << QString(3000000, QLatin1Char('w')) << true;
    // Ideographs break between any two of them.
    QTest::newRow("ideographs") << QString(4000, QChar(0x6F22)) << false;
}

// Looking for the end of a word longer than a line costs more with every
// line it fills: such a text is broken wherever its lines end.
void TestAttributedText::longWordsBreakAnywhere()
{
    QFETCH(QString, text);
    QFETCH(bool, anywhere);
    // The wrap mode is read from the laid-out document's default text option.
    const QTextOption::WrapMode mode = MXAttributedText(text).laidOut(300.0)->defaultTextOption().wrapMode();
    QCOMPARE(mode, anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
}

// QTEST_MAIN supplies main, which creates the application object and runs each private slot.
QTEST_MAIN(TestAttributedText)
#include "tst_attributedtext.moc"
