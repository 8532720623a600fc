#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <sys/resource.h>

// For as long as it lives, writing into some folders fails as it does on a
// full disk (or in a folder the user may not write), while what the folders
// hold can still be read. Three ways:
//
// - Tmpfs: a small tmpfs is mounted over each folder, given copies of what
//   the folder held, and filled to its last block. Takes the right to mount
//   (root in the test session has it; canMount() tells).
// - SizeLimit: the process's file-size limit is set to a few bytes, so that
//   every write into any regular file past them fails ("File too large").
//   It holds for every file the process writes, the test's own included.
// - ReadOnly: a tmpfs with copies of what each folder held is mounted over
//   it read-only, so that nothing in it can be made, replaced or renamed
//   ("Read-only file system"). Takes the right to mount, as Tmpfs.
class FullFilesystem
{
public:
    enum Kind { Tmpfs, SizeLimit, ReadOnly };

    // Whether this process may mount a tmpfs.
    static bool canMount();

    FullFilesystem(Kind kind, const QStringList &folders);
    ~FullFilesystem();

    FullFilesystem(const FullFilesystem &) = delete;
    FullFilesystem &operator=(const FullFilesystem &) = delete;

    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    Kind kind() const { return m_kind; }
    // Ends it early: the folders are as they were before (a tmpfs is
    // unmounted, whatever was written into it gone).
    void release();

    // The bytes of every file under the folder, by path relative to it.
    static QHash<QString, QByteArray> contents(const QString &folder);

private:
    bool mountOver(const QString &folder);
    bool fill(const QString &folder);
    bool makeReadOnly(const QString &folder);

    Kind m_kind;
    QString m_error;
    QStringList m_mounted;
    bool m_limited = false;
    struct rlimit m_savedLimit {};
    void (*m_savedHandler)(int) = nullptr;
};
