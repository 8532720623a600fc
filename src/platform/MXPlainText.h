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

    // Names, screen names, list and album names are a few dozen characters
    // at the services; one from an answer may be megabytes long, and every
    // label, menu and title lays out what it is given.
    static constexpr qsizetype kLongestName = 64;
    // A field of outside text shown whole, on one line or a few: a profile's
    // description, a caption, an entry of the notifications panel, a link in
    // an outline.
    static constexpr qsizetype kLongestField = 1000;

    // The text kept to at most `most` units, then "…" when it went on. The
    // cut never falls between the two halves of a surrogate pair.
    static QString cut(const QString &text, qsizetype most);
    // The same, but at most `total` units in all, the "…" included.
    static QString cutWithin(const QString &text, qsizetype total);
    // Where cut() ends what it keeps of the text (its size when it is
    // short enough).
    static qsizetype cutPosition(const QString &text, qsizetype most);

    // A name from outside as it is kept and shown: without direction
    // controls, cut to kLongestName.
    static QString shownName(const QString &name);
    // A field from outside as it is kept and shown: without direction
    // controls, cut to kLongestField.
    static QString shownField(const QString &text);
    // A name as the text of a menu item: shown as a name, with its "&"
    // doubled so that it shows rather than marking a shortcut. The raw name
    // rides along as the item's data.
    static QString menuText(const QString &name);

    // A tool tip that shows the text as it is. Qt shows a tool tip as rich
    // text when it looks like HTML; such a text is escaped here, so that a
    // "<b>" shows as "<b>" and a "<img src=file:...>" loads nothing.
    static QString toolTip(const QString &text);
};
