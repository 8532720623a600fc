#include "MXAttributedText.h"

#include "MXPlainText.h"

#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace {

const QChar kEllipsis(0x2026);

// The longest stretch of the text between two places where a line may break.
qsizetype longestWord(const QString &text)
{
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    qsizetype longest = 0;
    qsizetype from = 0;
    while (lines.toNextBoundary() >= 0) {
        longest = qMax(longest, lines.position() - from);
        from = lines.position();
    }
    return longest;
}

} // namespace

// The document a text is shown in, shared by the copies made to show it.
struct MXAttributedText::Layout
{
    std::unique_ptr<QTextDocument> document;
};

MXAttributedText::MXAttributedText(const MXAttributedText &other)
    : m_text(other.m_text)
    , m_runs(other.m_runs)
{
}

MXAttributedText &MXAttributedText::operator=(const MXAttributedText &other)
{
    if (this != &other) {
        m_text = other.m_text;
        m_runs = other.m_runs;
        m_layout.reset();
    }
    return *this;
}

MXAttributedText::~MXAttributedText() = default;

MXAttributedText::Layout &MXAttributedText::layout() const
{
    if (!m_layout)
        m_layout = std::make_shared<Layout>();
    return *m_layout;
}

void MXAttributedText::changed()
{
    if (!m_layout)
        return;
    if (m_layout.use_count() == 1)
        m_layout->document.reset();
    else
        m_layout.reset();
}

MXAttributedText MXAttributedText::sharingLayout() const
{
    layout();
    MXAttributedText copy(*this);
    copy.m_layout = m_layout;
    return copy;
}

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
    changed();
}

void MXAttributedText::addAttributes(const QTextCharFormat &format, qsizetype start, qsizetype length)
{
    const qsizetype from = qBound<qsizetype>(0, start, m_text.size());
    const qsizetype to = qBound<qsizetype>(from, start + length, m_text.size());
    if (to > from) {
        m_runs.append({from, to - from, format, QString(), QString()});
        changed();
    }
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
    changed();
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
    changed();
}

void MXAttributedText::removeBackgrounds()
{
    for (Run &run : m_runs)
        run.format.clearBackground();
    m_runs.removeIf([](const Run &run) { return run.format.properties().isEmpty() && run.anchorHref.isEmpty()
                                                 && run.toolTip.isEmpty(); });
    changed();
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
// once, not once per run. The pieces' formats come from one sweep over the
// sorted edges: for every format property the runs in force that set it are
// kept in order of their adding, and the latest of them gives the value, as
// merging every run over a character would. A text of n runs fills in
// n log n, however many links a post holds.
void MXAttributedText::fillDocument(QTextDocument *document) const
{
    if (!document)
        return;
    document->clear();
    struct Edge
    {
        qsizetype at;
        int run;
        bool opens;
    };
    const int runCount = int(m_runs.size());
    std::vector<QMap<int, QVariant>> properties(static_cast<size_t>(runCount));
    std::vector<Edge> edges;
    edges.reserve(size_t(runCount) * 2);
    for (int i = 0; i < runCount; ++i) {
        const Run &run = m_runs.at(i);
        properties[size_t(i)] = run.effectiveFormat().properties();
        edges.push_back({run.start, i, true});
        edges.push_back({run.start + run.length, i, false});
    }
    // At one position a run opens before any closes, so that a run of no
    // length opens and closes again.
    std::stable_sort(edges.begin(), edges.end(), [](const Edge &a, const Edge &b) {
        return a.at < b.at || (a.at == b.at && a.opens && !b.opens);
    });
    // Property -> the runs in force that set it, by the order they were added.
    std::map<int, std::set<int>> setters;
    auto apply = [&](const Edge &edge) {
        const QMap<int, QVariant> &set = properties[size_t(edge.run)];
        for (auto it = set.constBegin(); it != set.constEnd(); ++it) {
            if (edge.opens)
                setters[it.key()].insert(edge.run);
            else
                setters[it.key()].erase(edge.run);
        }
    };
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    size_t next = 0;
    qsizetype from = 0;
    const qsizetype end = m_text.size();
    while (from < end) {
        while (next < edges.size() && edges[next].at <= from)
            apply(edges[next++]);
        const qsizetype to = next < edges.size() ? qMin(edges[next].at, end) : end;
        QTextCharFormat format;
        for (const auto &[property, runs] : setters) {
            if (!runs.empty())
                format.setProperty(property, properties[size_t(*runs.rbegin())].value(property));
        }
        cursor.insertText(m_text.mid(from, to - from), format);
        from = to;
    }
    cursor.endEditBlock();
}

MXAttributedText MXAttributedText::shownPart() const
{
    if (m_text.size() <= kMostShown)
        return *this;
    const qsizetype cut = MXPlainText::cutPosition(m_text, kMostShown);
    MXAttributedText shown(m_text.left(cut) + kEllipsis);
    for (Run run : std::as_const(m_runs)) {
        if (run.start >= cut)
            continue;
        const bool goesOn = run.start + run.length > cut;
        run.length = qMin(run.length, cut - run.start);
        // The ellipsis looks like the text it ends, but leads nowhere.
        if (goesOn && run.anchorHref.isEmpty() && run.toolTip.isEmpty())
            ++run.length;
        shown.m_runs.append(run);
    }
    return shown;
}

QTextDocument *MXAttributedText::laidOut(qreal width) const
{
    Layout &shared = layout();
    if (!shared.document) {
        auto document = std::make_unique<QTextDocument>();
        document->setUndoRedoEnabled(false);
        const MXAttributedText shown = shownPart();
        if (longestWord(shown.string()) > kLongestWord) {
            QTextOption option = document->defaultTextOption();
            option.setWrapMode(QTextOption::WrapAnywhere);
            document->setDefaultTextOption(option);
        }
        // The width first, so that filling lays the text out once, at this width.
        document->setTextWidth(width);
        shown.fillDocument(document.get());
        shared.document = std::move(document);
    } else if (shared.document->textWidth() != width) {
        shared.document->setTextWidth(width);
    }
    return shared.document.get();
}
