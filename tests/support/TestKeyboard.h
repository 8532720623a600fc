#pragma once

#include <QTest>
#include <QWidget>

namespace TestKeyboard {

// Shows the window, active, with the keyboard in the widget, as a user
// typing there would have it; false when the window system would not.
inline bool showWithFocusIn(QWidget &window, QWidget *widget)
{
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        return false;
    widget->setFocus(Qt::OtherFocusReason);
    return widget->hasFocus();
}

} // namespace TestKeyboard
