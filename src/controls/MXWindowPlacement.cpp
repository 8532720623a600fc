#include "MXWindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void MXWindowPlacement::centre(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // A window never shown nor sized yet still has Qt's default size; it
    // takes its layout's size only when shown. Take it now, as showing would,
    // so that what is centred is the window the user will see.
    if (!window->isVisible() && !window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

void MXWindowPlacement::present(QWidget *window, Place place)
{
    if (place == Centred)
        centre(window);
    window->show();
    window->raise();
    window->activateWindow();
}
