#include "MXLogController.h"

#include "MXMurmex.h"
#include "MXSharedMurmex.h"
#include "net/MXRedaction.h"

#include <QDateTime>
#include <QFont>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

const QString kErrorMarker = QStringLiteral("**Error");
const QString kUnknownResetTime = QStringLiteral("??:??");
const QString kFontFamily = QStringLiteral("Lucida Grande");
constexpr int kFontPointSize = 11;
constexpr qreal kLineWhiteLevel = 0.1;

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
    keepNewestLines();
}

MXLogController::~MXLogController() = default;

void MXLogController::log(const QString &text)
{
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm"));
    appendLine(time + QStringLiteral(" | ") + MXRedaction::logLine(text));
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
    Q_EMIT lineAdded(line, isError);
}

void MXLogController::clearLog()
{
    m_document->clear();
    keepNewestLines();
}

// Every line ends with its line break, so the document's last block is the
// empty one after the newest line. Nobody undoes a log line: an undo stack
// would keep every line ever shown, and a clear turns it on again.
void MXLogController::keepNewestLines()
{
    m_document->setUndoRedoEnabled(false);
    m_document->setMaximumBlockCount(kKeptLines + 1);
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
        // Clamped while still a float: a huge count has no int.
        const float used = float(kMeterMaximum) - std::floor(share);
        m_meterValue = int(std::clamp(used, 0.0f, float(kMeterMaximum)));
    }
    m_meterToolTip = QStringLiteral("Remaining Requests: %1").arg(remaining);
    Q_EMIT meterChanged();
}

void MXLogController::resets(const QString &time)
{
    m_resetText = time;
    Q_EMIT resetTimeChanged(time);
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
