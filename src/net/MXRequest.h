#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

// The record a caller fills in and hands to a service engine. It refers to the
// object that receives the results without owning it; results for a delegate
// that has gone are dropped.
class MXRequest
{
public:
    MXRequest() = default;
    virtual ~MXRequest() = default;

    QObject *delegate() const { return m_delegate.data(); }
    void setDelegate(QObject *delegate) { m_delegate = delegate; }

    virtual QString logString() const;

private:
    QPointer<QObject> m_delegate;
};
