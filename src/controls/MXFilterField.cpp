/*
 * Keeps the keyboard focus in the filter field while its bar is visible. Tab and Backtab are
 * swallowed, and a loss of focus by mouse, Tab, Backtab or an unspecified reason is undone on the
 * next event-loop turn. Return or Enter releases the focus by clearing it with m_releasing set, so
 * focusOutEvent lets it go.
 */
#include "MXFilterField.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

MXFilterField::MXFilterField(QWidget *parent)
    : QLineEdit(parent)
{
}

QWidget *MXFilterField::filterBar() const
{
    return m_bar ? m_bar.data() : parentWidget();
}

bool MXFilterField::holdsFocus() const
{
    QWidget *bar = filterBar();
    return bar && bar->isVisible();
}

void MXFilterField::keyPressEvent(QKeyEvent *event)
{
    const bool ends = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QLineEdit::keyPressEvent(event);
    if (!ends)
        return;
    // Set only around clearFocus, whose focus-out would otherwise be taken back.
    m_releasing = true;
    clearFocus();
    m_releasing = false;
}

bool MXFilterField::focusNextPrevChild(bool next)
{
    // Tab stays in the field while the bar is shown.
    return holdsFocus() ? true : QLineEdit::focusNextPrevChild(next);
}

void MXFilterField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (m_releasing || !holdsFocus())
        return;
    switch (event->reason()) {
    case Qt::MouseFocusReason:
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::OtherFocusReason:
        // Focus cannot be refused in Qt; take it back once the change is done.
        QTimer::singleShot(0, this, [this] {
            // Checked again when the timer fires, because the bar may have been hidden in the
            // meantime.
            if (holdsFocus())
                setFocus(Qt::OtherFocusReason);
        });
        break;
    default:
        break;
    }
}
