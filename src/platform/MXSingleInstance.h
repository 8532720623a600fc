#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

// One program per session bus, as desktop applications keep it: the first
// start owns a well-known name made from the bundle identifier and answers
// org.freedesktop.Application.Activate on the matching object path; a later
// start finds the name taken and asks the owner to come to the front instead
// of opening a second window over the same settings and files.
class MXSingleInstance : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    enum Claim {
        Claimed,           // this is the one: it owns the name until it goes
        RunningElsewhere,  // another process owns the name
        NoSessionBus,      // no bus to ask: nothing tells whether another runs
    };
    static constexpr int kActivateTimeoutMs = 5000;

    // On the session bus, or on the connection given (tests play a second
    // process with a connection of their own).
    explicit MXSingleInstance(const QString &bundleIdentifier, QObject *parent = nullptr);
    MXSingleInstance(const QString &bundleIdentifier, const QDBusConnection &bus, QObject *parent = nullptr);
    ~MXSingleInstance() override;

    Claim claim();
    // Asks the process that owns the name to come to the front; false, with
    // errorString(), when it does not answer.
    bool activateRunning();
    // Why the last claim found no bus, or the last activation failed.
    QString errorString() const { return m_error; }

    QString busName() const { return m_busName; }
    QString objectPath() const { return m_objectPath; }
    // A valid well-known bus name from the identifier: characters a bus name
    // cannot hold become "_", an element may not start with a digit, and an
    // identifier of one element is put under "local.".
    static QString busNameFor(const QString &bundleIdentifier);
    // "/" and the name's elements: org.murmex.Murmex -> /org/murmex/Murmex.
    static QString objectPathFor(const QString &busName);

public Q_SLOTS:
    // Called over the bus by a later start.
    Q_SCRIPTABLE void Activate(const QVariantMap &platformData);

Q_SIGNALS:
    // Another start asked for the running program's window.
    void activationRequested();

private:
    QDBusConnection m_bus;
    QString m_busName;
    QString m_objectPath;
    QString m_error;
    bool m_claimed = false;
    bool m_exported = false;
};
