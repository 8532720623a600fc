// The desktop's standard pictures (a person, the accounts, general settings,
// colours) come from the user's icon theme when it has them, and from the
// program's own bundled pictures when it does not, as on a machine without
// any icon theme.
#include "core/MXBuiltInImages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every picture is rendered at this side, which is also the one size the written test theme
// declares, so themed, bundled and returned icons are compared at the same size, pixel for pixel.
constexpr int kSide = 32;

QImage pictureOf(const QIcon &icon)
{
    // Converting to one pixel format means two renderings are compared on their pixels, not on the
    // format each happened to come out in.
    return icon.pixmap(kSide, kSide).toImage().convertToFormat(QImage::Format_ARGB32);
}

// An icon theme in the folder, holding one plain red picture under the name.
bool writeTheme(const QString &folder, const QString &theme, const QString &iconName)
{
    const QString base = folder + u'/' + theme;
    if (!QDir().mkpath(base + QStringLiteral("/32x32/apps")))
        return false;
    QFile index(base + QStringLiteral("/index.theme"));
    if (!index.open(QIODevice::WriteOnly))
        return false;
    // The index declares a single fixed 32-point folder, which is where the red picture below is
    // saved, so a 32-point request finds it.
    index.write("[Icon Theme]\nName=Test\nDirectories=32x32/apps\n\n[32x32/apps]\nSize=32\nType=Fixed\n");
    index.close();
    QImage red(kSide, kSide, QImage::Format_ARGB32);
    red.fill(Qt::red);
    return red.save(base + QStringLiteral("/32x32/apps/") + iconName + QStringLiteral(".png"));
}

} // namespace

class TestSystemImages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void bundledPictureWithoutIconTheme_data();
    void bundledPictureWithoutIconTheme();
    void iconThemePictureWins_data();
    void iconThemePictureWins();
    void unknownNameHasNoPicture();

private:
    std::unique_ptr<QTemporaryDir> m_themes;
    QStringList m_searchPaths;
    QStringList m_fallbackPaths;
    QString m_themeName;
};

void TestSystemImages::init()
{
    // Theme paths, fallback paths and theme name are settings for the whole process; saving them
    // here lets cleanup restore them after each test function changes them.
    m_searchPaths = QIcon::themeSearchPaths();
    m_fallbackPaths = QIcon::fallbackSearchPaths();
    m_themeName = QIcon::themeName();
    m_themes = std::make_unique<QTemporaryDir>();
    QVERIFY(m_themes->isValid());
    // Only the themes a test writes exist, whatever the machine has.
    QIcon::setThemeSearchPaths({m_themes->path()});
    QIcon::setFallbackSearchPaths({});
    // No folder in the empty temporary search path holds a theme of this name, so theme lookups
    // find nothing unless a test writes one.
    QIcon::setThemeName(QStringLiteral("none"));
}

void TestSystemImages::cleanup()
{
    QIcon::setThemeName(m_themeName);
    QIcon::setThemeSearchPaths(m_searchPaths);
    QIcon::setFallbackSearchPaths(m_fallbackPaths);
    m_themes.reset();
}

// Both data functions share these rows, each pairing a system name with the icon name its bundled
// picture is stored under, e.g. NSUser with ":/images/avatar-default.svg".
static void addNames()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("iconName");
    QTest::newRow("user") << "NSUser" << "avatar-default";
    QTest::newRow("accounts") << "NSUserAccounts" << "system-users";
    QTest::newRow("general") << "NSPreferencesGeneral" << "preferences-system";
    QTest::newRow("colours") << "NSColorPanel" << "preferences-desktop-theme";
}

void TestSystemImages::bundledPictureWithoutIconTheme_data()
{
    addNames();
}

void TestSystemImages::bundledPictureWithoutIconTheme()
{
    QFETCH(QString, name);
    QFETCH(QString, iconName);
    const QString bundled = QStringLiteral(":/images/") + iconName + QStringLiteral(".svg");
    QVERIFY(QFile::exists(bundled));
    const QImage picture = pictureOf(MXBuiltInImages::systemImage(name));
    QVERIFY(!picture.isNull());
    // Exact equality with the bundled file rendered the same way shows that the fallback is that
    // file and not some other picture.
    QCOMPARE(picture, pictureOf(QIcon(bundled)));
    // A real picture, not an empty square.
    QVERIFY(picture.pixelColor(kSide / 2, kSide / 2).alpha() > 0);
}

void TestSystemImages::iconThemePictureWins_data()
{
    addNames();
}

void TestSystemImages::iconThemePictureWins()
{
    QFETCH(QString, name);
    QFETCH(QString, iconName);
    // The theme is written into the only search path, and only then selected, so the red picture
    // is the one the theme lookup can find.
    QVERIFY(writeTheme(m_themes->path(), QStringLiteral("desk"), iconName));
    QIcon::setThemeName(QStringLiteral("desk"));
    const QImage picture = pictureOf(MXBuiltInImages::systemImage(name));
    QCOMPARE(picture.size(), QSize(kSide, kSide));
    // A red centre can come only from the written theme, so the theme's picture won over the
    // bundled one.
    QCOMPARE(picture.pixelColor(kSide / 2, kSide / 2), QColor(Qt::red));
}

void TestSystemImages::unknownNameHasNoPicture()
{
    // Neither an unknown name nor an empty one falls back to any picture.
    QVERIFY(MXBuiltInImages::systemImage(QStringLiteral("NSEverything")).isNull());
    QVERIFY(MXBuiltInImages::systemImage(QString()).isNull());
}

QTEST_MAIN(TestSystemImages)
#include "tst_systemimages.moc"
