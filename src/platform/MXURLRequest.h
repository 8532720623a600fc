#pragma once

#include <QByteArray>
#include <QNetworkRequest>

#include <functional>

// Everything needed to send a request again: the address and headers, the
// method and the body, and how much of an answer the caller takes.
struct MXURLRequest
{
    // No answer the program reads, nor any picture it shows, comes near
    // this; a body past it is a fault or an attack, and holding it would
    // take the memory and the window with it.
    static constexpr qint64 kMaxBodyBytes = 16 * 1024 * 1024;

    QNetworkRequest request;
    QByteArray method = "GET";
    QByteArray body;
    // The connection stops reading once the body, as it arrives (unpacked
    // when the transport packed it), passes this many bytes, and fails.
    qint64 maximumBodySize = kMaxBodyBytes;
    // Signs the request again for its own address, method and body once a
    // redirect within its site has changed them: a signature holds for one
    // address only. Empty for a request that carries no signature.
    std::function<void(MXURLRequest &)> signAgain;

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
