// "bookmarks.xml" as the collection controller loads it at start. A file it
// cannot read is put aside whole, never written over; one it reads is saved
// again in a form it reads back with the same bookmarks.

#include "FuzzSupport.h"

#include "core/MXCollectionController.h"
#include "core/MXSupportFolder.h"

#include <QDir>
#include <QFileInfo>

namespace {

QStringList describe(const QList<MXBookmark> &bookmarks)
{
    QStringList lines;
    for (const MXBookmark &b : bookmarks)
        lines.append(QStringLiteral("%1|%2|%3|%4").arg(b.title(), b.query()).arg(b.request()).arg(b.service()));
    return lines;
}

void clearSupportFolder()
{
    QDir folder(MXSupportFolder::path());
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden))
        folder.remove(name);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    MXFuzz::startApplication();
    MXFuzz::scratchHome();
    QDir().mkpath(MXSupportFolder::path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = MXFuzz::bytes(data, size);
    const QString file = MXSupportFolder::bookmarksPath();
    clearSupportFolder();
    MXFuzz::writeFile(file, input);

    QStringList loaded;
    {
        MXCollectionController collections;
        collections.loadBookmarks();
        loaded = describe(collections.bookmarks());
    }
    const QString aside = file + QStringLiteral(".corrupt");
    if (QFileInfo::exists(aside)) {
        if (MXFuzz::readFile(aside) != input)
            MXFuzz::fail("the unreadable bookmarks file was not kept whole");
        if (!loaded.isEmpty())
            MXFuzz::fail("bookmarks loaded from a file that was put aside");
        clearSupportFolder();
        return 0;
    }
    MXCollectionController again;
    again.loadBookmarks();
    if (QFileInfo::exists(aside))
        MXFuzz::fail("saved bookmarks cannot be read back");
    if (describe(again.bookmarks()) != loaded)
        MXFuzz::fail("saved bookmarks read back differently", loaded.join(QLatin1Char('\n')));
    clearSupportFolder();
    return 0;
}
