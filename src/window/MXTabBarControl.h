#pragma once

#include "MXTabBarCell.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

class MXCustomTabStyle;
class MXTab;
class QMenu;
class QToolButton;

// The bar of tabs above the list area. It keeps one cell per tab, lays the
// cells out between the style's margins at the widths the style asks for,
// and leaves every rectangle and all of the drawing to its style. It follows
// each tab's busy flag, unread count and icon, and shows a spinning indicator
// where the style places it while a tab is busy. Cells that do not fit go
// into a menu behind a button in the right margin.
//
// A click on a cell selects it; a click on its close button asks for it to be
// closed (tabCloseRequested); the window decides and then removes it.
//
// The keyboard reaches the bar with Tab while it holds a cell; the style then
// rings the selected cell. Left and Right select the neighbouring cell, Home
// and End the first and the last.
class MXTabBarControl : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 22;
    static constexpr int kDefaultMinimumCellWidth = 100;
    static constexpr int kOptimumCellWidth = 130;
    static constexpr int kMaximumCellWidth = 280;
    // The style's desired width leaves the title this much less room than
    // its interior takes; a cell wider by it shows the whole title.
    static constexpr int kTitleSlack = 8;
    static constexpr int kSpinnerStepMs = 80;

    explicit MXTabBarControl(QWidget *parent = nullptr);
    ~MXTabBarControl() override;

    void setStyle(std::unique_ptr<MXCustomTabStyle> style);
    const MXCustomTabStyle *tabStyle() const { return m_style.get(); }
    void setCellMinWidth(int width);
    int cellMinWidth() const { return m_cellMinWidth; }

    // Adds a cell for the tab at the end; answers its index. The first cell
    // of an empty bar becomes the selected one.
    int addTab(MXTab *tab, const QString &label);
    // Removes the cell; when it was the selected one, its right neighbour
    // (else its left one) is selected.
    void removeTab(int index);
    int count() const { return int(m_items.size()); }
    QString tabText(int index) const;
    void setTabText(int index, const QString &label);
    QIcon tabIcon(int index) const;
    MXTab *tabAt(int index) const;

    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);

    // A cell with no close button (hasCloseButton false), or one whose button
    // is hidden (suppressed), cannot be closed from the bar.
    void setCloseButton(int index, bool hasCloseButton, bool suppressed);
    bool closeButtonShows(int index) const;

    // The cells as the style sees them, with their frames.
    QList<MXTabBarCell> cells() const;
    QRect tabRect(int index) const;
    // The cell under the point, or -1 (cells in the overflow menu included
    // as -1).
    int tabAt(const QPoint &point) const;
    // Where the close button of the cell is drawn and hit.
    QRect closeButtonRect(int index) const;
    bool isInOverflowMenu(int index) const;
    QToolButton *overflowButton() const { return m_overflowButton; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void currentChanged(int index);
    void tabCloseRequested(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    struct Item
    {
        QPointer<MXTab> tab;
        QString label;
        bool hasCloseButton = true;
        bool closeButtonSuppressed = false;
        QRectF frame;
        bool overflow = false;
    };

    MXTabBarCell cellFor(int index) const;
    void layoutCells();
    void watch(MXTab *tab);
    void tabChanged();
    void updateSpinner();
    void showOverflowMenu();
    void setHover(int index, bool overClose);
    // The bar takes the keyboard only while it has a cell to show it on,
    // and tells a screen reader which tab is selected.
    void followCells();

    std::unique_ptr<MXCustomTabStyle> m_style;
    QList<Item> m_items;
    QToolButton *m_overflowButton = nullptr;
    QTimer m_spinner;
    int m_spinnerStep = 0;
    int m_current = -1;
    int m_cellMinWidth = kDefaultMinimumCellWidth;
    int m_hover = -1;
    bool m_hoverClose = false;
    int m_pressedClose = -1;
};
