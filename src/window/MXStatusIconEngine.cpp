#include "MXStatusIconEngine.h"

#include <QPainter>
#include <QPixmap>

MXStatusIconEngine::MXStatusIconEngine(const QSizeF &composed, const QSize &natural, Painter painter)
    : m_composed(composed)
    , m_natural(natural)
    , m_painter(std::move(painter))
{
}

void MXStatusIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    Q_UNUSED(mode);
    Q_UNUSED(state);
    if (m_composed.isEmpty() || rect.isEmpty())
        return;
    const qreal scale = qMin(rect.width() / m_composed.width(), rect.height() / m_composed.height());
    const QSizeF shown = m_composed * scale;
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    painter->translate(rect.x() + (rect.width() - shown.width()) / 2, rect.y() + (rect.height() - shown.height()) / 2);
    painter->scale(scale, scale);
    m_painter(*painter);
    painter->restore();
}

QPixmap MXStatusIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return picture;
}

QSize MXStatusIconEngine::actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    Q_UNUSED(mode);
    Q_UNUSED(state);
    return size;
}

QList<QSize> MXStatusIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state)
{
    Q_UNUSED(mode);
    Q_UNUSED(state);
    return {m_natural};
}

QString MXStatusIconEngine::key() const
{
    return QStringLiteral("MXStatusIconEngine");
}

QIconEngine *MXStatusIconEngine::clone() const
{
    return new MXStatusIconEngine(*this);
}
