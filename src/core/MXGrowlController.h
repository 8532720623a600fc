#pragma once

#include <QDateTime>
#include <QImage>
#include <QObject>

// Shows new posts and action outcomes as desktop notifications.
class MXGrowlController : public QObject
{
    Q_OBJECT
public:
    explicit MXGrowlController(QObject *parent = nullptr);

    // Queues the alert of a new post for the next burst.
    virtual void newTweet(const QString &text, const QImage &image, const QString &user);
    // One notice, shown at once.
    virtual void newGrowl(const QString &text);

    // The time of the last burst: only posts newer than it are announced.
    // Until the first burst, the microblog read date, or the start of the
    // program when there is none.
    QDateTime lastGrowled() const { return m_lastGrowled; }
    void setLastGrowled(const QDateTime &date) { m_lastGrowled = date; }

private:
    QDateTime m_lastGrowled;
};
