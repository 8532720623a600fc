/*
 * Serves one accepted socket: onReadyRead feeds incoming bytes to the parser, asks the dispatcher
 * for each complete request's answer and queues it, and answerNext writes queued answers strictly
 * in order. A stalled answer holds the queue behind a timer, and a streamed body holds it until
 * pumpStream, driven by bytesWritten, has written all its filler. Once m_closing is set, nothing
 * more is written and new bytes are read but discarded.
 */
#include "FakeWebConnection.h"

#include <QPointer>
#include <QSslSocket>
#include <QTimer>

namespace {

// Reason phrase for the status line; an unlisted code gets the generic "Status", e.g. 418 gives
// "HTTP/1.1 418 Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 413: return "Payload Too Large";
    case 420: return "Enhance Your Calm";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

bool hasHeader(const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &name)
{
    for (const auto &field : headers) {
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Checks every field of this name, split on commas, trimmed and compared without case:
// "Connection: Keep-Alive, Upgrade" holds "keep-alive".
bool headerHasToken(const QList<QPair<QByteArray, QByteArray>> &headers,
                    const QByteArray &name, const QByteArray &token)
{
    for (const auto &field : headers) {
        if (field.first.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const QList<QByteArray> items = field.second.split(',');
        for (const QByteArray &item : items) {
            if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

} // namespace

FakeWebConnection::FakeWebConnection(QTcpSocket *socket, Dispatcher dispatcher, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_dispatcher(std::move(dispatcher))
{
    m_socket->setParent(this);
    connect(m_socket, &QTcpSocket::readyRead, this, &FakeWebConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &FakeWebConnection::onDisconnected);
    // Bytes may have arrived before anyone listened for readyRead.
    if (m_socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &FakeWebConnection::onReadyRead);
}

FakeWebConnection::~FakeWebConnection()
{
    // The socket is a child and dies after this; it must not call back in here.
    m_socket->disconnect(this);
}

// If the socket is unconnected after disconnectFromHost, onDisconnected is called directly; its
// m_gone guard keeps closed() from being reported twice should the signal have fired as well.
void FakeWebConnection::close()
{
    m_pending.clear();
    m_closing = true;
    m_socket->disconnectFromHost();
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        onDisconnected();
}

void FakeWebConnection::onReadyRead()
{
    // The socket is always drained, but once closing the bytes are thrown away unparsed.
    const QByteArray data = m_socket->readAll();
    if (m_closing)
        return;
    // One read may complete none, one or several pipelined requests; each is marked with whether
    // its socket was encrypted at that moment.
    QList<RecordedRequest> requests = m_parser.feed(data);
    const auto *tls = qobject_cast<const QSslSocket *>(m_socket);
    for (RecordedRequest &request : requests)
        request.encrypted = tls && tls->isEncrypted();

    // The dispatcher tells the test about each request, and a test may well
    // tear the service down from there.
    const QPointer<FakeWebConnection> alive(this);
    for (const RecordedRequest &request : requests) {
        const bool headOnly = request.method == "HEAD";
        // HTTP/1.0 closes unless the client asks for keep-alive; later versions stay open unless
        // it asks for close.
        const bool closeAfter = request.version == "HTTP/1.0"
            ? !headerHasToken(request.headers, "Connection", "keep-alive")
            : headerHasToken(request.headers, "Connection", "close");
        FakeResponse response = m_dispatcher(request);
        if (!alive)
            return;
        // A kept-open HTTP/1.0 connection must announce keep-alive in the answer; a scripted
        // Connection header wins.
        if (request.version == "HTTP/1.0" && !closeAfter
            && !hasHeader(response.headers, "Connection"))
            response.headers.emplaceBack("Connection", "keep-alive");
        // Answers queue instead of going out here, so a stalled or streaming answer holds back
        // those of later pipelined requests.
        m_pending.append({std::move(response), headOnly, closeAfter});
    }
    // A parse failure queues one 400 with the parser's message that closes the connection, after
    // the answers to requests parsed before it.
    if (m_parser.hasFailed() && !m_rejected) {
        // Answered once; whatever follows on this connection is ignored.
        m_rejected = true;
        FakeResponse bad;
        bad.status = 400;
        bad.headers.emplaceBack("Content-Type", "text/plain");
        bad.body = m_parser.failure();
        m_pending.append({bad, false, true});
    }
    // The 100 Continue goes out only once every earlier answer is written, via sendContinueIfIdle.
    if (m_parser.takeContinueRequest())
        m_continuePending = true;
    answerNext();
}

void FakeWebConnection::onDisconnected()
{
    // Reached both from the socket's signal and from close(); report once.
    if (m_gone)
        return;
    m_gone = true;
    // A running stall timer dies with this object, so nothing writes later.
    m_pending.clear();
    m_closing = true;
    Q_EMIT closed();
    deleteLater();
}

// A stalling answer stays at the head of the queue while its timer runs, so later ones wait. E.g.
// A (stallMs 500) and B queued: A goes out after 500 ms, then the timer's answerNext sends B.
void FakeWebConnection::answerNext()
{
    while (!m_stalling && !m_streaming && !m_closing && !m_pending.isEmpty()) {
        const auto [response, headOnly, closeAfter] = m_pending.constFirst();
        if (response.stallMs > 0) {
            m_stalling = true;
            // The timer is bound to this object, so it cannot fire after deletion; if closing
            // cleared the queue meanwhile, the stalled answer is never written.
            QTimer::singleShot(response.stallMs, this, [this] {
                m_stalling = false;
                if (m_closing || m_pending.isEmpty())
                    return;
                const auto [stalled, stalledHeadOnly, stalledCloseAfter] = m_pending.takeFirst();
                write(stalled, stalledHeadOnly, stalledCloseAfter);
                answerNext();
            });
            return;
        }
        m_pending.removeFirst();
        write(response, headOnly, closeAfter);
    }
    sendContinueIfIdle();
}

void FakeWebConnection::sendContinueIfIdle()
{
    // An interim answer must not cut into an earlier request's answer.
    if (!m_continuePending || m_stalling || m_streaming || m_closing || !m_pending.isEmpty())
        return;
    m_continuePending = false;
    m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
}

// Content-Encoding, framing and Connection: close are added only where the scripted headers lack
// them.
void FakeWebConnection::write(const FakeResponse &response, bool headOnly, bool closeAfter)
{
    const QByteArray payload = response.gzip ? FakeResponse::gzipped(response.body) : response.body;
    const bool bodyless = headOnly || response.status == 204 || response.status == 304
        || (response.status >= 100 && response.status < 200);
    // Only part of the body goes out: the connection then closes or stalls.
    const bool cut = response.closeMidAnswer || response.stallMidAnswer;

    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
        + reasonPhrase(response.status) + "\r\n";
    for (const auto &field : response.headers)
        head += field.first + ": " + field.second + "\r\n";
    if (response.gzip && !hasHeader(response.headers, "Content-Encoding"))
        head += "Content-Encoding: gzip\r\n";
    const bool framedByScript = hasHeader(response.headers, "Content-Length")
        || hasHeader(response.headers, "Transfer-Encoding");
    const bool streams = response.streamedBodySize > 0 && !bodyless;
    if (streams && !framedByScript) {
        head += response.streamChunked
            ? QByteArray("Transfer-Encoding: chunked\r\n")
            : "Content-Length: " + QByteArray::number(response.streamedBodySize) + "\r\n";
    } else if (!framedByScript && response.status != 204 && response.status != 304
        && !(response.status >= 100 && response.status < 200)) {
        // A cut answer must leave the client short of what was promised,
        // even when there is no body to cut.
        const qsizetype announced = cut ? qMax<qsizetype>(payload.size(), 1) : payload.size();
        head += "Content-Length: " + QByteArray::number(announced) + "\r\n";
    }
    if (closeAfter && !hasHeader(response.headers, "Connection"))
        head += "Connection: close\r\n";
    head += "\r\n";

    if (streams) {
        m_socket->write(head);
        startStream(response, closeAfter);
        return;
    }
    QByteArray wire = head;
    // A cut answer sends the first half of the body, rounded down: 10 bytes send 5, an empty body
    // announced as 1 sends none.
    if (!bodyless)
        wire += cut ? payload.left(payload.size() / 2) : payload;
    m_socket->write(wire);

    if (response.stallMidAnswer && !response.closeMidAnswer) {
        // Nothing more goes out on this connection; the client's time-out
        // or the service's end closes it.
        m_pending.clear();
        m_closing = true;
        return;
    }

    endAfterAnswer(response, closeAfter);
}

// The connection closes after a cut answer, a request that asked to be last, or scripted
// Connection: close; otherwise it waits for the next request.
void FakeWebConnection::endAfterAnswer(const FakeResponse &response, bool closeAfter)
{
    if (response.closeMidAnswer || closeAfter
        || headerHasToken(response.headers, "Connection", "close")) {
        m_pending.clear();
        m_closing = true;
        // Lets the written bytes go out before the close.
        m_socket->disconnectFromHost();
    }
}

// UniqueConnection keeps a later stream on this connection from hooking bytesWritten twice.
void FakeWebConnection::startStream(const FakeResponse &response, bool closeAfter)
{
    m_streaming = true;
    m_streamLeft = response.streamedBodySize;
    m_streamChunked = response.streamChunked;
    m_streamedAnswer = response;
    m_closeAfterStream = closeAfter;
    connect(m_socket, &QIODevice::bytesWritten, this, &FakeWebConnection::pumpStream, Qt::UniqueConnection);
    pumpStream();
}

void FakeWebConnection::pumpStream()
{
    // Pieces of 64 KiB go out until 256 KiB wait in the socket, then bytesWritten resumes; 300 000
    // bytes become four pieces of 65 536 and one of 37 856.
    constexpr qint64 kPiece = 64 * 1024;
    // Enough queued to keep the client busy, little enough that what went
    // out is close to what the client took.
    constexpr qint64 kAhead = 4 * kPiece;
    static const QByteArray filler(kPiece, 'x');
    if (!m_streaming)
        return;
    while (m_streamLeft > 0 && !m_closing && m_socket->bytesToWrite() < kAhead) {
        const qint64 size = qMin(kPiece, m_streamLeft);
        const QByteArray piece = filler.left(size);
        // In chunked mode each piece is its own chunk with a hex size: 65 536 bytes go out behind
        // "10000\r\n".
        m_socket->write(m_streamChunked ? QByteArray::number(size, 16) + "\r\n" + piece + "\r\n" : piece);
        m_streamLeft -= size;
        Q_EMIT streamed(size);
    }
    // While filler is left, wait for the next bytesWritten; a closing connection stops here,
    // leaving the stream unfinished and the terminating chunk unsent.
    if (m_streamLeft > 0 || m_closing)
        return;
    m_streaming = false;
    if (m_streamChunked)
        m_socket->write("0\r\n\r\n");
    endAfterAnswer(m_streamedAnswer, m_closeAfterStream);
    answerNext();
}
