#include "MXNotificationsPopUp.h"

#include "MXPopUpBGView.h"

#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QPainterPathStroker>
#include <QVBoxLayout>

MXNotificationsPopUp::MXNotificationsPopUp(QWidget *view, const QPointF &point, QWidget *window)
    : QWidget(window, Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , m_view(view)
    , m_window(window)
    , m_point(point)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("popUp"));
}

void MXNotificationsPopUp::setUp()
{
    if (auto *own = qobject_cast<MXPopUpBGView *>(m_view.data())) {
        m_content = own;
        own->setParent(this);
    } else {
        // A view without a panel of its own stands on one.
        MXPopUpBGView *background = makeBackground();
        background->setParent(this);
        auto *layout = new QVBoxLayout(background);
        layout->setContentsMargins(MXPopUpBGView::contentMargins());
        if (m_view) {
            const QMargins margins = MXPopUpBGView::contentMargins();
            background->resize(m_view->size().grownBy(margins));
            m_view->setParent(background);
            layout->addWidget(m_view);
        }
        m_content = background;
    }
    if (m_view)
        m_view->show();
    m_content->move(0, 0);
    m_content->show();
    setWindowOpacity(setUpOpacity());
    if (m_window)
        m_window->installEventFilter(this);
    updatePosition();
}

MXNotificationsPopUp::~MXNotificationsPopUp()
{
    releaseView();
}

// The view goes back to its owner, out of sight.
void MXNotificationsPopUp::releaseView()
{
    if (m_window)
        m_window->removeEventFilter(this);
    if (m_view) {
        m_view->hide();
        m_view->setParent(nullptr);
    }
    m_view = nullptr;
    m_window = nullptr;
}

MXPopUpBGView *MXNotificationsPopUp::makeBackground() const
{
    return new MXPopUpBGView;
}

QRect MXNotificationsPopUp::frameForAnchor(const QPoint &anchor, const QSize &size) const
{
    return QRect(anchor.x() + kAnchorOffsetX, anchor.y() - kAnchorRise - size.height(), size.width(), size.height());
}

void MXNotificationsPopUp::updatePosition()
{
    if (!m_content)
        return;
    const QSize size = m_content->size();
    QPoint anchor = m_point.toPoint();
    if (m_window)
        anchor = m_window->mapToGlobal(QPoint(qRound(m_point.x()), m_window->height() - qRound(m_point.y())));
    setGeometry(frameForAnchor(anchor, size));
}

void MXNotificationsPopUp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Without a compositor only the panel's own shape shows.
    if (auto *background = qobject_cast<MXPopUpBGView *>(m_content)) {
        QPainterPathStroker edge;
        edge.setWidth(MXPopUpBGView::kStrokeWidth);
        const QPainterPath shape = background->drawPath().united(edge.createStroke(background->drawPath()));
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
}

bool MXNotificationsPopUp::eventFilter(QObject *watched, QEvent *event)
{
    // A child window moves with its parent.
    if (watched == m_window && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        updatePosition();
    return QWidget::eventFilter(watched, event);
}

void MXNotificationsPopUp::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (!event->isAccepted())
        return;
    releaseView();
    Q_EMIT closed();
}

// The keys no part of the shown view took come here.
void MXNotificationsPopUp::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape || (event->modifiers() & ~Qt::KeypadModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    const QPointer<QWidget> opener = m_opener;
    close();
    if (!opener)
        return;
    // Back to the window it opened from, on the control that opened it; a
    // pop-up's focus reason, which the filter field lets go to.
    opener->window()->activateWindow();
    opener->setFocus(Qt::PopupFocusReason);
}
