/*
 * Draws the combo box with its current title cut with "…" to the edit field's width, and caps both
 * size hints at widths for a fixed count of average characters. shownTitle measures the field
 * through the style; paintEvent draws that cut title; event shows the whole title as a tool tip
 * only when the cut changed it.
 */
#include "controls/MXElidingComboBox.h"

#include "platform/MXPlainText.h"

#include <QHelpEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolTip>

namespace {

// Room for a short title such as "Reply…" when the window is narrow, and no
// more than a generous title asks for when it is wide.
constexpr int kFewestCharacters = 8;
constexpr int kMostCharacters = 32;

} // namespace

MXElidingComboBox::MXElidingComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString MXElidingComboBox::shownTitle() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style's edit-field rect is the room the label gets, with the frame and arrow outside it.
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The style draws the label one pixel in from either side of the field.
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, qMax(0, field.width() - 2));
}

int MXElidingComboBox::widthForCharacters(int count) const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The contents are count average characters wide, and the style adds frame and arrow to give
    // the whole control's width; for example, 32 characters at a 7-pixel average give 224 pixels
    // of contents before the style's additions.
    const QSize contents(fontMetrics().averageCharWidth() * count, fontMetrics().height());
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, this).width();
}

QSize MXElidingComboBox::sizeHint() const
{
    QSize hint = QComboBox::sizeHint();
    hint.setWidth(qMin(hint.width(), widthForCharacters(kMostCharacters)));
    return hint;
}

QSize MXElidingComboBox::minimumSizeHint() const
{
    QSize hint = QComboBox::minimumSizeHint();
    // Also capped by sizeHint, so the minimum is never wider than the preferred width.
    hint.setWidth(qMin(sizeHint().width(), widthForCharacters(kFewestCharacters)));
    return hint;
}

void MXElidingComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = shownTitle();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

bool MXElidingComboBox::event(QEvent *event)
{
    // Only when no tool tip was set explicitly; a set tool tip goes through QComboBox as usual.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const auto *help = static_cast<QHelpEvent *>(event);
        if (shownTitle() != currentText())
            QToolTip::showText(help->globalPos(), MXPlainText::toolTip(currentText()), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QComboBox::event(event);
}
