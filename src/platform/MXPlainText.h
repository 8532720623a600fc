#pragma once

#include <QString>

// Text from outside (posts, names, profile fields, queries taken from links,
// tab labels, notification entries) is data. Wherever it is shown it reads
// as the characters it holds: never as markup, however much it looks like
// HTML, and never reordering what follows it.
class MXPlainText
{
public:
    // The text without the characters that embed, override or isolate a
    // writing direction (U+202A to U+202E, U+2066 to U+2069). An override
    // left open in a name or post turns the rest of the line around
    // ("...\u202Etxt.exe" shows "...exe.txt"); the text reads in its own
    // directions without them.
    static QString withoutDirectionControls(const QString &text);
    static bool isDirectionControl(QChar c);

    // An answer's text as it arrives, before anything reads it: the same
    // characters dropped, whether they stand as themselves or as JSON
    // escapes ("\u202E"), so that no name, post, caption or title taken
    // from it carries one. An escaped backslash ("\\u202E") stays text.
    static QString answerWithoutDirectionControls(const QString &text);

    // A tool tip that shows the text as it is. Qt shows a tool tip as rich
    // text when it looks like HTML; such a text is escaped here, so that a
    // "<b>" shows as "<b>" and a "<img src=file:...>" loads nothing.
    static QString toolTip(const QString &text);
};
