/*
 * Accepts a drag or drop only when it carries at least one local file URL. A drop stores that
 * file's path and emits dropped with it.
 */
#include "MXDragImageView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

MXDragImageView::MXDragImageView(QWidget *parent)
    : QLabel(parent)
{
    setAcceptDrops(true);
}

// Returns the first URL that is a local file and skips any others; empty when data is null, has no
// URLs or has no local file.
QString MXDragImageView::firstLocalFile(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return QString();
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return QString();
}

void MXDragImageView::dragEnterEvent(QDragEnterEvent *event)
{
    if (firstLocalFile(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    // The drop is offered as a copy, never a move.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void MXDragImageView::dragMoveEvent(QDragMoveEvent *event)
{
    if (firstLocalFile(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void MXDragImageView::dropEvent(QDropEvent *event)
{
    const QString file = firstLocalFile(event->mimeData());
    if (file.isEmpty()) {
        event->ignore();
        return;
    }
    m_location = file;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    Q_EMIT dropped(m_location);
}
