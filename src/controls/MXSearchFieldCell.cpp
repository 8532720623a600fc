/*
 * Draws a search field over a QLineEdit: a gradient capsule or rounded rectangle with an optional
 * outline, a magnifier with a menu arrow when a menu is set, and a cancel button while there is
 * text. The text and caret are then left to QLineEdit. The button rectangles drive painting, hit
 * tests, the cursor and the text margins alike, so moving one place moves all of them. Focus and
 * window activation switch the selection colours.
 */
#include "MXSearchFieldCell.h"

#include "platform/MXGradient.h"
#include "platform/MXShadow.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QStyle>

namespace {

const QColor kDarkGrey = QColor::fromRgbF(1.0f / 3, 1.0f / 3, 1.0f / 3);
// The etched edge: a white line one point under the thin outline.
const MXShadow kEtch(Qt::white, 0.0, QPointF(0, -1));
// The field's gradient runs downward: 90 degrees in its flipped terms.
constexpr double kFillAngle = -90.0;

} // namespace

MXSearchFieldCell::MXSearchFieldCell(QWidget *parent)
    : QLineEdit(parent)
{
    setFrame(false);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    QFont small = QApplication::font();
    small.setPointSize(kFontPointSize);
    setFont(small);
    QPalette colours = palette();
    colours.setColor(QPalette::Text, kDarkGrey);
    // The capsule is the background; the line edit draws none of its own.
    colours.setColor(QPalette::Base, Qt::transparent);
    setPalette(colours);
    // The starting selected-text colour is saved here and restored when editing ends.
    m_plainSelectedText = colours.color(QPalette::HighlightedText);
    setPlaceholderText(tr("Search"));
    // The height is fixed once, here; later font changes do not resize the field.
    setFixedHeight(sizeHint().height());
    connect(this, &QLineEdit::returnPressed, this, [this] { Q_EMIT searchRequested(text()); });
    // The cancel button appears and disappears with the text, so each change repaints.
    connect(this, &QLineEdit::textChanged, this, [this] { update(); });
    // This runs at the widget's current size; resizeEvent works out the margins again once the
    // real size is known.
    updateMargins();
}

QSize MXSearchFieldCell::sizeHint() const
{
    // For example, a font 14 high gives max(22, 20) = 22, plus the 2-point growth, 24.
    const int plain = std::max(22, fontMetrics().height() + 6);
    return {160, plain + kGrowth};
}

void MXSearchFieldCell::setBezelStyle(BezelStyle style)
{
    m_bezelStyle = style;
    update();
}

void MXSearchFieldCell::setBezeled(bool bezeled)
{
    m_bezeled = bezeled;
    update();
}

void MXSearchFieldCell::setBordered(bool bordered)
{
    m_bordered = bordered;
    update();
}

void MXSearchFieldCell::setSearchMenu(QMenu *menu)
{
    m_menu = menu;
    updateMargins();
    update();
}

// ---- Geometry ----

QRect MXSearchFieldCell::searchButtonRectForBounds(const QRect &bounds) const
{
    const int width = kButtonSide + (m_menu ? kMenuArrowWidth : 0);
    // The button is centred vertically, then raised one point: a field 24 high puts the 16-point
    // button at y 3. A menu widens the button by 6 to make room for the arrow.
    return QRect(bounds.x() + kButtonMargin, bounds.y() + (bounds.height() - kButtonSide) / 2 - 1, width, kButtonSide);
}

QRect MXSearchFieldCell::cancelButtonRectForBounds(const QRect &bounds) const
{
    // right() + 1 is the width, so in a 160 by 24 field the 14-point button stands at (141, 4).
    return QRect(bounds.right() + 1 - kButtonMargin - kCancelSide, bounds.y() + (bounds.height() - kCancelSide) / 2 - 1,
                 kCancelSide, kCancelSide);
}

QRectF MXSearchFieldCell::drawingRect(const QRectF &bounds) const
{
    const QRectF r = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
    // For bounds (0, 0, 160, 24) this gives (0.5, 1.25, 159, 21.25).
    return QRectF(r.x(), r.y() + 0.75, r.width(), r.height() - 1.75);
}

QPainterPath MXSearchFieldCell::outlinePath(const QRectF &bounds) const
{
    const QRectF d = drawingRect(bounds);
    QPainterPath path;
    if (m_bezelStyle == RoundedBezel) {
        // Half the height makes the ends full semicircles, for example radius 10.625 for the
        // rectangle above.
        const qreal radius = d.height() / 2;
        path.addRoundedRect(d, radius, radius);
    } else {
        path.addRoundedRect(d, kCornerRadius, kCornerRadius);
    }
    return path;
}

QGradientStops MXSearchFieldCell::fillStops()
{
    return {{0.0, QColor::fromRgbF(0.8f, 0.8f, 0.8f)}, {0.5, Qt::white}, {1.0, Qt::white}};
}

void MXSearchFieldCell::updateMargins()
{
    const QRect bounds = rect();
    // Text starts 3 points past the magnifier and stops 3 points before the cancel button. With no
    // menu in a field 160 wide that is 23 on the left and 21 on the right, and the right margin
    // stays even while the cancel button is hidden.
    const int left = searchButtonRectForBounds(bounds).right() + 3;
    const int right = bounds.right() - cancelButtonRectForBounds(bounds).left() + 3;
    setTextMargins(left, 0, right, 0);
}

// ---- Drawing ----

void MXSearchFieldCell::paintEvent(QPaintEvent *event)
{
    {
        // The painter is scoped to end before QLineEdit paints, because a widget allows only one
        // active painter at a time.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath path = outlinePath(rect());
        MXGradient::fillPath(painter, path, fillStops(), kFillAngle);
        if (drawsOutline()) {
            QPainterPathStroker thin;
            thin.setWidth(0.5);
            // The etch is a shadow of a half-point stroke of the outline, drawn first so the grey
            // outline covers it except where it is offset below.
            kEtch.drawUnder(painter, thin.createStroke(path));
            painter.setPen(QPen(kDarkGrey, 0.5));
            painter.drawPath(path);
            painter.setPen(QPen(kDarkGrey, 1.0));
            painter.drawPath(path);
        }
        paintSearchButton(painter, searchButtonRectForBounds(rect()));
        if (!text().isEmpty())
            paintCancelButton(painter, cancelButtonRectForBounds(rect()));
    }
    // The text and the caret, as the platform draws them.
    QLineEdit::paintEvent(event);
}

void MXSearchFieldCell::paintSearchButton(QPainter &painter, const QRect &rect) const
{
    painter.save();
    painter.setPen(QPen(kDarkGrey, 1.5));
    const QRectF glass(rect.x() + 3, rect.y() + 3, 7, 7);
    painter.drawEllipse(glass);
    // The handle runs from the lower right of the 7-point lens to 13 points in from the button's
    // corner.
    painter.drawLine(QPointF(glass.right() - 0.5, glass.bottom() - 0.5), QPointF(rect.x() + 13, rect.y() + 13));
    if (m_menu) {
        QPainterPath arrow;
        // A small downward triangle sits just right of the magnifier, in the 6 points added to the
        // button's width.
        const qreal x = rect.x() + kButtonSide - 1;
        const qreal y = rect.y() + rect.height() / 2.0 + 1;
        arrow.moveTo(x, y - 1.5);
        arrow.lineTo(x + 5, y - 1.5);
        arrow.lineTo(x + 2.5, y + 1.5);
        arrow.closeSubpath();
        painter.fillPath(arrow, kDarkGrey);
    }
    painter.restore();
}

void MXSearchFieldCell::paintCancelButton(QPainter &painter, const QRect &rect) const
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.6f, 0.6f, 0.6f));
    painter.drawEllipse(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap));
    // The cross is inset by 4.5 points, so in a 14-point button each arm spans 5 points each way.
    const QRectF cross = QRectF(rect).adjusted(4.5, 4.5, -4.5, -4.5);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
    painter.restore();
}

void MXSearchFieldCell::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    // The button places depend on the width, so the margins are worked out again after each
    // resize.
    updateMargins();
}

// ---- Buttons ----

void MXSearchFieldCell::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    // Presses on the magnifier never reach the line edit, so they never move the caret. They open
    // the menu below the field's left corner, or do nothing when no menu is set.
    if (event->button() == Qt::LeftButton && searchButtonRectForBounds(rect()).contains(point)) {
        if (m_menu)
            m_menu->popup(mapToGlobal(QPoint(0, height())));
        return;
    }
    // The cancel area counts only while there is text, the same test that decides whether it is
    // drawn. Clearing emits textChanged, which repaints the field.
    if (event->button() == Qt::LeftButton && !text().isEmpty() && cancelButtonRectForBounds(rect()).contains(point)) {
        clear();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void MXSearchFieldCell::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    const bool overButton = searchButtonRectForBounds(rect()).contains(point)
        || (!text().isEmpty() && cancelButtonRectForBounds(rect()).contains(point));
    // Mouse tracking, turned on in the constructor, delivers moves with no button held, so the
    // cursor changes as it passes over the buttons.
    setCursor(overButton ? Qt::ArrowCursor : Qt::IBeamCursor);
    QLineEdit::mouseMoveEvent(event);
}

// ---- Selection look ----

void MXSearchFieldCell::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    updateSelectionLook();
}

void MXSearchFieldCell::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    updateSelectionLook();
}

void MXSearchFieldCell::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        updateSelectionLook();
}

// Edited in the front window, selected text is black on the highlight
// colour; otherwise the selection keeps the look it had.
void MXSearchFieldCell::updateSelectionLook()
{
    // Editing means having focus in the active window; focus and activation changes both call
    // here.
    const bool editing = hasFocus() && window() && window()->isActiveWindow();
    // Returns early when nothing has changed, so setPalette runs only on a real switch.
    if (editing == m_selectionLook)
        return;
    m_selectionLook = editing;
    QPalette colours = palette();
    if (editing) {
        colours.setColor(QPalette::Highlight, QApplication::palette().color(QPalette::Highlight));
        colours.setColor(QPalette::HighlightedText, Qt::black);
    } else {
        // Highlight keeps the colour it had; only the text colour goes back to the one saved in
        // the constructor.
        colours.setColor(QPalette::HighlightedText, m_plainSelectedText);
    }
    setPalette(colours);
}
