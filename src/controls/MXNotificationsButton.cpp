/*
 * Paints a fixed 50 by 30 button in layers: a shadowed rounded pill with a grey base that darkens
 * while pressed or checked, then a translucent grey gradient over it; a two-line divider at the
 * right edge; the bold count with its own shadow; and, while the button has focus, a ring around
 * the pill. The painting goes through a painter set to the opacity chosen from outside.
 */
#include "MXNotificationsButton.h"

#include "MXFocusRing.h"
#include "platform/MXGradient.h"
#include "platform/MXShadow.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// A grey of the given level, from 0 for black to 1 for white, with an optional alpha.
QColor white(double level, double alpha = 1.0)
{
    return QColor::fromRgbF(float(level), float(level), float(level), float(alpha));
}

constexpr double kPressedGrey = 0.5;
constexpr double kLightGrey = 2.0 / 3.0;
constexpr double kDividerLight = 0.6;
constexpr double kDividerDark = 0.4;
constexpr double kDividerWidth = 2.0;
constexpr double kDividerInset = 4.0;
constexpr double kTitleLevel = 0.85;
constexpr double kShadowBlur = 0.5;

// Title shadow and pill shadow, both one point below (y-up offsets).
MXShadow titleShadow()
{
    return MXShadow(white(0.1), kShadowBlur, QPointF(0.0, -1.0));
}

MXShadow pillShadow()
{
    return MXShadow(white(1.0, 0.4), kShadowBlur, QPointF(0.0, -1.0));
}

} // namespace

MXNotificationsButton::MXNotificationsButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab, as the footer's segments are.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(tr("Notifications"));
}

bool MXNotificationsButton::showsFocusRing() const
{
    // With a Tab-only focus policy the button gains focus from the keyboard and not from a click,
    // so having focus alone means keyboard use.
    return hasFocus();
}

QGradientStops MXNotificationsButton::pillGradient()
{
    // These stops are translucent and lie over the opaque base fill drawn just before, so the
    // darker pressed base shows through them.
    return {{0.1, white(0.34, 0.7)}, {0.7, white(0.26, 0.7)}, {1.0, white(0.19, 0.6)}};
}

void MXNotificationsButton::setTitle(const QString &title)
{
    setText(title);
    // The count alone says nothing to a screen reader.
    setAccessibleDescription(tr("%1 unread").arg(title));
    update();
}

QFont MXNotificationsButton::titleFont() const
{
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSize(kTitleSize);
    return bold;
}

QColor MXNotificationsButton::titleColor() const
{
    return white(kTitleLevel);
}

void MXNotificationsButton::setOpacity(double opacity)
{
    m_opacity = opacity;
    update();
}

void MXNotificationsButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pill, divider and title are all drawn through this painter at this opacity.
    painter.setOpacity(m_opacity);
    const QRectF frame = rect();
    // Order matters: the title comes after the pill so it lies on top of it.
    drawPill(painter, frame);
    drawDivider(painter, frame);
    drawTitle(painter, frame);
    if (showsFocusRing())
        drawFocusRing(painter, frame);
}

// Around the pill, at full strength even while the count is dimmed.
void MXNotificationsButton::drawFocusRing(QPainter &painter, const QRectF &frame) const
{
    const double out = MXFocusRing::kWidth / 2.0;
    QPainterPath ring;
    // The pill's rectangle grows by half the ring's width on every side and its radius by the same
    // amount, so the ring follows the pill's corners. The pill is the frame inset by 5 and 4, for
    // example (5, 4, 40, 22) with radius 9.
    ring.addRoundedRect(frame.adjusted(kPillInsetX - out, kPillInsetY - out, out - kPillInsetX, out - kPillInsetY),
                        kPillRadius + out, kPillRadius + out);
    MXFocusRing::draw(painter, ring, palette());
}

void MXNotificationsButton::drawPill(QPainter &painter, const QRectF &frame) const
{
    QPainterPath pill;
    pill.addRoundedRect(frame.adjusted(kPillInsetX, kPillInsetY, -kPillInsetX, -kPillInsetY), kPillRadius,
                        kPillRadius);
    // save and restore keep any painter state changed by the shadow and the gradient from reaching
    // the divider and the title.
    painter.save();
    pillShadow().drawUnder(painter, pill);
    painter.fillPath(pill, white(isDown() || isChecked() ? kPressedGrey : kLightGrey));
    MXGradient::fillPath(painter, pill, pillGradient(), kGradientAngle);
    painter.restore();
}

void MXNotificationsButton::drawDivider(QPainter &painter, const QRectF &frame) const
{
    // In a 50 by 30 frame this is (48, 4, 2, 22). The light fill covers both columns, then the
    // dark fill covers the right column, leaving a light line beside a dark one.
    const QRectF divider(frame.x() + frame.width() - kDividerWidth, kDividerInset, kDividerWidth,
                         frame.height() - 2.0 * kDividerInset);
    painter.fillRect(divider, white(kDividerLight));
    painter.fillRect(divider.adjusted(1.0, 0.0, 0.0, 0.0), white(kDividerDark));
}

void MXNotificationsButton::drawTitle(QPainter &painter, const QRectF &frame) const
{
    if (text().isEmpty())
        return;
    // (x, y + 5, width, 18) in y-up terms.
    const QRectF area(frame.x(), frame.height() - kTitleBottom - kTitleHeight, frame.width(), kTitleHeight);
    painter.setFont(titleFont());
    QPainterPath shape;
    const QFontMetricsF metrics(titleFont());
    // The outline is placed by hand, centred on the same point that the drawText call below aligns
    // to, so its shadow lands under the drawn text. The baseline sits half of ascent minus descent
    // below the centre.
    const double x = area.center().x() - metrics.horizontalAdvance(text()) / 2.0;
    const double baseline = area.center().y() + (metrics.ascent() - metrics.descent()) / 2.0;
    shape.addText(QPointF(x, baseline), titleFont(), text());
    titleShadow().drawUnder(painter, shape);
    painter.setPen(titleColor());
    painter.drawText(area, Qt::AlignCenter, text());
}
