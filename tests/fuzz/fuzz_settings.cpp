// The settings file as the settings store reads it at start. A file it can
// read must still save (one value the writer refuses would stop every later
// save) and read back the same; a file it cannot read is never written over.

#include "FuzzSupport.h"

#include "platform/MXPropertyList.h"
#include "platform/MXUserDefaults.h"

#include <QDateTime>

namespace {

const QString kReadDateKey = QStringLiteral("lastRead");

QString settingsFile()
{
    static const QString path = MXFuzz::scratchHome() + QStringLiteral("/settings.plist");
    return path;
}

// Every typed reader over every key, as the program's readers would ask.
void readEveryKey(const MXUserDefaults &settings)
{
    const QVariantMap values = settings.dictionaryRepresentation();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        settings.integerForKey(it.key());
        settings.boolForKey(it.key());
        settings.doubleForKey(it.key());
        settings.stringForKey(it.key());
        settings.dateForKey(it.key());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    MXFuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = MXFuzz::bytes(data, size);
    MXFuzz::writeFile(settingsFile(), input);
    MXUserDefaults settings(settingsFile());
    readEveryKey(settings);
    // The hub writes the read dates at every recount.
    settings.setDate(kReadDateKey, QDateTime::fromSecsSinceEpoch(1300000000, Qt::UTC));

    if (settings.fileWasUnreadable()) {
        if (settings.synchronize())
            MXFuzz::fail("an unreadable settings file was saved over");
        if (MXFuzz::readFile(settingsFile()) != input)
            MXFuzz::fail("an unreadable settings file changed");
        return 0;
    }
    if (!settings.synchronize())
        MXFuzz::fail("settings that were read cannot be saved",
                     MXFuzz::describe(settings.dictionaryRepresentation()));
    const MXUserDefaults again(settingsFile());
    const QVariant expected = MXPropertyList::normalized(settings.dictionaryRepresentation());
    if (again.fileWasUnreadable() || !MXPropertyList::sameValue(again.dictionaryRepresentation(), expected))
        MXFuzz::fail("saved settings read back differently", MXFuzz::describe(expected));
    return 0;
}
