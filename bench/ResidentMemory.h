#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>

#include <algorithm>

// What the start-up benchmarks read of a process: its resident memory, and
// the median of their rounds.
namespace ResidentMemory {

// The process's resident set in kilobytes, -1 when it cannot be read.
inline qint64 kilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

template<typename T>
T median(QList<T> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace ResidentMemory
