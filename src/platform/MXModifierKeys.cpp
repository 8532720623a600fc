/*
 * Watches the left and right Shift keys through an application-wide event filter created on first
 * use. current() combines those flags with Qt's live modifier query. A test override, when set,
 * replaces the whole reading.
 */
#include "MXModifierKeys.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QObject>

namespace {

// Records whether each Shift key was last pressed or released, from key events that reach this
// application. It passes every event on.
struct Tracker : QObject
{
    bool left = false;
    bool right = false;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const bool down = event->type() == QEvent::KeyPress;
            // Compared against X11 key symbols. Where the platform reports other native codes,
            // neither flag ever changes.
            if (key->nativeVirtualKey() == MXModifierKeys::kLeftShiftSymbol)
                left = down;
            else if (key->nativeVirtualKey() == MXModifierKeys::kRightShiftSymbol)
                right = down;
        }
        return QObject::eventFilter(watched, event);
    }
};

Tracker *tracker()
{
    static Tracker *shared = nullptr;
    // Until an application object exists, nothing is tracked and current() leaves both side flags
    // false.
    if (!shared && qApp) {
        shared = new Tracker;
        shared->setParent(qApp);
        qApp->installEventFilter(shared);
    }
    return shared;
}

std::function<MXModifierKeys::State()> &override()
{
    static std::function<MXModifierKeys::State()> state;
    return state;
}

} // namespace

void MXModifierKeys::install()
{
    tracker();
}

void MXModifierKeys::setOverride(std::function<State()> state)
{
    override() = std::move(state);
}

MXModifierKeys::State MXModifierKeys::current()
{
    if (override())
        return override()();
    State state;
    state.modifiers = QGuiApplication::queryKeyboardModifiers();
    if (const Tracker *t = tracker()) {
        // A Shift released while another window had the keyboard is not seen.
        const bool shift = state.modifiers.testFlag(Qt::ShiftModifier);
        // Masking with the live Shift state means a flag left stale by a missed release stops
        // counting once Shift is up.
        state.leftShift = shift && t->left;
        state.rightShift = shift && t->right;
    }
    return state;
}

bool MXModifierKeys::shiftHeld()
{
    return current().modifiers.testFlag(Qt::ShiftModifier);
}

bool MXModifierKeys::leftShiftAlone()
{
    const State state = current();
    // Modifiers must equal Shift exactly, so Shift plus Control fails even with only the left
    // Shift down.
    return state.modifiers == Qt::ShiftModifier && state.leftShift && !state.rightShift;
}
