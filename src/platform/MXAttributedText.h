#pragma once

#include <QList>
#include <QString>
#include <QTextCharFormat>
#include <QTextLayout>

#include <memory>

class QTextDocument;

// A post's text with its styles and links: the plain characters plus runs of
// character formats laid over them in the order they were added, a later run
// winning where it names the same property. It is cheap to build for every
// item of a page; a QTextDocument is made from it only to measure or draw.
class MXAttributedText
{
public:
    // A run over [start, start + length) of the text. A link keeps its
    // target and tool tip beside its style, so that every link of a style
    // shares one format.
    struct Run
    {
        qsizetype start = 0;
        qsizetype length = 0;
        QTextCharFormat format;
        QString anchorHref;
        QString toolTip;

        // The format with the link's target and tool tip, when it has them.
        QTextCharFormat effectiveFormat() const;
    };

    // Format property holding the mouse cursor shape over a run
    // (Qt::CursorShape as int).
    static constexpr int kCursorProperty = QTextFormat::UserProperty + 1;
    // What is laid out of a text: a post can be megabytes long, and laying
    // text out is far from linear in the length of a word. The rest stays
    // here, for whoever reads the text rather than shows it.
    static constexpr qsizetype kMostShown = 5000;
    // A word longer than this, shown, may be broken anywhere on its lines:
    // looking for a word boundary that never comes costs more with every
    // line of it.
    static constexpr qsizetype kLongestWord = 1000;

    MXAttributedText() = default;
    explicit MXAttributedText(const QString &text) : m_text(text) {}
    // A copy has a document of its own (see sharingLayout()).
    MXAttributedText(const MXAttributedText &other);
    MXAttributedText &operator=(const MXAttributedText &other);
    MXAttributedText(MXAttributedText &&other) noexcept = default;
    MXAttributedText &operator=(MXAttributedText &&other) noexcept = default;
    ~MXAttributedText();

    QString string() const { return m_text; }
    qsizetype length() const { return m_text.size(); }
    bool isEmpty() const { return m_text.isEmpty(); }
    QList<Run> runs() const { return m_runs; }

    // Replaces the characters and drops every style.
    void setString(const QString &text);
    // Lays the format over the range; a range outside the text is cut to it.
    void addAttributes(const QTextCharFormat &format, qsizetype start, qsizetype length);
    void addAttributes(const QTextCharFormat &format) { addAttributes(format, 0, m_text.size()); }
    // The style with what every link adds to it: the anchor and the
    // pointing-hand cursor. Made once per style, it keeps addLink() cheap.
    static QTextCharFormat linkStyle(const QTextCharFormat &style = QTextCharFormat());
    // A clickable link over the range in one run: the link style (see
    // linkStyle()), the target and the tool tip (none when empty).
    void addLink(const QTextCharFormat &linkStyle, const QString &target, const QString &toolTip, qsizetype start,
                 qsizetype length);

    // Replaces the characters of a range. Links over the range lose it;
    // other styles that span the whole range stretch over the new text; the
    // runs behind it move with it.
    void replaceCharacters(qsizetype start, qsizetype length, const QString &text);
    // Drops every background colour (a filter's highlight).
    void removeBackgrounds();
    // Gives the first occurrence of text, in any case, that background
    // colour; false when the text is not there.
    bool highlightFirst(const QString &text, const QColor &background);

    // The format in force at one character, all runs over it merged.
    QTextCharFormat formatAt(qsizetype position) const;
    // The link target at one character, empty when none.
    QString anchorAt(qsizetype position) const;

    // Replaces the document's content with this text and its runs.
    void fillDocument(QTextDocument *document) const;

    // The text as it is shown: at most kMostShown units, never ending inside
    // a surrogate pair, then "…" in the styles in force where the text
    // was cut. A link that is cut keeps its whole target.
    MXAttributedText shownPart() const;
    // The shown part in a document laid out at the width: made when first
    // asked for, laid out again only at another width, dropped when the
    // text changes. Measuring a row and drawing it thus lay it out once.
    QTextDocument *laidOut(qreal width) const;
    // A copy that shares this text's laid-out document, so that a row's
    // view draws the document its item's text was measured in.
    MXAttributedText sharingLayout() const;

private:
    struct Layout;
    Layout &layout() const;
    // A change of the text drops its document; copies that share it keep
    // theirs, which still shows what they hold.
    void changed();

    QString m_text;
    QList<Run> m_runs;
    mutable std::shared_ptr<Layout> m_layout;
};
