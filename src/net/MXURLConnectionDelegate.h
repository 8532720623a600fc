#pragma once

#include "platform/MXError.h"

#include <QByteArray>

class MXURLConnection;
class QNetworkReply;

// What an MXURLConnection tells the object that started it. The reply is
// passed with the response so the delegate can read the status and headers.
class MXURLConnectionDelegate
{
public:
    virtual ~MXURLConnectionDelegate() = default;

    virtual void connectionDidReceiveResponse(MXURLConnection *connection, QNetworkReply *reply)
    {
        Q_UNUSED(connection);
        Q_UNUSED(reply);
    }
    virtual void connectionDidReceiveData(MXURLConnection *connection, const QByteArray &data) = 0;
    virtual void connectionDidFinishLoading(MXURLConnection *connection) = 0;
    virtual void connectionDidFailWithError(MXURLConnection *connection, const MXError &error) = 0;
};
