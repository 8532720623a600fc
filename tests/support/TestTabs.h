#pragma once

#include "window/MXTabBarControl.h"

#include <QStringList>

// What the window's tab bar shows, read as a user reads it.
namespace TestTabs {

// The labels of the tabs, left to right.
inline QStringList labels(const MXTabBarControl *bar)
{
    QStringList out;
    for (int i = 0; i < bar->count(); ++i)
        out.append(bar->tabText(i));
    return out;
}

} // namespace TestTabs
