#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// Reads and writes property lists (XML or binary in, XML out) as QVariant trees:
// dict -> QVariantMap, array -> QVariantList, string -> QString, integer ->
// qint64, real -> double, boolean -> bool, date -> QDateTime (UTC), data ->
// QByteArray. Writing goes through MXFileSaver, so a failed write leaves the
// old file as it was.
//
// Integers above the qint64 range come back as quint64. XML dates carry whole
// seconds only, so writing drops milliseconds. Reading and writing take the
// same values: dates in the years 1 to 9999 (a date outside them, or one that
// is not a number, is left out of what is read, with a warning), and no text
// or key holding U+0000 (a file with one cannot be read).
class MXPropertyList
{
public:
    struct ReadResult {
        QVariant value;        // invalid when reading failed
        QString error;         // empty on success
        QStringList leftOut;   // one note per value left out, already logged
        bool ok() const { return error.isEmpty(); }
    };

    // Settings, bookmarks and themes stay far below this; a larger file is
    // not read and counts as unreadable (whose readers keep it as it is).
    static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

    static ReadResult fromData(const QByteArray &data);
    static ReadResult readFile(const QString &path);

    // XML text of a value tree; empty when a value has no property-list form.
    static QByteArray toXml(const QVariant &value);
    // Writes atomically; returns false and sets *error when it could not.
    static bool writeFile(const QString &path, const QVariant &value, QString *error = nullptr);

    // The value exactly as writing it and reading it back would give it:
    // integers as qint64, lists and hashes as QVariantList and QVariantMap,
    // dates in UTC on whole seconds. Invalid, with *error set, when some part
    // of the value has no property-list form.
    static QVariant normalized(const QVariant &value, QString *error = nullptr);

    // Equality that also looks at the type, so that true over 1 or 1.0 over
    // 1 counts as a change, as it changes what the file says; NaN equals NaN.
    static bool sameValue(const QVariant &a, const QVariant &b);

private:
    static ReadResult parse(const QByteArray &data);
};
