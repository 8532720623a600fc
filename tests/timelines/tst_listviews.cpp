// The row view, the list's document view and the avatar view: colours,
// speech tails, cached bubbles, event forwarding, and the document growing
// at the top without moving what the user reads.
#include "core/MXTheme.h"
#include "platform/MXUserDefaults.h"
#include "support/TempHome.h"
#include "timelines/MXAvatarView.h"
#include "timelines/MXListController.h"
#include "timelines/MXListEnclosingView.h"
#include "timelines/MXListView.h"

#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

QVariantMap colorGroup(const char *rgb)
{
    // Components run from 0 to 1: "0,0,1" is the blue the plain background check expects, and
    // "1,1,0" the yellow of a hovered row.
    return {{QStringLiteral("rgb"), QString::fromLatin1(rgb)}, {QStringLiteral("alpha"), 1.0}};
}

std::shared_ptr<MXTheme> theme(int avatar, double border = 2.0)
{
    // Every case gets a black border of the given width with rounding 4, square avatars, and one
    // distinct colour for each background state.
    const QVariantMap overlay{
        {QStringLiteral("image"), QVariantMap{{QStringLiteral("size"), avatar}, {QStringLiteral("rounding"), 0}}},
        {QStringLiteral("border"), QVariantMap{{QStringLiteral("rgb"), QStringLiteral("0,0,0")},
                                               {QStringLiteral("width"), border},
                                               {QStringLiteral("rounding"), 4}}},
        {QStringLiteral("background"), QVariantMap{{QStringLiteral("table"), colorGroup("0,0,1")},
                                                   {QStringLiteral("row"), colorGroup("1,1,1")},
                                                   {QStringLiteral("selectedRow"), colorGroup("0,1,0")},
                                                   {QStringLiteral("focusedRow"), colorGroup("1,1,0")}}},
    };
    return std::make_shared<MXTheme>(overlay);
}

QImage redPicture()
{
    // 60 by 60 is larger than any avatar size tested, so the avatar always has to scale it.
    QImage picture(60, 60, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    return picture;
}

// Takes every event it is sent, as a row's item does.
class EventTaker : public QObject
{
public:
    int keys = 0;
    int clicks = 0;
    // Key presses and mouse presses are counted and accepted by returning true; every other event
    // goes to QObject as usual.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++keys;
        else if (event->type() == QEvent::MouseButtonPress)
            ++clicks;
        else
            return QObject::event(event);
        return true;
    }
};

} // namespace

class TestListViews : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void backgroundByState_data();
    void backgroundByState();
    void tailByLook_data();
    void tailByLook();
    void ownBubbleIsRenderedOncePerSize();
    void rowEventsGoToTheController();
    void listKeysGoToTheListOrUp_data();
    void listKeysGoToTheListOrUp();
    void growthAtTheTopKeepsWhatIsRead();
    void growthAtTheVeryTopShowsTheNewest();
    void avatarSize_data();
    void avatarSize();
    void avatarIsDrawnAgainstTheRightEdge_data();
    void avatarIsDrawnAgainstTheRightEdge();
    void avatarMostlyScrolledAwayDrawsNothing();
    void avatarLeavesTheGivenPictureAlone();

private:
    std::unique_ptr<TempHome> m_home;
};

void TestListViews::init()
{
    m_home = std::make_unique<TempHome>();
    // Unlike the row controller tests, no offset mode is set here; tailByLook writes its own.
    MXUserDefaults::resetStandard();
}

void TestListViews::cleanup()
{
    MXUserDefaults::resetStandard();
    m_home.reset();
}

void TestListViews::backgroundByState_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("plain") << false << false << QColor(Qt::blue);
    QTest::newRow("hovered") << false << true << QColor(Qt::yellow);
    QTest::newRow("selected") << true << false << QColor(Qt::green);
    // Selection wins over hover: both together still paint the selected green.
    QTest::newRow("selected and hovered") << true << true << QColor(Qt::green);
}

void TestListViews::backgroundByState()
{
    QFETCH(bool, selected);
    QFETCH(bool, hovered);
    const auto t = theme(48);
    MXListView row;
    row.setTargetTheme(t);
    // Colours are reset after the theme is set; the hover is faked by handing the row the theme's
    // focused colour directly.
    row.resetColors();
    row.resize(200, 90);
    row.setSelected(selected);
    if (hovered)
        row.setBackgroundColor(t->focusedBGColor());
    // The corner lies outside the bubble: only the background paints there.
    QTEST(row.grab().toImage().pixelColor(0, 0), "expected");
}

void TestListViews::tailByLook_data()
{
    QTest::addColumn<qint64>("mode");
    QTest::addColumn<int>("avatar");
    QTest::addColumn<bool>("comment");
    QTest::addColumn<bool>("noOffset");
    QTest::addColumn<double>("tail");
    QTest::addColumn<double>("step");
    // Beside the avatar the tail is the avatar size plus 21 with border 2 (48 + 21 = 69, 21 + 21 =
    // 42), and the step a fifth of it: 69 × 0.2 = 13.8.
    QTest::newRow("item row beside") << qint64(1) << 48 << false << false << 69.0 << 13.8;
    QTest::newRow("comment row beside") << qint64(1) << 48 << true << false << 69.0 << 13.8;
    QTest::newRow("more-comments row") << qint64(1) << 48 << true << true << 0.0 << 0.0;
    QTest::newRow("inside look") << qint64(0) << 48 << false << false << 0.0 << 0.0;
    // A comment tail of exactly 42 collapses onto the bubble's edge.
    QTest::newRow("flat comment tail") << qint64(1) << 21 << true << false << 42.0 << 0.0;
    QTest::newRow("item tail of 42 keeps its step") << qint64(1) << 21 << false << false << 42.0 << 8.4;
}

void TestListViews::tailByLook()
{
    QFETCH(qint64, mode);
    QFETCH(int, avatar);
    QFETCH(bool, comment);
    QFETCH(bool, noOffset);
    MXUserDefaults::standard()->setObject(QStringLiteral("offsetMode"), mode);
    MXListView row;
    row.setTargetTheme(theme(avatar));
    row.setComment(comment);
    row.setNoOffset(noOffset);
    row.resetColors();
    QTEST(row.xOffset(), "tail");
    QFETCH(double, step);
    // The step is a computed fraction, so it is compared within a tolerance rather than exactly.
    QVERIFY(qAbs(row.bubbleInput(QRectF(0, 0, 400, 80)).tailStep - step) < 1e-9);
}

void TestListViews::ownBubbleIsRenderedOncePerSize()
{
    MXListView row;
    row.setTargetTheme(theme(48));
    row.setComment(true);
    row.resetColors();
    row.resize(300, 60);
    // The first grab renders the bubble and caches it at the row's size.
    row.grab();
    const qint64 first = row.cached().cacheKey();
    QCOMPARE(row.cached().deviceIndependentSize().toSize(), QSize(300, 60));
    row.grab();
    // An unchanged cache key shows the second grab at the same size reused the bubble rather than
    // rendering it again.
    QCOMPARE(row.cached().cacheKey(), first);
    row.resize(300, 75);
    row.grab();
    QVERIFY(row.cached().cacheKey() != first);
    QCOMPARE(row.cached().deviceIndependentSize().toSize(), QSize(300, 75));
    // The row keeps the bounds it last rendered at, which is how a size change is noticed.
    QCOMPARE(row.oldBounds(), QRectF(0, 0, 300, 75));
}

void TestListViews::rowEventsGoToTheController()
{
    MXListView row;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(&row, &key);
    // A key event is sent accepted; with no controller the row leaves it unaccepted so its parent
    // can have it.
    QVERIFY(!key.isAccepted());   // nothing takes it: it goes up

    EventTaker taker;
    row.setController(&taker);
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(&row, &again);
    QVERIFY(again.isAccepted());
    // A click sends press and release, but EventTaker counts only the press, so clicks ends at 1.
    QTest::mouseClick(&row, Qt::LeftButton);
    QCOMPARE(taker.keys, 1);
    QCOMPARE(taker.clicks, 1);
}

void TestListViews::listKeysGoToTheListOrUp_data()
{
    QTest::addColumn<bool>("withList");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("arrow to the list") << true << int(Qt::Key_Down) << true;
    // Only arrow keys are taken by the list; space stays unaccepted even with a controller set.
    QTest::newRow("other key passes the list") << true << int(Qt::Key_Space) << false;
    QTest::newRow("no list") << false << int(Qt::Key_Down) << false;
}

void TestListViews::listKeysGoToTheListOrUp()
{
    QFETCH(bool, withList);
    QFETCH(int, key);
    MXListController list(nullptr);
    MXListEnclosingView view(QRectF(0, 0, 300, 200));
    if (withList)
        view.setController(&list);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &press);
    QTEST(press.isAccepted(), "accepted");
}

void TestListViews::growthAtTheTopKeepsWhatIsRead()
{
    QScrollArea area;
    area.resize(300, 200);
    // Top alignment keeps the document pinned to the viewport's top, so only the scroll bar moves.
    area.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *document = new MXListEnclosingView(QRectF(0, 0, 280, 1000));
    QWidget *read = nullptr;
    for (int i = 0; i < 10; ++i) {
        auto *row = new QWidget(document);
        // Row i sits at y-up 1 + 100·i; row 5 is at y-up 501, that is widget y 1000 − 600 = 400.
        document->setRowFrame(row, QRectF(0, 1 + 100 * i, 280, 99));
        if (i == 5)
            read = row;
    }
    area.setWidget(document);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    // 420 scrolls row 5 to 20 points above the viewport's top.
    area.verticalScrollBar()->setValue(420);
    const QPoint before = read->mapTo(area.viewport(), QPoint(0, 0));

    // Three new rows of 100 arrive on top.
    document->resize(280, 1300);
    QCOMPARE(document->rowFrame(read), QRectF(0, 501, 280, 99));
    QCOMPARE(read->mapTo(area.viewport(), QPoint(0, 0)), before);
    QCOMPARE(area.verticalScrollBar()->value(), 720);
}

void TestListViews::growthAtTheVeryTopShowsTheNewest()
{
    QScrollArea area;
    area.resize(300, 200);
    auto *document = new MXListEnclosingView(QRectF(0, 0, 280, 1000));
    auto *row = new QWidget(document);
    document->setRowFrame(row, QRectF(0, 900, 280, 99));
    area.setWidget(document);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    // At the very top no correction is made, so the newest rows come into view.
    QCOMPARE(area.verticalScrollBar()->value(), 0);
    document->resize(280, 1300);
    QCOMPARE(area.verticalScrollBar()->value(), 0);
    // The old top row moved down by the growth; its y-up frame is the same.
    QCOMPARE(row->y(), 1300 - 999);
    QCOMPARE(document->rowFrame(row), QRectF(0, 900, 280, 99));
}

void TestListViews::avatarSize_data()
{
    QTest::addColumn<int>("themeSize");
    QTest::addColumn<bool>("comment");
    QTest::addColumn<int>("expected");
    QTest::newRow("item row") << 48 << false << 48;
    // The avatar is capped at 48 even when the theme asks for 64; comment rows use 36.
    QTest::newRow("never above 48") << 64 << false << 48;
    QTest::newRow("smaller theme") << 32 << false << 32;
    QTest::newRow("comment row") << 48 << true << 36;
}

void TestListViews::avatarSize()
{
    QFETCH(int, themeSize);
    QFETCH(bool, comment);
    MXListView row;
    row.setTargetTheme(theme(themeSize));
    row.setComment(comment);
    auto *avatar = new MXAvatarView(&row);
    avatar->setImage(redPicture());
    QTEST(avatar->avatarSize(), "expected");
    // The picture is scaled to a square of the avatar size.
    QCOMPARE(avatar->image().deviceIndependentSize().toSize(), QSize(avatar->avatarSize(), avatar->avatarSize()));
}

void TestListViews::avatarIsDrawnAgainstTheRightEdge_data()
{
    QTest::addColumn<int>("themeSize");
    // The avatar fills a 48 box from its right edge, so a 32 avatar starts at column 48 − 32 = 16.
    QTest::addColumn<int>("left");   // first painted column
    QTest::newRow("48") << 48 << 0;
    QTest::newRow("32") << 32 << 16;
}

void TestListViews::avatarIsDrawnAgainstTheRightEdge()
{
    QFETCH(int, themeSize);
    QFETCH(int, left);
    QWidget window;
    window.resize(100, 100);
    auto *row = new MXListView(&window);
    row->setTargetTheme(theme(themeSize));
    row->resize(100, 100);
    auto *avatar = new MXAvatarView(row);
    avatar->move(10, 10);
    avatar->setImage(redPicture());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage shot = window.grab(QRect(10, 10, 48, 48)).toImage();
    // The picture (2, 4) inside its canvas, scaled: the middle is red.
    const int middle = left + themeSize / 2;
    // For 32 the middle is at (32, 32): the picture also sits against the box's bottom edge.
    QCOMPARE(shot.pixelColor(middle, 48 - themeSize / 2).red(), 255);
    if (left > 0)
        QVERIFY(shot.pixelColor(left / 2, 40).red() < 200);
}

void TestListViews::avatarMostlyScrolledAwayDrawsNothing()
{
    QWidget window;
    window.resize(100, 100);
    auto *row = new MXListView(&window);
    row->setTargetTheme(theme(48));
    row->resize(100, 100);
    auto *avatar = new MXAvatarView(row);
    avatar->setImage(redPicture());
    // Only 5 points of it stand inside the row.
    avatar->move(10, 95);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.grab(QRect(10, 95, 48, 5)).toImage().pixelColor(24, 2).red() < 200);
    avatar->move(10, 90);
    QCOMPARE(window.grab(QRect(10, 90, 48, 10)).toImage().pixelColor(24, 8).red(), 255);
}

void TestListViews::avatarLeavesTheGivenPictureAlone()
{
    MXListView row;
    row.setTargetTheme(theme(32));
    auto *avatar = new MXAvatarView(&row);
    const QImage picture = redPicture();
    avatar->setImage(picture);
    // setImage scales a copy, so the caller's 60 by 60 picture keeps its size.
    QCOMPARE(picture.size(), QSize(60, 60));
}

QTEST_MAIN(TestListViews)
#include "tst_listviews.moc"
