#include "MXLogView.h"

#include "core/MXLogController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

constexpr int kViewWidth = 420;
constexpr int kViewHeight = 260;
constexpr int kMeterWidth = 90;

} // namespace

MXLogView::MXLogView(MXLogController *log, QWidget *parent)
    : QWidget(parent)
    , m_log(log)
{
    setObjectName(QStringLiteral("Log"));
    resize(kViewWidth, kViewHeight);

    // A plain-text view lays out only the lines it shows: the console drops
    // its oldest line for each new one once it is full, which would make a
    // rich-text view lay every line out again.
    m_console = new QPlainTextEdit;
    m_console->setObjectName(QStringLiteral("console"));
    m_console->setReadOnly(true);
    // With the keyboard the console shows its caret, which the arrows move
    // from line to line, and Shift with them selects lines to copy.
    m_console->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    if (log) {
        QTextDocument *lines = log->document();
        if (!qobject_cast<QPlainTextDocumentLayout *>(lines->documentLayout()))
            lines->setDocumentLayout(new QPlainTextDocumentLayout(lines));
        m_console->setDocument(lines);
    }

    m_requestLimit = new QProgressBar;
    m_requestLimit->setObjectName(QStringLiteral("requestLimit"));
    m_requestLimit->setRange(0, MXLogController::kMeterMaximum);
    m_requestLimit->setTextVisible(false);
    m_requestLimit->setFixedWidth(kMeterWidth);

    m_resetTime = new QLabel;
    m_resetTime->setObjectName(QStringLiteral("resetTime"));

    auto *clear = new QPushButton(tr("Clear"));
    clear->setObjectName(QStringLiteral("clearButton"));

    auto *bar = new QHBoxLayout;
    bar->addWidget(m_requestLimit);
    bar->addWidget(m_resetTime);
    bar->addStretch();
    bar->addWidget(clear);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_console);
    layout->addLayout(bar);

    if (!log)
        return;
    connect(clear, &QPushButton::clicked, log, &MXLogController::clearLog);
    connect(log, &MXLogController::lineAdded, this, &MXLogView::scrollToEnd);
    connect(log, &MXLogController::meterChanged, this, &MXLogView::showMeter);
    connect(log, &MXLogController::resetTimeChanged, this, &MXLogView::showResetTime);
    showMeter();
    showResetTime();
}

void MXLogView::scrollToEnd()
{
    m_console->moveCursor(QTextCursor::End);
    m_console->ensureCursorVisible();
    // Hidden, the view has no height to reckon the bar's end with: the end
    // would put the empty last line at the top when it opens.
    if (m_console->isVisible()) {
        QScrollBar *bar = m_console->verticalScrollBar();
        bar->setValue(bar->maximum());
    }
}

void MXLogView::showMeter()
{
    if (!m_log)
        return;
    m_requestLimit->setValue(m_log->meterValue());
    m_requestLimit->setToolTip(m_log->meterToolTip());
}

void MXLogView::showResetTime()
{
    if (m_log)
        m_resetTime->setText(m_log->resetText());
}
