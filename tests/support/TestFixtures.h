#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The recorded answers and files under tests/fixtures. Header-only: the
// folder is known to the programs that use it (MURMEX_TEST_FIXTURES), not to
// the support library.
namespace TestFixtures {

#ifdef MURMEX_TEST_FIXTURES
// The whole file, or empty when it cannot be read.
inline QByteArray read(const QString &name)
{
    QFile file(QStringLiteral(MURMEX_TEST_FIXTURES "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
#endif

} // namespace TestFixtures
