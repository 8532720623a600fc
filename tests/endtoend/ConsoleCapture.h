#pragma once

#include <QByteArray>
#include <QFile>
#include <QMutex>
#include <QStringList>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

// Everything the program writes to its console while the capture runs: its
// messages (whatever their category) and the bytes written to standard
// error. The messages still reach the test's own log.
class ConsoleCapture
{
public:
    ~ConsoleCapture() { stop(); }

    bool start()
    {
        if (!m_file.open())
            return false;
        std::fflush(stderr);
        m_savedStderr = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
        s_capture = this;
        m_previous = qInstallMessageHandler(&ConsoleCapture::handle);
        return true;
    }

    void stop()
    {
        if (m_savedStderr < 0)
            return;
        qInstallMessageHandler(m_previous);
        s_capture = nullptr;
        std::fflush(stderr);
        ::dup2(m_savedStderr, STDERR_FILENO);
        ::close(m_savedStderr);
        m_savedStderr = -1;
    }

    // The messages and the standard error written so far.
    QString text()
    {
        std::fflush(stderr);
        QFile written(m_file.fileName());
        written.open(QIODevice::ReadOnly);
        QMutexLocker lock(&m_mutex);
        return m_messages.join(QLatin1Char('\n')) + QLatin1Char('\n') + QString::fromUtf8(written.readAll());
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (ConsoleCapture *capture = s_capture) {
            {
                QMutexLocker lock(&capture->m_mutex);
                capture->m_messages.append(message);
            }
            if (capture->m_previous)
                capture->m_previous(type, context, message);
        }
    }

    static inline ConsoleCapture *s_capture = nullptr;
    QTemporaryFile m_file;
    int m_savedStderr = -1;
    QtMessageHandler m_previous = nullptr;
    QMutex m_mutex;
    QStringList m_messages;
};
