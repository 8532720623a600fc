#pragma once

#include <QtGlobal>
#include <qnamespace.h>

#include <functional>

// Which modifier keys are held now, for the tab factory's "open in the
// background" rule. Qt's modifiers do not tell the left Shift key from the
// right one, so a tracker watches the Shift keys' native codes.
class MXModifierKeys
{
public:
    struct State
    {
        Qt::KeyboardModifiers modifiers;
        bool leftShift = false;
        bool rightShift = false;
    };

    // Starts watching the Shift keys (once per application).
    static void install();
    static State current();
    // Tests decide what is held; an empty function reads the keyboard again.
    static void setOverride(std::function<State()> state);

    // Shift is held, whatever else is.
    static bool shiftHeld();
    // The left Shift key is held and nothing else.
    static bool leftShiftAlone();

    // X11 key symbols of the two Shift keys.
    static constexpr quint32 kLeftShiftSymbol = 0xffe1;
    static constexpr quint32 kRightShiftSymbol = 0xffe2;
};
