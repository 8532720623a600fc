#pragma once

#include "MXLayerCache.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QScrollBar>

class QPainter;

// An arrow-less vertical scroller drawn wholly from pictures: a translucent
// slot along its whole length and a three-piece knob over one background
// colour that every image scroller shares. The notifications panel's lists
// use it. Scrolling, hit testing and tracking are Qt's, by the part geometry
// given here.
class MXScroller : public QScrollBar
{
    Q_OBJECT
public:
    enum Part { NoPart, KnobSlot, Knob, DecrementPage, IncrementPage, DecrementLine, IncrementLine };

    // The knob keeps this much beyond its three pictures.
    static constexpr float kKnobMargin = 10.0f;
    static constexpr float kMinimumKnobWidth = 10.0f;
    static constexpr double kSlotOpacity = 0.45;
    static constexpr double kKnobOpacity = 0.7;

    explicit MXScroller(QWidget *parent = nullptr);

    // The width a scroll view leaves for it: the slot picture's and one
    // point, whatever the control size.
    static int scrollerWidth();
    // The colour behind every image scroller; the last one set wins.
    static void setBackground(const QColor &color);
    // A view's background colour, for a caller that hands over the view.
    static void setBackground(const QWidget *view);
    static QColor background();
    // The three knob pictures' heights and the margin; the margin alone
    // until the pictures are loaded.
    static float minimumKnobHeight();

    bool isVertical() const { return orientation() == Qt::Vertical; }
    // How much of the content shows (0 when nothing scrolls) and where it
    // stands (0 at the top to 1 at the bottom).
    double knobProportion() const;
    double position() const;

    QRectF rectForPart(Part part) const;
    // The rectangle of a part in a scroller of those bounds.
    static QRectF partRect(Part part, const QRectF &bounds, double proportion, double position, bool vertical);

    QSize sizeHint() const override;
    // How many pictures of its slot and knob it has drawn so far.
    int layersDrawn() const { return m_slot.drawn() + m_knob.drawn(); }

    // Pictures drawn as the start cap, centre fill and end cap of a vertical
    // three-part image: the caps at their own height at the two ends, the
    // fill repeated between them.
    static void drawVerticalThreePart(QPainter &painter, const QRectF &rect, const QImage &top, const QImage &fill,
                                      const QImage &bottom, double opacity);
    // The slot picture every scroller shares.
    static QImage slotImage();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static void loadImages();
    void drawKnobSlot(QPainter &painter);
    void drawKnob(QPainter &painter);

    MXLayerCache m_slot;
    MXLayerCache m_knob;
};
