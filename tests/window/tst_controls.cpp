// The small controls: the attributed text field, the post text view with its
// links, the gradient box's cached background, the notifications pill, the
// picture well, the resize informer, the filter field's focus trap, and the
// keyboard on the segmented control and the pill, with their focus rings.
#include "controls/MXDragImageView.h"
#include "controls/MXFilterField.h"
#include "controls/MXFocusRing.h"
#include "controls/MXGradientBox.h"
#include "controls/MXNotificationsButton.h"
#include "controls/MXResizeInformer.h"
#include "controls/MXSegmentedControl.h"
#include "controls/MXTextFieldCell.h"
#include "controls/MXTextView.h"
#include "controls/MXWindowPlacement.h"
#include "platform/MXAttributedText.h"
#include "support/TestKeyboard.h"
#include "support/TestPixels.h"
#include "support/TestShots.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QPainter>
#include <QPainterPath>
#include <QTest>
#include <QTextBlock>
#include <QScreen>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>

namespace {

QTextCharFormat red(int size)
{
    QTextCharFormat format;
    QFont font = QGuiApplication::font();
    font.setPointSize(size);
    format.setFont(font);
    format.setForeground(Qt::red);
    return format;
}

MXAttributedText linkedText()
{
    MXAttributedText text(QStringLiteral("see http://example.com/x now"));
    text.addLink(MXAttributedText::linkStyle(), QStringLiteral("http://example.com/x"), QString(), 4, 20);
    return text;
}

// The point in the middle of the characters [from, to) of a view's text.
QPoint pointAt(MXTextView &view, int from, int to)
{
    QTextDocument *document = view.document();
    // Asking for the block's rectangle lays the text out.
    const QPointF origin = document->documentLayout()->blockBoundingRect(document->firstBlock()).topLeft();
    const QTextLine line = document->firstBlock().layout()->lineAt(0);
    const double x = (line.cursorToX(from) + line.cursorToX(to)) / 2.0;
    return QPointF(origin.x() + x, origin.y() + line.y() + line.height() / 2.0).toPoint();
}

// The drop handlers as the platform calls them once a drag has entered.
struct PictureWell : MXDragImageView
{
    using MXDragImageView::dragEnterEvent;
    using MXDragImageView::dropEvent;
};

// A window holding a field and, after it, the control, shown with the
// keyboard in the field; the control's highlight colour is pure red.
struct AfterAField
{
    static constexpr QColor kRing = QColor(255, 0, 0);
    QWidget window;
    QLineEdit *field = new QLineEdit(&window);

    explicit AfterAField(QWidget *control)
    {
        auto *row = new QHBoxLayout(&window);
        row->addWidget(field);
        control->setParent(&window);
        row->addWidget(control);
        QPalette colours = control->palette();
        colours.setColor(QPalette::Highlight, kRing);
        // Selected segments are filled in another colour than the ring.
        colours.setColor(QPalette::Mid, Qt::darkGray);
        control->setPalette(colours);
    }

    bool show() { return TestKeyboard::showWithFocusIn(window, field); }
};

} // namespace

class TestControls : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void windowComesForward_data();
    void windowComesForward();
    void textFieldFitsItsAttributedText();
    void textFieldDrawsItsAttributes();
    void textViewReportsClickedLinks_data();
    void textViewReportsClickedLinks();
    void textViewWrapsAtTheWidthItIsGiven();
    void textViewDropsHighlights();
    void textViewShowsTheBeginningOfALongText();
    void gradientBoxRendersOncePerWidth();
    void gradientBoxStartColourAtTheBottom();
    void notificationsPillTitle();
    void notificationsPillDims();
    void pictureWellKeepsDroppedFiles_data();
    void pictureWellKeepsDroppedFiles();
    void resizeInformerReportsStartAndEnd();
    void filterFieldKeepsFocusWhileItsBarIsShown();
    void filterFieldLetsGoOnReturn();
    void segmentsTakeTheKeyboard_data();
    void segmentsTakeTheKeyboard();
    void segmentsShowAFocusRing_data();
    void segmentsShowAFocusRing();
    void notificationsPillShowsAFocusRing();
    void focusRingIsDrawnAtFullStrength_data();
    void focusRingIsDrawnAtFullStrength();
};

void TestControls::windowComesForward_data()
{
    QTest::addColumn<bool>("sized");
    QTest::addColumn<bool>("centred");
    // A small window that is only laid out, like the Go To and About
    // windows, is centred at the size it is shown at.
    QTest::newRow("laid out, centred") << false << true;
    QTest::newRow("sized, centred") << true << true;
    QTest::newRow("sized, where it is") << true << false;
}

void TestControls::windowComesForward()
{
    QFETCH(bool, sized);
    QFETCH(bool, centred);
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *label = new QLabel(QStringLiteral("Go to"));
    label->setFixedSize(300, 60);
    column->addWidget(label);
    if (sized)
        window.setGeometry(20, 30, 500, 200);

    MXWindowPlacement::present(&window, centred ? MXWindowPlacement::Centred : MXWindowPlacement::WhereItIs);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.isVisible());
    QCOMPARE(window.size(), sized ? QSize(500, 200) : window.sizeHint());
    const QPoint middle = window.screen()->availableGeometry().center();
    // Within the frame the platform may add once the window shows.
    if (centred)
        QVERIFY2((window.frameGeometry().center() - middle).manhattanLength() <= 4,
                 qPrintable(QStringLiteral("window %1,%2 %3x%4, frame centre %5,%6, screen middle %7,%8").arg(window.x()).arg(window.y()).arg(window.width()).arg(window.height()).arg(window.frameGeometry().center().x()).arg(window.frameGeometry().center().y()).arg(middle.x()).arg(middle.y())));
    else
        QCOMPARE(window.geometry().topLeft(), QPoint(20, 30));
}

void TestControls::textFieldFitsItsAttributedText()
{
    MXTextFieldCell field;
    field.setText(QStringLiteral("Alice Liddell"));
    const QSize small = field.fittedSize();
    field.setAttributes(red(24));
    const QSize big = field.fittedSize();
    const QFontMetricsF metrics(red(24).font());
    QCOMPARE(big.width(), int(std::ceil(metrics.horizontalAdvance(QStringLiteral("Alice Liddell")))) + 4);
    QCOMPARE(big.height(), int(std::ceil(metrics.height())) + 2);
    QVERIFY(big.width() > small.width());
    field.sizeToFit();
    QCOMPARE(field.size(), big);
}

void TestControls::textFieldDrawsItsAttributes()
{
    MXTextFieldCell field;
    field.setAttributes(red(20));
    field.setText(QStringLiteral("MMMM"));
    field.setDrawsBackground(true);
    field.setBackgroundColor(Qt::white);
    field.sizeToFit();
    const QImage shot = field.grab().toImage();
    int reddish = 0;
    for (int x = 0; x < shot.width(); ++x)
        reddish += shot.pixelColor(x, shot.height() / 2).red() > 200 && shot.pixelColor(x, shot.height() / 2).green() < 80;
    QVERIFY(reddish > 5);
    QCOMPARE(shot.pixelColor(0, 0), QColor(Qt::white));
}

void TestControls::textViewReportsClickedLinks_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("reported");
    QTest::newRow("on the link") << 8 << 12 << "http://example.com/x";
    QTest::newRow("before it") << 0 << 3 << "";
    QTest::newRow("after it") << 25 << 28 << "";
}

void TestControls::textViewReportsClickedLinks()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, reported);
    MXTextView view;
    view.resize(400, 60);
    view.setText(linkedText());
    QSignalSpy clicked(&view, &MXTextView::linkClicked);
    const QPoint point = pointAt(view, from, to);
    QCOMPARE(view.anchorAt(point), reported);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, point);
    QCOMPARE(clicked.size(), reported.isEmpty() ? 0 : 1);
    if (!reported.isEmpty())
        QCOMPARE(clicked.first().first().toString(), reported);
}

void TestControls::textViewWrapsAtTheWidthItIsGiven()
{
    MXAttributedText text(QStringLiteral("one two three four five six seven eight nine ten eleven twelve"));
    MXTextView view;
    view.resize(600, 200);
    view.setText(text);
    QCOMPARE(view.document()->textWidth(), 600.0);
    view.setWrapWidth(80.0);
    QCOMPARE(view.document()->textWidth(), 80.0);
    // The same text measured in a document of its own at that width.
    QTextDocument alone;
    alone.setTextWidth(80.0);
    text.fillDocument(&alone);
    QCOMPARE(view.document()->size().height(), alone.size().height());
}

void TestControls::textViewDropsHighlights()
{
    MXAttributedText text(QStringLiteral("find me here"));
    QTextCharFormat highlight;
    highlight.setBackground(Qt::yellow);
    text.addAttributes(highlight, 5, 2);
    text.addAttributes(red(12), 0, 4);
    MXTextView view;
    view.setText(text);
    view.removeBackgroundHighlight();
    for (QTextBlock::iterator it = view.document()->firstBlock().begin(); !it.atEnd(); ++it)
        QVERIFY(!it.fragment().charFormat().hasProperty(QTextFormat::BackgroundBrush));
    // Other attributes stay.
    QTextCursor cursor(view.document());
    cursor.setPosition(1);
    QCOMPARE(cursor.charFormat().foreground().color(), QColor(Qt::red));
}

// A text of megabytes is not laid out whole: the view shows its first few
// thousand characters and an ellipsis.
void TestControls::textViewShowsTheBeginningOfALongText()
{
    const QString word(200000, QLatin1Char('w'));
    MXTextView view;
    view.resize(400, 300);
    view.setText(MXAttributedText(word));
    QCOMPARE(view.text().string(), word);
    const QString shown = view.document()->toPlainText();
    QCOMPARE(shown.size(), MXAttributedText::kMostShown + 1);
    QVERIFY(shown.endsWith(QChar(0x2026)));
    QVERIFY(shown.startsWith(QStringLiteral("www")));
    view.grab();
}

void TestControls::gradientBoxRendersOncePerWidth()
{
    MXGradientBox box;
    box.setHasGradient(true);
    box.setFillStartingColor(Qt::black);
    box.setFillEndingColor(Qt::white);
    box.resize(200, 30);
    box.grab();
    const qint64 first = box.background().cacheKey();
    QCOMPARE(box.lastRect(), QRect(0, 0, 200, 30));

    box.resize(200, 60);   // taller: the old background is stretched
    box.grab();
    QCOMPARE(box.background().cacheKey(), first);
    box.setFillStartingColor(Qt::red);   // colours alone keep it too
    box.grab();
    QCOMPARE(box.background().cacheKey(), first);

    box.resize(240, 60);
    box.grab();
    QVERIFY(box.background().cacheKey() != first);
    QCOMPARE(box.lastRect(), QRect(0, 0, 240, 60));
}

// 90 degrees in the box's y-up terms: the start colour at the bottom.
void TestControls::gradientBoxStartColourAtTheBottom()
{
    MXGradientBox box;
    box.setHasGradient(true);
    box.setFillStartingColor(Qt::black);
    box.setFillEndingColor(Qt::white);
    box.resize(100, 100);
    const QImage shot = box.grab().toImage();
    QVERIFY(shot.pixelColor(50, 90).lightness() < 60);
    QVERIFY(shot.pixelColor(50, 10).lightness() > 190);
}

void TestControls::notificationsPillTitle()
{
    MXNotificationsButton button;
    QCOMPARE(button.size(), QSize(50, 30));
    button.setTitle(QStringLiteral("3"));
    QCOMPARE(button.title(), QStringLiteral("3"));
    QVERIFY(button.titleFont().bold());
    QCOMPARE(button.titleFont().pointSize(), 13);
    QCOMPARE(button.titleColor(), QColor::fromRgbF(0.85f, 0.85f, 0.85f));
    // The divider at the right edge: 0.6 white, its right half 0.4.
    const QImage shot = button.grab().toImage();
    QCOMPARE(shot.pixelColor(48, 15).red(), int(std::lround(0.6 * 255)));
    QCOMPARE(shot.pixelColor(49, 15).red(), int(std::lround(0.4 * 255)));
}

void TestControls::notificationsPillDims()
{
    MXNotificationsButton button;
    button.setTitle(QStringLiteral("0"));
    const QColor bright = button.grab().toImage().pixelColor(48, 15);
    button.setOpacity(0.7);
    QCOMPARE(button.opacity(), 0.7);
    // The divider now blends with what lies behind the button.
    QVERIFY(button.grab().toImage().pixelColor(48, 15) != bright);
}

void TestControls::pictureWellKeepsDroppedFiles_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("location");
    QTest::newRow("a file") << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/a.png"))} << QString()
                            << "/tmp/a.png";
    QTest::newRow("first local file") << QList<QUrl>{QUrl(QStringLiteral("http://example.com/b.png")),
                                                     QUrl::fromLocalFile(QStringLiteral("/tmp/c.jpg"))}
                                      << QString() << "/tmp/c.jpg";
    QTest::newRow("plain text") << QList<QUrl>{} << "not a file" << "";
    QTest::newRow("web address only") << QList<QUrl>{QUrl(QStringLiteral("http://example.com/d.png"))} << QString()
                                      << "";
}

void TestControls::pictureWellKeepsDroppedFiles()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    QFETCH(QString, location);
    PictureWell well;
    QSignalSpy dropped(&well, &MXDragImageView::dropped);
    QMimeData data;
    if (!urls.isEmpty())
        data.setUrls(urls);
    if (!text.isEmpty())
        data.setText(text);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    well.dragEnterEvent(&enter);
    QCOMPARE(enter.isAccepted(), !location.isEmpty());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    well.dropEvent(&drop);
    QCOMPARE(well.location(), location);
    QCOMPARE(drop.isAccepted(), !location.isEmpty());
    QCOMPARE(dropped.size(), location.isEmpty() ? 0 : 1);
}

void TestControls::resizeInformerReportsStartAndEnd()
{
    QWidget window;
    window.resize(200, 200);
    MXResizeInformer informer(&window);
    informer.setQuietPeriod(40);
    QSignalSpy started(&informer, &MXResizeInformer::viewWillStartLiveResize);
    QSignalSpy ended(&informer, &MXResizeInformer::viewDidEndLiveResize);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(ended.size(), 1);
    started.clear();
    ended.clear();
    // A burst of resizes is one live resize.
    for (int width = 210; width <= 260; width += 10) {
        window.resize(width, 200);
        QTest::qWait(5);
    }
    QCOMPARE(started.size(), 1);
    QCOMPARE(ended.size(), 0);
    QVERIFY(informer.isResizing());
    QTRY_COMPARE(ended.size(), 1);
    QVERIFY(!informer.isResizing());
}

void TestControls::filterFieldKeepsFocusWhileItsBarIsShown()
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *bar = new QWidget(&window);
    auto *field = new MXFilterField(bar);
    auto *other = new QLineEdit(&window);
    column->addWidget(bar);
    column->addWidget(other);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());

    other->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key_Tab);
    QTRY_VERIFY(field->hasFocus());

    bar->hide();
    other->setFocus(Qt::MouseFocusReason);
    QTest::qWait(20);
    QVERIFY(other->hasFocus());
}

void TestControls::filterFieldLetsGoOnReturn()
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *bar = new QWidget(&window);
    auto *field = new MXFilterField(bar);
    column->addWidget(bar);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    QSignalSpy returned(field, &QLineEdit::returnPressed);
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(returned.size(), 1);
    QTest::qWait(20);
    QVERIFY(!field->hasFocus());
}

// Tab reaches the segments. In a control with a chosen segment the arrows
// choose, as on a tab bar; otherwise they move the keyboard and Space or
// Return presses, as a click does. Switched-off segments are passed over
// and the ends hold.
void TestControls::segmentsTakeTheKeyboard_data()
{
    QTest::addColumn<bool>("momentary");
    QTest::addColumn<int>("chosen");          // before the keys
    QTest::addColumn<int>("switchedOff");     // -1: none
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QList<int>>("keyboard");  // the keyboard's segment after each key
    QTest::addColumn<QList<int>>("pressed");   // what the control reported, in order
    QTest::addColumn<int>("chosenAfter");
    using L = QList<int>;
    QTest::newRow("chosen: arrows choose")
        << false << 0 << -1 << L{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}
        << L{1, 2, 3, 2} << L{1, 2, 3, 2} << 2;
    QTest::newRow("chosen: the ends hold") << false << 0 << -1 << L{Qt::Key_Left, Qt::Key_End, Qt::Key_Right}
                                           << L{0, 3, 3} << L{3} << 3;
    QTest::newRow("chosen: switched off passed over") << false << 1 << 2 << L{Qt::Key_Right, Qt::Key_Home}
                                                      << L{3, 0} << L{3, 0} << 0;
    QTest::newRow("none chosen: arrows move, space presses")
        << false << -1 << -1 << L{Qt::Key_Right, Qt::Key_Right, Qt::Key_Space} << L{1, 2, 2} << L{2} << 2;
    QTest::newRow("momentary: arrows move, return presses")
        << true << -1 << 0 << L{Qt::Key_Right, Qt::Key_Return, Qt::Key_Left, Qt::Key_Enter}
        << L{2, 2, 1, 1} << L{2, 1} << -1;
}

void TestControls::segmentsTakeTheKeyboard()
{
    QFETCH(bool, momentary);
    QFETCH(int, chosen);
    QFETCH(int, switchedOff);
    QFETCH(QList<int>, keys);
    QFETCH(QList<int>, keyboard);
    QFETCH(QList<int>, pressed);
    QFETCH(int, chosenAfter);
    auto *segments = new MXSegmentedControl({QStringLiteral("Timeline"), QStringLiteral("Mentions"),
                                             QStringLiteral("Favorites"), QStringLiteral("Photo Albums")},
                                            momentary);
    segments->setSelectedSegment(chosen);
    segments->setSegmentEnabled(switchedOff, false);
    AfterAField shown(segments);
    QVERIFY(shown.show());
    QTest::keyClick(shown.field, Qt::Key_Tab);
    QVERIFY(segments->hasFocus());
    QSignalSpy activated(segments, &MXSegmentedControl::activated);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        QTest::keyClick(segments, Qt::Key(keys.at(i)));
        QCOMPARE(segments->keyboardSegment(), keyboard.at(i));
        QCOMPARE(segments->accessibleDescription(), segments->label(keyboard.at(i)));
    }
    QList<int> reported;
    for (const QList<QVariant> &signal : std::as_const(activated))
        reported.append(signal.at(0).toInt());
    QCOMPARE(reported, pressed);
    QCOMPARE(segments->selectedSegment(), chosenAfter);
    // A click does not take the keyboard from the field.
    shown.field->setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(segments, Qt::LeftButton, Qt::NoModifier, segments->segmentRect(0).center());
    QVERIFY(shown.field->hasFocus());
}

// With the keyboard, a ring in the highlight colour: around the capsule
// while the keyboard is on the chosen segment, around its own segment
// otherwise. Without, none.
void TestControls::segmentsShowAFocusRing_data()
{
    QTest::addColumn<bool>("momentary");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("keyboardOn");
    QTest::addColumn<QString>("shot");
    QTest::newRow("on the chosen segment") << false << 1 << 1 << "keys-segments";
    QTest::newRow("none chosen") << false << -1 << 2 << "keys-segments-none-chosen";
    QTest::newRow("momentary") << true << -1 << 2 << "keys-pagination";
}

void TestControls::segmentsShowAFocusRing()
{
    QFETCH(bool, momentary);
    QFETCH(int, chosen);
    QFETCH(int, keyboardOn);
    QFETCH(QString, shot);
    auto *segments = new MXSegmentedControl(
        momentary ? QStringList{QStringLiteral("◀"), QStringLiteral("1"), QStringLiteral("▶")}
                  : QStringList{QStringLiteral("Miner"), QStringLiteral("Trends"), QStringLiteral("Log")},
        momentary);
    segments->setSelectedSegment(chosen);
    AfterAField shown(segments);
    QVERIFY(shown.show());
    // The chosen segment is filled with the highlight colour: the ring is
    // looked for around it.
    const QRect filled = chosen >= 0 ? segments->segmentRect(chosen) : QRect();
    const QImage without = segments->grab().toImage();
    QVERIFY(!segments->showsFocusRing());
    QCOMPARE(TestPixels::countOf(without, AfterAField::kRing, filled), 0);

    QTest::keyClick(shown.field, Qt::Key_Tab);
    while (segments->keyboardSegment() < keyboardOn)
        QTest::keyClick(segments, Qt::Key_Right);
    QCOMPARE(segments->selectedSegment(), chosen);
    QVERIFY(segments->showsFocusRing());
    const QImage with = segments->grab().toImage();
    TestShots::save(with, shot);
    const int ringed = TestPixels::countOf(with, AfterAField::kRing, filled);
    if (keyboardOn == chosen) {
        // All the way round: more than the capsule's two long sides.
        QVERIFY2(ringed > 2 * segments->width(), qPrintable(QString::number(ringed)));
        QVERIFY(TestPixels::countOf(with.copy(segments->segmentRect(0)), AfterAField::kRing) > 0);
    } else {
        const QRect segment = segments->segmentRect(keyboardOn);
        QVERIFY2(ringed > 2 * segment.width(), qPrintable(QString::number(ringed)));
        QCOMPARE(TestPixels::countOf(with.copy(segment), AfterAField::kRing), ringed);
    }
    shown.field->setFocus(Qt::OtherFocusReason);
    QVERIFY(!segments->showsFocusRing());
    QCOMPARE(segments->grab().toImage(), without);
}

// The pill is reached with Tab and ringed then, at full strength even while
// its count is dimmed; Space opens it as a click does.
void TestControls::notificationsPillShowsAFocusRing()
{
    auto *button = new MXNotificationsButton;
    button->setTitle(QStringLiteral("3"));
    button->setOpacity(0.7);
    AfterAField shown(button);
    QVERIFY(shown.show());
    const QImage without = button->grab().toImage();
    QCOMPARE(TestPixels::countOf(without, AfterAField::kRing), 0);
    QTest::keyClick(shown.field, Qt::Key_Tab);
    QVERIFY(button->hasFocus());
    QVERIFY(button->showsFocusRing());
    const QImage with = button->grab().toImage();
    TestShots::save(with, QStringLiteral("keys-notifications-button"));
    // Round the pill: more than its two long sides, and none on the divider.
    const int ringed = TestPixels::countOf(with, AfterAField::kRing);
    QVERIFY2(ringed > 2 * 40, qPrintable(QString::number(ringed)));
    QCOMPARE(TestPixels::countOf(with.copy(QRect(MXNotificationsButton::kWidth - 2, 0, 2, MXNotificationsButton::kHeight)),
                      AfterAField::kRing),
             0);
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QTest::keyClick(button, Qt::Key_Space);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), QStringLiteral("Notifications"));
    QCOMPARE(button->accessibleDescription(), QStringLiteral("3 unread"));
    shown.field->setFocus(Qt::OtherFocusReason);
    QCOMPARE(button->grab().toImage(), without);
}

// The one ring every control draws around what has the keyboard: the
// highlight colour at full strength whatever the control's own opacity, the
// painter left as the control had it.
void TestControls::focusRingIsDrawnAtFullStrength_data()
{
    QTest::addColumn<double>("opacity");
    QTest::newRow("a control at full strength") << 1.0;
    QTest::newRow("a dimmed control") << 0.3;
}

void TestControls::focusRingIsDrawnAtFullStrength()
{
    QFETCH(double, opacity);
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPalette colours;
    colours.setColor(QPalette::Highlight, AfterAField::kRing);
    QPainterPath ring;
    ring.addRect(QRectF(5, 5, 30, 20));
    QPainter painter(&image);
    painter.setOpacity(opacity);
    painter.setPen(QPen(Qt::blue, 5));
    painter.setBrush(Qt::green);
    MXFocusRing::draw(painter, ring, colours);
    QCOMPARE(painter.opacity(), opacity);
    QCOMPARE(painter.pen(), QPen(Qt::blue, 5));
    QCOMPARE(painter.brush(), QBrush(Qt::green));
    painter.end();
    // Round the rectangle, its inside left as it was.
    QVERIFY(TestPixels::countOf(image, AfterAField::kRing) >= 2 * (30 + 20));
    QCOMPARE(image.pixelColor(20, 15), QColor(Qt::white));
}

QTEST_MAIN(TestControls)
#include "tst_controls.moc"
