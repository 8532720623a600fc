#pragma once

#include <QImage>
#include <QString>

#include <functional>

class QPainter;

// One picture drawn once and kept while what it shows stays the same: the
// caller names what it is drawn from (colours, sizes, states) in a key, and
// it is drawn again only when the key or the size changes.
class MXLayerCache
{
public:
    QImage image(const QString &key, const QSize &size, qreal devicePixelRatio,
                 const std::function<void(QPainter &)> &draw);
    // How many times a picture has been drawn.
    int drawn() const { return m_drawn; }

private:
    QString m_key;
    QImage m_image;
    int m_drawn = 0;
};
