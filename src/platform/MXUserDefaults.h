#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

// The application's settings store: one XML property list named after the
// bundle identifier in the user's configuration folder. Values keep their
// property-list types. Registered seeds answer for keys the file lacks but are
// never written. Every change of a stored value emits valueChanged(key).
//
// A settings file that exists but cannot be read is never overwritten: the
// store then works in memory and synchronize() refuses to write.
class MXUserDefaults : public QObject
{
    Q_OBJECT
public:
    // The shared store of the application, created on first use.
    static MXUserDefaults *standard();
    // Drops the shared store so the next standard() reads the file again
    // (tests that start the program twice in one process).
    static void resetStandard();

    explicit MXUserDefaults(const QString &filePath, QObject *parent = nullptr);
    // A write still pending is made before the store goes.
    ~MXUserDefaults() override;

    // Where the shared store keeps its file: <config>/<bundle id>.plist.
    static QString standardFilePath();

    QString filePath() const { return m_filePath; }
    bool fileWasUnreadable() const { return m_unreadable; }
    // Why the file could not be read, while it cannot.
    QString unreadableReason() const { return m_unreadableReason; }

    // Reads the file again, replacing what is held in memory.
    bool reload();

    QVariant objectForKey(const QString &key) const;
    QString stringForKey(const QString &key) const;
    // Integers accept stored booleans (true = 1) and numeric text.
    qint64 integerForKey(const QString &key) const;
    bool boolForKey(const QString &key) const;
    double doubleForKey(const QString &key) const;
    QDateTime dateForKey(const QString &key) const;
    bool contains(const QString &key) const;   // stored, not seeded

    void setObject(const QString &key, const QVariant &value);
    void setDate(const QString &key, const QDateTime &date);   // null date removes the key
    void removeObjectForKey(const QString &key);

    void registerDefaults(const QVariantMap &seeds);
    // The stored values only, without the seeds.
    QVariantMap dictionaryRepresentation() const { return m_values; }

    // Writes the stored values to disk atomically; when that fails the file
    // stays as it was and saveFailed() tells why (the system log hears of
    // it once, until a save succeeds again).
    bool synchronize();
    // Asks for synchronize() at the next pass of the event loop: however
    // often it is asked before then, the file is written once. For callers
    // that ask many times a second; each write waits for the disk.
    void synchronizeLater();
    bool hasPendingWrite() const { return m_writeLater.isActive(); }
    // Makes the write synchronizeLater() asked for now, if one is pending
    // (at quit); false when that write failed.
    bool writePending();
    // Saves have failed since the last one that succeeded (or the file could
    // not be read, so none is made): an outage is under way.
    bool isSaveFailing() const { return m_saveFailing || m_unreadable; }

Q_SIGNALS:
    void valueChanged(const QString &key);
    // A write to disk failed (full disk, no right to write): what is held in
    // memory is not on disk. error names the file and the reason.
    void saveFailed(const QString &error);
    // The stored values are on disk.
    void saved();

private:
    QString m_filePath;
    QVariantMap m_values;
    QVariantMap m_seeds;
    bool m_unreadable = false;
    QString m_unreadableReason;
    // The last save failed: the system log was told already.
    bool m_saveFailing = false;
    QTimer m_writeLater;
};
