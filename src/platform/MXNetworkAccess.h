#pragma once

#include "MXError.h"
#include "MXURLRequest.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QPointer>

#include <optional>

class QNetworkAccessManager;

// The one place where web requests leave the program: a shared access manager,
// requests without cookies or disk cache, and the translation of a failed reply
// into an MXError whose description callers can test.
class MXNetworkAccess
{
public:
    static QNetworkAccessManager *manager();
    // Deletes the shared manager, which stops its network thread; a later
    // manager() makes a new one. Called before the process exits so that the
    // thread is not connecting while the process's globals are torn down.
    static void shutDown();

    // No cookies are sent or stored and nothing comes from or goes to a cache.
    static void prepare(QNetworkRequest &request);

    // Sends a prepared copy of the request with its method and body, and
    // follows its redirects hop by hop as browsers do (MXRedirectRule); the
    // reply presents the last hop's answer. A refused redirect, too many of
    // them, or a status that answers nothing end the reply as a failure
    // that says why.
    static QNetworkReply *send(const MXURLRequest &request);

    // A transport failure: refused, reset, timed out. Not for replies that
    // carry an HTTP status, which are answers. Pass abortedByUs when our own
    // abort() ended the reply, so that it is not taken for a time-out.
    static MXError failure(QNetworkReply *reply, bool abortedByUs = false);

    // True when the reply has an HTTP status: the answer's header has
    // arrived. The header of a redirect is never the reply's own.
    static bool hasHttpStatus(QNetworkReply *reply);
    // True when a finished reply is a whole answer: it has an HTTP status and
    // its transfer did not break off after the header (connection lost or
    // stalled past the time-out in the middle of the body). Anything else is
    // a failure, described by failure(); a cut answer is never handed on as
    // if it were complete.
    static bool isCompleteAnswer(QNetworkReply *reply);
    static int httpStatus(QNetworkReply *reply);

    static const QString &timeoutDescription();
    // What failure() says of an answer whose packed body did not unpack.
    static const QString &unpackFailureDescription();

    // Lets go of a running reply: nothing more of it reaches the receiver,
    // its transfer stops, and it is deleted once out of its own calls.
    static void dropReply(QPointer<QNetworkReply> &reply, QObject *receiver);

    // The failure of an answer whose body passed the bound its request set.
    static MXError tooLarge(qint64 bound);
    // True when the reply's header announces a body past the bound (no
    // bound when 0). Checked once per header, before any of the body is read.
    static bool announcesMoreThan(QNetworkReply *reply, qint64 bound);
    // What has come of the body since the last read, counted into *received;
    // nothing, and nothing read, when it would take the body past the bound
    // (no bound when 0).
    static std::optional<QByteArray> readWithin(QNetworkReply *reply, qint64 bound, qint64 *received);

private:
    static bool failedToUnpack(QNetworkReply *reply);
};
