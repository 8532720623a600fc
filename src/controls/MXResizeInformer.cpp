/*
 * Filters the resize events of one widget. The first resize after a quiet spell sets the flag and
 * emits the start signal, and each resize restarts a single-shot timer whose timeout clears the
 * flag and emits the end signal.
 */
#include "MXResizeInformer.h"

#include <QEvent>
#include <QWidget>

MXResizeInformer::MXResizeInformer(QWidget *watched, QObject *parent)
    : QObject(parent)
    , m_watched(watched)
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(kQuietPeriodMs);
    connect(&m_quiet, &QTimer::timeout, this, &MXResizeInformer::finish);
    if (watched)
        watched->installEventFilter(this);
}

bool MXResizeInformer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watched && event->type() == QEvent::Resize) {
        if (!m_resizing) {
            m_resizing = true;
            Q_EMIT viewWillStartLiveResize();
        }
        m_quiet.start();
    }
    // The resize event is never consumed.
    return QObject::eventFilter(watched, event);
}

void MXResizeInformer::finish()
{
    m_resizing = false;
    Q_EMIT viewDidEndLiveResize();
}
