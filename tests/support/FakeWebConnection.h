#pragma once

#include "FakeRequestParser.h"
#include "FakeResponse.h"
#include "RecordedRequest.h"

#include <QList>
#include <QObject>

#include <functional>

class QTcpSocket;

// One accepted connection of the fake web service: reads requests off the
// socket, asks the service for their answers and writes those back in
// request order, honouring stalls, keep-alive and deliberate early closes.
class FakeWebConnection : public QObject
{
    Q_OBJECT

public:
    // Called once per complete request, in arrival order; returns its answer.
    using Dispatcher = std::function<FakeResponse(const RecordedRequest &)>;

    FakeWebConnection(QTcpSocket *socket, Dispatcher dispatcher, QObject *parent = nullptr);
    ~FakeWebConnection() override;

    // Closes the connection, dropping answers not yet sent.
    void close();
    // A streamed body is still going out.
    bool isStreaming() const { return m_streaming && !m_gone; }

Q_SIGNALS:
    // The socket is gone; the connection deletes itself right after.
    void closed();
    // Filler bytes of a streamed body went out.
    void streamed(qint64 bytes);

private:
    void onReadyRead();
    void onDisconnected();
    void answerNext();
    void write(const FakeResponse &response, bool headOnly, bool closeAfter);
    void sendContinueIfIdle();
    void startStream(const FakeResponse &response, bool closeAfter);
    // Writes filler while the socket takes it, a little ahead of the client.
    void pumpStream();
    void endAfterAnswer(const FakeResponse &response, bool closeAfter);

    QTcpSocket *m_socket;
    Dispatcher m_dispatcher;
    FakeRequestParser m_parser;
    // Answers waiting for their turn, with whether the request was HEAD and
    // whether the connection ends after it.
    QList<std::tuple<FakeResponse, bool, bool>> m_pending;
    bool m_stalling = false;
    // What is left of a streamed body, and how it ends.
    qint64 m_streamLeft = 0;
    bool m_streamChunked = false;
    bool m_streaming = false;
    FakeResponse m_streamedAnswer;
    bool m_closeAfterStream = false;
    bool m_closing = false;
    bool m_continuePending = false;
    bool m_gone = false;
    bool m_rejected = false;
};
