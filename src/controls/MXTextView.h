#pragma once

#include "platform/MXAttributedText.h"

#include <QColor>
#include <QWidget>

#include <memory>

class QTextDocument;

// A post's text with live links, painted from one QTextDocument that is made
// when the text is first drawn or hit-tested and then kept. Links show only
// the attributes of the text they are in; clicking one reports its target.
// A click elsewhere goes on to the parent, so the row still sees it.
class MXTextView : public QWidget
{
    Q_OBJECT
public:
    explicit MXTextView(QWidget *parent = nullptr);
    ~MXTextView() override;

    // Replaces the text; the document is made again when next needed.
    void setText(const MXAttributedText &text);
    MXAttributedText text() const { return m_text; }

    // The width the text is laid out at; the widget's own width when not
    // set (negative). Rows lay out at the width their height was measured at.
    void setWrapWidth(double width);
    double wrapWidth() const { return m_wrapWidth; }

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);

    // The document, made now if it does not exist yet.
    QTextDocument *document() const;
    bool hasDocument() const { return m_document != nullptr; }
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
    void layOut() const;

    MXAttributedText m_text;
    mutable std::unique_ptr<QTextDocument> m_document;
    QColor m_backgroundColor;
    QString m_pressedAnchor;
    double m_wrapWidth = -1.0;
};
