#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Puts something that is not a regular file where a file is expected: a
// pipe, a folder, a link to a device or to a pipe. Reading such a "file" can
// wait for ever (a pipe waits for a writer) or never end (/dev/zero).
namespace NonRegularFile {

enum Kind { Pipe, Folder, LinkToZero, LinkToNull, LinkToPipe };

inline bool make(Kind kind, const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray where = QFile::encodeName(path);
    switch (kind) {
    case Pipe:
        return ::mkfifo(where.constData(), 0600) == 0;
    case Folder:
        return QDir().mkpath(path);
    case LinkToZero:
        return QFile::link(QStringLiteral("/dev/zero"), path);
    case LinkToNull:
        return QFile::link(QStringLiteral("/dev/null"), path);
    case LinkToPipe: {
        const QString pipe = path + QStringLiteral(".pipe");
        return ::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0 && QFile::link(pipe, path);
    }
    }
    return false;
}

// The pipe behind a path of the kinds above, if any.
inline QString pipeOf(Kind kind, const QString &path)
{
    if (kind == Pipe)
        return path;
    return kind == LinkToPipe ? path + QStringLiteral(".pipe") : QString();
}

// A reader that opens the pipe would wait for a writer for ever and hang
// the test. After a few seconds this opens the pipe for writing and closes
// it again, so that such a reader gets an empty read and the test fails
// instead of hanging. Stopped at once when the test is done.
class Unblocker
{
public:
    explicit Unblocker(const QString &pipe)
        : m_pipe(QFile::encodeName(pipe))
    {
        if (!m_pipe.isEmpty())
            m_thread = std::thread([this] { run(); });
    }
    ~Unblocker()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    Unblocker(const Unblocker &) = delete;
    Unblocker &operator=(const Unblocker &) = delete;

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        if (m_wake.wait_for(lock, std::chrono::seconds(5), [this] { return m_done; }))
            return;
        // Non-blocking: with no reader waiting the open fails, which is fine.
        const int fd = ::open(m_pipe.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }

    QByteArray m_pipe;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace NonRegularFile
