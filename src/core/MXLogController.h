#pragma once

#include "net/MXLogSink.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QTextDocument;

// The log console: every part of the program reports what it sends and what
// goes wrong here, one timestamped line each. A line is an error line when its
// text holds "**Error" (callers add that prefix themselves) and then shows in
// red. The console also carries a meter of the microblogging service's
// remaining request allowance and the time the allowance is renewed. The
// lines live in a text document that the main window's "Log" view shows.
//
// Every text passes through redact() before it is shown or printed, so no
// token, secret, key or Authorization header ever reaches a log line; then
// it is cut to MXRedaction::kLongestLogLine, so that an answer's megabyte
// is never laid out in the console. The console keeps the newest
// kKeptLines lines, the oldest dropped first, so a program that runs for
// weeks, or a flood of lines, does not grow it without end.
class MXLogController : public MXLogSink
{
    Q_OBJECT
public:
    // The meter runs from 0 (whole allowance left) to this (none left).
    static constexpr int kMeterMaximum = 5;
    static constexpr qint32 kDefaultAvailable = 350;
    static constexpr int kKeptLines = 10000;

    explicit MXLogController(QObject *parent = nullptr);
    ~MXLogController() override;

    // The lines as shown, one paragraph each, errors in red.
    QTextDocument *document() const { return m_document; }

    void log(const QString &text) override;
    // Marks a recent error, then logs the text as given.
    void logError(const QString &text) override;

    // Allowance per period, from the service's rate-limit headers.
    void setAvailable(qint32 available) override;
    qint32 available() const { return m_available; }
    // How many requests remain of the allowance: moves the meter.
    void remaining(qint64 remaining) override;
    // The time the allowance is renewed, already formatted.
    void resets(const QString &time) override;

    bool recentError() const { return m_recentError; }
    void setRecentError(bool recentError) { m_recentError = recentError; }

    // What the console shows.
    QString text() const;
    QStringList lines() const;
    int meterValue() const { return m_meterValue; }
    QString meterToolTip() const { return m_meterToolTip; }
    QString resetText() const { return m_resetText; }

    // The text with the values of tokens, secrets, signatures, keys, logins
    // and Authorization headers replaced, and the build's credentials blanked
    // out wherever they appear.
    static QString redact(const QString &text);

    // A line for the hub's log console, or for stderr while there is none
    // (before the console is made, or in a program without the hub).
    static void write(const QString &text);
    static void writeError(const QString &text);

public Q_SLOTS:
    void clearLog();

Q_SIGNALS:
    // The line as appended, without its line break.
    void lineAdded(const QString &line, bool isError);
    // The meter's value or tool tip changed.
    void meterChanged();
    void resetTimeChanged(const QString &time);

private:
    void appendLine(const QString &line);
    void keepNewestLines();

    QTextDocument *m_document;
    qint32 m_available = kDefaultAvailable;
    bool m_recentError = false;
    int m_meterValue = 0;
    QString m_meterToolTip;
    QString m_resetText;
};
