#pragma once

#include <QJsonArray>
#include <QJsonObject>

class QObject;

// What the main social-network tab hands the notifications panel: the rows
// its queries bring, and the panel itself as the delegate of the requests it
// sends on the panel's behalf (messages, events). The panel lives with the
// main window; the tab reaches it only through this interface (the hub's
// notificationsFeed()).
class MXNotificationsFeed
{
public:
    virtual ~MXNotificationsFeed() = default;

    // The rows of the "notifications" and "apps" queries, under those names.
    virtual void newNotifications(const QJsonObject &rows) = 0;
    // Today's and this month's rows of the birthdays query.
    virtual void setBdaysForToday(const QJsonArray &today, const QJsonArray &month) = 0;
    // The object whose requestSucceeded() reads the answers of the requests
    // sent for the panel.
    virtual QObject *answerDelegate() = 0;
};
