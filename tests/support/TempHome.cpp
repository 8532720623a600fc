/*
 * Creates the temporary folder with its config, data and cache subfolders, then points HOME and
 * the three XDG variables at them while saving each variable's earlier value. The destructor
 * restores those values before the folder itself is removed.
 */
#include "TempHome.h"

#include <QDir>
#include <QFile>

TempHome::TempHome()
{
    if (!m_dir.isValid()) {
        qWarning("TempHome: cannot create a temporary directory: %s",
                 qPrintable(m_dir.errorString()));
        // With no folder nothing is set, so the destructor has nothing to restore.
        return;
    }
    QDir().mkpath(configHome());
    QDir().mkpath(dataHome());
    QDir().mkpath(cacheHome());
    setVariable("HOME", path());
    setVariable("XDG_CONFIG_HOME", configHome());
    setVariable("XDG_DATA_HOME", dataHome());
    setVariable("XDG_CACHE_HOME", cacheHome());
}

TempHome::~TempHome()
{
    for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
        if (it.value())
            qputenv(it.key().constData(), *it.value());
        else
            qunsetenv(it.key().constData());
    }
}

bool TempHome::isValid() const
{
    return m_dir.isValid();
}

QString TempHome::path() const
{
    return m_dir.path();
}

QString TempHome::configHome() const
{
    return m_dir.filePath(QStringLiteral(".config"));
}

QString TempHome::dataHome() const
{
    return m_dir.filePath(QStringLiteral(".local/share"));
}

QString TempHome::cacheHome() const
{
    return m_dir.filePath(QStringLiteral(".cache"));
}

void TempHome::setVariable(const char *name, const QString &value)
{
    // Only the first value is saved, so setting a variable twice still restores what it was before
    // the TempHome.
    if (!m_saved.contains(name)) {
        m_saved.insert(name, qEnvironmentVariableIsSet(name)
                                 ? std::optional<QByteArray>(qgetenv(name))
                                 : std::nullopt);
    }
    qputenv(name, QFile::encodeName(value));
}
