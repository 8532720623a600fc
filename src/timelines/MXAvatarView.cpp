#include "MXAvatarView.h"

#include "MXListMetrics.h"
#include "MXListView.h"
#include "core/MXMurmex.h"
#include "core/MXSharedMurmex.h"
#include "core/MXTheme.h"
#include "platform/MXShadow.h"
#include "platform/MXUserDefaults.h"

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
    if (auto *row = qobject_cast<MXListView *>(parentWidget()); row && row->targetTheme())
        return row->targetTheme();
    MXMurmex *hub = murmex();
    return hub ? hub->currentTheme() : nullptr;
}

int MXAvatarView::sizeFor(const MXTheme &theme, bool comment)
{
    const int size = qMin(theme.imageSize(), kMaximumSize);
    return comment ? int(std::floor(kCommentScale * size)) : size;
}

QImage MXAvatarView::prepare(const QImage &picture, const MXTheme &theme, int size, bool plate, qreal ratio)
{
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
            QTransform place = QTransform::fromTranslate(box.x(), box.y());
            place.scale(1.0 / ratio, 1.0 / ratio);
            brush.setTransform(place);
            painter.fillPath(shape, brush);
        }
    }
    QImage shown = canvas.scaled(QSize(size, size) * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    shown.setDevicePixelRatio(ratio);
    return shown;
}

void MXAvatarView::setImage(const QImage &picture)
{
    const std::shared_ptr<MXTheme> t = theme();
    if (!t) {
        m_image = QImage();
        update();
        return;
    }
    const auto *row = qobject_cast<MXListView *>(parentWidget());
    m_size = sizeFor(*t, row && row->comment());
    const bool plate = MXUserDefaults::standard()->integerForKey(QStringLiteral("offsetMode")) == MXListMetrics::kTailMode;
    m_image = prepare(picture, *t, m_size, plate, devicePixelRatioF());
    update();
}

void MXAvatarView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull() || visibleRegion().boundingRect().height() <= kHiddenHeight)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // At (48 - size, 0) y-up: against the right and bottom edges.
    painter.drawImage(QPointF(kMaximumSize - m_size, height() - m_size), m_image);
}
