#include "MXWindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void MXWindowPlacement::centre(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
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
