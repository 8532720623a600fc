/*
 * Registers files with their save functions and keeps, in failure order, those whose latest save
 * failed. failed() lists a key once and records its name for the outage; saved() takes it off the
 * list and retries the rest through saveAgain(). m_retrying marks a retry in progress, so a
 * saved() reached from inside one of its saves does not start another retry. When the list
 * empties, allSaved() receives the outage's names, which are then cleared.
 */
#include "MXUnsavedFiles.h"

#include <utility>

MXUnsavedFiles::MXUnsavedFiles(QObject *parent)
    : QObject(parent)
{
}

void MXUnsavedFiles::add(const QString &key, const QString &what, Save save)
{
    m_files.append(File{key, what, std::move(save)});
}

const MXUnsavedFiles::File *MXUnsavedFiles::file(const QString &key) const
{
    for (const File &known : m_files) {
        if (known.key == key)
            return &known;
    }
    return nullptr;
}

qsizetype MXUnsavedFiles::failingAt(const QString &key) const
{
    for (qsizetype i = 0; i < m_failing.size(); ++i) {
        if (m_failing.at(i).key == key)
            return i;
    }
    return -1;
}

void MXUnsavedFiles::failed(const QString &key, const QString &error)
{
    const File *known = file(key);
    if (!known)
        return;
    // A key already on the list only gets its newest error; no second fileFailed() is sent, so the
    // user hears of each file once while it stays listed.
    if (const qsizetype at = failingAt(key); at >= 0) {
        m_failing[at].error = error;
        return;
    }
    m_failing.append(Failure{key, error});
    if (!m_outage.contains(known->what))
        m_outage.append(known->what);
    Q_EMIT fileFailed(known->what, error);
}

void MXUnsavedFiles::saved(const QString &key)
{
    if (const qsizetype at = failingAt(key); at >= 0)
        m_failing.removeAt(at);
    // A retry's own success lands here too; the retry goes on by itself.
    if (m_retrying)
        return;
    saveAgain();
}

bool MXUnsavedFiles::saveAgain()
{
    if (m_retrying)
        return m_failing.isEmpty();
    m_retrying = true;
    // Keys are copied first because the saves below may call saved() or failed(), and each success
    // is removed, so m_failing changes during the loop.
    QStringList keys;
    for (const Failure &failure : std::as_const(m_failing))
        keys.append(failure.key);
    for (const QString &key : std::as_const(keys)) {
        const File *known = file(key);
        if (known && known->save && known->save()) {
            if (const qsizetype at = failingAt(key); at >= 0)
                m_failing.removeAt(at);
        }
    }
    m_retrying = false;
    if (m_failing.isEmpty() && !m_outage.isEmpty())
        Q_EMIT allSaved(std::exchange(m_outage, {}));
    return m_failing.isEmpty();
}

QStringList MXUnsavedFiles::what() const
{
    QStringList names;
    for (const Failure &failure : m_failing) {
        if (const File *known = file(failure.key))
            names.append(known->what);
    }
    return names;
}

QStringList MXUnsavedFiles::errors() const
{
    QStringList lines;
    for (const Failure &failure : m_failing) {
        if (const File *known = file(failure.key))
            lines.append(known->what + QLatin1String(": ") + failure.error);
    }
    return lines;
}

QString MXUnsavedFiles::listed(const QStringList &names)
{
    // An empty list gives an empty string and one name gives that name alone; ["a","b","c"] gives
    // "a, b" followed by " and c".
    if (names.size() < 2)
        return names.value(0);
    return names.mid(0, names.size() - 1).join(QLatin1String(", ")) + QLatin1String(" and ") + names.constLast();
}
