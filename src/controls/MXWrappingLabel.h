#pragma once

#include <QLabel>
#include <QStringList>

class QFont;

// A label for text from outside (a caption, a profile's bio), which may hold a
// "word" of a thousand characters: a word longer than the line is broken
// wherever the line ends, so the text never makes the label, nor the window
// holding it, wider than it is given. The label asks for the height its
// lines take at the width it gets; past the lines it may take, the last one
// ends with "…" and the whole text shows as its tool tip. Always plain text.
class MXWrappingLabel : public QLabel
{
    Q_OBJECT
public:
    explicit MXWrappingLabel(QWidget *parent = nullptr);

    // At most this many lines are shown; 0 shows as many as the text needs.
    int maximumLineCount() const { return m_maximumLineCount; }
    void setMaximumLineCount(int lines);

    // The lines the text takes in the font at the width, the last one cut
    // with "…" when more than `most` (0: no bound) would be needed.
    static QStringList linesFor(const QString &text, const QFont &font, qreal width, int most);

    // The lines shown at the label's present width.
    QStringList shownLines() const;
    // Whether the text does not show whole at the label's present width.
    bool isCut() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList linesAt(int width) const;
    int heightOf(qsizetype lines) const;

    int m_maximumLineCount = 0;
};
