#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// The program's files whose last save failed (a full disk, a folder it may
// not write), so that what the user changed meanwhile is not lost: each is
// saved again whenever any file saves, and once more at quit.
//
// An outage runs from the first failure while everything was saved to the
// moment every file is saved again; the user is told once per outage.
class MXUnsavedFiles : public QObject
{
    Q_OBJECT
public:
    // Writes the file from what the program holds; true when it is on disk.
    using Save = std::function<bool()>;

    explicit MXUnsavedFiles(QObject *parent = nullptr);

    // Makes a file known under a key: what the user calls it ("your
    // bookmarks") and how it is written.
    void add(const QString &key, const QString &what, Save save);

    // A save of the file failed; the error names the file and the reason.
    void failed(const QString &key, const QString &error);
    // The file was written: it is off the list, and the others are tried
    // again while the disk takes writes.
    void saved(const QString &key);
    // Tries every file on the list once more; true when none is left.
    bool saveAgain();

    bool isEmpty() const { return m_failing.isEmpty(); }
    // What the user calls each file on the list, in the order they failed.
    QStringList what() const;
    // "<what>: <error>" for each file on the list.
    QStringList errors() const;

    // "a", "a and b", "a, b and c".
    static QString listed(const QStringList &names);

Q_SIGNALS:
    // A file joined the list (the first one begins an outage).
    void fileFailed(const QString &what, const QString &error);
    // Every file on the list has been saved: the outage is over.
    void allSaved(const QStringList &what);

private:
    struct File
    {
        QString key;
        QString what;
        Save save;
    };
    struct Failure
    {
        QString key;
        QString error;
    };

    const File *file(const QString &key) const;
    qsizetype failingAt(const QString &key) const;

    QList<File> m_files;
    QList<Failure> m_failing;
    // What this outage could not save, for the word that it is over.
    QStringList m_outage;
    bool m_retrying = false;
};
