#pragma once

#include <QImage>
#include <QWidget>

// A still picture standing in for something live: a snapshot of a list while
// the window is resized or one list slides in for another, or an image. Only
// the picture is moved and drawn.
class MXView : public QWidget
{
    Q_OBJECT
public:
    explicit MXView(QWidget *parent = nullptr);

    // The snapshot, in logical size (its device pixel ratio is kept).
    QImage displayRep() const { return m_displayRep; }
    void setDisplayRep(const QImage &snapshot);
    // Drawn when there is no snapshot.
    QImage displayImage() const { return m_displayImage; }
    void setDisplayImage(const QImage &image);
    // Top-anchored: the snapshot at full width along the top edge at its own
    // height, instead of filling the view.
    bool centered() const { return m_centered; }
    void setCentered(bool centered);
    // Top-anchored and scaled: the snapshot's height stretched by the view's
    // height over the visible height of the view it stands in.
    bool scaled() const { return m_scaled; }
    void setScaled(bool scaled);

    // Where the snapshot is drawn in top-anchored mode, y-down.
    QRectF anchoredRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_displayRep;
    QImage m_displayImage;
    bool m_centered = false;
    bool m_scaled = false;
};
