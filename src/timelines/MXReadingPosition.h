#pragma once

#include <QString>

// What the user is reading in a list: one post, named by its id, and how far
// its row's top edge stands below the top of the visible area. A list at the
// very top of its scroll area stays there, so that the newest posts show.
struct MXReadingPosition
{
    QString itemID;
    int offset = 0;
    bool atTop = false;
    bool valid = false;
};
