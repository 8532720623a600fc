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
};
