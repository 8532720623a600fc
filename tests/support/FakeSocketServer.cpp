/*
 * Wraps each accepted descriptor in a TLS-capable socket that starts out plain.
 */
#include "FakeSocketServer.h"

#include <QSslSocket>

void FakeSocketServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    addPendingConnection(socket);
}
