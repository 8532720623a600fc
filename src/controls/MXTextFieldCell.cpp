/*
 * Paints one line of text in the font and colour of a QTextCharFormat, over an optional solid
 * fill. Setters store a value and schedule a repaint; paintEvent fills the background, then draws
 * the text elided on the right between the horizontal paddings. fittedSize caches its measurement,
 * and setText, setAttributes and a font change clear the cache, so the next call measures again.
 */
#include "MXTextFieldCell.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

MXTextFieldCell::MXTextFieldCell(QWidget *parent)
    : QWidget(parent)
{
    // Not opaque, so Qt paints what is behind the cell where no background is drawn.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void MXTextFieldCell::setText(const QString &text)
{
    // Equal text keeps the cached size and skips the repaint.
    if (m_text == text)
        return;
    m_text = text;
    m_fittedSize = QSize();
    update();
}

void MXTextFieldCell::setAttributes(const QTextCharFormat &attributes)
{
    m_attributes = attributes;
    m_fittedSize = QSize();
    update();
}

void MXTextFieldCell::setDrawsBackground(bool draws)
{
    m_drawsBackground = draws;
    update();
}

void MXTextFieldCell::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

void MXTextFieldCell::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QFont MXTextFieldCell::textFont() const
{
    // What the attributes name wins; the rest comes from the widget's font.
    return m_attributes.font().resolve(font());
}

QColor MXTextFieldCell::textColor() const
{
    return m_attributes.hasProperty(QTextFormat::ForegroundBrush) ? m_attributes.foreground().color()
                                                                  : palette().color(QPalette::WindowText);
}

QSize MXTextFieldCell::fittedSize() const
{
    if (m_fittedSize.isValid())
        return m_fittedSize;
    const QFontMetricsF metrics(textFont());
    // Empty text measures 0 wide, so the size is the paddings around one line: 4 by 18 for a font
    // 15.2 high.
    const double width = m_text.isEmpty() ? 0.0 : metrics.horizontalAdvance(m_text);
    // Rounded up so the text is never cut: an advance of 57.3 gives 58 + 4 = 62.
    m_fittedSize = QSize(int(std::ceil(width)) + 2 * kHorizontalPadding,
                         int(std::ceil(metrics.height())) + 2 * kVerticalPadding);
    return m_fittedSize;
}

void MXTextFieldCell::changeEvent(QEvent *event)
{
    // textFont resolves against the widget's font, so a font change must measure again.
    if (event->type() == QEvent::FontChange)
        m_fittedSize = QSize();
    QWidget::changeEvent(event);
}

void MXTextFieldCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_drawsBackground && m_backgroundColor.isValid())
        painter.fillRect(rect(), m_backgroundColor);
    if (m_text.isEmpty())
        return;
    painter.setFont(textFont());
    painter.setPen(textColor());
    // Only horizontal padding; the vertical centring places the line.
    const QRect area = rect().adjusted(kHorizontalPadding, 0, -kHorizontalPadding, 0);
    const QString shown = painter.fontMetrics().elidedText(m_text, Qt::ElideRight, area.width());
    // Vertical centring is always added, and the horizontal part comes from m_alignment.
    painter.drawText(area, int(m_alignment | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}
