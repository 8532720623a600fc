#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file with new contents, or leaves it exactly as it was. The new
// bytes go to a temporary file beside it, are written through to the disk
// and checked, and only then take the old file's place; a full disk, a file
// size limit or any other write error discards the temporary file instead.
// (QSaveFile alone buffers the write and renames an empty file into place
// when the buffer cannot be written out at the end.)
class MXFileSaver
{
public:
    // False, with the reason in *error ("<path>: <why>"), when the old file
    // stays.
    static bool save(const QString &path, const QByteArray &contents, QString *error = nullptr);
};
