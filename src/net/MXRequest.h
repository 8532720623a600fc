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

    // What the request was made for, when the delegate keeps several (the
    // list its answer fills), held weakly. An answer that arrives after its
    // context has gone, or stopped being current, is the delegate's to drop.
    QObject *context() const { return m_context.data(); }
    void setContext(QObject *context)
    {
        m_context = context;
        m_hasContext = context != nullptr;
    }
    // Whether a context was given, so that one gone since is told apart.
    bool hasContext() const { return m_hasContext; }

    virtual QString logString() const;

private:
    QPointer<QObject> m_delegate;
    QPointer<QObject> m_context;
    bool m_hasContext = false;
};
