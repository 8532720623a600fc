#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// The social network's notifications panel.
class MXNotificationsController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kViewWidth = 360;
    static constexpr int kViewHeight = 420;

    explicit MXNotificationsController(QObject *parent = nullptr);
    ~MXNotificationsController() override;

    // Builds the panel's view ("Notifications") once.
    void loadView();
    // The view the main window shows in its notifications pop-up; none
    // before loadView().
    QWidget *view() const;

private:
    QPointer<QWidget> m_view;
};
