#include "MXTextView.h"

#include "platform/MXPlainText.h"

#include <QAbstractTextDocumentLayout>
#include <QHelpEvent>
#include <QToolTip>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

MXTextView::MXTextView(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(true);
}

MXTextView::~MXTextView() = default;

void MXTextView::setText(const MXAttributedText &text)
{
    m_text = text;
    m_document.reset();
    update();
}

void MXTextView::setWrapWidth(double width)
{
    if (m_wrapWidth == width)
        return;
    // Laid out again when next drawn or hit-tested: rows out of sight of a
    // resized list never pay for it.
    m_wrapWidth = width;
    update();
}

void MXTextView::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

QTextDocument *MXTextView::document() const
{
    if (!m_document) {
        m_document = std::make_unique<QTextDocument>();
        m_document->setUndoRedoEnabled(false);
        // The width first, so that filling lays the text out once.
        layOut();
        m_text.fillDocument(m_document.get());
    }
    layOut();
    return m_document.get();
}

void MXTextView::layOut() const
{
    const double width = m_wrapWidth >= 0.0 ? m_wrapWidth : double(this->width());
    if (m_document->textWidth() != width)
        m_document->setTextWidth(width);
}

void MXTextView::removeBackgroundHighlight()
{
    QTextDocument *doc = document();
    struct Span
    {
        int start;
        int end;
        QTextCharFormat format;
    };
    // Collected first: changing a format merges fragments under the iterator.
    QList<Span> spans;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (!format.hasProperty(QTextFormat::BackgroundBrush))
                continue;
            format.clearBackground();
            spans.append({fragment.position(), fragment.position() + fragment.length(), format});
        }
    }
    QTextCursor cursor(doc);
    for (const Span &span : std::as_const(spans)) {
        cursor.setPosition(span.start);
        cursor.setPosition(span.end, QTextCursor::KeepAnchor);
        cursor.setCharFormat(span.format);
    }
    update();
}

QString MXTextView::anchorAt(const QPoint &point) const
{
    if (m_text.isEmpty())
        return QString();
    return document()->documentLayout()->anchorAt(point);
}

QString MXTextView::toolTipAt(const QPoint &point) const
{
    if (m_text.isEmpty())
        return QString();
    QTextDocument *doc = document();
    const int position = doc->documentLayout()->hitTest(point, Qt::ExactHit);
    if (position < 0)
        return QString();
    // A cursor reports the format of the character before it.
    QTextCursor cursor(doc);
    cursor.setPosition(qMin(position + 1, doc->characterCount() - 1));
    return cursor.charFormat().toolTip();
}

bool MXTextView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = toolTipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), MXPlainText::toolTip(tip), this);
        return true;
    }
    return QWidget::event(event);
}

void MXTextView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (m_backgroundColor.isValid())
        painter.fillRect(event->rect(), m_backgroundColor);
    if (m_text.isEmpty())
        return;
    document()->drawContents(&painter, event->rect());
}

void MXTextView::mouseMoveEvent(QMouseEvent *event)
{
    if (anchorAt(event->position().toPoint()).isEmpty())
        unsetCursor();
    else
        setCursor(Qt::PointingHandCursor);
    event->ignore();
}

void MXTextView::mousePressEvent(QMouseEvent *event)
{
    m_pressedAnchor = event->button() == Qt::LeftButton ? anchorAt(event->position().toPoint()) : QString();
    if (m_pressedAnchor.isEmpty())
        event->ignore();
}

void MXTextView::mouseReleaseEvent(QMouseEvent *event)
{
    const QString pressed = std::exchange(m_pressedAnchor, QString());
    if (pressed.isEmpty()) {
        event->ignore();
        return;
    }
    if (event->button() == Qt::LeftButton && anchorAt(event->position().toPoint()) == pressed)
        Q_EMIT linkClicked(pressed);
}
