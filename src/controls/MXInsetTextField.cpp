/*
 * Draws one line of text over a copy of itself in the shadow colour, shifted one point up or down.
 * The size hint comes from the text and the current font, so a new text or a new font also updates
 * the geometry.
 */
#include "MXInsetTextField.h"

#include <QEvent>
#include <QPainter>

namespace {

constexpr int kShadowOffset = 1;
constexpr int kPadding = 2;

} // namespace

MXInsetTextField::MXInsetTextField(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void MXInsetTextField::setText(const QString &text)
{
    m_text = text;
    updateGeometry();
    update();
}

void MXInsetTextField::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

void MXInsetTextField::setShadowColor(const QColor &color)
{
    m_shadowColor = color;
    update();
}

void MXInsetTextField::setShadowBelow(bool below)
{
    m_shadowBelow = below;
    update();
}

QSize MXInsetTextField::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // Padding on both sides and one shadow offset above and below leave room for the shadow in
    // either direction; for example, text 50 wide with a font 14 high gives 54 by 16.
    return {metrics.horizontalAdvance(m_text) + 2 * kPadding, metrics.height() + 2 * kShadowOffset};
}

void MXInsetTextField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

void MXInsetTextField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The box leaves one point above and below so a shadow shifted either way stays inside the
    // widget; the text is elided to this box's width.
    const QRect box = rect().adjusted(kPadding, kShadowOffset, -kPadding, -kShadowOffset);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    const QString shown = fontMetrics().elidedText(m_text, Qt::ElideRight, box.width());
    // The shadow is drawn first so the text covers it where the two overlap.
    painter.setPen(m_shadowColor);
    painter.drawText(box.translated(0, m_shadowBelow ? kShadowOffset : -kShadowOffset), flags, shown);
    painter.setPen(m_textColor);
    painter.drawText(box, flags, shown);
}
