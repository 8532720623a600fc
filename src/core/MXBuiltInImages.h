#pragma once

#include <QIcon>
#include <QString>

// The interface pictures compiled into the program, by name ("SVReplyButton",
// "userTabIcon"). Lookups are shared, so every row holds the same picture.
// The image cache will lay the user's icon sets over these; until it does,
// views ask here.
class MXBuiltInImages
{
public:
    // The picture of that name; a null icon when the program has none.
    static QIcon icon(const QString &name);
};
