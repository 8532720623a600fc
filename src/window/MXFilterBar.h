#pragma once

#include "controls/MXGradientBox.h"

class MXFilterField;
class QLabel;
class QToolButton;

// The filter bar at the bottom of the main window: the field whose text
// dims the shown tab's posts that do not contain it, the number of posts
// that do, and buttons to run the filter and to close the bar. Hidden while
// no filter is in force. What the filter does is the window controller's.
class MXFilterBar : public MXGradientBox
{
    Q_OBJECT
public:
    static constexpr int kHeight = 32;

    explicit MXFilterBar(QWidget *parent = nullptr);

    MXFilterField *filterField() const { return m_field; }
    QLabel *filterCount() const { return m_count; }
    QToolButton *runButton() const { return m_run; }
    QToolButton *closeButton() const { return m_close; }

private:
    MXFilterField *m_field = nullptr;
    QLabel *m_count = nullptr;
    QToolButton *m_run = nullptr;
    QToolButton *m_close = nullptr;
};
