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

    // A download of the address that gives up after the time given; every
    // request goes out without cookies or cache (MXNetworkAccess).
    static MXURLRequest get(const QUrl &url, int timeoutMs)
    {
        MXURLRequest download;
        download.request = QNetworkRequest(url);
        download.request.setTransferTimeout(timeoutMs);
        return download;
    }
};
