#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// What the sign-in sheet does with each page it shows, decided from the main
// frame's address alone, and the addresses of the social network's sign-in.
// Pure functions: the sheet runs them on every finished load and on every
// change of address (a token arrives in a fragment, which finishes no load).
namespace MXWebSheetPage {

// The three tests of the page-load handler, all of which run, in order.
struct Actions
{
    // The social network has handed over its token: the sheet ends and the
    // account is stored with this text (the token and whatever follows it).
    bool endWithToken = false;
    QString token;
    // The microblogging service is back from its authorisation page: the
    // sheet ends and the access token is asked for.
    bool endAuthorised = false;
    // The microblogging authorisation page has loaded once.
    bool setCallback = false;
    // The user denied access: the "denied" page is shown.
    bool showDenied = false;
};

// The actions for the address, given whether the authorisation page has
// loaded once already. A token counts only on the social network's redirect
// address (scheme, host, port and path all equal to it); on any other page
// it is ignored.
Actions classify(const QUrl &address, bool callback, const QUrl &redirect);

// The social network's landing page after its sign-in: the web site's
// "connect/login_success.html".
QUrl socialRedirectAddress();
// The permissions asked of the social network, in order.
QStringList socialPermissions();
// The Graph host's authorisation page for the application, with the keys
// client_id, redirect_uri, type, display and scope in that order; the
// redirect address and the permissions are written as they are, unescaped.
QUrl socialAuthorizeAddress(const QString &applicationId);

} // namespace MXWebSheetPage
