#pragma once

#include "net/MXFacebookDelegate.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>

// The social network's notifications panel.
class MXNotificationsController : public QObject, public MXFacebookDelegate
{
    Q_OBJECT
public:
    explicit MXNotificationsController(QObject *parent = nullptr);
    void loadView();

    // What the main social-network tab hands the panel: the rows of the
    // "notifications" and "apps" queries under those names, and today's and
    // this month's birthdays.
    void newNotifications(const QJsonObject &rows);
    void setBdaysForToday(const QJsonArray &today, const QJsonArray &month);

    // The answers of the messages query and the events request, which the
    // tab sends with the panel as their delegate.
    void requestSucceeded(const QString &text, const std::shared_ptr<MXFacebookRequest> &request) override;
};
