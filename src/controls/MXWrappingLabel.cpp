/*
 * A QLabel that breaks and paints its own lines. linesFor lays the text out with QTextLayout,
 * wrapping at word boundaries or anywhere, and elides the last allowed line when more would be
 * needed. paintEvent, isCut, heightForWidth and both size hints reach it through linesAt with the
 * label's font and m_maximumLineCount, so what is measured is what is drawn. Newlines become
 * Unicode line separators first, so they force breaks inside one paragraph. A cut label shows its
 * whole text as a tool tip.
 */
#include "MXWrappingLabel.h"

#include "platform/MXPlainText.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>

#include <cmath>

namespace {

// A label asks for about this many characters' width before it wraps.
constexpr int kPreferredWidthInCharacters = 60;
// Narrower than this, not even the "…" of a cut line would show.
constexpr int kNarrowestInCharacters = 3;

// A tool tip wider than its screen is wrapped, but only where its text may
// break: a long word is given a place to break (a zero-width space) every
// so many characters, so that the tip stays on the screen.
constexpr int kLongestUnbrokenRun = 40;

// In a run of 100 non-space characters, a zero-width space follows the 40th and the 80th. After a
// high surrogate it waits one character, so a surrogate pair is never split.
QString breakable(const QString &text)
{
    QString tip;
    tip.reserve(text.size() + text.size() / kLongestUnbrokenRun + 1);
    int run = 0;
    for (const QChar c : text) {
        tip.append(c);
        run = c.isSpace() ? 0 : run + 1;
        if (run >= kLongestUnbrokenRun && !c.isHighSurrogate()) {
            tip.append(QChar(0x200B));
            run = 0;
        }
    }
    return tip;
}

QString flowing(const QString &text)
{
    QString lines = text;
    // A line separator forces a break in QTextLayout without starting a new paragraph.
    lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return lines;
}

} // namespace

MXWrappingLabel::MXWrappingLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void MXWrappingLabel::setMaximumLineCount(int lines)
{
    // A negative count becomes 0, no bound; updateGeometry is called because heightForWidth
    // changes.
    m_maximumLineCount = qMax(0, lines);
    updateGeometry();
    update();
}

QStringList MXWrappingLabel::linesFor(const QString &text, const QFont &font, qreal width, int most)
{
    if (text.isEmpty())
        return {};
    const QString shown = flowing(text);
    QTextLayout layout(shown, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<QPair<int, int>> spans;
    layout.beginLayout();
    // One line past the bound tells whether the text goes on.
    while (most <= 0 || spans.size() <= most) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // At least 1 wide, so each line takes some text even at width 0.
        line.setLineWidth(qMax<qreal>(width, 1));
        spans.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();

    const bool cut = most > 0 && spans.size() > most;
    if (cut)
        spans.resize(most);
    QStringList lines;
    for (const auto &[start, length] : std::as_const(spans))
        lines.append(shown.mid(start, length).remove(QChar::LineSeparator));
    if (cut) {
        QString rest = shown.mid(spans.last().first);
        rest.replace(QChar::LineSeparator, QLatin1Char(' '));
        lines.last() = QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
    }
    return lines;
}

QStringList MXWrappingLabel::linesAt(int width) const
{
    return linesFor(text(), font(), width, m_maximumLineCount);
}

QStringList MXWrappingLabel::shownLines() const
{
    const int m = margin();
    return linesAt(contentsRect().adjusted(m, m, -m, -m).width());
}

bool MXWrappingLabel::isCut() const
{
    const QStringList lines = shownLines();
    if (lines.isEmpty())
        return false;
    // The spans are consecutive, so joined lines equal this text exactly when nothing was cut.
    const QString whole = flowing(text()).remove(QChar::LineSeparator);
    return lines.join(QString()) != whole;
}

int MXWrappingLabel::heightOf(qsizetype lines) const
{
    // Frame and contents margins, plus margin() on both sides.
    const int extra = height() - contentsRect().height() + 2 * margin();
    // At least one line high, even for empty text.
    return extra + int(qMax<qsizetype>(1, lines)) * fontMetrics().lineSpacing();
}

int MXWrappingLabel::heightForWidth(int width) const
{
    // The width given includes frame and margins, so they come off before the lines are laid out.
    const int extra = this->width() - contentsRect().width() + 2 * margin();
    return heightOf(linesAt(width - extra).size());
}

QSize MXWrappingLabel::sizeHint() const
{
    const int extra = width() - contentsRect().width() + 2 * margin();
    qreal natural = 0;
    const QFontMetricsF metrics(font());
    for (const QString &line : text().split(QLatin1Char('\n')))
        natural = qMax(natural, metrics.horizontalAdvance(line));
    // The widest hard line, capped at 60 average characters: 420 when that is 7.
    const int preferred = qMin(int(std::ceil(natural)), kPreferredWidthInCharacters * fontMetrics().averageCharWidth());
    // Never narrower than minimumSizeHint.
    const int wide = qMax(preferred, minimumSizeHint().width() - extra) + extra;
    return {wide, heightForWidth(wide)};
}

QSize MXWrappingLabel::minimumSizeHint() const
{
    const int extra = width() - contentsRect().width() + 2 * margin();
    // Three average characters plus frame and margins, by one line.
    return {extra + kNarrowestInCharacters * fontMetrics().averageCharWidth(), heightOf(1)};
}

bool MXWrappingLabel::event(QEvent *event)
{
    // A cut text shows whole as the tool tip, as the characters it holds.
    if (event->type() == QEvent::ToolTip && isCut()) {
        const auto *help = static_cast<QHelpEvent *>(event);
        // Passing rect() hides the tip once the pointer leaves the label.
        QToolTip::showText(help->globalPos(), MXPlainText::toolTip(breakable(text())), this, rect());
        return true;
    }
    return QLabel::event(event);
}

void MXWrappingLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    const int m = margin();
    const QRect area = contentsRect().adjusted(m, m, -m, -m);
    const QStringList lines = linesAt(area.width());
    const int lineHeight = fontMetrics().lineSpacing();
    const int total = int(lines.size()) * lineHeight;
    // Leading and trailing alignment become left or right for the layout direction.
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    int y = area.top();
    // QRect::bottom is the last row inside, hence the + 1. Text taller than the area starts above
    // its top.
    if (align & Qt::AlignBottom)
        y = area.bottom() + 1 - total;
    else if (align & Qt::AlignVCenter)
        y = area.top() + (area.height() - total) / 2;
    // The Disabled colour group is used when the label is disabled.
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    for (const QString &line : lines) {
        // Each line gets its own rect, one line high, so drawText never wraps it again.
        painter.drawText(QRect(area.left(), y, area.width(), lineHeight),
                         int(align & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextSingleLine, line);
        y += lineHeight;
    }
}
