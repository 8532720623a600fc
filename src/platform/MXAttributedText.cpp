#include "MXAttributedText.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

QTextCharFormat MXAttributedText::Run::effectiveFormat() const
{
    if (anchorHref.isEmpty() && toolTip.isEmpty())
        return format;
    QTextCharFormat link = format;
    link.setAnchorHref(anchorHref);
    if (!toolTip.isEmpty())
        link.setToolTip(toolTip);
    return link;
}

void MXAttributedText::setString(const QString &text)
{
    m_text = text;
    m_runs.clear();
}

void MXAttributedText::addAttributes(const QTextCharFormat &format, qsizetype start, qsizetype length)
{
    const qsizetype from = qBound<qsizetype>(0, start, m_text.size());
    const qsizetype to = qBound<qsizetype>(from, start + length, m_text.size());
    if (to > from)
        m_runs.append({from, to - from, format, QString(), QString()});
}

QTextCharFormat MXAttributedText::linkStyle(const QTextCharFormat &style)
{
    QTextCharFormat link = style;
    link.setAnchor(true);
    link.setProperty(kCursorProperty, int(Qt::PointingHandCursor));
    return link;
}

void MXAttributedText::addLink(const QTextCharFormat &linkStyle, const QString &target, const QString &toolTip,
                               qsizetype start, qsizetype length)
{
    const qsizetype from = qBound<qsizetype>(0, start, m_text.size());
    const qsizetype to = qBound<qsizetype>(from, start + length, m_text.size());
    if (to <= from)
        return;
    const QTextCharFormat link = linkStyle.isAnchor() ? linkStyle : MXAttributedText::linkStyle(linkStyle);
    m_runs.append({from, to - from, link, target, toolTip});
}

void MXAttributedText::replaceCharacters(qsizetype start, qsizetype length, const QString &text)
{
    const qsizetype from = qBound<qsizetype>(0, start, m_text.size());
    const qsizetype to = qBound<qsizetype>(from, start + length, m_text.size());
    const qsizetype delta = text.size() - (to - from);
    m_text.replace(from, to - from, text);
    QList<Run> kept;
    for (Run run : std::as_const(m_runs)) {
        const qsizetype end = run.start + run.length;
        if (end <= from) {
            kept.append(run);
            continue;
        }
        if (run.start >= to) {
            run.start += delta;
            kept.append(run);
            continue;
        }
        const bool link = !run.anchorHref.isEmpty();
        if (!link && run.start <= from && end >= to) {
            run.length += delta;
            kept.append(run);
            continue;
        }
        // Only the parts outside the replaced range stay.
        if (run.start < from)
            kept.append({run.start, from - run.start, run.format, run.anchorHref, run.toolTip});
        if (end > to)
            kept.append({from + text.size(), end - to, run.format, run.anchorHref, run.toolTip});
    }
    m_runs = kept;
}

void MXAttributedText::removeBackgrounds()
{
    for (Run &run : m_runs)
        run.format.clearBackground();
    m_runs.removeIf([](const Run &run) { return run.format.properties().isEmpty() && run.anchorHref.isEmpty()
                                                 && run.toolTip.isEmpty(); });
}

bool MXAttributedText::highlightFirst(const QString &text, const QColor &background)
{
    const qsizetype at = m_text.indexOf(text, 0, Qt::CaseInsensitive);
    if (at < 0)
        return false;
    QTextCharFormat highlight;
    highlight.setBackground(background);
    addAttributes(highlight, at, text.size());
    return true;
}

QTextCharFormat MXAttributedText::formatAt(qsizetype position) const
{
    QTextCharFormat merged;
    for (const Run &run : m_runs) {
        if (position >= run.start && position < run.start + run.length)
            merged.merge(run.effectiveFormat());
    }
    return merged;
}

QString MXAttributedText::anchorAt(qsizetype position) const
{
    const QTextCharFormat format = formatAt(position);
    return format.isAnchor() ? format.anchorHref() : QString();
}

// The text is written piece by piece, each piece between two run edges in
// its merged format, inside one edit block: the document lays itself out
// once, not once per run.
void MXAttributedText::fillDocument(QTextDocument *document) const
{
    if (!document)
        return;
    document->clear();
    QList<qsizetype> edges{0, m_text.size()};
    for (const Run &run : m_runs)
        edges << run.start << run.start + run.length;
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (qsizetype i = 0; i + 1 < edges.size(); ++i)
        cursor.insertText(m_text.mid(edges.at(i), edges.at(i + 1) - edges.at(i)), formatAt(edges.at(i)));
    cursor.endEditBlock();
}
