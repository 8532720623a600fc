#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

// Where the service clients report: one line per event, error lines marked
// by their "**Error" prefix, and the microblogging service's request
// allowance. The program's log console is one; whoever makes an engine hands
// it the sink. Without a sink, lines go to stderr, redacted.
class MXLogSink : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void log(const QString &text) = 0;
    // Marks a recent error, then logs the text as given.
    virtual void logError(const QString &text) = 0;

    // Allowance per period, from the service's rate-limit headers.
    virtual void setAvailable(qint32 available) = 0;
    // How many requests remain of the allowance.
    virtual void remaining(qint64 remaining) = 0;
    // The time the allowance is renewed, already formatted.
    virtual void resets(const QString &time) = 0;

    // The line to the sink, or to stderr when there is none.
    static void logTo(MXLogSink *sink, const QString &text);
    static void logErrorTo(MXLogSink *sink, const QString &text);
    // A redacted line on stderr, cut as the log console cuts it.
    static void printToStderr(const QString &text);
};
