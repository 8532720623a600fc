/*
 * Holds what the timeline lists share: metrics from the theme and the offsetMode default, text
 * styles, the current and sizing widths, and a three-part row background image. doInitialSetup
 * runs the steps in order: redoMaths fills metrics and styles, noteSizeChanged turns the host
 * frame's width and the text width modifier into widths, and createNewThreePartImage renders the
 * background at the current width. The height methods wrap text at the sizing width, narrower for
 * comments, and never return less than kMinimumTextHeight.
 */
#include "MXSharedListController.h"

#include "MXListMetrics.h"
#include "MXTab.h"
#include "MXTabHost.h"
#include "core/MXMurmex.h"
#include "core/MXSharedMurmex.h"
#include "core/MXTheme.h"
#include "platform/MXAttributedText.h"
#include "platform/MXUserDefaults.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTextDocument>

#include <cmath>

namespace {

const QString kOffsetModeKey = QStringLiteral("offsetMode");
const QString kSampleText = QStringLiteral("Height");

// The height of one line of the sample text in the style's font.
float lineHeight(const QTextCharFormat &format)
{
    // Measures the bounding box of the sample word, not the font's line spacing.
    return float(QFontMetricsF(format.font()).boundingRect(kSampleText).height());
}

} // namespace

MXSharedListController::MXSharedListController(QObject *parent)
    : QObject(parent)
{
}

MXSharedListController::~MXSharedListController() = default;

std::shared_ptr<MXTheme> MXSharedListController::theme() const
{
    MXMurmex *hub = murmex();
    // No hub gives no theme, which the callers below treat as zero border and zero image size.
    return hub ? hub->currentTheme() : nullptr;
}

void MXSharedListController::doInitialSetup()
{
    redoMaths();
    noteSizeChanged();
    // The background image is only made once a tab host exists.
    if (MXTabHost::current())
        createNewThreePartImage();
}

void MXSharedListController::redoMaths()
{
    const std::shared_ptr<MXTheme> current = theme();
    // Without a theme the metrics are still computed, from zeros, but the text styles keep their
    // previous values.
    const float b = current ? current->borderWidth() : 0.0f;
    const int s = current ? current->imageSize() : 0;
    const MXListMetrics m =
        MXListMetrics::compute(b, s, MXUserDefaults::standard()->integerForKey(kOffsetModeKey));
    m_viewBottomMargin = m.viewBottomMargin;
    m_viewAvaXOrigin = m.viewAvaXOrigin;
    m_viewTextWidthModifier = m.viewTextWidthModifier;
    m_viewTextXOrigin = m.viewTextXOrigin;
    m_viewTextHeightModifier = m.viewTextHeightModifier;
    m_viewFinalHeightModifier = m.viewFinalHeightModifier;
    if (current)
        computeStyles(*current);
}

void MXSharedListController::computeStyles(const MXTheme &theme)
{
    m_textStyles = {theme.mainAttributes(),
                    theme.mainAttributesSelf(),
                    theme.linkAttributes(),
                    theme.replyAttributes(),
                    theme.hashAttributes(),
                    theme.sourceAttributes(),
                    MXAttributedText::linkStyle(theme.linkAttributes()),
                    MXAttributedText::linkStyle(theme.replyAttributes()),
                    MXAttributedText::linkStyle(theme.hashAttributes())};
    m_nameAttributes = theme.usernameAttributes();
    m_dateAttributes = theme.dateAttributes();
    // Each self variant starts as a copy of the base and merges the self attributes over it, so
    // only the properties the self style sets differ.
    m_nameAttributesSelf = m_nameAttributes;
    m_nameAttributesSelf.merge(theme.usernameAttributesSelf());
    m_dateAttributesSelf = m_dateAttributes;
    m_dateAttributesSelf.merge(theme.dateAttributesSelf());

    const float nameHeight = lineHeight(m_nameAttributes);
    const float dateHeight = lineHeight(m_dateAttributes);
    // The taller line plus one point: a name 14 high and a date 12 high give 15.
    m_textHeight = (nameHeight > dateHeight ? nameHeight : dateHeight) + 1.0f;
}

void MXSharedListController::noteSizeChanged()
{
    MXTabHost *host = MXTabHost::current();
    const double areaWidth = host ? double(host->superFrame().width()) : 0.0;
    const std::shared_ptr<MXTheme> current = theme();
    MXListMetrics metrics;
    // Only the text width modifier is carried over, so this relies on redoMaths having set it
    // first.
    metrics.viewTextWidthModifier = m_viewTextWidthModifier;
    const MXListMetrics::Widths widths = metrics.widths(areaWidth, current ? current->imageSize() : 0);
    m_currentWidth = widths.currentWidth;
    m_viewDifferential = widths.viewDifferential;
    m_sizingWidth = widths.sizingWidth;
}

void MXSharedListController::createNewThreePartImage()
{
    const std::shared_ptr<MXTheme> current = theme();
    // Too narrow a window makes no template; the slices it had stay.
    if (!current || m_currentWidth < 1.0f)
        return;
    const qint64 mode = MXUserDefaults::standard()->integerForKey(kOffsetModeKey);
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // Nothing is redrawn while theme, width, mode and pixel ratio all match the last render; a
    // theme that has since been destroyed no longer matches.
    if (!m_threePartImage.isNull() && m_imageTheme.lock() == current && m_imageWidth == m_currentWidth
        && m_imageMode == mode && m_imageRatio == ratio)
        return;
    // The inputs are recorded so the next call can tell whether anything changed.
    m_threePartImage = MXThreePartImage::render(*current, double(m_currentWidth), mode, ratio);
    m_imageTheme = current;
    m_imageWidth = m_currentWidth;
    m_imageMode = mode;
    m_imageRatio = ratio;
}

float MXSharedListController::measure(const MXAttributedText &text, float width)
{
    // A narrow window could ask for no width at all; measure at one point.
    const float wrapWidth = width < 1.0f ? 1.0f : width;
    // A measuring function set on the controller replaces layout of the text itself.
    if (m_measure)
        return qMax(kMinimumTextHeight, m_measure(text, wrapWidth));
    return qMax(kMinimumTextHeight, float(text.laidOut(wrapWidth)->size().height()));
}

float MXSharedListController::heightForAttributedString(const MXAttributedText &text)
{
    return measure(text, m_sizingWidth);
}

float MXSharedListController::commentHeightForAttributedString(const MXAttributedText &text)
{
    // Comments wrap kCommentIndent narrower; if that drops below one point, measure() wraps at one
    // point.
    return measure(text, m_sizingWidth - kCommentIndent);
}
