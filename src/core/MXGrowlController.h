#pragma once

#include <QObject>

// Shows new posts and action outcomes as desktop notifications.
class MXGrowlController : public QObject
{
    Q_OBJECT
public:
    explicit MXGrowlController(QObject *parent = nullptr);

    // One notice, shown at once.
    virtual void newGrowl(const QString &text);
};
