/*
 * Draws one picture centred in the widget, at the place given by the static pictureRect, which
 * other code can also call. Setting the picture or its scaling repaints the widget.
 */
#include "MXImageView.h"

#include <QPainter>

MXImageView::MXImageView(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void MXImageView::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void MXImageView::setImageScaling(Scaling scaling)
{
    m_scaling = scaling;
    update();
}

QRect MXImageView::pictureRect(const QSize &picture, const QSize &view, Scaling scaling)
{
    if (picture.isEmpty() || view.isEmpty())
        return QRect();
    // Example: a 400x200 picture in a 100x100 view becomes 100x50 at (0, 25) when scaled. Unscaled
    // it stays 400x200 at (-150, -50), so its edges fall outside the view and are cut.
    const QSize size = scaling == ScaleProportionallyUpOrDown ? picture.scaled(view, Qt::KeepAspectRatio) : picture;
    return QRect(QPoint((view.width() - size.width()) / 2, (view.height() - size.height()) / 2), size);
}

void MXImageView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(pictureRect(m_image.size(), size(), m_scaling), m_image);
}
