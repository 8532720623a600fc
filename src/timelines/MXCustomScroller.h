#pragma once

#include "MXLayerCache.h"
#include "platform/MXShadow.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QScrollBar>
#include <QStyle>

#include <memory>

class MXScrollerTheme;
class QPainter;

// The vertical scroller of a timeline when themed scrollers are on: a rounded
// pill knob, a slot drawn from the shared slot picture, and arrow buttons with
// round notches where they meet the slot, all in the colours of the current
// scroller theme over the list background of the current timeline theme. By
// default ("DoubleMax") both arrows stand together at the bottom; any other
// arrangement has one at each end. Scrolling, hit testing and tracking are
// Qt's, by the part geometry given here.
//
// Geometry is in the scroller's own y-down coordinates.
class MXCustomScroller : public QScrollBar
{
    Q_OBJECT
public:
    static constexpr int kWidth = 15;
    static constexpr int kArrowHeight = 16;
    static constexpr int kMinimumKnobHeight = 20;
    // The lowest 40 points get a line at their left edge.
    static constexpr int kBottomLine = 40;
    // Room around the knob's picture for its shadow.
    static constexpr int kKnobMargin = 4;

    enum class UsableParts { None, ArrowsOnly, All };

    struct Parts
    {
        UsableParts usable = UsableParts::None;
        QRectF slot;
        QRectF knob;
        QRectF decrementPage;
        QRectF incrementPage;
        QRectF decrementLine;
        QRectF incrementLine;
    };

    MXCustomScroller(QWidget *parent = nullptr);

    // The system-wide arrow arrangement: "DoubleMax" (both at the bottom)
    // unless the settings say otherwise.
    QString arrowPosition() const { return m_arrowPosition; }
    bool arrowsTogether() const;

    // Which parts fit in a scroller of this length: all when both arrows,
    // half an arrow's width and the knob fit; only the arrows when they do;
    // else none.
    static UsableParts usableParts(double length);
    // Every part for the bounds, knob proportion and position.
    static Parts parts(const QRectF &bounds, double proportion, double position, bool arrowsTogether);
    Parts currentParts() const;
    double knobProportion() const;

    // The shapes drawn, for the bounds and parts given.
    static QPainterPath topCapPath(const QRectF &bounds);
    static QPainterPath knobPath(const QRectF &knob);
    static QPainterPath decrementButtonPath(const QRectF &line, bool together);
    static QPainterPath incrementButtonPath(const QRectF &line, bool together);
    static QPainterPath arrowGlyph(const QRectF &line, bool up);

    // How many pictures of its parts the scroller has drawn so far.
    int layersDrawn() const { return m_under.drawn() + m_knob.drawn() + m_arrows.drawn(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Colors;
    Colors colors() const;
    void drawKnobSlotInRect(QPainter &painter, const QRectF &rect, const Colors &colors) const;
    void drawKnob(QPainter &painter, const QRectF &knob, const Colors &colors) const;
    void drawDecrementArrow(QPainter &painter, const QRectF &line, bool pressed, const Colors &colors) const;
    void drawIncrementArrow(QPainter &painter, const QRectF &line, bool pressed, const Colors &colors) const;
    // The main window this scroller stands in is being resized.
    bool windowIsResizing() const;

    QString m_arrowPosition;
    QStyle::SubControl m_pressedPart = QStyle::SC_None;
    MXLayerCache m_under;
    MXLayerCache m_knob;
    MXLayerCache m_arrows;
    MXShadow m_topShadow;
    MXShadow m_botShadow;
    MXShadow m_knobShadow;
};
