#include "MXTabBarControl.h"

#include "MXCustomTabStyle.h"
#include "controls/MXProgressIndicator.h"
#include "platform/MXPlainText.h"
#include "timelines/MXTab.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QToolTip>

#include <cmath>

namespace {

constexpr int kOverflowButtonSide = 18;

} // namespace

MXTabBarControl::MXTabBarControl(QWidget *parent)
    : QWidget(parent)
    , m_style(std::make_unique<MXCustomTabStyle>())
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
    setAccessibleName(tr("Tabs"));
    followCells();
    m_overflowButton = new QToolButton(this);
    m_overflowButton->setObjectName(QStringLiteral("overflowButton"));
    m_overflowButton->setAutoRaise(true);
    m_overflowButton->setArrowType(Qt::DownArrow);
    m_overflowButton->setToolTip(tr("More tabs"));
    m_overflowButton->hide();
    connect(m_overflowButton, &QToolButton::clicked, this, &MXTabBarControl::showOverflowMenu);
    m_spinner.setInterval(kSpinnerStepMs);
    connect(&m_spinner, &QTimer::timeout, this, [this] {
        m_spinnerStep = (m_spinnerStep + 1) % MXProgressIndicator::kTicks;
        update();
    });
}

MXTabBarControl::~MXTabBarControl() = default;

void MXTabBarControl::setStyle(std::unique_ptr<MXCustomTabStyle> style)
{
    if (!style)
        return;
    m_style = std::move(style);
    layoutCells();
}

void MXTabBarControl::setCellMinWidth(int width)
{
    m_cellMinWidth = width;
    layoutCells();
}

// ---- Cells ----

int MXTabBarControl::addTab(MXTab *tab, const QString &label)
{
    Item item;
    item.tab = tab;
    item.label = label;
    m_items.append(item);
    watch(tab);
    const int index = count() - 1;
    layoutCells();
    if (m_current < 0) {
        m_current = index;
        layoutCells();
        Q_EMIT currentChanged(index);
    }
    return index;
}

void MXTabBarControl::removeTab(int index)
{
    if (index < 0 || index >= count())
        return;
    if (MXTab *tab = m_items.at(index).tab)
        disconnect(tab, nullptr, this, nullptr);
    m_items.removeAt(index);
    if (m_hover >= count())
        m_hover = -1;
    m_pressedClose = -1;
    const int before = m_current;
    if (index < m_current)
        --m_current;
    else if (index == m_current)
        m_current = index < count() ? index : count() - 1;
    layoutCells();
    updateSpinner();
    // The shown tab moved one place left, or another one is shown now.
    if (index <= before)
        Q_EMIT currentChanged(m_current);
}

QString MXTabBarControl::tabText(int index) const
{
    return index >= 0 && index < count() ? m_items.at(index).label : QString();
}

void MXTabBarControl::setTabText(int index, const QString &label)
{
    if (index < 0 || index >= count())
        return;
    m_items[index].label = label;
    layoutCells();
}

QIcon MXTabBarControl::tabIcon(int index) const
{
    MXTab *tab = tabAt(index);
    return tab ? tab->icon() : QIcon();
}

MXTab *MXTabBarControl::tabAt(int index) const
{
    return index >= 0 && index < count() ? m_items.at(index).tab.data() : nullptr;
}

void MXTabBarControl::setCurrentIndex(int index)
{
    if (index < 0 || index >= count() || index == m_current)
        return;
    m_current = index;
    layoutCells();
    Q_EMIT currentChanged(index);
}

void MXTabBarControl::setCloseButton(int index, bool hasCloseButton, bool suppressed)
{
    if (index < 0 || index >= count())
        return;
    m_items[index].hasCloseButton = hasCloseButton;
    m_items[index].closeButtonSuppressed = suppressed;
    layoutCells();
}

bool MXTabBarControl::closeButtonShows(int index) const
{
    return index >= 0 && index < count() && cellFor(index).closeButtonShows();
}

MXTabBarCell MXTabBarControl::cellFor(int index) const
{
    const Item &item = m_items.at(index);
    MXTabBarCell cell;
    cell.frame = item.frame;
    cell.hasCloseButton = item.hasCloseButton;
    cell.closeButtonSuppressed = item.closeButtonSuppressed;
    cell.closeButtonOver = index == m_hover && m_hoverClose;
    cell.closeButtonPressed = index == m_pressedClose && cell.closeButtonOver;
    cell.representedObject = item.tab;
    cell.hasIcon = item.tab && !item.tab->icon().isNull();
    cell.count = item.tab ? item.tab->objectCount() : 0;
    cell.isProcessing = item.tab && item.tab->isProcessing();
    cell.state = index == m_current ? 1 : 0;
    cell.highlighted = index == m_hover;
    cell.isInOverflowMenu = item.overflow;
    cell.rightNeighbourSelected = index + 1 == m_current;
    cell.showsFocusRing = index == m_current && hasFocus();
    cell.stringValue = item.label;
    return cell;
}

QList<MXTabBarCell> MXTabBarControl::cells() const
{
    QList<MXTabBarCell> out;
    out.reserve(count());
    for (int i = 0; i < count(); ++i)
        out.append(cellFor(i));
    return out;
}

QRect MXTabBarControl::tabRect(int index) const
{
    if (index < 0 || index >= count() || m_items.at(index).overflow)
        return {};
    return m_items.at(index).frame.toAlignedRect();
}

int MXTabBarControl::tabAt(const QPoint &point) const
{
    for (int i = 0; i < count(); ++i) {
        if (!m_items.at(i).overflow && m_items.at(i).frame.contains(point))
            return i;
    }
    return -1;
}

QRect MXTabBarControl::closeButtonRect(int index) const
{
    if (index < 0 || index >= count() || m_items.at(index).overflow)
        return {};
    return m_style->drawnCloseButtonRect(cellFor(index)).toAlignedRect();
}

bool MXTabBarControl::isInOverflowMenu(int index) const
{
    return index >= 0 && index < count() && m_items.at(index).overflow;
}

// ---- Layout ----

// Cells share one comfortable width and grow for a title that needs more, up
// to the bar's largest cell; when they do not all fit, the widest give way
// first, down to the least the style and the bar allow; the cells that still
// do not fit move into the overflow menu, keeping the selected one in sight.
void MXTabBarControl::layoutCells()
{
    const int n = count();
    QList<int> widths(n);
    QList<int> least(n);
    for (int i = 0; i < n; ++i) {
        MXTabBarCell cell = cellFor(i);
        cell.frame = QRectF(0, 0, kMaximumCellWidth, kHeight);
        least[i] = std::max(m_cellMinWidth, int(std::ceil(m_style->minimumWidthOfTabCell(cell))));
        const int wanted = std::max(kOptimumCellWidth, int(std::ceil(m_style->desiredWidthOfTabCell(cell))) + kTitleSlack);
        widths[i] = std::clamp(wanted, least[i], std::max(least[i], kMaximumCellWidth));
    }
    const int available =
        std::max(0, width() - int(m_style->leftMarginForTabBarControl() + m_style->rightMarginForTabBarControl()));
    auto total = [&](int cap) {
        int sum = 0;
        for (int i = 0; i < n; ++i)
            sum += std::max(least[i], std::min(widths[i], cap));
        return sum;
    };
    if (total(kMaximumCellWidth) > available) {
        int low = 0;
        int high = kMaximumCellWidth;
        while (low < high) {
            const int mid = (low + high + 1) / 2;
            if (total(mid) <= available)
                low = mid;
            else
                high = mid - 1;
        }
        for (int i = 0; i < n; ++i)
            widths[i] = std::max(least[i], std::min(widths[i], low));
    }

    // The run of cells shown: from the first, unless the selected one would
    // not fit, then ending with it.
    int first = 0;
    if (m_current >= 0) {
        int sum = 0;
        for (int i = m_current; i >= 0 && sum + widths[i] <= available; --i) {
            sum += widths[i];
            first = i;
        }
        int fromStart = 0;
        for (int i = 0; i <= m_current; ++i)
            fromStart += widths[i];
        if (fromStart <= available)
            first = 0;
    }
    qreal x = m_style->leftMarginForTabBarControl();
    bool overflow = false;
    for (int i = 0; i < n; ++i) {
        Item &item = m_items[i];
        item.overflow = i < first || x + widths[i] > m_style->leftMarginForTabBarControl() + available + 0.5;
        if (item.overflow) {
            overflow = true;
            item.frame = QRectF();
            continue;
        }
        item.frame = QRectF(x, 0, widths[i], height());
        x += widths[i];
    }
    followCells();
    m_overflowButton->setVisible(overflow);
    m_overflowButton->setGeometry(width() - int(m_style->rightMarginForTabBarControl()) + 3,
                                  (height() - kOverflowButtonSide) / 2, kOverflowButtonSide, kOverflowButtonSide);
    updateSpinner();
    update();
}

void MXTabBarControl::watch(MXTab *tab)
{
    if (!tab)
        return;
    connect(tab, &MXTab::isProcessingChanged, this, &MXTabBarControl::tabChanged);
    connect(tab, &MXTab::objectCountChanged, this, &MXTabBarControl::tabChanged);
    connect(tab, &MXTab::iconChanged, this, &MXTabBarControl::tabChanged);
}

void MXTabBarControl::tabChanged()
{
    // A count, a spinner or an icon changes the cell's width.
    layoutCells();
}

void MXTabBarControl::updateSpinner()
{
    bool busy = false;
    for (const Item &item : std::as_const(m_items))
        busy = busy || (!item.overflow && item.tab && item.tab->isProcessing());
    if (busy && !m_spinner.isActive())
        m_spinner.start();
    else if (!busy)
        m_spinner.stop();
}

void MXTabBarControl::showOverflowMenu()
{
    QMenu menu(this);
    for (int i = 0; i < count(); ++i) {
        if (!m_items.at(i).overflow)
            continue;
        QAction *item = menu.addAction(tabIcon(i), MXPlainText::menuText(m_items.at(i).label));
        connect(item, &QAction::triggered, this, [this, i] { setCurrentIndex(i); });
    }
    menu.exec(m_overflowButton->mapToGlobal(QPoint(0, m_overflowButton->height())));
}

QSize MXTabBarControl::sizeHint() const
{
    return {int(m_style->leftMarginForTabBarControl() + m_style->rightMarginForTabBarControl()) + m_cellMinWidth, kHeight};
}

QSize MXTabBarControl::minimumSizeHint() const
{
    return {0, kHeight};
}

// ---- Events ----

void MXTabBarControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_style->drawTabBar(painter, *this, rect());
    const QColor ink = QColor::fromRgbF(0.2f, 0.2f, 0.2f);
    for (const MXTabBarCell &cell : cells()) {
        if (!cell.isInOverflowMenu && cell.isProcessing)
            MXProgressIndicator::paintWheel(painter, m_style->indicatorRectForTabCell(cell), m_spinnerStep, ink);
    }
}

void MXTabBarControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutCells();
}

void MXTabBarControl::setHover(int index, bool overClose)
{
    if (index == m_hover && overClose == m_hoverClose)
        return;
    m_hover = index;
    m_hoverClose = overClose;
    update();
}

void MXTabBarControl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const int index = tabAt(point);
    if (index < 0)
        return;
    if (closeButtonShows(index) && closeButtonRect(index).contains(point)) {
        m_pressedClose = index;
        setHover(index, true);
        update();
        return;
    }
    setCurrentIndex(index);
}

void MXTabBarControl::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    const int index = tabAt(point);
    setHover(index, index >= 0 && closeButtonShows(index) && closeButtonRect(index).contains(point));
}

void MXTabBarControl::mouseReleaseEvent(QMouseEvent *event)
{
    const int pressed = m_pressedClose;
    m_pressedClose = -1;
    update();
    if (pressed < 0 || event->button() != Qt::LeftButton)
        return;
    if (closeButtonRect(pressed).contains(event->position().toPoint()))
        Q_EMIT tabCloseRequested(pressed);
}

void MXTabBarControl::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHover(-1, false);
}

void MXTabBarControl::followCells()
{
    setFocusPolicy(m_items.isEmpty() ? Qt::NoFocus : Qt::TabFocus);
    const QString selected = tabText(m_current);
    if (accessibleDescription() != selected)
        setAccessibleDescription(selected);
}

void MXTabBarControl::keyPressEvent(QKeyEvent *event)
{
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    int to = 0;
    switch (plain ? event->key() : 0) {
    case Qt::Key_Left: to = m_current - 1; break;
    case Qt::Key_Right: to = m_current + 1; break;
    case Qt::Key_Home: to = 0; break;
    case Qt::Key_End: to = count() - 1; break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // At either end the selection stays.
    setCurrentIndex(to);
    event->accept();
}

void MXTabBarControl::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void MXTabBarControl::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

bool MXTabBarControl::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int index = tabAt(help->pos());
        if (index >= 0)
            QToolTip::showText(help->globalPos(), MXPlainText::toolTip(tabText(index)), this, tabRect(index));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}
