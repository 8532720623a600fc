/*
 * Splits one connection's byte stream into RecordedRequest values with a small state machine. feed
 * appends bytes to a buffer and calls step until no more progress is possible. step reads from the
 * read position m_pos according to the current stage, and parseHead turns a complete head into
 * method, target, headers and body framing. finishRequest hands the request over and returns to
 * the Head stage. Bytes before m_pos are consumed and dropped in bulk; malformed input moves the
 * parser to Failed through fail, after which feed returns nothing.
 */
#include "FakeRequestParser.h"

#include <QUrl>

namespace {

// Generous limits: the point is to fail loudly on garbage, not to police size.
constexpr qsizetype MaxHeadSize = 256 * 1024;
constexpr qsizetype MaxLineSize = 64 * 1024;

// Checks a comma-separated header value for a token, ignoring case and surrounding spaces, so
// "gzip, Chunked" contains "chunked".
bool listContainsToken(const QByteArray &list, const QByteArray &token)
{
    const QList<QByteArray> items = list.split(',');
    for (const QByteArray &item : items) {
        if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

QList<RecordedRequest> FakeRequestParser::feed(const QByteArray &data)
{
    QList<RecordedRequest> done;
    // After a failure, new bytes are not even buffered.
    if (m_stage == Stage::Failed)
        return done;
    m_buffer.append(data);
    // Each step consumes what it can and returns true while another step might progress; false
    // means more data is needed or the stream failed.
    while (step(done)) {
    }
    // Drop consumed bytes now and then rather than on every step, so a long
    // pipelined burst is not copied over and over.
    if (m_pos > 0 && (m_pos == m_buffer.size() || m_pos > 64 * 1024)) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    return done;
}

bool FakeRequestParser::hasFailed() const
{
    return m_stage == Stage::Failed;
}

QByteArray FakeRequestParser::failure() const
{
    return m_failure;
}

bool FakeRequestParser::takeContinueRequest()
{
    // Reading clears the flag, so the caller sends one interim answer per request.
    const bool wanted = m_continueWanted;
    m_continueWanted = false;
    return wanted;
}

qsizetype FakeRequestParser::nextLineEnd() const
{
    return m_buffer.indexOf('\n', m_pos);
}

// Returns the line up to lineEnd without its "\n" or a trailing "\r", and moves the read position
// past the "\n".
QByteArray FakeRequestParser::takeLine(qsizetype lineEnd)
{
    QByteArray line = m_buffer.mid(m_pos, lineEnd - m_pos);
    if (line.endsWith('\r'))
        line.chop(1);
    m_pos = lineEnd + 1;
    return line;
}

void FakeRequestParser::fail(const QByteArray &why)
{
    m_stage = Stage::Failed;
    m_failure = why;
    // A failed stream no longer asks for a 100 Continue.
    m_continueWanted = false;
}

bool FakeRequestParser::step(QList<RecordedRequest> &done)
{
    // Bytes buffered but not yet consumed; every stage reads only from m_pos onward.
    const qsizetype available = m_buffer.size() - m_pos;
    switch (m_stage) {
    case Stage::Head: {
        // Blank lines before a request line are allowed and ignored.
        while (m_pos < m_buffer.size()
               && (m_buffer.at(m_pos) == '\r' || m_buffer.at(m_pos) == '\n')) {
            // A "\r" not followed by "\n", or the last byte so far, is not skipped: it is left to
            // the head search, or waits for the next byte.
            if (m_buffer.at(m_pos) == '\r'
                && (m_pos + 1 >= m_buffer.size() || m_buffer.at(m_pos + 1) != '\n'))
                break;
            ++m_pos;
        }
        // The head ends at the first empty line, written "\r\n\r\n" or "\n\n".
        qsizetype searchFrom = m_pos;
        qsizetype headEnd = -1;
        // Each "\n" is tested for a following "\n" or "\r\n". For "GET / HTTP/1.1\r\n\r\n" the
        // first "\n" is at 15, 16 holds "\r" and 17 holds "\n", so headEnd is 18, the whole input.
        while (true) {
            const qsizetype lf = m_buffer.indexOf('\n', searchFrom);
            if (lf < 0)
                break;
            qsizetype next = lf + 1;
            if (next < m_buffer.size() && m_buffer.at(next) == '\r')
                ++next;
            if (next < m_buffer.size() && m_buffer.at(next) == '\n') {
                headEnd = next + 1;
                break;
            }
            searchFrom = lf + 1;
        }
        // With no end yet, the head waits for more data unless more than MaxHeadSize bytes are
        // already pending.
        if (headEnd < 0) {
            if (m_buffer.size() - m_pos > MaxHeadSize)
                fail("request head too large");
            return false;
        }
        // parseHead sets the next stage, and returning true lets feed go on to the body at once.
        return parseHead(headEnd) && m_stage != Stage::Failed;
    }
    case Stage::FixedBody: {
        // Takes as much of the announced body as is buffered; a request with no body has
        // m_remaining 0 and finishes on its first step.
        const qsizetype take = qsizetype(qMin<qint64>(m_remaining, available));
        m_current.body.append(m_buffer.constData() + m_pos, take);
        m_pos += take;
        m_remaining -= take;
        if (m_remaining > 0)
            return false;
        finishRequest(done);
        return true;
    }
    case Stage::ChunkSize: {
        const qsizetype lineEnd = nextLineEnd();
        if (lineEnd < 0) {
            if (available > MaxLineSize)
                fail("chunk size line too long");
            return false;
        }
        // Chunk extensions after ";" are dropped and the size is read as hex, so "1a;x=y"
        // announces 26 bytes. Size 0 marks the last chunk and leads to the trailers.
        QByteArray line = takeLine(lineEnd);
        const qsizetype extension = line.indexOf(';');
        if (extension >= 0)
            line.truncate(extension);
        bool ok = false;
        const qint64 size = line.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0) {
            fail("bad chunk size");
            return false;
        }
        if (size == 0) {
            m_stage = Stage::Trailers;
        } else {
            m_remaining = size;
            m_stage = Stage::ChunkData;
        }
        return true;
    }
    case Stage::ChunkData: {
        if (m_remaining > 0) {
            const qsizetype take = qsizetype(qMin<qint64>(m_remaining, available));
            m_current.body.append(m_buffer.constData() + m_pos, take);
            m_pos += take;
            m_remaining -= take;
            if (m_remaining > 0)
                return false;
        }
        // Each chunk's data is followed by its own line end.
        const qsizetype lineEnd = nextLineEnd();
        // Without a "\n" yet, at most the "\r\n" may be pending; more than two bytes means the
        // chunk ran on past its size.
        if (lineEnd < 0) {
            if (m_buffer.size() - m_pos > 2)
                fail("chunk data longer than announced");
            return false;
        }
        // Anything between the chunk's data and its line end is data beyond the announced size.
        if (!takeLine(lineEnd).isEmpty()) {
            fail("chunk data longer than announced");
            return false;
        }
        m_stage = Stage::ChunkSize;
        return true;
    }
    case Stage::Trailers: {
        const qsizetype lineEnd = nextLineEnd();
        if (lineEnd < 0) {
            if (available > MaxLineSize)
                fail("trailer line too long");
            return false;
        }
        const QByteArray line = takeLine(lineEnd);
        if (line.isEmpty()) {
            finishRequest(done);
            return true;
        }
        // Trailer fields go into the same header list as the head's fields; the empty line ends
        // the request.
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            fail("bad trailer line");
            return false;
        }
        m_current.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        return true;
    }
    case Stage::Failed:
        return false;
    }
    return false;
}

bool FakeRequestParser::parseHead(qsizetype headEnd)
{
    // Consumes the head from the buffer and starts a fresh request, whatever the result.
    const QByteArray head = m_buffer.mid(m_pos, headEnd - m_pos);
    m_pos = headEnd;
    m_current = RecordedRequest();

    // Each line loses a trailing "\r", so "\r\n" and "\n" heads read alike. The empty lines at the
    // end are dropped.
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    if (lines.isEmpty()) {
        fail("empty request head");
        return false;
    }

    // simplified() folds runs of spaces, so the line must split into exactly method, target and an
    // HTTP/1.x version.
    const QList<QByteArray> requestLine = lines.takeFirst().simplified().split(' ');
    if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/1.")) {
        fail("bad request line");
        return false;
    }
    m_current.method = requestLine.at(0);
    m_current.rawTarget = requestLine.at(1);
    m_current.version = requestLine.at(2);

    // A proxy-style absolute target still names a path on this host.
    QByteArray target = m_current.rawTarget;
    if (target.startsWith("http://") || target.startsWith("https://")) {
        const qsizetype slash = target.indexOf('/', target.indexOf("//") + 2);
        target = slash < 0 ? QByteArray("/") : target.mid(slash);
    }
    const qsizetype fragment = target.indexOf('#');
    if (fragment >= 0)
        target.truncate(fragment);
    // The query keeps its percent-encoding and excludes any fragment; only the path is decoded.
    const qsizetype question = target.indexOf('?');
    const QByteArray rawPath = question < 0 ? target : target.left(question);
    if (question >= 0)
        m_current.rawQuery = target.mid(question + 1);
    m_current.path = QUrl::fromPercentEncoding(rawPath);

    for (const QByteArray &line : std::as_const(lines)) {
        if ((line.startsWith(' ') || line.startsWith('\t')) && !m_current.headers.isEmpty()) {
            // Obsolete folding continues the previous header's value.
            m_current.headers.last().second += ' ' + line.trimmed();
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        // A header line needs a name before its colon; a continuation line before any header also
        // fails here.
        if (colon <= 0) {
            fail("bad header line");
            return false;
        }
        m_current.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }

    // Chunked framing wins over Content-Length when both are sent.
    const QList<QByteArray> encodings = m_current.headerValues("Transfer-Encoding");
    bool chunked = false;
    for (const QByteArray &encoding : encodings)
        chunked = chunked || listContainsToken(encoding, "chunked");

    const bool wantsContinue = listContainsToken(m_current.header("Expect"), "100-continue");
    if (chunked) {
        m_stage = Stage::ChunkSize;
        // A chunked request that expects 100-continue always asks for it, since its end is not
        // known yet.
        m_continueWanted = wantsContinue;
        return true;
    }
    if (m_current.hasHeader("Content-Length")) {
        bool ok = false;
        const qint64 length = m_current.header("Content-Length").trimmed().toLongLong(&ok);
        if (!ok || length < 0) {
            fail("bad Content-Length");
            return false;
        }
        m_remaining = length;
        m_stage = Stage::FixedBody;
        // Asks only when the body is not all buffered: with Content-Length 10 and 4 body bytes
        // already here, 10 > 4 and the client is told to continue.
        m_continueWanted = wantsContinue && length > m_buffer.size() - m_pos;
        return true;
    }
    // No framing means no body.
    m_remaining = 0;
    m_stage = Stage::FixedBody;
    return true;
}

// Hands over the finished request and resets for the next one; m_pos stays put, so a pipelined
// request already in the buffer is parsed by the next step.
void FakeRequestParser::finishRequest(QList<RecordedRequest> &done)
{
    done.append(std::move(m_current));
    m_current = RecordedRequest();
    m_stage = Stage::Head;
    m_remaining = 0;
    m_continueWanted = false;
}
