#pragma once

#include "MXURLRequest.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QString>
#include <QUrl>

// How a redirect is followed, the way browsers follow it: only to web
// addresses, never from https down to http, and without carrying credentials
// to another site. What the request carried for its own site stays behind:
// an Echo header is dropped, and a token in the old address is not in the
// new one, which is the server's own. A signed call is signed again for its
// new address and method within its site. A call whose signature covers its
// address (an OAuth Authorization header), or whose body would be sent again
// (307, 308), cannot go to another site: it fails with a line that says why.
class MXRedirectRule
{
public:
    // Redirects followed for one request; the next one ends it.
    static constexpr int kMaximumRedirects = 10;

    // What follows a redirect: the request to send next, or why it is not
    // sent (a line for the user) and the reply error that stands for it.
    struct Step
    {
        MXURLRequest next;
        QString refusal;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;

        bool isFollowed() const { return refusal.isEmpty(); }
    };

    // 301, 302, 303, 307 and 308: statuses that send the request elsewhere.
    static bool isRedirect(int status);
    // A status that answers the request: 2xx, 304 (nothing new), 400 and
    // above. Anything else (1xx, a redirect that is not followed, other
    // 3xx) brings no answer.
    static bool isAnswer(int status);
    // 1xx: a status the final one follows on the same reply.
    static bool isInterim(int status);
    // One site: the same host, and the same scheme and port, or a move from
    // http to https on the same port or from the default 80 to 443.
    static bool isSameSite(const QUrl &from, const QUrl &to);

    // The request to send after a redirect of this status to the location
    // (the Location header as sent) from the request that was sent.
    static Step follow(const MXURLRequest &sent, int status, const QByteArray &location);

    // The line of a redirect past the bound, or of a loop.
    static QString tooManyRedirects();
    // The line of a reply whose status answers nothing.
    static QString noAnswer(int status);
    // The line of a Location that does not read as an address (a blank or
    // a backslash in it).
    static QString unusableAddress(int status);
    // The line of a Location that names no host ("https://", "//").
    static QString noHost(int status);
    // The line of a redirect whose header could not be read: a field past
    // the bound of the web library (a Location of a megabyte), or none at all.
    static QString unreadableHeader(int status);

private:
    static Step refuse(const QString &why, const QUrl &to, QNetworkReply::NetworkError error);
    // A redirect that leads nowhere, told by the line.
    static Step fail(const QString &line);
    // A POST turned into a GET by 301 or 302, anything but GET or HEAD by 303.
    static bool becomesGet(int status, const QByteArray &method);
};
