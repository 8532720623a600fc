#pragma once

#include <QTcpServer>

// The listening side of the fake web service. Its sockets are TLS sockets
// that start out plain: the service turns one to TLS when the client's first
// byte opens a TLS handshake, so http and https share one host and port.
class FakeSocketServer : public QTcpServer
{
    Q_OBJECT

public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override;
};
