#include "MXNotificationsController.h"

#include "MXPopUpBGView.h"
#include "timelines/MXScroller.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

MXNotificationsController::MXNotificationsController(QObject *parent)
    : QObject(parent)
{
}

MXNotificationsController::~MXNotificationsController()
{
    delete m_view.data();
}

void MXNotificationsController::loadView()
{
    if (m_view)
        return;
    auto *view = new MXPopUpBGView;
    view->setObjectName(QStringLiteral("Notifications"));
    view->resize(kViewWidth, kViewHeight);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(MXPopUpBGView::contentMargins());
    auto *displaying = new QLabel(tr("Notifications"), view);
    displaying->setObjectName(QStringLiteral("displaying"));
    QFont bold = displaying->font();
    bold.setBold(true);
    displaying->setFont(bold);
    auto *entries = new QListWidget(view);
    entries->setObjectName(QStringLiteral("collectionView"));
    entries->setFrameShape(QFrame::NoFrame);
    auto *scroller = new MXScroller;
    scroller->setBackground(QColor::fromRgbF(1, 1, 1, 0.9f));
    entries->setVerticalScrollBar(scroller);
    layout->addWidget(displaying);
    layout->addWidget(entries, 1);
    m_view = view;
}

QWidget *MXNotificationsController::view() const
{
    return m_view;
}
