#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <cstdint>

// What the fuzz targets share: one application object for the whole run,
// silence for the program's own warnings (a fuzzer feeds broken input on
// purpose, millions of times), a throwaway home, and the way a target
// reports a broken promise of the code under test.
namespace MXFuzz {

// Creates the application once, offscreen, with the program's names, so
// settings and support folders resolve as in the program. Qt messages are
// dropped from then on.
void startApplication();

// A fresh HOME (and XDG folders) for the whole run; returns its path.
QString scratchHome();

// The input as bytes, without a copy.
QByteArray bytes(const uint8_t *data, size_t size);

// Writes the file whole, or fails the run.
void writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

// Ends the run as a crash, so the fuzzer keeps the input: the code under
// test broke a promise that the target checks.
[[noreturn]] void fail(const char *what, const QString &detail = QString());

// A short text of the value, for failure reports.
QString describe(const QVariant &value);

} // namespace MXFuzz
