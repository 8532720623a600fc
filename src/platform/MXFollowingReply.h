#pragma once

#include "MXURLRequest.h"

#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

// One web call from its request to its answer, through the redirects on the
// way: it sends each hop itself, looks at each redirect before following it
// (MXRedirectRule) and presents the last hop's answer, header, status and
// body, as its own. A redirect refused, more redirects than the bound (a
// loop among them), or a reply whose status answers nothing end it as a
// failure whose text says why (refusal()). Each hop is decided at its
// header: the body of a hop that is not presented is never read. The
// request's transfer time-out is the budget of the whole way to the
// answer's header, however many hops it takes; past it, the call times out.
class MXFollowingReply : public QNetworkReply
{
    Q_OBJECT

public:
    // Sends the request at once; the reply belongs to the parent.
    MXFollowingReply(const MXURLRequest &request, QObject *parent);
    ~MXFollowingReply() override;

    // Why the call ended without an answer, when it was not the transport:
    // empty otherwise.
    QString refusal() const { return m_refusal; }

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    void startBudget(int timeoutMs);
    void onBudgetSpent();
    void onHopUploadProgress(qint64 sent);
    void send(const MXURLRequest &request);
    void onHopMetaData();
    void onHopReadyRead();
    void onHopFinished();
    // A redirect of the current hop: the next hop goes out, or the call
    // ends. False when the hop is no redirect.
    bool redirect();
    // The hop's header becomes this reply's.
    void present();
    // A hop that ended before its header was presented: a transport failure,
    // a redirect or an answer known only now (a 401 among them), or a status
    // that answers nothing. False when the call has ended here.
    bool settleAtEnd();
    void takeAttributes();
    // Ends the call with a failure of its own, told by the line.
    void fail(QNetworkReply::NetworkError error, const QString &line);
    void end(QNetworkReply::NetworkError error, const QString &text);
    void dropHop();

    MXURLRequest m_sent;
    QPointer<QNetworkReply> m_hop;
    int m_redirects = 0;
    // Runs from the first hop until the answer's header.
    QTimer m_budget;
    bool m_presented = false;
    QString m_refusal;
};
