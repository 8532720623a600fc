#pragma once

#include <QPointer>
#include <QWidget>

class MXLogController;
class QLabel;
class QPlainTextEdit;
class QProgressBar;

// The "Log" view the main window's pop-up shows: the log console's lines in a
// read-only text view that keeps its newest line in sight, the meter of the
// request allowance, the time the allowance is renewed and a Clear button.
// It only shows what the log controller records.
class MXLogView : public QWidget
{
    Q_OBJECT
public:
    explicit MXLogView(MXLogController *log, QWidget *parent = nullptr);

private:
    void scrollToEnd();
    void showMeter();
    void showResetTime();

    QPointer<MXLogController> m_log;
    QPlainTextEdit *m_console = nullptr;
    QProgressBar *m_requestLimit = nullptr;
    QLabel *m_resetTime = nullptr;
};
