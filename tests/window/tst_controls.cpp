// The small controls: the attributed text field, the post text view with its
// links, the gradient box's cached background, the notifications pill, the
// picture well, the resize informer and the filter field's focus trap.
#include "controls/MXDragImageView.h"
#include "controls/MXFilterField.h"
#include "controls/MXGradientBox.h"
#include "controls/MXNotificationsButton.h"
#include "controls/MXResizeInformer.h"
#include "controls/MXTextFieldCell.h"
#include "controls/MXTextView.h"
#include "controls/MXWindowPlacement.h"
#include "platform/MXAttributedText.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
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

QTEST_MAIN(TestControls)
#include "tst_controls.moc"
