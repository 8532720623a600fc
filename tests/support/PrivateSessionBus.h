#pragma once

#include <QByteArray>

// A D-Bus session bus of the test's own (dbus-daemon --session), for a test
// that plays a service the session of the test run already has. Point
// DBUS_SESSION_BUS_ADDRESS at address() before anything in the process first
// uses the session bus (GLib and Qt both keep the first one they reach).
class PrivateSessionBus
{
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    // Empty when the bus could not be started.
    QByteArray address() const { return m_address; }
    // Makes this bus the process's session bus.
    void becomeSessionBus() const;

private:
    QByteArray m_address;
    qint64 m_pid = 0;
};
