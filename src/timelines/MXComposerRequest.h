#pragma once

#include <QString>

// What a row or a tab asks the composer to open with: the kind of post (the
// composer's post types: a status, a reply, a direct message, a comment, a
// wall post...), whom it goes to and which post it answers, and text to start
// with. Empty fields are left as the composer has them.
struct MXComposerRequest
{
    int type = 0;
    QString user;
    QString userID;
    QString replyID;
    QString text;
};
