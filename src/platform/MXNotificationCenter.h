#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>

// Named notifications between objects: post(name, object) calls every observer
// of that name with the object. An observer is tied to a receiver QObject and
// drops out by itself when the receiver is destroyed.
class MXNotificationCenter : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<void(const QVariant &object)>;

    static MXNotificationCenter *defaultCenter();

    void post(const QString &name, const QVariant &object = QVariant());
    void observe(const QString &name, QObject *receiver, Callback callback);
    void removeObserver(QObject *receiver, const QString &name);   // one name
    void removeObserver(QObject *receiver);                        // every name

    // Observers of a name whose receivers are still alive.
    int observerCount(const QString &name) const;

private:
    void pruneDead(const QString &name);

    struct Observer {
        QPointer<QObject> receiver;
        Callback callback;
        quint64 id;
    };
    QHash<QString, QList<Observer>> m_observers;
    quint64 m_nextId = 1;
};
