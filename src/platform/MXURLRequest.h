#pragma once

#include <QByteArray>
#include <QNetworkRequest>

// Everything needed to send a request again: the address and headers, the
// method and the body.
struct MXURLRequest
{
    QNetworkRequest request;
    QByteArray method = "GET";
    QByteArray body;
};
