#pragma once

#include <QPointer>
#include <QRectF>
#include <QString>

class MXTab;

// One cell of the tab bar as the bar hands it to its drawing style: where it
// stands, what it shows and how the mouse is over it. The represented tab
// gives the style the icon.
struct MXTabBarCell
{
    QRectF frame;
    bool hasCloseButton = false;
    bool closeButtonSuppressed = false;
    bool closeButtonOver = false;
    bool closeButtonPressed = false;
    bool hasIcon = false;
    qint32 count = 0;
    // The busy indicator shows.
    bool isProcessing = false;
    // 1 when the cell is the selected one.
    int state = 0;
    // The mouse is over the cell.
    bool highlighted = false;
    bool isInOverflowMenu = false;
    // The cell to the right is the selected one.
    bool rightNeighbourSelected = false;
    // The bar has the keyboard and this is the selected cell: the style
    // rings it.
    bool showsFocusRing = false;
    QString stringValue;
    QPointer<MXTab> representedObject;

    bool isSelected() const { return state == 1; }
    bool closeButtonShows() const { return hasCloseButton && !closeButtonSuppressed; }
};
