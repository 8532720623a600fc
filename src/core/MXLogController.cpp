#include "MXLogController.h"

#include "net/MXRedaction.h"
#include "MXMurmex.h"
#include "MXSharedMurmex.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kErrorMarker = QStringLiteral("**Error");
const QString kUnknownResetTime = QStringLiteral("??:??");
const QString kFontFamily = QStringLiteral("Lucida Grande");
constexpr int kFontPointSize = 11;
constexpr qreal kLineWhiteLevel = 0.1;
constexpr int kViewWidth = 420;
constexpr int kViewHeight = 260;
constexpr int kMeterWidth = 90;

MXLogController *hubLogController()
{
    MXMurmex *hub = murmex();
    return hub ? hub->logController() : nullptr;
}

} // namespace

MXLogController::MXLogController(QObject *parent)
    : MXLogSink(parent)
    , m_document(new QTextDocument(this))
    , m_resetText(kUnknownResetTime)
{
}

// The view is a top-level widget of ours; it goes before the document it shows.
MXLogController::~MXLogController() = default;

void MXLogController::loadView()
{
    if (m_view)
        return;
    buildView();
    showMeter();
    m_resetTime->setText(m_resetText);
}

QWidget *MXLogController::logView() const
{
    return m_view.get();
}

void MXLogController::buildView()
{
    m_view = std::make_unique<QWidget>();
    m_view->setObjectName(QStringLiteral("Log"));
    m_view->resize(kViewWidth, kViewHeight);

    m_console = new QTextEdit;
    m_console->setObjectName(QStringLiteral("console"));
    m_console->setReadOnly(true);
    m_console->setDocument(m_document);

    m_requestLimit = new QProgressBar;
    m_requestLimit->setObjectName(QStringLiteral("requestLimit"));
    m_requestLimit->setRange(0, kMeterMaximum);
    m_requestLimit->setTextVisible(false);
    m_requestLimit->setFixedWidth(kMeterWidth);

    m_resetTime = new QLabel;
    m_resetTime->setObjectName(QStringLiteral("resetTime"));

    auto *clear = new QPushButton(tr("Clear"));
    clear->setObjectName(QStringLiteral("clearButton"));
    connect(clear, &QPushButton::clicked, this, &MXLogController::clearLog);

    auto *bar = new QHBoxLayout;
    bar->addWidget(m_requestLimit);
    bar->addWidget(m_resetTime);
    bar->addStretch();
    bar->addWidget(clear);

    auto *layout = new QVBoxLayout(m_view.get());
    layout->addWidget(m_console);
    layout->addLayout(bar);
}

void MXLogController::log(const QString &text)
{
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm"));
    appendLine(time + QStringLiteral(" | ") + redact(text));
}

void MXLogController::logError(const QString &text)
{
    m_recentError = true;
    log(text);
}

void MXLogController::appendLine(const QString &line)
{
    const bool isError = line.contains(kErrorMarker);
    QTextCharFormat format;
    format.setFont(QFont(kFontFamily, kFontPointSize));
    format.setForeground(isError ? QColor(Qt::red) : QColor::fromRgbF(kLineWhiteLevel, kLineWhiteLevel,
                                                                      kLineWhiteLevel, 1.0));
    QTextCursor cursor(m_document);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(line + QLatin1Char('\n'), format);
    scrollToEnd();
    Q_EMIT lineAdded(line, isError);
}

void MXLogController::scrollToEnd()
{
    if (!m_console)
        return;
    m_console->moveCursor(QTextCursor::End);
    QScrollBar *bar = m_console->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void MXLogController::clearLog()
{
    m_document->clear();
}

QString MXLogController::text() const
{
    return m_document->toPlainText();
}

QStringList MXLogController::lines() const
{
    return text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void MXLogController::setAvailable(qint32 available)
{
    m_available = available;
}

void MXLogController::remaining(qint64 remaining)
{
    // The meter shows how much of the allowance is used up, in fifths,
    // computed in single precision as the meter always has been. A limit of
    // zero would divide by zero: the meter then keeps its value.
    if (m_available > 0) {
        const float share = float(remaining) / float(m_available) * 10.0f * 0.5f;
        m_meterValue = qBound(0, kMeterMaximum - int(std::floor(share)), kMeterMaximum);
    }
    m_meterToolTip = QStringLiteral("Remaining Requests: %1").arg(remaining);
    showMeter();
}

void MXLogController::showMeter()
{
    if (!m_requestLimit)
        return;
    m_requestLimit->setValue(m_meterValue);
    m_requestLimit->setToolTip(m_meterToolTip);
}

void MXLogController::resets(const QString &time)
{
    m_resetText = time;
    if (m_resetTime)
        m_resetTime->setText(time);
}

QString MXLogController::redact(const QString &text)
{
    return MXRedaction::redact(text);
}

void MXLogController::write(const QString &text)
{
    if (MXLogController *console = hubLogController())
        console->log(text);
    else
        MXLogSink::printToStderr(text);
}

void MXLogController::writeError(const QString &text)
{
    if (MXLogController *console = hubLogController())
        console->logError(text);
    else
        MXLogSink::printToStderr(text);
}
