/*
 * Paints one timeline row and passes its input on to a controller. The theme comes from the row's
 * target theme, or else from the hub's current theme. resetColors() copies the bubble values out
 * of that theme and drops the cached bubble image. paintEvent() fills the background and then
 * draws the bubble. Preview and comment rows draw their own bubble from m_cached, which is rebuilt
 * by cacheRect() whenever it is empty or the size differs. Other rows draw the shared three-part
 * image. Mouse, key and shortcut-override events go to m_controller. fadeTo() adds an opacity
 * effect only while the row is dimmed.
 */
#include "MXListView.h"

#include "MXBubblePainter.h"
#include "MXListMetrics.h"
#include "MXSharedListController.h"
#include "MXThreePartImage.h"
#include "core/MXMurmex.h"
#include "core/MXSharedMurmex.h"
#include "core/MXTheme.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXUserDefaults.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

const QString kOffsetModeKey = QStringLiteral("offsetMode");

// Gives null when there is no hub, so every caller must allow for a missing theme.
std::shared_ptr<MXTheme> currentTheme()
{
    MXMurmex *hub = murmex();
    return hub ? hub->currentTheme() : nullptr;
}

} // namespace

MXListView::MXListView(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::ClickFocus);
    // paintEvent() fills the exposed rectangle itself, so Qt does not need to erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_oldBounds = rect();
}

MXListView::~MXListView() = default;

std::shared_ptr<MXTheme> MXListView::theme() const
{
    // A target theme set on the row takes precedence over the application's current one.
    return m_targetTheme ? m_targetTheme : currentTheme();
}

void MXListView::resetColors()
{
    const std::shared_ptr<MXTheme> t = theme();
    // With no theme, the width, offset, shadow, gradient and angle all stay zero or false.
    m_borderWidth = t ? t->borderWidth() : 0.0f;
    m_xOffset = 0.0;
    // The tail width depends on the border, the image size and the stored offset mode; a no-offset
    // row keeps zero.
    if (t && !m_noOffset)
        m_xOffset = MXListMetrics::tailWidth(m_borderWidth, t->imageSize(),
                                             MXUserDefaults::standard()->integerForKey(kOffsetModeKey));
    m_hasShadow = t && t->shadow().has_value();
    m_grad = t && t->gradients().has_value();
    m_angle = m_grad ? t->gradients()->angle : 0;
    // The bubble drawn with the theme read before is of no use any more, even
    // at the same size: a row re-themed in place draws anew.
    m_cached = QImage();
    update();
}

void MXListView::setSelected(bool selected)
{
    // Setting the same state again schedules no repaint.
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void MXListView::setNoOffset(bool noOffset)
{
    m_noOffset = noOffset;
    // Clearing the flag keeps the zero offset until resetColors() runs again. Setting it repaints
    // at once, so the next paint rebuilds the bubble without a tail.
    if (noOffset) {
        m_xOffset = 0.0;
        m_cached = QImage();
        repaint();
    }
}

double MXListView::rowOpacity() const
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

void MXListView::fadeTo(double opacity)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect());
    if (!effect) {
        // With no effect installed the row is already fully opaque, so fading to 1.0 or more has
        // nothing to do.
        if (opacity >= 1.0)
            return;
        // Rows draw without an effect except while they are dimmed.
        effect = new QGraphicsOpacityEffect(this);
        // The effect starts at full opacity, so the first fade begins from 1.0.
        effect->setOpacity(1.0);
        setGraphicsEffect(effect);
    }
    // A new fade starts where the last one stopped.
    if (m_fade)
        m_fade->stop();
    // The animation is parented to the effect, so removing the effect also deletes any animation
    // still running.
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    m_fade = fade;
    fade->setDuration(MXTimelineDelays::scaled(kFadeMs));
    fade->setEndValue(opacity);
    if (opacity >= 1.0) {
        connect(fade, &QAbstractAnimation::finished, this, [this, effect] {
            // The effect is removed only if it is still the row's effect, so an effect installed
            // in the meantime is left alone.
            if (graphicsEffect() == effect)
                setGraphicsEffect(nullptr);
        });
    }
    // The animation deletes itself once stopped, and m_fade then reads null.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void MXListView::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

bool MXListView::drawsOwnBubble() const
{
    return m_preview || m_comment;
}

MXBubbleGeometry::Input MXListView::bubbleInput(const QRectF &rect) const
{
    const std::shared_ptr<MXTheme> t = theme();
    MXBubbleGeometry::Input input;
    input.width = rect.width();
    input.height = rect.height();
    input.borderWidth = m_borderWidth;
    input.cornerRadius = t ? t->borderRounding() : 0;
    input.shadow = m_hasShadow;
    input.tailWidth = m_xOffset;
    // A comment row whose tail is exactly 42 wide gets step 0. A preview row at 42, or a comment
    // row at any other width, takes MXBubbleGeometry::tailStep() of its tail width.
    input.tailStep = m_comment && m_xOffset == kFlatTailWidth ? 0.0 : MXBubbleGeometry::tailStep(m_xOffset);
    if (!m_comment) {
        input.leftInset = kPreviewLeftInset;
        input.rightInset = kPreviewRightInset;
    } else {
        // A no-offset comment row starts 110 in from the left instead of 30.
        input.leftInset = m_noOffset ? kMoreCommentsLeftInset : kCommentLeftInset;
        input.rightInset = kCommentRightInset;
    }
    return input;
}

void MXListView::recalcPaths(const QRectF &rect)
{
    // Only the size is kept, so the paths are in the row's own coordinates whatever the
    // rectangle's origin.
    m_oldBounds = QRectF(QPointF(0.0, 0.0), rect.size());
    m_paths = MXBubbleGeometry::paths(bubbleInput(m_oldBounds));
}

void MXListView::cacheRect()
{
    const qreal ratio = devicePixelRatioF();
    // The size is in device pixels: a 300×80 row at ratio 2 gives a 600×160 image. The size is
    // never less than 1×1.
    m_cached = QImage((QSizeF(size()) * ratio).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    m_cached.setDevicePixelRatio(ratio);
    m_cached.fill(Qt::transparent);
    const std::shared_ptr<MXTheme> t = theme();
    // With no theme the cache stays transparent and the paths are not recomputed.
    if (!t)
        return;
    recalcPaths(rect());
    QPainter painter(&m_cached);
    MXBubblePainter::Style style{m_borderWidth, m_hasShadow, m_grad, m_angle};
    MXBubblePainter::paint(painter, m_paths, height(), *t, style);
}

void MXListView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const std::shared_ptr<MXTheme> t = theme();
    if (!t)
        return;
    // Precedence: the selected colour, then a valid hover colour, then the theme's table colour.
    QColor fill = t->tableBGColor();
    if (m_selected)
        fill = t->selectedBGColor();
    else if (m_backgroundColor.isValid())
        fill = m_backgroundColor;
    painter.fillRect(event->rect(), fill);
    if (drawsOwnBubble()) {
        // The cache is rebuilt after resetColors() or setNoOffset() cleared it, or when the row's
        // logical size changes.
        if (m_cached.isNull() || m_cached.deviceIndependentSize().toSize() != size())
            cacheRect();
        painter.drawImage(0, 0, m_cached);
        return;
    }
    // Item rows copy the shared slices, drawn once per theme and width.
    MXMurmex *hub = murmex();
    // Item rows draw nothing beyond the background when there is no hub or shared controller.
    if (MXSharedListController *shared = hub ? hub->sharedListController() : nullptr)
        shared->threePartImage().draw(painter, rect());
}

void MXListView::forward(QEvent *event)
{
    // The event is ignored, and so passed to the parent, when there is no controller or the
    // controller did not handle it.
    if (!m_controller || !QCoreApplication::sendEvent(m_controller, event))
        event->ignore();
}

bool MXListView::event(QEvent *event)
{
    // The controller may claim a key before a menu shortcut takes it.
    if (event->type() == QEvent::ShortcutOverride && m_controller) {
        QCoreApplication::sendEvent(m_controller, event);
        // An accepted override stops the key from firing a menu shortcut; otherwise the normal
        // handling continues.
        if (event->isAccepted())
            return true;
    }
    return QWidget::event(event);
}

void MXListView::mousePressEvent(QMouseEvent *event)
{
    forward(event);
}

void MXListView::keyPressEvent(QKeyEvent *event)
{
    forward(event);
}

void MXListView::enterEvent(QEnterEvent *event)
{
    // The base handler runs before the signal goes out.
    QWidget::enterEvent(event);
    Q_EMIT entered();
}

void MXListView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    Q_EMIT left();
}
