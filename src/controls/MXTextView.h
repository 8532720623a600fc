#pragma once

#include "platform/MXAttributedText.h"

#include <QColor>
#include <QWidget>

class QTextDocument;

// A post's text with live links, painted from one QTextDocument that is made
// when the text is first drawn, hit-tested or measured and then kept: the
// text's own laid-out document (MXAttributedText::laidOut), which shows at
// most the text's first few thousand characters. Links show only the
// attributes of the text they are in; clicking one reports its target. A
// click elsewhere goes on to the parent, so the row still sees it.
class MXTextView : public QWidget
{
    Q_OBJECT
public:
    explicit MXTextView(QWidget *parent = nullptr);
    ~MXTextView() override;

    // Replaces the text. The view draws the text's own document, laid out
    // already when the text was measured at the same width.
    void setText(const MXAttributedText &text);
    MXAttributedText text() const { return m_text; }

    // The width the text is laid out at; the widget's own width when not
    // set (negative). Rows lay out at the width their height was measured at.
    void setWrapWidth(double width);
    double wrapWidth() const { return m_wrapWidth; }

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);

    // The document, made now if it does not exist yet, laid out at the
    // wrap width.
    QTextDocument *document() const;
    // Drops every background colour from the text (a filter's highlight).
    void removeBackgroundHighlight();

    // The link target under the point, empty when there is none.
    QString anchorAt(const QPoint &point) const;
    // The tool tip of the text under the point (a mention's name, a tag).
    QString toolTipAt(const QPoint &point) const;

Q_SIGNALS:
    void linkClicked(const QString &target);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    MXAttributedText m_text;
    QColor m_backgroundColor;
    QString m_pressedAnchor;
    double m_wrapWidth = -1.0;
};
