/*
 * Routes a log or error line to the sink, or, when there is none, prints it to stderr redacted and
 * cut.
 */
#include "MXLogSink.h"

#include "MXRedaction.h"

#include <cstdio>

void MXLogSink::logTo(MXLogSink *sink, const QString &text)
{
    if (sink)
        sink->log(text);
    else
        printToStderr(text);
}

void MXLogSink::logErrorTo(MXLogSink *sink, const QString &text)
{
    // Without a sink, error lines reach stderr exactly as plain lines do, with nothing marking
    // them.
    if (sink)
        sink->logError(text);
    else
        printToStderr(text);
}

void MXLogSink::printToStderr(const QString &text)
{
    std::fprintf(stderr, "%s\n", MXRedaction::logLine(text).toLocal8Bit().constData());
}
