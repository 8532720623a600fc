/*
 * Checks how MXTheme and MXScrollerTheme lay a partial property-list dictionary over their
 * built-in values, how colour strings and colour groups turn into colours, how text styles become
 * character formats, and how gradients are built. Data-driven tables name the value they check,
 * and probe or wholeNumber turns that name into a QVariant, so one row states one expectation; an
 * invalid expected value means "the same as the base theme". The base theme is built once and
 * shared by every layering row. Later tests read the bundled theme and scroller files and the fuzz
 * corpus, and check that out-of-range numbers are clamped to their type.
 */
#include "core/MXBuiltInResources.h"
#include "core/MXScrollerTheme.h"
#include "core/MXSupportFolder.h"
#include "core/MXTheme.h"
#include "platform/MXPropertyList.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTest>

#include <limits>

namespace {

using Map = QVariantMap;

QColor rgb(double r, double g, double b, double a = 1.0)
{
    // Expectations are built from float components the same way, e.g. rgb(0.5, 0.5, 0.5) for the
    // grey that a missing selectedRow gives.
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

QColor foreground(const QTextCharFormat &format)
{
    // An invalid colour stands for "no foreground set", so a row can tell a format without colour
    // from one that is black.
    return format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color() : QColor();
}

bool hasFont(const QTextCharFormat &format)
{
    // A format counts as having a font when it sets a point size; a theme font that is not found
    // leaves the size unset too.
    return format.hasProperty(QTextFormat::FontPointSize);
}

// One observable value of a theme, by name, so that a table row can say
// what it expects of it.
QVariant probe(const MXTheme &theme, const QString &name)
{
    if (name == QLatin1String("title"))
        return theme.title();
    if (name == QLatin1String("creator"))
        return theme.creator();
    if (name == QLatin1String("imageSize"))
        return theme.imageSize();
    if (name == QLatin1String("borderColor"))
        return theme.borderColor();
    if (name == QLatin1String("borderWidth"))
        return double(theme.borderWidth());
    if (name == QLatin1String("tableBGColor"))
        return theme.tableBGColor();
    if (name == QLatin1String("tweetBGColor"))
        return theme.tweetBGColor();
    if (name == QLatin1String("selectedBGColor"))
        return theme.selectedBGColor();
    if (name == QLatin1String("focusedBGColor"))
        return theme.focusedBGColor();
    if (name == QLatin1String("navTopBorder"))
        return theme.navTopBorder();
    if (name == QLatin1String("hasShadow"))
        return theme.shadow().has_value();
    // When there is no shadow, these give an invalid colour, a blur of -1 and an offset of (99,
    // 99), values no row expects, so a missing shadow never passes for a real one.
    if (name == QLatin1String("shadowColor"))
        return theme.shadow() ? theme.shadow()->color : QColor();
    if (name == QLatin1String("shadowBlur"))
        return theme.shadow() ? theme.shadow()->blur : -1.0;
    if (name == QLatin1String("shadowOffset"))
        return theme.shadow() ? theme.shadow()->offset : QPointF(99, 99);
    if (name == QLatin1String("hasRowGradient"))
        return theme.gradients().has_value();
    // The navigation gradient is compared by the colour of its last stop, which is the file's
    // "end" colour.
    if (name == QLatin1String("navGradientEnd"))
        return theme.navGradient() ? theme.navGradient()->stops.last().second : QColor();
    if (name == QLatin1String("mainColour"))
        return foreground(theme.mainAttributes());
    if (name == QLatin1String("mainHasFont"))
        return hasFont(theme.mainAttributes());
    if (name == QLatin1String("usernameColour"))
        return foreground(theme.usernameAttributes());
    if (name == QLatin1String("linkColour"))
        return foreground(theme.linkAttributes());
    if (name == QLatin1String("mainColor"))
        return theme.mainColor();
    if (name == QLatin1String("selfMainColour"))
        return foreground(theme.mainAttributesSelf());
    if (name == QLatin1String("commentUsernameSize"))
        return theme.commentUsernameAttributes().fontPointSize();
    if (name == QLatin1String("commentUsernameHasColour"))
        return theme.commentUsernameAttributes().hasProperty(QTextFormat::ForegroundBrush);
    // A misspelt probe name in a table row aborts the run instead of quietly comparing two invalid
    // values.
    qFatal("unknown probe %s", qPrintable(name));
}

const MXTheme &base()
{
    // Built on first use and kept for the whole run; every layering row with an invalid
    // expectation is compared against it.
    static const MXTheme theme;
    return theme;
}

QString knownFont()
{
    // The first family the font database lists, or an empty string when it lists none, in which
    // case textStyleFonts skips.
    return QFontDatabase::families().value(0);
}

Map textStyle(const QString &font, double size, const QString &colour)
{
    return Map{{"font", font}, {"size", size}, {"rgb", colour}};
}

// These names serve both as the row names and as the file names, with ".plist" added, and must
// equal each file's own title.
const QStringList kThemeFiles = {"StandardTheme", "Bubbles", "Chrome", "Matte", "Pseudo Twitter", "Shine"};
const QStringList kScrollerFiles = {"Slate", "Soft White", "Sky"};

// Every key a complete timeline theme of ours carries, as paths.
const QStringList kThemeKeys = {
    "title", "creator", "version", "image/size", "image/rounding", "border/rgb", "border/width", "border/rounding",
    "navBorder/top", "navBorder/bot", "background/table/rgb", "background/row/rgb", "background/comment/rgb",
    "background/selectedRow/rgb", "background/focusedRow/rgb", "shadow/rgb", "shadow/blur",
    "gradients/navGradient/start", "gradients/navGradient/end", "text/main/font", "text/main/size", "text/main/rgb",
    "text/username/rgb", "text/date/rgb", "text/reply/rgb", "text/hash/rgb", "text/link/rgb", "text/source/rgb",
    "text/self_rgb/main", "text/self_rgb/username", "text/self_rgb/date", "text/comment_size/main",
    "text/comment_size/username", "text/comment_size/date",
};
// Keys every bundled scroller file must carry, written as slash paths for at().
const QStringList kScrollerKeys = {
    "gradient/partOne/start/rgb", "gradient/partOne/start/loc", "gradient/partOne/end/loc",
    "gradient/partTwo/start/loc", "gradient/partTwo/end/rgb", "knob/alpha", "border/rgb", "arrow/rgb",
};

QVariant at(const QVariant &tree, const QString &path)
{
    // Each step looks one key up in the current map, e.g. "text/main/rgb" reads
    // tree["text"]["main"]["rgb"]; a missing key gives an invalid QVariant, whose map is empty, so
    // every later step stays invalid too.
    QVariant value = tree;
    for (const QString &key : path.split(QLatin1Char('/')))
        value = value.toMap().value(key);
    return value;
}

QVariantMap readResource(const QString &path)
{
    const auto result = MXPropertyList::readFile(path);
    // A file that cannot be read comes back as an empty map, which is why the callers check
    // isEmpty.
    return result.ok() ? result.value.toMap() : QVariantMap();
}

// A theme file that once broke the reader, kept with the fuzz corpus.
QVariantMap corpusTheme(const char *name)
{
    // The corpus is read from the source tree, whose folder the build passes in as
    // MURMEX_SOURCE_DIR.
    return readResource(QStringLiteral(MURMEX_SOURCE_DIR "/tests/fuzz/theme/") + QLatin1String(name));
}

// The whole numbers a theme file gives, by name, for the range table.
QVariant wholeNumber(const QVariantMap &file, const QString &name)
{
    // The same dictionary is read both as a timeline theme and as a scroller theme, so one row can
    // check a number held by either.
    const MXTheme theme(file);
    const MXScrollerTheme scroller(file);
    if (name == QLatin1String("imageSize"))
        return theme.imageSize();
    if (name == QLatin1String("imageRounding"))
        return theme.imageRounding();
    if (name == QLatin1String("borderRounding"))
        return theme.borderRounding();
    if (name == QLatin1String("borderWidth"))
        return theme.borderWidth();
    if (name == QLatin1String("rowAngle"))
        return theme.gradients() ? QVariant(theme.gradients()->angle) : QVariant();
    if (name == QLatin1String("scrollerAngle"))
        return scroller.angle();
    if (name == QLatin1String("version")) {
        const std::optional<qint64> version = MXSupportFolder::themeVersion(file);
        // A file whose version themeVersion does not accept gives an invalid QVariant, so "none"
        // rows expect an invalid value.
        return version ? QVariant(*version) : QVariant();
    }
    qFatal("unknown number %s", qPrintable(name));
}

} // namespace

class TestTheme : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void baseHasWhatTheRulesOverride();
    void layering_data();
    void layering();
    void colourText_data();
    void colourText();
    void colourGroupAlpha_data();
    void colourGroupAlpha();
    void textStyleFonts();
    void fourStopGradient();
    void twoPartGradient();
    void scrollerLayering_data();
    void scrollerLayering();
    void builtInThemeFiles_data();
    void builtInThemeFiles();
    void builtInScrollerFiles_data();
    void builtInScrollerFiles();
    void chromeCarriesTheBaseVersion();
    void numbersBeyondTheirTypeAreHeldToIt_data();
    void numbersBeyondTheirTypeAreHeldToIt();
};

// The table below proves a rule only where the base differs from what the
// rule gives, so those differences are checked first.
void TestTheme::baseHasWhatTheRulesOverride()
{
    // If the base lacked a shadow or a row gradient, the "no shadow" and "no row gradient" rows
    // would pass without showing that an overlay removes them.
    QVERIFY(base().shadow().has_value());
    QVERIFY(base().gradients().has_value());
    QVERIFY(base().navGradient().has_value());
    // The same goes for the default row colours, the creator, the black text and the title that
    // layering rows expect to see replaced.
    QVERIFY(base().selectedBGColor() != MXTheme::defaultSelectedColor());
    QVERIFY(base().focusedBGColor() != MXTheme::defaultFocusedColor());
    QVERIFY(!base().creator().isEmpty());
    QVERIFY(base().mainAttributes().foreground().color() != QColor(Qt::black));
    QCOMPARE(base().title(), QStringLiteral("StandardTheme"));
}

void TestTheme::layering_data()
{
    QTest::addColumn<Map>("overlay");
    QTest::addColumn<QString>("probe");
    QTest::addColumn<QVariant>("expected");   // invalid: the base theme's value

    // A title-only overlay replaces the title and drops the creator, the shadow and the row
    // gradient, but keeps every other group of the base.
    const Map onlyTitle{{"title", "Mine"}};
    QTest::newRow("only title: new title") << onlyTitle << "title" << QVariant("Mine");
    QTest::newRow("only title: creator goes") << onlyTitle << "creator" << QVariant(QString());
    QTest::newRow("only title: no shadow") << onlyTitle << "hasShadow" << QVariant(false);
    QTest::newRow("only title: no row gradient") << onlyTitle << "hasRowGradient" << QVariant(false);
    QTest::newRow("only title: nav gradient kept") << onlyTitle << "navGradientEnd" << QVariant();
    QTest::newRow("only title: row colour kept") << onlyTitle << "tweetBGColor" << QVariant();
    QTest::newRow("only title: border kept") << onlyTitle << "borderColor" << QVariant();
    QTest::newRow("only title: avatar kept") << onlyTitle << "imageSize" << QVariant();
    QTest::newRow("only title: text kept") << onlyTitle << "mainColour" << QVariant();
    QTest::newRow("only title: fonts kept") << onlyTitle << "mainHasFont" << QVariant();
    QTest::newRow("only title: comment fonts kept") << onlyTitle << "commentUsernameSize" << QVariant();

    const Map background{{"background", Map{{"table", Map{{"rgb", "0,0,1"}}}, {"row", Map{{"rgb", "0,1,0"}}}}}};
    QTest::newRow("background: table") << background << "tableBGColor" << QVariant(rgb(0, 0, 1));
    QTest::newRow("background: row") << background << "tweetBGColor" << QVariant(rgb(0, 1, 0));
    // Once a background group is given, missing row colours are not taken from the base:
    // selectedRow falls back to mid grey and focusedRow to 0.667 grey.
    QTest::newRow("background without selectedRow: grey")
        << background << "selectedBGColor" << QVariant(rgb(0.5, 0.5, 0.5));
    QTest::newRow("background without focusedRow: grey")
        << background << "focusedBGColor" << QVariant(rgb(0.667, 0.667, 0.667));
    const Map onlyTable{{"background", Map{{"table", Map{{"rgb", "0,0,1"}}}}}};
    // A missing row colour inside a given background group comes out black, not as the base's row
    // colour.
    QTest::newRow("background without row: black") << onlyTable << "tweetBGColor" << QVariant(rgb(0, 0, 0));

    const Map border{{"border", Map{{"rgb", "1,0,0"}}}};
    QTest::newRow("border: colour") << border << "borderColor" << QVariant(rgb(1, 0, 0));
    // Inside a given group, a missing number is 0 rather than the base's value, as with the border
    // width here and the image size below.
    QTest::newRow("border without width: 0") << border << "borderWidth" << QVariant(0.0);
    QTest::newRow("image without size: 0") << Map{{"image", Map{{"rounding", 3}}}} << "imageSize" << QVariant(0);
    QTest::newRow("navBorder without top: black")
        << Map{{"navBorder", Map{{"bot", "1,1,1"}}}} << "navTopBorder" << QVariant(rgb(0, 0, 0));

    const Map shadow{{"shadow", Map{{"rgb", "0,0,1"}, {"alpha", 0.25}, {"blur", 6}}}};
    QTest::newRow("shadow: colour") << shadow << "shadowColor" << QVariant(rgb(0, 0, 1, 0.25));
    QTest::newRow("shadow: blur") << shadow << "shadowBlur" << QVariant(6.0);
    // The file gives no offset, yet the shadow comes out with the offset (0, -2).
    QTest::newRow("shadow: two points down") << shadow << "shadowOffset" << QVariant(QPointF(0, -2));
    QTest::newRow("no shadow: none") << Map{{"title", "x"}} << "hasShadow" << QVariant(false);

    const Map navOnly{{"gradients", Map{{"navGradient", Map{{"start", "1,1,1"}, {"end", "0,0,1"}}}}}};
    // Within a gradients group each gradient is handled on its own: a missing row gradient is
    // none, while a missing nav gradient keeps the base's.
    QTest::newRow("gradients without row gradient: none") << navOnly << "hasRowGradient" << QVariant(false);
    QTest::newRow("gradients: nav gradient replaced") << navOnly << "navGradientEnd" << QVariant(rgb(0, 0, 1));
    const Map rowOnly{{"gradients", Map{{"rowGradient", Map{}}}}};
    QTest::newRow("gradients without nav gradient: kept") << rowOnly << "navGradientEnd" << QVariant();
    QTest::newRow("gradients: row gradient") << rowOnly << "hasRowGradient" << QVariant(true);

    QTest::newRow("no text: main kept") << Map{{"title", "x"}} << "mainColour" << QVariant();
    // The main style's font cannot be found, so the checks below show the colour is kept without a
    // font, the other text styles fall back to black and the comment sizes to the standard size.
    const Map text{{"text", Map{{"main", textStyle("No Such Font Family", 13, "0,0,1")}}}};
    QTest::newRow("text: main colour") << text << "mainColour" << QVariant(rgb(0, 0, 1));
    QTest::newRow("text: unknown font gives colour only") << text << "mainHasFont" << QVariant(false);
    QTest::newRow("text without username: black") << text << "usernameColour" << QVariant(rgb(0, 0, 0));
    QTest::newRow("text without link: black") << text << "linkColour" << QVariant(rgb(0, 0, 0));
    QTest::newRow("text without self_rgb: black") << text << "selfMainColour" << QVariant(rgb(0, 0, 0));
    QTest::newRow("text without comment sizes: standard size")
        << text << "commentUsernameSize" << QVariant(MXThemeObject::kStandardFontSize);
    QTest::newRow("comment attributes are font only") << text << "commentUsernameHasColour" << QVariant(false);

    const Map orange{{"background", Map{{"row", Map{{"rgb", "1,0.5,0"}}}}}};
    QTest::newRow("colour text 1,0.5,0: orange") << orange << "tweetBGColor" << QVariant(rgb(1, 0.5, 0));
    const Map big{{"background", Map{{"row", Map{{"rgb", "255,0,0"}}}}}};
    // Components are not divided by 255; 255 is held to 1, so "255,0,0" is plain red.
    QTest::newRow("colour text 255,0,0: red, not divided") << big << "tweetBGColor" << QVariant(rgb(1, 0, 0));

    const Map translucent{{"text", Map{{"main", Map{{"rgb", "0,0,1"}, {"alpha", 0.5}}}}}};
    // The main colour takes the group's alpha, while the main text attributes carry the colour
    // opaque.
    QTest::newRow("mainColor honours alpha") << translucent << "mainColor" << QVariant(rgb(0, 0, 1, 0.5));
    QTest::newRow("mainAttributes ignore alpha") << translucent << "mainColour" << QVariant(rgb(0, 0, 1));

    // Both groups are given as the wrong type; the background group is ignored, keeping the base's
    // row colour, and the shadow is dropped.
    const Map wrongType{{"background", "blue"}, {"shadow", 3}};
    QTest::newRow("group of the wrong type: ignored") << wrongType << "tweetBGColor" << QVariant();
    QTest::newRow("shadow of the wrong type: none") << wrongType << "hasShadow" << QVariant(false);
}

void TestTheme::layering()
{
    QFETCH(Map, overlay);
    QFETCH(QString, probe);
    QFETCH(QVariant, expected);
    // The warnings are expected only for the row whose background is a string and whose shadow is
    // an integer; every expected message must actually be logged or the row fails.
    if (overlay.value("background").typeId() == QMetaType::QString || overlay.value("shadow").typeId() == QMetaType::Int) {
        QTest::ignoreMessage(QtWarningMsg, "Theme entry \"background\" is not a dictionary; it is ignored.");
        QTest::ignoreMessage(QtWarningMsg, "Theme entry \"shadow\" is not a dictionary; it is ignored.");
    }
    const MXTheme theme(overlay);
    // An invalid expectation is replaced by the same probe of the base theme.
    QCOMPARE(::probe(theme, probe), expected.isValid() ? expected : ::probe(base(), probe));
}

void TestTheme::colourText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("expected");
    // Each row shows one rule of stringColor: each part is held to the range 0 to 1, blanks are
    // trimmed, only the first three parts count, missing or non-numeric parts are 0, and an empty
    // string is black.
    QTest::newRow("orange") << "1,0.5,0" << rgb(1, 0.5, 0);
    QTest::newRow("above 1 saturates") << "255,0,0" << rgb(1, 0, 0);
    QTest::newRow("blanks around numbers") << " 0, 0.25 ,1 " << rgb(0, 0.25, 1);
    QTest::newRow("a fourth part is ignored") << "0,0,1,0.2" << rgb(0, 0, 1);
    QTest::newRow("missing parts are 0") << "0.5" << rgb(0.5, 0, 0);
    QTest::newRow("empty is black") << "" << rgb(0, 0, 0);
    QTest::newRow("not numbers are 0") << "red,0.5,x" << rgb(0, 0.5, 0);
    QTest::newRow("below 0 is 0") << "-1,0,0" << rgb(0, 0, 0);
}

void TestTheme::colourText()
{
    QFETCH(QString, text);
    QFETCH(QColor, expected);
    QCOMPARE(MXThemeObject::stringColor(text), expected);
    // A colour string never carries alpha; the colour is always opaque.
    QCOMPARE(MXThemeObject::stringColor(text).alphaF(), 1.0f);
}

void TestTheme::colourGroupAlpha_data()
{
    QTest::addColumn<QVariant>("group");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("without alpha: opaque") << QVariant(Map{{"rgb", "0,0,1"}}) << rgb(0, 0, 1);
    QTest::newRow("with alpha") << QVariant(Map{{"rgb", "0,0,1"}, {"alpha", 0.4}}) << rgb(0, 0, 1, 0.4);
    // An integer alpha is read as a number, so 0 gives a fully transparent colour.
    QTest::newRow("integer alpha") << QVariant(Map{{"rgb", "0,0,1"}, {"alpha", 0}}) << rgb(0, 0, 1, 0);
    QTest::newRow("without rgb: black") << QVariant(Map{{"alpha", 1}}) << rgb(0, 0, 0);
    // A bare colour string is not a group, so color() gives black rather than parsing it.
    QTest::newRow("not a group: black") << QVariant(QStringLiteral("0,0,1")) << rgb(0, 0, 0);
}

void TestTheme::colourGroupAlpha()
{
    QFETCH(QVariant, group);
    QFETCH(QColor, expected);
    QCOMPARE(MXThemeObject::color(group), expected);
}

void TestTheme::textStyleFonts()
{
    const QString family = knownFont();
    if (family.isEmpty())
        QSKIP("The system lists no font family.");
    const QTextCharFormat known = MXThemeObject::attributeDictionary(textStyle(family, 15, "0,1,0"));
    // A found family is kept as the only family, with the given size and colour.
    QCOMPARE(known.fontFamilies().toStringList(), QStringList{family});
    QCOMPARE(known.fontPointSize(), 15.0);
    QCOMPARE(foreground(known), rgb(0, 1, 0));

    const QTextCharFormat unknown = MXThemeObject::attributeDictionary(textStyle("No Such Font Family", 15, "0,1,0"));
    // A family that is not found leaves the font out altogether, size included, but the colour is
    // still set.
    QVERIFY(!hasFont(unknown));
    QCOMPARE(foreground(unknown), rgb(0, 1, 0));

    // fontDictionary takes its size from its first argument, not from the style's size, and sets
    // no colour.
    const QTextCharFormat comment = MXThemeObject::fontDictionary(9, textStyle(family, 15, "0,1,0"));
    QCOMPARE(comment.fontFamilies().toStringList(), QStringList{family});
    QCOMPARE(comment.fontPointSize(), 9.0);
    QVERIFY(!comment.hasProperty(QTextFormat::ForegroundBrush));

    // An unknown font in a font-only style falls back to the standard font.
    const QTextCharFormat fallback = MXThemeObject::fontDictionary(9, textStyle("No Such Font Family", 15, "0,1,0"));
    QVERIFY(!fallback.hasProperty(QTextFormat::FontFamilies));
    QCOMPARE(fallback.fontPointSize(), 9.0);

    // A colour dictionary holds the foreground and nothing else, so it has exactly one property.
    QCOMPARE(MXThemeObject::colorDictionary(QStringLiteral("1,0,0")).properties().size(), 1);
}

void TestTheme::fourStopGradient()
{
    auto stop = [](const char *colour, double loc) { return Map{{"rgb", colour}, {"loc", loc}}; };
    // The two parts give four stops in order, each at its own loc and colour, and the angle is
    // read from the file.
    const Map file{{"partOne", Map{{"start", stop("1,0,0", 0.0)}, {"end", stop("0,1,0", 0.4)}}},
                   {"partTwo", Map{{"start", stop("0,0,1", 0.6)}, {"end", stop("1,1,1", 1.0)}}},
                   {"angle", 45}};
    const MXThemeObject::Gradient gradient = MXThemeObject::gradient(file);
    const QGradientStops expected{{0.0, rgb(1, 0, 0)}, {0.4, rgb(0, 1, 0)}, {0.6, rgb(0, 0, 1)}, {1.0, rgb(1, 1, 1)}};
    QCOMPARE(gradient.stops, expected);
    QCOMPARE(gradient.angle, std::optional<int>(45));
}

void TestTheme::twoPartGradient()
{
    // Neither part gives a loc, and the second part has no end colour.
    const Map file{{"partOne", Map{{"start", Map{{"rgb", "1,0,0"}}}, {"end", Map{{"rgb", "0,1,0"}, {"alpha", 0.5}}}}},
                   {"partTwo", Map{{"start", Map{{"rgb", "0,0,1"}}}}}};
    const MXThemeObject::DoubleGradient gradient = MXThemeObject::doubleGradient(file);
    QCOMPARE(gradient.grad1.stops, (QGradientStops{{0.0, rgb(1, 0, 0)}, {1.0, rgb(0, 1, 0, 0.5)}}));
    // Without locs, each part runs from 0 to 1; the missing end colour comes out black and the
    // end's alpha in the first part is kept.
    QCOMPARE(gradient.grad2.stops, (QGradientStops{{0.0, rgb(0, 0, 1)}, {1.0, rgb(0, 0, 0)}}));
    // A double gradient without an angle gets 0.
    QCOMPARE(gradient.angle, 0);
}

void TestTheme::scrollerLayering_data()
{
    QTest::addColumn<Map>("overlay");
    QTest::addColumn<bool>("hasGradient");
    QTest::addColumn<int>("angle");
    QTest::addColumn<float>("alpha");
    QTest::addColumn<QColor>("border");   // invalid: the base's

    // The rows show the scroller rules: an empty knob gives alpha 0, a missing knob gives 1, and a
    // gradient without an angle gets 90, as does a missing gradient.
    const Map gradient{{"partOne", Map{}}, {"partTwo", Map{}}};
    Map angled = gradient;
    angled.insert("angle", 0);
    QTest::newRow("empty knob: transparent") << Map{{"knob", Map{}}} << false << 90 << 0.0f << QColor();
    QTest::newRow("no knob: opaque") << Map{{"gradient", angled}} << true << 0 << 1.0f << QColor();
    QTest::newRow("knob alpha") << Map{{"knob", Map{{"alpha", 0.3}}}} << false << 90 << 0.3f << QColor();
    QTest::newRow("no gradient: none at 90") << Map{{"knob", Map{{"alpha", 1}}}} << false << 90 << 1.0f << QColor();
    QTest::newRow("gradient without angle: 90") << Map{{"gradient", gradient}} << true << 90 << 1.0f << QColor();
    QTest::newRow("border replaced") << Map{{"border", Map{{"rgb", "1,0,0"}}}} << false << 90 << 1.0f << rgb(1, 0, 0);
}

void TestTheme::scrollerLayering()
{
    QFETCH(Map, overlay);
    QFETCH(bool, hasGradient);
    QFETCH(int, angle);
    QFETCH(float, alpha);
    QFETCH(QColor, border);
    const MXScrollerTheme builtIn;
    // The built-in scroller has a fill gradient, so rows expecting none show that an overlay
    // without a gradient removes it.
    QVERIFY(builtIn.fillGradient().has_value());
    const MXScrollerTheme theme(overlay);
    QCOMPARE(theme.fillGradient().has_value(), hasGradient);
    QCOMPARE(theme.angle(), angle);
    QCOMPARE(theme.alpha(), alpha);
    // An invalid border expectation means the built-in border colour; the arrow colour is never
    // given by an overlay and must always stay built-in.
    QCOMPARE(theme.borderColor(), border.isValid() ? border : builtIn.borderColor());
    QCOMPARE(theme.arrowColor(), builtIn.arrowColor());
}

void TestTheme::builtInThemeFiles_data()
{
    QTest::addColumn<QString>("name");
    // Each bundled theme file becomes one row, named after the file.
    for (const QString &name : kThemeFiles)
        QTest::newRow(qPrintable(name)) << name;
}

void TestTheme::builtInThemeFiles()
{
    QFETCH(QString, name);
    // An empty map here means the file is missing or could not be read.
    const QVariantMap file = readResource(MXBuiltInResources::themePath(name + ".plist"));
    QVERIFY(!file.isEmpty());
    for (const QString &key : kThemeKeys)
        QVERIFY2(at(file, key).isValid(), qPrintable(key));
    // Each file's title must equal its file name, which is what the theme picker and these rows
    // use.
    QCOMPARE(file.value("title").toString(), name);
    // Laid over the base, every file gives its own look, not black.
    const MXTheme theme(file);
    QCOMPARE(theme.title(), name);
    // If a file's colours were lost, row and text could both come out black and equal, so
    // differing colours show that its own look was read.
    QVERIFY(theme.tweetBGColor() != theme.mainColor());
    QVERIFY(theme.imageSize() > 0);
}

void TestTheme::builtInScrollerFiles_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : kScrollerFiles)
        QTest::newRow(qPrintable(name)) << name;
}

void TestTheme::builtInScrollerFiles()
{
    QFETCH(QString, name);
    const QVariantMap file = readResource(MXBuiltInResources::scrollerPath(name + ".plist"));
    QVERIFY(!file.isEmpty());
    for (const QString &key : kScrollerKeys)
        QVERIFY2(at(file, key).isValid(), qPrintable(key));
    const MXScrollerTheme theme(file);
    QVERIFY(theme.fillGradient().has_value());
    // Every bundled scroller uses both gradient parts, which gives four stops.
    QCOMPARE(theme.fillGradient()->stops.size(), 4);
    QVERIFY(theme.alpha() > 0.5f);
}

void TestTheme::chromeCarriesTheBaseVersion()
{
    const QVariantMap standard = readResource(MXBuiltInResources::themePath("StandardTheme.plist"));
    const QVariantMap chrome = readResource(MXBuiltInResources::themePath("Chrome.plist"));
    QVERIFY(standard.value("version").isValid());
    // Chrome must carry exactly the version of the standard theme file.
    QCOMPARE(chrome.value("version"), standard.value("version"));
}

void TestTheme::numbersBeyondTheirTypeAreHeldToIt_data()
{
    QTest::addColumn<Map>("file");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QVariant>("expected");   // invalid: none

    // Numbers are held to the limits of the type they are stored in: int for sizes, roundings and
    // angles, float for the border width and qint64 for the version.
    constexpr int intMax = std::numeric_limits<int>::max();
    constexpr int intMin = std::numeric_limits<int>::min();
    constexpr float floatMax = std::numeric_limits<float>::max();
    constexpr qint64 wideMax = std::numeric_limits<qint64>::max();
    const auto image = [](const QVariant &size) { return Map{{"image", Map{{"size", size}, {"rounding", 4}}}}; };
    const auto border = [](const QString &key, const QVariant &value) { return Map{{"border", Map{{key, value}}}}; };
    const auto version = [](const QVariant &value) { return Map{{"version", value}}; };

    // The avatar size once came out as -2147483648.
    QTest::newRow("avatar size 1e10") << corpusTheme("theme-huge-numbers.plist") << "imageSize" << QVariant(intMax);
    QTest::newRow("avatar size -1e10") << image(-1e10) << "imageSize" << QVariant(intMin);
    // 2^31 is one above the largest int and is held to it, not wrapped to the smallest.
    QTest::newRow("avatar size 2^31, whole") << image(qint64(1) << 31) << "imageSize" << QVariant(intMax);
    // Not-a-number has no side to be held to and gives 0.
    QTest::newRow("avatar size not a number") << image(qQNaN()) << "imageSize" << QVariant(0);
    // A value in range is cut toward zero, e.g. 47.9 gives 47.
    QTest::newRow("avatar size in range is cut") << image(47.9) << "imageSize" << QVariant(47);
    QTest::newRow("avatar rounding -2^40")
        << Map{{"image", Map{{"size", 48}, {"rounding", -(qint64(1) << 40)}}}} << "imageRounding" << QVariant(intMin);
    QTest::newRow("border rounding 1e300") << border("rounding", 1e300) << "borderRounding" << QVariant(intMax);
    // The border width is a float, so a double beyond its range is held to plus or minus the
    // largest float.
    QTest::newRow("border width 1e300") << border("width", 1e300) << "borderWidth" << QVariant(floatMax);
    QTest::newRow("border width -1e300") << border("width", -1e300) << "borderWidth" << QVariant(-floatMax);
    QTest::newRow("border width in range") << border("width", 2.5) << "borderWidth" << QVariant(2.5f);
    QTest::newRow("row gradient angle 99999999999")
        << corpusTheme("theme-huge-angle.plist") << "rowAngle" << QVariant(intMax);
    QTest::newRow("scroller angle -1e300") << Map{{"gradient", Map{{"angle", -1e300}}}} << "scrollerAngle"
                                           << QVariant(intMin);
    QTest::newRow("version 1e300") << corpusTheme("theme-huge-version.plist") << "version" << QVariant(wideMax);
    // 2^53 + 1 cannot be held by a double, so getting it back exactly shows that a whole-number
    // version is read as an integer, not through a double.
    QTest::newRow("version 2^53 + 1 stays exact") << version(qint64(9007199254740993)) << "version"
                                                  << QVariant(qint64(9007199254740993));
    // The largest unsigned 64-bit value is beyond qint64 and is held to qint64's maximum.
    QTest::newRow("version above the signed range") << version(std::numeric_limits<quint64>::max()) << "version"
                                                    << QVariant(wideMax);
    QTest::newRow("version 3.7 is cut") << version(3.7) << "version" << QVariant(qint64(3));
    // A negative version and a missing one both give no version.
    QTest::newRow("negative version: none") << version(-1) << "version" << QVariant();
    QTest::newRow("no version: none") << Map{} << "version" << QVariant();
}

void TestTheme::numbersBeyondTheirTypeAreHeldToIt()
{
    QFETCH(Map, file);
    QFETCH(QString, number);
    QFETCH(QVariant, expected);
    // Only the "no version" row may have an empty file; any other empty file means a corpus file
    // could not be read, and the row would otherwise be checking the built-in values.
    QVERIFY(!file.isEmpty() || number == QLatin1String("version"));

    QCOMPARE(wholeNumber(file, number), expected);
}

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
