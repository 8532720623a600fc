#pragma once

#include "net/MXURLConnection.h"
#include "net/MXURLConnectionDelegate.h"
#include "platform/MXError.h"

#include <QByteArray>
#include <QObject>
#include <QString>

// Collects one download as the program's picture downloads do, and ends at
// its answer or its failure.
class TestDownload : public QObject, public MXURLConnectionDelegate
{
public:
    QByteArray data;
    QString failure;
    bool done = false;

    void connectionDidReceiveData(MXURLConnection *connection, const QByteArray &bytes) override
    {
        connection->appendData(bytes);
    }
    void connectionDidFinishLoading(MXURLConnection *connection) override
    {
        data = connection->data();
        done = true;
        connection->close();
    }
    void connectionDidFailWithError(MXURLConnection *connection, const MXError &error) override
    {
        failure = error.description;
        done = true;
        connection->close();
    }
};
