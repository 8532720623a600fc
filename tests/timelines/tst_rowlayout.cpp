// Where the controls of a post's row stand: the row numbers of a theme of
// border 2 and avatar 48 with a 15-point name line, laid out in y-up terms
// and converted to Qt's widget coordinates (y from the top).
#include "timelines/MXListMetrics.h"
#include "timelines/MXRowLayout.h"

#include <QTest>

namespace {

MXRowLayout::Metrics metrics(qint64 mode)
{
    const MXListMetrics m = MXListMetrics::compute(2.0f, 48, mode);
    MXRowLayout::Metrics r;
    r.borderWidth = 2.0f;
    r.imageSize = 48;
    r.textXOrigin = m.viewTextXOrigin;
    r.avaXOrigin = m.viewAvaXOrigin;
    r.bottomMargin = m.viewBottomMargin;
    r.textWidthModifier = m.viewTextWidthModifier;
    r.textHeightModifier = m.viewTextHeightModifier;
    r.textHeight = 15.0f;
    r.offsetMode = mode;
    return r;
}

// Sixteen-point buttons and indicator, a 48-point avatar view, a 15-high
// name line and a 14-high date 60 wide.
MXRowLayout::Sizes sizes(std::optional<float> strip = std::nullopt)
{
    MXRowLayout::Sizes s;
    s.name = QSizeF(120, 15);
    s.date = QSizeF(60, 14);
    s.extra = QSizeF(90, 14);
    s.unread = s.reply = s.like = s.actions = s.indicator = QSizeF(16, 16);
    s.avatar = QSizeF(48, 48);
    s.stripHeight = strip;
    return s;
}

QRect widget(const QRectF &frame, double rowHeight)
{
    return MXRowLayout::toWidget(frame, rowHeight);
}

} // namespace

class TestRowLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rowWithoutStrip_data();
    void rowWithoutStrip();
    void rowWithStrip();
    void avatarStandsByLook_data();
    void avatarStandsByLook();
    void nameAndDateShareTheLine_data();
    void nameAndDateShareTheLine();
    void integralHoldsTheRectangle_data();
    void integralHoldsTheRectangle();
};

void TestRowLayout::rowWithoutStrip_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("expected");   // Qt coordinates in a 583 x 120 row
    // y-up (62, 30, 507, 64) is 120 - 94 = 26 from the top.
    QTest::newRow("text") << "text" << QRect(62, 26, 507, 64);
    // Name line at y-up 95, 15 high.
    QTest::newRow("name") << "name" << QRect(62, 10, 583 - 62 - 75, 15);
    // Buttons at y-up 10: 120 - 26 from the top.
    QTest::newRow("unread") << "unread" << QRect(558, 94, 16, 16);
    QTest::newRow("reply") << "reply" << QRect(538, 94, 16, 16);
    QTest::newRow("like") << "like" << QRect(516, 94, 16, 16);
    QTest::newRow("actions") << "actions" << QRect(499, 94, 16, 16);
    // Extra line 425 wide, centred on the unread button: y-up 10 + 8 - 7 = 11.
    QTest::newRow("extra") << "extra" << QRect(62, 120 - 11 - 14, 425, 14);
    // Indicator's right edge on the avatar's right edge (11 + 48).
    QTest::newRow("indicator") << "indicator" << QRect(43, 94, 16, 16);
}

void TestRowLayout::rowWithoutStrip()
{
    QFETCH(QString, control);
    QFETCH(QRect, expected);
    const MXRowLayout::Frames f = MXRowLayout::layout(QSizeF(583, 120), metrics(0), sizes());
    const QHash<QString, QRectF> frames{{"text", f.text},       {"name", f.name},   {"unread", f.unread},
                                        {"reply", f.reply},     {"like", f.like},   {"actions", f.actions},
                                        {"extra", f.extra},     {"indicator", f.indicator}};
    QCOMPARE(widget(frames.value(control), 120.0), expected);
}

// A 75-high picture strip in a 164-high row: the strip sits where the text
// would, the text above it.
void TestRowLayout::rowWithStrip()
{
    const MXRowLayout::Frames f = MXRowLayout::layout(QSizeF(583, 164), metrics(0), sizes(75.0f));
    QCOMPARE(f.strip, QRectF(62, 30, 497, 75));
    QCOMPARE(f.text, QRectF(62, 107, 507, 33));
    QCOMPARE(f.name.y(), 141.0);
    QCOMPARE(widget(f.strip, 164.0), QRect(62, 164 - 105, 497, 75));
    QCOMPARE(widget(f.text, 164.0), QRect(62, 164 - 140, 507, 33));
    QCOMPARE(widget(f.name, 164.0).y(), 164 - 141 - 15);
}

void TestRowLayout::avatarStandsByLook_data()
{
    QTest::addColumn<qint64>("mode");
    QTest::addColumn<QRect>("expected");
    // Beside the bubble: x 6, y-up 120 - 48 - 5 = 67, that is 5 from the top.
    QTest::newRow("beside") << qint64(1) << QRect(6, 5, 48, 48);
    // Inside: x 11, y-up name top (95 + 15) - 48 - 2 = 60, 12 from the top.
    QTest::newRow("inside") << qint64(0) << QRect(11, 12, 48, 48);
}

void TestRowLayout::avatarStandsByLook()
{
    QFETCH(qint64, mode);
    const MXRowLayout::Frames f = MXRowLayout::layout(QSizeF(583, 120), metrics(mode), sizes());
    QTEST(widget(f.avatar, 120.0), "expected");
}

void TestRowLayout::nameAndDateShareTheLine_data()
{
    QTest::addColumn<double>("dateWidth");
    QTest::addColumn<double>("nameWidth");
    QTest::addColumn<double>("dateX");
    // name = (583 - 62) - (date + 15); date x = 583 - 26 - (date - 17).
    QTest::newRow("short date") << 40.0 << 466.0 << 534.0;
    QTest::newRow("long date") << 110.0 << 396.0 << 464.0;
}

void TestRowLayout::nameAndDateShareTheLine()
{
    QFETCH(double, dateWidth);
    MXRowLayout::Sizes s = sizes();
    s.date = QSizeF(dateWidth, 11);
    const MXRowLayout::Frames f = MXRowLayout::layout(QSizeF(583, 120), metrics(0), s);
    QTEST(f.name.width(), "nameWidth");
    QTEST(f.date.x(), "dateX");
    // The date is centred on the name line: 95 + 7.5 - 5.5 = 97.
    QCOMPARE(f.date.y(), 97.0);
    QCOMPARE(widget(f.date, 120.0).y(), 120 - 97 - 11);
}

void TestRowLayout::integralHoldsTheRectangle_data()
{
    QTest::addColumn<QRectF>("given");
    QTest::addColumn<QRectF>("expected");
    QTest::newRow("whole") << QRectF(1, 2, 3, 4) << QRectF(1, 2, 3, 4);
    QTest::newRow("fractions") << QRectF(0.5, 57.3, 10.2, 0.4) << QRectF(0, 57, 11, 1);
    QTest::newRow("empty") << QRectF(5, 5, 0, 7) << QRectF();
    QTest::newRow("negative height") << QRectF(5, 5, 3, -1) << QRectF();
}

void TestRowLayout::integralHoldsTheRectangle()
{
    QFETCH(QRectF, given);
    QTEST(MXRowLayout::integral(given), "expected");
}

QTEST_APPLESS_MAIN(TestRowLayout)
#include "tst_rowlayout.moc"
