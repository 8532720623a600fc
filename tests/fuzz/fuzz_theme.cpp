// A theme file laid over the built-in theme, as the preferences load the
// chosen timeline theme and scroller theme, and the "version" the first-run
// copy compares. Then the row numbers each theme's sizes become. Any number
// a file holds must give a value in range, never an overflow.

#include "FuzzSupport.h"

#include "core/MXScrollerTheme.h"
#include "core/MXSupportFolder.h"
#include "core/MXTheme.h"
#include "platform/MXPropertyList.h"
#include "timelines/MXAvatarView.h"
#include "timelines/MXListMetrics.h"

#include <cmath>

namespace {

// The tab areas and looks a row is laid out for.
constexpr double kAreaWidth = 600.0;
constexpr qint64 kLooks[] = {0, MXListMetrics::kTailMode};

void layOut(const MXTheme &theme)
{
    for (const qint64 look : kLooks) {
        const MXListMetrics metrics = MXListMetrics::compute(theme.borderWidth(), theme.imageSize(), look);
        metrics.widths(kAreaWidth, theme.imageSize());
        MXListMetrics::slices(theme.borderWidth(), theme.imageSize(), theme.borderRounding(), look);
    }
    MXAvatarView::sizeFor(theme, false);
    MXAvatarView::sizeFor(theme, true);
}

void checkColour(const QColor &colour, const char *what)
{
    if (!colour.isValid() || colour.alphaF() < 0.0f || colour.alphaF() > 1.0f)
        MXFuzz::fail("a theme colour out of range", QString::fromLatin1(what));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    MXFuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto read = MXPropertyList::fromData(MXFuzz::bytes(data, size));
    if (!read.ok() || read.value.typeId() != QMetaType::QVariantMap)
        return 0;
    const QVariantMap file = read.value.toMap();

    const MXTheme theme(file);
    if (!std::isfinite(theme.borderWidth()) || !std::isfinite(theme.shadowBlur()))
        MXFuzz::fail("a theme number is not finite");
    checkColour(theme.borderColor(), "border");
    checkColour(theme.tweetBGColor(), "row");
    checkColour(theme.mainColor(), "main text");
    layOut(theme);

    const MXScrollerTheme scroller(file);
    if (!(scroller.alpha() >= 0.0f && scroller.alpha() <= 1.0f))
        MXFuzz::fail("a knob opacity out of range");
    checkColour(scroller.borderColor(), "scroller border");

    MXSupportFolder::themeVersion(file);
    return 0;
}
