#pragma once

#include <QIconEngine>
#include <QSizeF>

#include <functional>

// An icon drawn anew for every size and pixel ratio it is asked for, so the
// tray's counts stay sharp wherever the panel shows them. It paints a picture
// composed in its own coordinates, scaled to fit and centred.
class MXStatusIconEngine : public QIconEngine
{
public:
    using Painter = std::function<void(QPainter &)>;

    // composed: the size the painter draws in; natural: the size the icon
    // offers to be shown at.
    MXStatusIconEngine(const QSizeF &composed, const QSize &natural, Painter painter);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QString key() const override;
    QIconEngine *clone() const override;

private:
    QSizeF m_composed;
    QSize m_natural;
    Painter m_painter;
};
