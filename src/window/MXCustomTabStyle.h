#pragma once

#include "window/MXTabBarCell.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPalette>
#include <QRectF>
#include <QString>

class MXTabBarControl;
class QPainter;
class QPainterPath;

// The main window's tab bar look: a dark bar with a shadowed top line, thin
// dark dividers between the tabs, the selected tab a dark rounded tab hanging
// from the top edge that shows the window's own background, a 14-point icon,
// a bold title, a pill-shaped count and a close button. The bar asks it for
// every size and rectangle of its cells and for all of the drawing; it keeps
// nothing between calls. It does not follow the timeline theme.
//
// Cell geometry is in the bar's own y-down coordinates.
class MXCustomTabStyle
{
public:
    // A text as the style draws it.
    struct StyledText
    {
        QString text;
        QFont font;
        QColor color;
        QColor shadowColor;   // invalid: no shadow
        QSizeF size;          // what the text takes up
    };

    static constexpr qreal kLeftMargin = 10.0;
    static constexpr qreal kRightMargin = 24.0;
    static constexpr qreal kInset = 11.0;
    static constexpr qreal kIconSide = 14.0;
    static constexpr qreal kIndicatorSide = 16.0;
    static constexpr qreal kIndicatorSpace = 20.0;
    static constexpr qreal kBadgeHeight = 14.0;
    static constexpr qreal kBadgeMinimumWidth = 20.0;
    static constexpr qreal kBadgePadding = 8.0;
    static constexpr qreal kMinimumTitleWidth = 30.0;
    static constexpr qreal kCornerRadius = 3.0;
    // The bar is a few pixels high, so its type is sized in pixels.
    static constexpr int kTextPixelSize = 11;
    static constexpr qreal kCountKerning = -0.3;

    MXCustomTabStyle();

    QString name() const { return QStringLiteral("Metal"); }
    qreal leftMarginForTabBarControl() const { return kLeftMargin; }
    qreal rightMarginForTabBarControl() const { return kRightMargin; }

    QImage addTabButtonImage() const { return m_addTab; }
    QImage addTabButtonPressedImage() const { return m_addTabPressed; }
    QImage addTabButtonRolloverImage() const { return m_addTabRollover; }
    QImage closeButtonImage() const { return m_close; }
    QImage closeButtonPressedImage() const { return m_closePressed; }
    QImage closeButtonRolloverImage() const { return m_closeRollover; }

    QRectF closeButtonRectForTabCell(const MXTabBarCell &cell) const;
    QRectF iconRectForTabCell(const MXTabBarCell &cell) const;
    QRectF indicatorRectForTabCell(const MXTabBarCell &cell) const;
    QRectF objectCounterRectForTabCell(const MXTabBarCell &cell) const;
    qreal minimumWidthOfTabCell(const MXTabBarCell &cell) const;
    qreal desiredWidthOfTabCell(const MXTabBarCell &cell) const;

    StyledText attributedObjectCountValueForTabCell(const MXTabBarCell &cell) const;
    StyledText attributedStringValueForTabCell(const MXTabBarCell &cell) const;

    // The cell's outline and its interior.
    void drawTabCell(QPainter &painter, const MXTabBarCell &cell, const QPalette &palette) const;
    // The bar in the rectangle and every cell the bar shows.
    void drawTabBar(QPainter &painter, const MXTabBarControl &control, const QRectF &rect) const;

    // The close button's image for the mouse state of the cell.
    QImage closeImageForTabCell(const MXTabBarCell &cell) const;
    // Where the close button is drawn, and so where it is hit: the cell's
    // close rectangle for the frame less 5 points on each side.
    QRectF drawnCloseButtonRect(const MXTabBarCell &cell) const;
    // The title's rectangle inside the cell.
    QRectF titleRectForTabCell(const MXTabBarCell &cell) const;

private:
    qreal closeWidth() const;
    qreal badgeWidth(const MXTabBarCell &cell) const;
    qreal width(const MXTabBarCell &cell, qreal titleWidth) const;
    // The selected tab's outline, hanging from the bar's top edge.
    static QPainterPath selectedOutline(const MXTabBarCell &cell);
    void drawSelectedOutline(QPainter &painter, const MXTabBarCell &cell, const QPalette &palette) const;
    void drawFocusRing(QPainter &painter, const MXTabBarCell &cell, const QPalette &palette) const;
    void drawDivider(QPainter &painter, const MXTabBarCell &cell) const;
    void drawInterior(QPainter &painter, const MXTabBarCell &cell) const;
    void drawBadge(QPainter &painter, const MXTabBarCell &cell) const;
    static void drawText(QPainter &painter, const StyledText &text, const QRectF &rect, Qt::Alignment alignment);

    QImage m_close;
    QImage m_closePressed;
    QImage m_closeRollover;
    QImage m_addTab;
    QImage m_addTabPressed;
    QImage m_addTabRollover;
    QFont m_boldFont;
};
