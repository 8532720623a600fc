/*
 * Runs the sign-in program's side of the line protocol with Murmex. A socket notifier on standard
 * input triggers a read, the bytes are buffered, and each complete newline-ended line becomes a
 * command signal. Reports are written back to standard output as single lines. End of input, a
 * read error, an oversize pending buffer and a failed write all emit ended.
 */
#include "MXSignInChannel.h"

#include <QSocketNotifier>

#include <cerrno>
#include <unistd.h>

namespace {

// A resource page or an address is far below this; more is not Murmex.
constexpr qsizetype kMaxLineBytes = 8 * 1024 * 1024;

} // namespace

MXSignInChannel::MXSignInChannel(QObject *parent)
    : QObject(parent)
    , m_input(new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this))
{
    connect(m_input, &QSocketNotifier::activated, this, &MXSignInChannel::readCommands);
}

void MXSignInChannel::readCommands()
{
    char chunk[64 * 1024];
    const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
    // An interrupted or not-ready read is not an end: the notifier fires again when data arrives.
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    // Zero bytes means the pipe was closed. The notifier is disabled so it stops firing once ended
    // is emitted. The limit counts the bytes still waiting for a newline plus the new chunk.
    if (count <= 0 || m_buffer.size() + count > kMaxLineBytes) {
        m_input->setEnabled(false);
        Q_EMIT ended();
        return;
    }
    m_buffer.append(chunk, count);
    qsizetype end;
    // A chunk may hold several lines or only part of one; the unfinished tail stays in the buffer
    // for the next read.
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        const QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        command(line);
    }
}

void MXSignInChannel::command(const QByteArray &line)
{
    // The text up to the first space is the command word and the rest is its argument; an unknown
    // word is ignored.
    const qsizetype blank = line.indexOf(' ');
    const QByteArray word = blank < 0 ? line : line.left(blank);
    const QByteArray argument = blank < 0 ? QByteArray() : line.mid(blank + 1);
    if (word == "load")
        Q_EMIT loadRequested(QUrl::fromEncoded(argument, QUrl::StrictMode));
    else if (word == "html")
        Q_EMIT htmlRequested(QString::fromUtf8(QByteArray::fromBase64(argument)));
    else if (word == "show") {
        const QList<QByteArray> numbers = argument.split(' ');
        // The frame is used only when all five numbers are present; otherwise it is an empty rect.
        // The window id is 0 when it is missing or unreadable.
        const QRect frame = numbers.size() == 5 ? QRect(numbers.at(1).toInt(), numbers.at(2).toInt(),
                                                        numbers.at(3).toInt(), numbers.at(4).toInt())
                                                : QRect();
        Q_EMIT showRequested(quintptr(numbers.value(0).toULongLong()), frame);
    }
}

void MXSignInChannel::send(const QByteArray &line)
{
    QByteArray rest = line + '\n';
    while (!rest.isEmpty()) {
        const ssize_t written = ::write(STDOUT_FILENO, rest.constData(), size_t(rest.size()));
        // A write cut short by a signal is retried. After a partial write, the rest is sent on the
        // next pass.
        if (written < 0 && errno == EINTR)
            continue;
        // Nobody listens any more: Murmex has gone.
        if (written <= 0) {
            Q_EMIT ended();
            return;
        }
        rest.remove(0, written);
    }
}

void MXSignInChannel::reportLoaded(const QUrl &address)
{
    send("loaded " + address.toEncoded());
}

void MXSignInChannel::reportAddress(const QUrl &address)
{
    send("address " + address.toEncoded());
}

void MXSignInChannel::reportTitle(const QString &title)
{
    // The title is base64-encoded so that spaces or newlines in it cannot break the one-line
    // format.
    send("title " + title.toUtf8().toBase64());
}

void MXSignInChannel::reportCancel()
{
    send("cancel");
}

void MXSignInChannel::reportClose()
{
    send("close");
}
