#pragma once

#include <QGradientStops>
#include <QLineEdit>
#include <QMenu>
#include <QPainterPath>
#include <QPointer>

// The program's search field: a light grey-to-white capsule (or a softly
// rounded rectangle) with a dark grey outline over a one-pixel white etched
// edge, dark grey text, a magnifier that opens the search menu at its left
// and a cancel button at its right while it holds text. While it is edited
// in the front window its selection shows black text on the highlight
// colour.
//
// The field is two points taller than a plain one of its font; it takes that
// height once, when it is made.
class MXSearchFieldCell : public QLineEdit
{
    Q_OBJECT
public:
    enum BezelStyle { SquareBezel = 0, RoundedBezel = 1 };

    static constexpr int kGrowth = 2;
    static constexpr qreal kCornerRadius = 3.0;
    static constexpr int kButtonSide = 16;
    static constexpr int kCancelSide = 14;
    static constexpr int kButtonMargin = 5;
    static constexpr int kMenuArrowWidth = 6;
    static constexpr int kFontPointSize = 11;

    explicit MXSearchFieldCell(QWidget *parent = nullptr);

    BezelStyle bezelStyle() const { return m_bezelStyle; }
    void setBezelStyle(BezelStyle style);
    bool isBezeled() const { return m_bezeled; }
    void setBezeled(bool bezeled);
    bool isBordered() const { return m_bordered; }
    void setBordered(bool bordered);

    // The menu the magnifier opens (recent searches and trends).
    QMenu *searchMenu() const { return m_menu; }
    void setSearchMenu(QMenu *menu);

    // The buttons' places: the platform's places moved one point up.
    QRect searchButtonRectForBounds(const QRect &bounds) const;
    QRect cancelButtonRectForBounds(const QRect &bounds) const;

    // The outline for the bounds: a capsule for the rounded bezel, else a
    // rectangle with 3-point corners; inside the bounds less half a point,
    // three quarters of a point lower at the top and one point at the bottom.
    QRectF drawingRect(const QRectF &bounds) const;
    QPainterPath outlinePath(const QRectF &bounds) const;
    // White 0.8 at the top, white from the middle down.
    static QGradientStops fillStops();
    // The outline shows only on a bezeled or bordered field.
    bool drawsOutline() const { return m_bezeled || m_bordered; }

    QSize sizeHint() const override;

Q_SIGNALS:
    // Return was pressed: search for the text.
    void searchRequested(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateSelectionLook();
    void updateMargins();
    void paintSearchButton(QPainter &painter, const QRect &rect) const;
    void paintCancelButton(QPainter &painter, const QRect &rect) const;

    QPointer<QMenu> m_menu;
    QColor m_plainSelectedText;
    BezelStyle m_bezelStyle = RoundedBezel;
    bool m_bezeled = true;
    bool m_bordered = false;
    bool m_selectionLook = false;
};
