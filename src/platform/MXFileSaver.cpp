#include "MXFileSaver.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

bool MXFileSaver::save(const QString &path, const QByteArray &contents, QString *error)
{
    QSaveFile file(path);
    auto fail = [&](const QString &reason) {
        // Nothing is renamed: the temporary file goes with the QSaveFile
        // and the old file keeps its contents.
        file.cancelWriting();
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, reason);
        return false;
    };
    // Unbuffered, every write reports its own error instead of leaving it
    // to a flush that commit() does not check.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    const qint64 written = file.write(contents);
    if (written != contents.size()) {
        // A write cut short by a full disk may report no error of its own.
        return fail(file.error() != QFileDevice::NoError
                        ? file.errorString()
                        : QStringLiteral("only %1 of %2 bytes could be written").arg(qMax<qint64>(written, 0)).arg(contents.size()));
    }
    // Some file systems give out their blocks only when the data reach the
    // disk: a file they cannot hold fails here, not at the write.
    if (::fsync(file.handle()) != 0 && errno != EINVAL)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (!file.commit())
        return fail(file.errorString());
    if (error)
        error->clear();
    return true;
}
