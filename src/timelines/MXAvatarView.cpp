/*
 * Draws an author's picture in a row. setImage takes the theme from the parent list row, or else
 * the application's current theme. It works out the side from the theme and from whether the row
 * is a comment, then fetches the prepared image from a cache shared by every view, keyed by
 * picture and look. prepare does the drawing: a rounded clip with the theme's radius, an optional
 * shadowed plate, and a final rescale to the avatar side. paintEvent then draws the result against
 * the view's right and bottom edges.
 */
#include "MXAvatarView.h"

#include "MXListMetrics.h"
#include "MXListView.h"
#include "core/MXMurmex.h"
#include "core/MXSharedMurmex.h"
#include "core/MXTheme.h"
#include "platform/MXShadow.h"
#include "platform/MXUserDefaults.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

MXAvatarView::MXAvatarView(QWidget *parent)
    : QWidget(parent)
{
    resize(kViewSize, kViewSize);
}

std::shared_ptr<MXTheme> MXAvatarView::theme() const
{
    // The parent row's target theme comes first, then the hub's current theme; with neither, the
    // view has no theme.
    if (auto *row = qobject_cast<MXListView *>(parentWidget()); row && row->targetTheme())
        return row->targetTheme();
    MXMurmex *hub = murmex();
    return hub ? hub->currentTheme() : nullptr;
}

int MXAvatarView::sizeFor(const MXTheme &theme, bool comment)
{
    const int size = qMin(theme.imageSize(), kMaximumSize);
    // For example, an image size of 60 is capped at 48, and in a comment row it becomes floor(0.75
    // × 48) = 36.
    return comment ? int(std::floor(kCommentScale * size)) : size;
}

QImage MXAvatarView::prepare(const QImage &picture, const MXTheme &theme, int size, bool plate, qreal ratio)
{
    // With size 48 the canvas is 52 points square, and 52 × ratio pixels.
    const int side = size + kCanvasMargin;
    QImage canvas(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // (2, 4, size, size) y-up inside the canvas.
        const QRectF box(kPictureX, side - kPictureY - size, size, size);
        QPainterPath shape;
        shape.addRoundedRect(box, theme.imageRounding(), theme.imageRounding());
        // The plate is the theme's table background, with the theme's shadow under it when there
        // is one. It is drawn only in the plate look, and before the picture so that it lies
        // beneath it.
        if (plate) {
            if (theme.shadow())
                MXShadow(theme.shadow()->color, theme.shadow()->blur, theme.shadow()->offset).drawUnder(painter, shape);
            painter.fillPath(shape, theme.tableBGColor());
        }
        if (!picture.isNull()) {
            // The shared picture is scaled as a copy; the image cache keeps its own.
            const QImage scaled = picture.scaled(QSize(size, size) * ratio, Qt::IgnoreAspectRatio,
                                                 Qt::SmoothTransformation);
            QBrush brush(scaled);
            // The brush pattern is in device pixels, so it is moved to the box and shrunk by the
            // ratio to cover the box exactly once.
            QTransform place = QTransform::fromTranslate(box.x(), box.y());
            place.scale(1.0 / ratio, 1.0 / ratio);
            brush.setTransform(place);
            painter.fillPath(shape, brush);
        }
    }
    // The whole canvas, margin included, is shrunk to size × size, so at size 48 everything is
    // scaled by 48/52.
    QImage shown = canvas.scaled(QSize(size, size) * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    shown.setDevicePixelRatio(ratio);
    return shown;
}

namespace {

// Many rows show one author: they share one prepared picture per look.
constexpr int kPreparedPictures = 256;

// The key joins the picture's cache key with the size, plate flag, ratio, corner radius,
// background, and shadow colour and blur; a missing shadow is written as 0 and -1.
QString preparedKey(const QImage &picture, const MXTheme &theme, int size, bool plate, qreal ratio)
{
    const std::optional<MXTheme::Shadow> &shadow = theme.shadow();
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
        .arg(picture.cacheKey())
        .arg(size)
        .arg(int(plate))
        .arg(ratio)
        .arg(theme.imageRounding())
        .arg(theme.tableBGColor().rgba())
        .arg(shadow ? shadow->color.rgba() : 0u)
        .arg(shadow ? shadow->blur : -1.0);
}

} // namespace

QImage MXAvatarView::preparedShared(const QImage &picture, const MXTheme &theme, int size, bool plate, qreal ratio)
{
    // A static cache shared by every view, holding up to 256 prepared pictures at a cost of 1
    // each; when it is full, older entries are dropped.
    static QCache<QString, QImage> prepared(kPreparedPictures);
    const QString key = preparedKey(picture, theme, size, plate, ratio);
    if (const QImage *found = prepared.object(key))
        return *found;
    const QImage made = prepare(picture, theme, size, plate, ratio);
    // The cache owns the heap copy, and the caller gets its own QImage value.
    prepared.insert(key, new QImage(made));
    return made;
}

void MXAvatarView::setImage(const QImage &picture)
{
    const std::shared_ptr<MXTheme> t = theme();
    if (!t) {
        // Without a theme the picture cannot be prepared, so the view is cleared and draws
        // nothing.
        m_image = QImage();
        update();
        return;
    }
    const auto *row = qobject_cast<MXListView *>(parentWidget());
    m_size = sizeFor(*t, row && row->comment());
    // The plate is drawn only when the offsetMode setting equals the list's tail mode.
    const bool plate = MXUserDefaults::standard()->integerForKey(QStringLiteral("offsetMode")) == MXListMetrics::kTailMode;
    // The device pixel ratio is part of the cache key, so a view on a screen with another ratio
    // gets its own prepared image.
    m_image = preparedShared(picture, *t, m_size, plate, devicePixelRatioF());
    update();
}

void MXAvatarView::paintEvent(QPaintEvent *)
{
    // A view whose visible height is 5 or less skips painting.
    if (m_image.isNull() || visibleRegion().boundingRect().height() <= kHiddenHeight)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // At (48 - size, 0) y-up: against the right and bottom edges.
    painter.drawImage(QPointF(kMaximumSize - m_size, height() - m_size), m_image);
}
