#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// A scripted answer of the fake web service. It stays an aggregate so tests
// can write FakeResponse{.status = 401, .body = "..."}.
struct FakeResponse
{
    int status = 200;
    // Sent as given. Content-Length is added unless present here (or
    // Transfer-Encoding is), so a test can also script a lying length.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Compress the body with gzip and add Content-Encoding: gzip.
    bool gzip = false;
    // Wait this long before answering, with the connection kept open; long
    // enough to let a client's time-out fire.
    int stallMs = 0;
    // Announce the whole length, send only the first half of the body, then
    // close the connection.
    bool closeMidAnswer = false;
    // Announce the whole length, send only the first half of the body, then
    // send nothing more on that connection while keeping it open, until the
    // client gives up.
    bool stallMidAnswer = false;
    // Instead of the body, this many filler bytes, written a piece at a
    // time as the client takes them and never held whole: an answer far
    // larger than anything a client should read. Announced by
    // Content-Length, or sent in chunks with no length when streamChunked
    // is set. The service counts what went out (FakeWebService::streamedBytes()).
    qint64 streamedBodySize = 0;
    bool streamChunked = false;

    // A body with its Content-Type, the common case.
    static FakeResponse withBody(const QByteArray &contentType, const QByteArray &body,
                                 int status = 200);
    static FakeResponse json(const QByteArray &body, int status = 200);
    static FakeResponse xml(const QByteArray &body, int status = 200);
    static FakeResponse text(const QByteArray &body, int status = 200);

    // The gzip stream of the data, as sent on the wire when gzip is set.
    static QByteArray gzipped(const QByteArray &data);
    // The reverse, for tests that read raw answers; empty on a broken stream.
    static QByteArray gunzipped(const QByteArray &data);
};
