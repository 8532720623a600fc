#pragma once

#include "window/MXPostStyling.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QTextCursor>

class MXTheme;

// Colours the composer's tags, links and mentions as formats of the
// document's own paragraphs, so they are drawn with the text on whatever line
// the wrapping puts them. Extra selections would not do: Qt leaves out one
// whose drawn area touches an earlier one's in the same paragraph, and with a
// font whose lines overlap by a pixel (Nimbus Sans, which "Helvetica" is on
// most desktops) a link on a wrapped line touches the one above it.
// Formats set here are no edit of the text: the undo stack and the modified
// flag never see them.
class MXPostHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    explicit MXPostHighlighter(QTextDocument *document);

    // Finds the runs of the whole text as it is now and styles them with the
    // theme's attributes in that font. Until the next restyle the runs move
    // with their characters as the text is edited.
    void restyle(const MXTheme &theme, const QFont &font);

    // The run at that position of the document, tags before links before
    // mentions; null when there is none.
    const MXPostStyling::Span *spanAt(int position) const;

protected:
    void highlightBlock(const QString &text) override;

private:
    struct Run
    {
        MXPostStyling::Span span;
        QTextCharFormat format;
        // Selects the run's characters and follows them through edits.
        QTextCursor cursor;
    };

    void apply(const Run &run, int blockStart, int blockEnd);

    QList<Run> m_runs;
    // While a restyle passes over the whole text: the runs of each paragraph
    // by its number (a run never crosses a line end), so that the pass stays
    // linear in the text however many paragraphs and runs it holds.
    QHash<int, QList<qsizetype>> m_runsByBlock;
    bool m_restyling = false;
};
