// The service's date texts, as every status, direct message and search hit
// carries one. A text either gives a valid UTC date or none.

#include "FuzzSupport.h"

#include "timelines/MXTwitterDate.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    MXFuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(MXFuzz::bytes(data, size));
    const QDateTime date = MXTwitterDate::createTwitterDate(text);
    if (date.isValid() && date.timeSpec() != Qt::UTC)
        MXFuzz::fail("a service date not in UTC", text);
    return 0;
}
