/*
 * Builds the bottom filter bar as a grey gradient strip of fixed height. It holds a label, the
 * filter field that takes the spare width, a right-aligned match count, and icon buttons to run
 * and to close the filter. The bar connects none of these itself: the window controller reaches
 * them through the accessors. The bar starts hidden.
 */
#include "MXFilterBar.h"

#include "controls/MXFilterField.h"
#include "core/MXImageController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace {

constexpr int kMargin = 8;
constexpr int kCountWidth = 36;

// An even grey: 0 gives black and 1 gives white on each channel.
QColor grey(double level)
{
    return QColor::fromRgbF(float(level), float(level), float(level));
}

// A flat icon button. Its object name and its icon name are passed separately, and the icon comes
// from the interface images.
QToolButton *button(QWidget *parent, const QString &name, const QString &icon, const QString &tip)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(MXImageController::interfaceImage(icon));
    button->setAutoRaise(true);
    button->setToolTip(tip);
    return button;
}

} // namespace

MXFilterBar::MXFilterBar(QWidget *parent)
    : MXGradientBox(parent)
{
    setObjectName(QStringLiteral("bottomBar"));
    setIsBottom(true);
    setHasGradient(true);
    setFillStartingColor(grey(0.78));
    setFillEndingColor(grey(0.9));
    setBottomBorderColor(grey(0.55));
    setFixedHeight(kHeight);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kMargin, 0, kMargin, 0);
    row->setSpacing(6);
    auto *title = new QLabel(tr("Filter:"), this);
    m_field = new MXFilterField(this);
    m_field->setObjectName(QStringLiteral("filterField"));
    m_field->setFilterBar(this);
    m_field->setPlaceholderText(tr("Text in the posts"));
    m_field->setClearButtonEnabled(false);
    m_count = new QLabel(QStringLiteral("0"), this);
    m_count->setObjectName(QStringLiteral("filterCount"));
    // A fixed width keeps the field from moving as the count gains or loses digits.
    m_count->setFixedWidth(kCountWidth);
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_count->setToolTip(tr("Posts that contain the text"));
    m_run = button(this, QStringLiteral("runFilterButton"), QStringLiteral("runFilterButton"), tr("Filter"));
    m_close = button(this, QStringLiteral("closeFilterButton"), QStringLiteral("closeFilterButton"), tr("Close the filter"));
    // Escape closes the bar from its field or anywhere in the window.
    m_close->setShortcut(QKeySequence(Qt::Key_Escape));
    row->addWidget(title);
    // Stretch factor 1 means only the field takes the width left over.
    row->addWidget(m_field, 1);
    row->addWidget(m_count);
    row->addWidget(m_run);
    row->addWidget(m_close);
    hide();
}
