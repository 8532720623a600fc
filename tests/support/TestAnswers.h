#pragma once

#include "FakeResponse.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QTcpServer>

// Answers and addresses that several tests script: a picture of one colour,
// an answer held back or cut short, and a local port where nobody listens.
namespace TestAnswers {

// A PNG of one colour, as a picture host would send it.
inline QByteArray png(const QColor &colour, const QSize &size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

inline FakeResponse stalled(FakeResponse response, int ms)
{
    response.stallMs = ms;
    return response;
}

// Half of the answer, then the connection closes.
inline FakeResponse cutShort(FakeResponse response)
{
    response.closeMidAnswer = true;
    return response;
}

// Connections to it are refused.
inline quint16 portWithNobodyListening()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

} // namespace TestAnswers
