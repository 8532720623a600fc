#include "MXPostHighlighter.h"

#include "core/MXTheme.h"

#include <QScopedValueRollback>
#include <QTextDocument>

#include <algorithm>

namespace {

QTextCharFormat attributesFor(const MXTheme &theme, MXPostStyling::Span::Kind kind)
{
    switch (kind) {
    case MXPostStyling::Span::Tag:
        return theme.hashAttributes();
    case MXPostStyling::Span::Link:
        return theme.linkAttributes();
    case MXPostStyling::Span::Mention:
        break;
    }
    return theme.replyAttributes();
}

} // namespace

MXPostHighlighter::MXPostHighlighter(QTextDocument *document)
    : QSyntaxHighlighter(document)
{
}

void MXPostHighlighter::restyle(const MXTheme &theme, const QFont &font)
{
    QTextDocument *text = document();
    if (!text)
        return;
    m_runs.clear();
    m_runsByBlock.clear();
    for (const MXPostStyling::Span &span : MXPostStyling::spans(text->toPlainText())) {
        Run run;
        run.span = span;
        run.format = attributesFor(theme, span.kind);
        // The theme gives colours; the whole text keeps the editor's font.
        run.format.setFont(font);
        if (!span.target.isEmpty()) {
            run.format.setAnchor(true);
            run.format.setAnchorHref(span.target);
        }
        run.format.setToolTip(span.toolTip);
        run.cursor = QTextCursor(text);
        run.cursor.setPosition(int(span.start));
        run.cursor.setPosition(int(span.start + span.length), QTextCursor::KeepAnchor);
        m_runsByBlock[text->findBlock(int(span.start)).blockNumber()].append(m_runs.size());
        m_runs.append(run);
    }
    const QScopedValueRollback restyling(m_restyling, true);
    rehighlight();
    m_runsByBlock.clear();
}

const MXPostStyling::Span *MXPostHighlighter::spanAt(int position) const
{
    for (const Run &run : m_runs) {
        if (position >= run.cursor.selectionStart() && position < run.cursor.selectionEnd())
            return &run.span;
    }
    return nullptr;
}

void MXPostHighlighter::highlightBlock(const QString &text)
{
    const int blockStart = currentBlock().position();
    const int blockEnd = blockStart + int(text.size());
    // Later runs are set over earlier ones: a link over a tag in it, a
    // mention over a link.
    if (m_restyling) {
        for (const qsizetype index : m_runsByBlock.value(currentBlock().blockNumber()))
            apply(m_runs.at(index), blockStart, blockEnd);
        return;
    }
    // An edit since the restyle may have carried a run into another
    // paragraph (a line break typed inside it): every run is looked at.
    for (const Run &run : std::as_const(m_runs))
        apply(run, blockStart, blockEnd);
}

void MXPostHighlighter::apply(const Run &run, int blockStart, int blockEnd)
{
    const int start = std::max(run.cursor.selectionStart(), blockStart);
    const int end = std::min(run.cursor.selectionEnd(), blockEnd);
    if (start < end)
        setFormat(start - blockStart, end - start, run.format);
}
