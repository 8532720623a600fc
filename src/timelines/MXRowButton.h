#pragma once

#include <QAbstractButton>

// A row's small picture button (unread marker, reply, like, actions): just
// its picture, at an opacity of its own, so that forty rows of four buttons
// stay light.
class MXRowButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kSize = 16;

    explicit MXRowButton(QWidget *parent = nullptr);

    void setImage(const QIcon &image);
    QIcon image() const { return icon(); }
    // The picture's opacity (the like button shows 0.4 until liked).
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_opacity = 1.0;
};
