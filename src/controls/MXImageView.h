#pragma once

#include <QImage>
#include <QWidget>

// Shows one picture, either scaled up or down to fit with its proportions
// kept, or at its own size, centred and cut at the edges.
class MXImageView : public QWidget
{
    Q_OBJECT
public:
    // The two scalings a user switches between.
    enum Scaling {
        ScaleNone = 2,
        ScaleProportionallyUpOrDown = 3,
    };

    explicit MXImageView(QWidget *parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    Scaling imageScaling() const { return m_scaling; }
    void setImageScaling(Scaling scaling);

    // Where the picture stands in a view of this size.
    static QRect pictureRect(const QSize &picture, const QSize &view, Scaling scaling);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    Scaling m_scaling = ScaleProportionallyUpOrDown;
};
