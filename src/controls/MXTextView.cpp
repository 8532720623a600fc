/*
 * Shows an MXAttributedText by drawing the QTextDocument that laidOut returns at the current wrap
 * width, and uses that same document for link and tool-tip hit tests. With mouse tracking on,
 * moves swap in a hand cursor over anchors. A left press on an anchor is remembered, and a release
 * over the same anchor emits linkClicked. Presses and releases away from links are ignored so they
 * reach the parent.
 */
#include "MXTextView.h"

#include "platform/MXPlainText.h"

#include <QAbstractTextDocumentLayout>
#include <QHelpEvent>
#include <QToolTip>
#include <QMouseEvent>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>

MXTextView::MXTextView(QWidget *parent)
    : QWidget(parent)
{
    // Move events then arrive with no button held, for the hand cursor.
    setMouseTracking(true);
}

MXTextView::~MXTextView() = default;

void MXTextView::setText(const MXAttributedText &text)
{
    m_text = text.sharingLayout();
    update();
}

void MXTextView::setWrapWidth(double width)
{
    // An equal width skips the repaint.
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
    // A negative wrap width means the widget's own: unset on a view 320 wide, this lays out at
    // 320.0.
    return m_text.laidOut(m_wrapWidth >= 0.0 ? m_wrapWidth : double(width()));
}

void MXTextView::removeBackgroundHighlight()
{
    // The shared document is the measured text's: the view's copy of the
    // text changes and gets a document of its own.
    m_text.removeBackgrounds();
    update();
}

QString MXTextView::anchorAt(const QPoint &point) const
{
    // Empty text answers without asking for a document.
    if (m_text.isEmpty())
        return QString();
    return document()->documentLayout()->anchorAt(point);
}

QString MXTextView::toolTipAt(const QPoint &point) const
{
    if (m_text.isEmpty())
        return QString();
    QTextDocument *doc = document();
    // ExactHit gives -1 when the point is off the text.
    const int position = doc->documentLayout()->hitTest(point, Qt::ExactHit);
    if (position < 0)
        return QString();
    // A cursor reports the format of the character before it.
    QTextCursor cursor(doc);
    // Clamped to characterCount() - 1, the last position a cursor can take.
    cursor.setPosition(qMin(position + 1, doc->characterCount() - 1));
    return cursor.charFormat().toolTip();
}

bool MXTextView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = toolTipAt(help->pos());
        // An empty tip hides any showing one; the event is always taken, so QWidget's own tool-tip
        // handling never runs.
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
    // Ignored so the move also reaches the parent.
    event->ignore();
}

void MXTextView::mousePressEvent(QMouseEvent *event)
{
    // Any button other than the left clears the pressed anchor; a press off a link goes on to the
    // parent.
    m_pressedAnchor = event->button() == Qt::LeftButton ? anchorAt(event->position().toPoint()) : QString();
    if (m_pressedAnchor.isEmpty())
        event->ignore();
}

void MXTextView::mouseReleaseEvent(QMouseEvent *event)
{
    // Cleared first so a stale anchor never carries over to the next click.
    const QString pressed = std::exchange(m_pressedAnchor, QString());
    if (pressed.isEmpty()) {
        event->ignore();
        return;
    }
    // A release off the link, or with another button, ends the press without emitting; that
    // release is still accepted.
    if (event->button() == Qt::LeftButton && anchorAt(event->position().toPoint()) == pressed)
        Q_EMIT linkClicked(pressed);
}
