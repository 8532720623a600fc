/*
 * Builds scripted responses with a Content-Type header, and converts bodies to and from gzip with
 * zlib.
 */
#include "FakeResponse.h"

#include <zlib.h>

// Content-Type becomes the only header in the list; gzip, stalling and the other options keep
// their defaults.
FakeResponse FakeResponse::withBody(const QByteArray &contentType, const QByteArray &body,
                                    int status)
{
    FakeResponse response;
    response.status = status;
    response.headers.append({QByteArrayLiteral("Content-Type"), contentType});
    response.body = body;
    return response;
}

FakeResponse FakeResponse::json(const QByteArray &body, int status)
{
    return withBody(QByteArrayLiteral("application/json; charset=utf-8"), body, status);
}

FakeResponse FakeResponse::xml(const QByteArray &body, int status)
{
    return withBody(QByteArrayLiteral("application/xml; charset=utf-8"), body, status);
}

FakeResponse FakeResponse::text(const QByteArray &body, int status)
{
    return withBody(QByteArrayLiteral("text/plain; charset=utf-8"), body, status);
}

QByteArray FakeResponse::gzipped(const QByteArray &data)
{
    z_stream stream{};
    // 16 + MAX_WBITS asks zlib for a gzip header and trailer instead of zlib's own.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        return {};

    QByteArray out;
    // deflateBound plus some slack fits the whole output, so one deflate call with Z_FINISH is
    // expected to end the stream; any other result gives an empty array. Empty input still yields
    // a gzip header and trailer.
    out.resize(qsizetype(deflateBound(&stream, uLong(data.size()))) + 32);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const qsizetype written = qsizetype(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        return {};
    out.truncate(written);
    return out;
}

QByteArray FakeResponse::gunzipped(const QByteArray &data)
{
    z_stream stream{};
    // Inflates in 16 KiB pieces, appending each piece's output, until the stream ends or fails.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return {};

    QByteArray out;
    char chunk[16384];
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_OK || result == Z_STREAM_END)
            out.append(chunk, qsizetype(sizeof chunk - stream.avail_out));
        // Input used up with room left in the output means the data stopped before the gzip
        // trailer; result stays Z_OK and an empty array is returned.
        if (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)
            break; // input ran out before the end of the stream
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}
