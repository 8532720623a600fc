/*
 * Makes writes into test folders fail in one of three ways and undoes it afterwards: it mounts a
 * sized tmpfs over each folder with copies of its files and then fills it, or remounts that tmpfs
 * read-only, or lowers the process's file-size limit. The constructor does the work and records
 * the first failure in m_error. release(), which the destructor also runs, unmounts the folders
 * and restores the limit and the SIGXFSZ handler.
 */
#include "FullFilesystem.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/mount.h>

namespace {

// Room for the copies and a little more: the filler takes the rest.
constexpr qint64 kSpareBytes = 64 * 1024;
constexpr rlim_t kSizeLimitBytes = 16;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

bool FullFilesystem::canMount()
{
    // Mounts a 64 KiB tmpfs over a throwaway folder and detaches it at once; only whether the
    // mount succeeds is reported.
    QTemporaryDir probe;
    if (!probe.isValid())
        return false;
    const QByteArray where = QFile::encodeName(probe.path());
    if (::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
        return false;
    ::umount2(where.constData(), MNT_DETACH);
    return true;
}

QHash<QString, QByteArray> FullFilesystem::contents(const QString &folder)
{
    QHash<QString, QByteArray> files;
    const QDir base(folder);
    // Hidden files and subfolders are included; a file that cannot be opened is left out.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files.insert(base.relativeFilePath(path), file.readAll());
    }
    return files;
}

FullFilesystem::FullFilesystem(Kind kind, const QStringList &folders)
    : m_kind(kind)
{
    if (kind == SizeLimit) {
        // Past the limit a write raises SIGXFSZ, which would end the process.
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_savedLimit);
        // Only the soft limit drops to kSizeLimitBytes, and release() puts the saved limit back.
        struct rlimit tiny = m_savedLimit;
        tiny.rlim_cur = kSizeLimitBytes;
        if (::setrlimit(RLIMIT_FSIZE, &tiny) != 0) {
            m_error = QStringLiteral("cannot set the file-size limit: ") + systemError();
            std::signal(SIGXFSZ, m_savedHandler);
            return;
        }
        m_limited = true;
        return;
    }
    for (const QString &folder : folders) {
        // ReadOnly remounts the tmpfs that mountOver just made. On the first failure, release()
        // unmounts every folder done so far.
        if (!mountOver(folder) || !(kind == ReadOnly ? makeReadOnly(folder) : fill(folder))) {
            release();
            return;
        }
    }
}

FullFilesystem::~FullFilesystem()
{
    release();
}

bool FullFilesystem::mountOver(const QString &folder)
{
    // The files are read before mounting, because the tmpfs hides them. Each file gets 4096 bytes
    // of room beyond its size: files of 100 and 3000 bytes give 65536 + 4196 + 7096 = 76828 bytes.
    const QHash<QString, QByteArray> files = contents(folder);
    qint64 size = kSpareBytes;
    for (const QByteArray &bytes : files)
        size += bytes.size() + 4096;
    const QByteArray where = QFile::encodeName(folder);
    const QByteArray options = "size=" + QByteArray::number(size);
    if (::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
        m_error = QStringLiteral("cannot mount a tmpfs over %1: %2").arg(folder, systemError());
        return false;
    }
    // Recorded before copying, so a failed copy still leaves the mount for release() to undo.
    m_mounted.append(folder);
    const QDir base(folder);
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString path = base.filePath(it.key());
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile copy(path);
        if (!copy.open(QIODevice::WriteOnly) || copy.write(it.value()) != it.value().size() || !copy.flush()) {
            m_error = QStringLiteral("cannot copy %1 into the tmpfs").arg(it.key());
            return false;
        }
    }
    return true;
}

bool FullFilesystem::fill(const QString &folder)
{
    QFile filler(QDir(folder).filePath(QStringLiteral(".filler")));
    // Unbuffered, so a write that finds the tmpfs full fails at once.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        m_error = QStringLiteral("cannot make the filler: ") + filler.errorString();
        return false;
    }
    const QByteArray block(512, '\0');
    while (filler.write(block) == block.size()) {
    }
    // What is left is less than one block: take it byte by byte.
    while (filler.write(block.constData(), 1) == 1) {
    }
    return true;
}

bool FullFilesystem::makeReadOnly(const QString &folder)
{
    const QByteArray where = QFile::encodeName(folder);
    if (::mount(nullptr, where.constData(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) != 0) {
        m_error = QStringLiteral("cannot make the tmpfs over %1 read-only: %2").arg(folder, systemError());
        return false;
    }
    return true;
}

void FullFilesystem::release()
{
    // Unmounts the most recent folder first; MNT_DETACH lets the unmount go ahead even while files
    // in the folder are still open.
    while (!m_mounted.isEmpty()) {
        const QByteArray where = QFile::encodeName(m_mounted.takeLast());
        ::umount2(where.constData(), MNT_DETACH);
    }
    if (m_limited) {
        ::setrlimit(RLIMIT_FSIZE, &m_savedLimit);
        std::signal(SIGXFSZ, m_savedHandler);
        m_limited = false;
    }
}
