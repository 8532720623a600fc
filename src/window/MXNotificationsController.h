#pragma once

#include <QObject>

// The social network's notifications panel.
class MXNotificationsController : public QObject
{
    Q_OBJECT
public:
    explicit MXNotificationsController(QObject *parent = nullptr);
    void loadView();
};
