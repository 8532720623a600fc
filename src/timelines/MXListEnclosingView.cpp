/*
 * Holds a list's rows as child widgets and paints the list background with the current theme, or
 * the preview theme when alt is set, falling back to the palette's base colour without a hub or
 * theme. Rows are given y-up frames that are turned into widget geometry against this view's
 * current height. When the controller signals that it has stacked, the view resizes to the
 * controller's frame. Each later height change moves every child row by the growth, so rows keep
 * their distance from the bottom, and moves the scroll bar by the same amount unless it sits at
 * its minimum. Key presses go to the controller's keyDown; keys it does not handle, and clicks
 * when there is no controller, pass up to the parent.
 */
#include "MXListEnclosingView.h"

#include "MXListController.h"
#include "MXRowLayout.h"
#include "core/MXMurmex.h"
#include "core/MXSharedMurmex.h"
#include "core/MXTheme.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

MXListEnclosingView::MXListEnclosingView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    if (!frame.isEmpty())
        resize(MXRowLayout::integral(frame).size().toSize());
}

MXListController *MXListEnclosingView::controller() const
{
    return m_controller;
}

void MXListEnclosingView::setController(MXListController *controller)
{
    // The connection to any earlier list is dropped first, so a replaced controller can no longer
    // resize this view.
    disconnect(m_stacked);
    m_controller = controller;
    if (controller)
        m_stacked = connect(controller, &MXListController::stacked, this, &MXListEnclosingView::followController);
}

void MXListEnclosingView::setAlt(bool alt)
{
    m_alt = alt;
    update();
}

// Until the tab content view sizes the document, the list's frame decides.
void MXListEnclosingView::followController()
{
    if (!m_controller)
        return;
    const QSize wanted = MXRowLayout::integral(m_controller->frameRect()).size().toSize();
    // An invalid, negative size is skipped, and an unchanged size skips the resize, so no
    // resizeEvent fires and no row moves.
    if (wanted.isValid() && wanted != size())
        resize(wanted);
}

void MXListEnclosingView::setRowFrame(QWidget *row, const QRectF &frame)
{
    if (!row)
        return;
    // The geometry depends on the height at this moment; if the view later grows, resizeEvent
    // moves the row down by the growth, so its y-up frame stays the same.
    row->setGeometry(MXRowLayout::toWidget(frame, height()));
}

QRectF MXListEnclosingView::rowFrame(const QWidget *row) const
{
    if (!row)
        return QRectF();
    const QRect g = row->geometry();
    // For example, a row at y 20 and 50 high in a 400-high view gets a y-up origin of 330.
    return QRectF(g.x(), height() - (g.y() + g.height()), g.width(), g.height());
}

QAbstractScrollArea *MXListEnclosingView::scrollArea() const
{
    // The list stands in a document view inside the scroll view's viewport.
    for (QWidget *above = parentWidget(); above; above = above->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(above))
            return area;
    }
    return nullptr;
}

void MXListEnclosingView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Growing from 400 to 520 gives a growth of 120, so each row moves 120 pixels down in widget
    // coordinates; the first sizing has no valid old size and moves nothing.
    const int growth = event->size().height() - (event->oldSize().isValid() ? event->oldSize().height() : 0);
    if (growth == 0 || !event->oldSize().isValid())
        return;
    // Rows keep their distance from the bottom edge.
    for (QObject *child : children()) {
        // Child widgets that are windows are not rows and keep their place.
        if (auto *row = qobject_cast<QWidget *>(child); row && !row->isWindow())
            row->move(row->x(), row->y() + growth);
    }
    keepReadingPosition(growth);
}

void MXListEnclosingView::keepReadingPosition(int growth)
{
    QAbstractScrollArea *area = scrollArea();
    QScrollBar *bar = area ? area->verticalScrollBar() : nullptr;
    // At the very top the newest posts come into view; anywhere below, the
    // posts on screen stay where they are.
    if (!bar || bar->value() <= bar->minimum())
        return;
    // A shrinking view gives a negative growth; setValue clamps the result to the bar's range.
    bar->setValue(bar->value() + growth);
}

void MXListEnclosingView::paintEvent(QPaintEvent *event)
{
    MXMurmex *hub = murmex();
    const std::shared_ptr<MXTheme> theme = hub ? (m_alt ? hub->previewTheme() : hub->currentTheme()) : nullptr;
    QPainter painter(this);
    painter.fillRect(event->rect(), theme ? theme->tableBGColor() : palette().color(QPalette::Base));
}

void MXListEnclosingView::mousePressEvent(QMouseEvent *event)
{
    // The list takes clicks on empty space; without one they go up.
    if (!m_controller)
        event->ignore();
}

void MXListEnclosingView::keyPressEvent(QKeyEvent *event)
{
    if (!m_controller || !m_controller->keyDown(event))
        event->ignore();
}
