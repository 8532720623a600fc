#pragma once

#include "platform/MXURLRequest.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class KPTwitterEngine;
class QNetworkReply;

// One web call of the microblogging engine. It starts loading as soon as it
// is made and reports the answer's header, its bytes, its end or a failure to
// the engine that made it, which owns it. It carries the two codes of the call
// (what was asked, how the answer is to be read) and a fresh identifier under
// which the engine files it. A body that passes the request's bound is not
// read any further: the call fails as too large.
class KPTwitterHTTPURLConnection : public QObject
{
    Q_OBJECT
public:
    KPTwitterHTTPURLConnection(const MXURLRequest &request, KPTwitterEngine *delegate, qint32 requestType,
                               qint32 responseType);
    ~KPTwitterHTTPURLConnection() override;

    QString identifier() const { return m_identifier; }
    QByteArray data() const { return m_data; }
    QUrl URL() const { return m_url; }
    qint32 requestType() const { return m_requestType; }
    qint32 responseType() const { return m_responseType; }

    void appendData(const QByteArray &bytes) { m_data.append(bytes); }
    // Keeps only the body of the latest response.
    void resetDataLength() { m_data.clear(); }

    // Stops the transfer; nothing more is reported.
    void cancel();

private:
    void onMetaDataChanged();
    void onReadyRead();
    void onFinished();
    void reportResponse();
    // A header that announces a body past the request's bound ends the call.
    void checkAnnouncedLength();
    void dropReply();
    // The body passed the request's bound: the call fails without reading on.
    void failTooLarge();

    QPointer<KPTwitterEngine> m_delegate;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_data;
    qint32 m_requestType;
    qint32 m_responseType;
    QString m_identifier;
    QUrl m_url;
    qint64 m_maximumBodySize;
    qint64 m_received = 0;
    bool m_responseReported = false;
};
