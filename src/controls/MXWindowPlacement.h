#pragma once

class QWidget;

// Bringing a top-level window before the user, the same way for every window
// the program opens from a menu or a link.
class MXWindowPlacement
{
public:
    // Puts the window in the middle of the screen it is on.
    static void centre(QWidget *window);

    // Shows the window above the others with the keyboard, in the middle of
    // its screen unless it keeps a place of its own.
    enum Place { Centred, WhereItIs };
    static void present(QWidget *window, Place place = Centred);
};
