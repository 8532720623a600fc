#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// Points HOME and the XDG config, data and cache homes into a fresh temporary
// directory for as long as it lives, so a test never reads or writes the
// real user's settings. The previous values come back on destruction.
class TempHome
{
public:
    TempHome();
    ~TempHome();

    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    bool isValid() const;
    // The temporary directory, which is also HOME.
    QString path() const;
    // <path>/.config, <path>/.local/share and <path>/.cache; all exist.
    QString configHome() const;
    QString dataHome() const;
    QString cacheHome() const;

private:
    void setVariable(const char *name, const QString &value);

    QTemporaryDir m_dir;
    // Each variable's value before, or nothing when it was not set.
    QHash<QByteArray, std::optional<QByteArray>> m_saved;
};
