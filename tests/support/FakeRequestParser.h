#pragma once

#include "RecordedRequest.h"

#include <QByteArray>
#include <QList>

// Turns the bytes of one connection into complete requests. Data may arrive
// in any pieces: a byte at a time, or several pipelined requests at once.
class FakeRequestParser
{
public:
    // Adds received bytes and returns the requests they completed, in order.
    // Once the stream turns out malformed nothing more is parsed.
    QList<RecordedRequest> feed(const QByteArray &data);

    bool hasFailed() const;
    QByteArray failure() const;

    // True once per request that asked for "Expect: 100-continue" and whose
    // body has not all arrived yet when its head is complete.
    bool takeContinueRequest();

private:
    enum class Stage { Head, FixedBody, ChunkSize, ChunkData, Trailers, Failed };

    bool parseHead(qsizetype headEnd);
    bool step(QList<RecordedRequest> &done);
    void finishRequest(QList<RecordedRequest> &done);
    void fail(const QByteArray &why);
    // Index of the next "\n" at or after the read position, or -1.
    qsizetype nextLineEnd() const;
    QByteArray takeLine(qsizetype lineEnd);

    QByteArray m_buffer;
    qsizetype m_pos = 0;
    Stage m_stage = Stage::Head;
    qint64 m_remaining = 0;
    RecordedRequest m_current;
    bool m_continueWanted = false;
    QByteArray m_failure;
};
