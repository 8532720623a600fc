// An icon set reaches every picture that comes from it: the status item's
// four, the composer's upload and shorten buttons, the filter bar's two
// buttons, the toolbar's bookmark button and the preferences' sample row.
// Each case starts the program again on a set that holds one picture only,
// painted one flat test colour, and reads every consumer: that picture, and
// no other, shows the colour.
//
// With MURMEX_SHOT_DIR set, the pictures are also saved there, to be looked
// at.
#include "core/MXImageController.h"
#include "core/MXMurmex.h"
#include "core/MXSupportFolder.h"
#include "platform/MXUserDefaults.h"
#include "preferences/MXPreferencesWindowController.h"
#include "support/SettingsHub.h"
#include "support/TestShots.h"
#include "support/TestWait.h"
#include "timelines/MXListPreviewController.h"
#include "timelines/MXRowButton.h"
#include "window/MXPostWindow.h"
#include "window/MXStatusBarController.h"
#include "window/MXWindowController.h"

#include <QDir>
#include <QLabel>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

const QString kSetName = QStringLiteral("Flat");
const QColor kTestColour(255, 0, 255);

bool isTestColour(const QColor &colour)
{
    // Drawn at a lower opacity the colour is still the test colour.
    return colour.alpha() > 0 && colour.red() > 230 && colour.green() < 30 && colour.blue() > 230;
}

// The middle of the picture shows the test colour.
bool showsTestColour(const QImage &picture)
{
    return !picture.isNull() && isTestColour(picture.pixelColor(picture.width() / 2, picture.height() / 2));
}

QImage iconPicture(const QIcon &icon)
{
    return icon.pixmap(QSize(16, 16)).toImage();
}

} // namespace

class TestIconSets : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void oneFileChangesOnlyItsPicture_data();
    void oneFileChangesOnlyItsPicture();
    void defaultSetShowsNoTestColour();
    void wholeSetReachesEveryConsumer();

private:
    // Where each picture of the icon set shows, by its file name.
    QMap<QString, std::function<QImage()>> consumers();
    QImage statusPicture(int tw, int dm, int fb);
    MXPostWindow *composer();
    QImage windowButton(const QString &name);
    MXListPreviewController *sampleRow();
    void restartWithSet(const QStringList &files);

    std::unique_ptr<SettingsHub> m_hub;
    QPointer<MXPostWindow> m_composer;
};

void TestIconSets::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("murmex.keychain.warning=false\nmurmex.images.warning=false"));
}

void TestIconSets::init()
{
    m_hub = std::make_unique<SettingsHub>(QVariantMap{{QStringLiteral("showStatusBar"), 1},
                                                      {QStringLiteral("statusType"), 1}});
}

void TestIconSets::cleanup()
{
    if (m_composer)
        delete m_composer.data();
    m_hub.reset();
}

// The set holds the files given, each a flat square of the test colour, and
// is chosen; the program starts again, as the choice takes effect then.
void TestIconSets::restartWithSet(const QStringList &files)
{
    const QString folder = QDir(MXSupportFolder::iconSetsPath()).filePath(kSetName);
    QVERIFY(QDir().mkpath(folder));
    QImage flat(32, 32, QImage::Format_ARGB32);
    flat.fill(kTestColour);
    for (const QString &file : files)
        QVERIFY(flat.save(QDir(folder).filePath(file)));
    MXUserDefaults::standard()->setObject(QStringLiteral("iconSet"), kSetName);
    MXUserDefaults::standard()->synchronize();
    if (m_composer)
        delete m_composer.data();
    m_hub->restart();
}

QImage TestIconSets::statusPicture(int tw, int dm, int fb)
{
    MXMurmex *hub = m_hub->get();
    hub->setTwCount(tw);
    hub->setDmCount(dm);
    hub->setFbCount(fb);
    hub->barController()->updateCountItems();
    const QImage picture = hub->barController()->picture(2.0);
    if (tw + dm + fb == 0)
        return picture;
    // The first badge's icon: 32 wide from x 1, standing 4 above the foot
    // of the 44-high picture.
    return picture.copy(1, 44 - 4 - 32, 32, 32);
}

MXPostWindow *TestIconSets::composer()
{
    if (!m_composer) {
        m_composer = new MXPostWindow;
        m_composer->loadWindow();
    }
    return m_composer;
}

QImage TestIconSets::windowButton(const QString &name)
{
    auto *button = m_hub->get()->mainController()->window()->findChild<QToolButton *>(name);
    return button ? iconPicture(button->icon()) : QImage();
}

MXListPreviewController *TestIconSets::sampleRow()
{
    MXPreferencesWindowController *preferences = m_hub->get()->preferencesWindowController();
    preferences->showPreferences();
    return preferences->previewController();
}

QMap<QString, std::function<QImage()>> TestIconSets::consumers()
{
    return {
        {QStringLiteral("statusbarIcon"), [this] { return statusPicture(0, 0, 0); }},
        {QStringLiteral("twIcon"), [this] { return statusPicture(3, 0, 0); }},
        {QStringLiteral("dmIcon"), [this] { return statusPicture(0, 3, 0); }},
        {QStringLiteral("fbIcon"), [this] { return statusPicture(0, 0, 3); }},
        {QStringLiteral("uploadImageButton"), [this] { return iconPicture(composer()->uploadButton()->icon()); }},
        {QStringLiteral("shortenURLButton"), [this] { return iconPicture(composer()->shortenButton()->icon()); }},
        {QStringLiteral("runFilterButton"), [this] { return windowButton(QStringLiteral("runFilterButton")); }},
        {QStringLiteral("closeFilterButton"), [this] { return windowButton(QStringLiteral("closeFilterButton")); }},
        {QStringLiteral("bookmarkButton"), [this] { return windowButton(QStringLiteral("bookmarkButton")); }},
        {QStringLiteral("SVActionsButton"), [this] { return iconPicture(sampleRow()->actionMenuButton()->image()); }},
        {QStringLiteral("SVUnreadButton"), [this] { return iconPicture(sampleRow()->newTweet()->image()); }},
        {QStringLiteral("SVReplyButton"), [this] { return iconPicture(sampleRow()->replyButton()->image()); }},
        {QStringLiteral("retweetIndicator"), [this] { return sampleRow()->specialIndicator()->pixmap().toImage(); }},
    };
}

void TestIconSets::oneFileChangesOnlyItsPicture_data()
{
    QTest::addColumn<QString>("picture");
    // The first is the icon-set case of the image cache: a set holding only
    // the tweets icon changes only the status item's statuses icon.
    for (const char *name : {"twIcon", "dmIcon", "fbIcon", "statusbarIcon", "uploadImageButton", "shortenURLButton",
                             "runFilterButton", "closeFilterButton", "bookmarkButton", "SVActionsButton",
                             "SVUnreadButton", "SVReplyButton", "retweetIndicator"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestIconSets::oneFileChangesOnlyItsPicture()
{
    QFETCH(QString, picture);
    restartWithSet({picture + QStringLiteral(".png")});
    const auto all = consumers();
    QVERIFY(all.contains(picture));
    for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
        const QImage shown = it.value()();
        QVERIFY2(!shown.isNull(), qPrintable(it.key()));
        QVERIFY2(showsTestColour(shown) == (it.key() == picture),
                 qPrintable(QStringLiteral("%1 with a set of %2 only").arg(it.key(), picture)));
    }
}

// The built-in pictures never show the test colour, so the cases above can
// tell a set's picture from the program's own.
void TestIconSets::defaultSetShowsNoTestColour()
{
    const auto all = consumers();
    for (auto it = all.constBegin(); it != all.constEnd(); ++it)
        QVERIFY2(!showsTestColour(it.value()()), qPrintable(it.key()));
    TestShots::save(statusPicture(3, 1, 12), QStringLiteral("iconset-default-status"));
}

// A set holding every picture replaces all of them. On a virtual display
// with MURMEX_SHOT_DIR set, the screen is taken with the main window and its
// filter bar, a composer and the status item's picture in a window of its
// own (a display without a tray shows no status item).
void TestIconSets::wholeSetReachesEveryConsumer()
{
    QStringList files;
    for (const QString &name : MXImageController::iconNames())
        files.append(name + QStringLiteral(".png"));
    restartWithSet(files);
    const auto all = consumers();
    for (auto it = all.constBegin(); it != all.constEnd(); ++it)
        QVERIFY2(showsTestColour(it.value()()), qPrintable(it.key()));

    MXMurmex *hub = m_hub->get();
    hub->preferencesWindowController()->window()->hide();
    QMainWindow *main = hub->mainController()->window();
    main->setGeometry(40, 40, 560, 420);
    hub->mainController()->toggleBottomBar();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    composer()->window()->move(640, 40);
    QVERIFY(QTest::qWaitForWindowExposed(composer()->window()));
    QLabel tray;
    tray.setWindowTitle(QStringLiteral("Status item"));
    tray.setPixmap(QPixmap::fromImage(statusPicture(0, 0, 0)));
    QLabel badges;
    badges.setWindowTitle(QStringLiteral("Status item with counts"));
    statusPicture(3, 1, 12);
    badges.setPixmap(QPixmap::fromImage(hub->barController()->picture(2.0)));
    tray.move(640, 420);
    badges.move(760, 420);
    tray.show();
    badges.show();
    QVERIFY(QTest::qWaitForWindowExposed(&badges));
    TestWait::settle(300);
    TestShots::save(main->screen()->grabWindow(main->winId()).toImage(), QStringLiteral("iconset-flat-main"));
    TestShots::screen(QStringLiteral("iconset-flat"));
}

QTEST_MAIN(TestIconSets)
#include "tst_iconsets.moc"
