#pragma once

#include <QIcon>
#include <QString>

// The pictures compiled into the program, by name ("comments", "plus"). The
// interface images that an icon set may replace come through the image
// controller; this serves the others, and those when no image controller
// runs. Lookups are shared, so every row holds the same picture.
class MXBuiltInImages
{
public:
    // The picture of that name; a null icon when the program has none.
    static QIcon icon(const QString &name);

    // The desktop's standard pictures, by the names the program knows them
    // by: "NSUser" (a person), "NSUserAccounts" (the accounts),
    // "NSPreferencesGeneral" (general settings) and "NSColorPanel" (colours).
    // Each comes from the user's icon theme when it has one, else it is our
    // own bundled picture. A null icon for any other name.
    static QIcon systemImage(const QString &name);
};
