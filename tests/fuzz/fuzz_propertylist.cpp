// Property lists, binary or XML, as the settings, bookmarks and theme files
// are read. What is read must be what the writer can give back: the reader
// never hands out a value the writer refuses, and writing it and reading it
// again gives the same tree.

#include "FuzzSupport.h"

#include "platform/MXPropertyList.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    MXFuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto read = MXPropertyList::fromData(MXFuzz::bytes(data, size));
    if (!read.ok())
        return 0;
    QString error;
    const QVariant stored = MXPropertyList::normalized(read.value, &error);
    if (!stored.isValid())
        MXFuzz::fail("the writer refuses what the reader gave", error);
    const QByteArray xml = MXPropertyList::toXml(stored);
    if (xml.isEmpty())
        MXFuzz::fail("no XML for a value the writer accepts", MXFuzz::describe(stored));
    const auto again = MXPropertyList::fromData(xml);
    if (!again.ok())
        MXFuzz::fail("the written XML cannot be read back", again.error + QLatin1Char('\n') + QString::fromUtf8(xml));
    if (!MXPropertyList::sameValue(again.value, stored))
        MXFuzz::fail("reading back gives another tree",
                     MXFuzz::describe(stored) + QStringLiteral(" became ") + MXFuzz::describe(again.value));
    return 0;
}
