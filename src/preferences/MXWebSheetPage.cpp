/*
 * Decides from one address what the sign-in sheet should do, and builds the social network's
 * sign-in addresses. classify runs three independent text tests on the fully encoded address. The
 * token test also requires the address to be the redirect page, compared without query, fragment
 * or user info. The authorisation address is put together as text from the endpoints, the escaped
 * application id, the redirect address and the permission list.
 */
#include "MXWebSheetPage.h"

#include "net/MXEndpoints.h"

namespace {

const QString kTokenMarker = QStringLiteral("#access_token=");
const QString kRequestTokenMarker = QStringLiteral("oauth_token");
const QString kDeniedReason = QStringLiteral("error_reason");
const QString kDeniedValue = QStringLiteral("user_denied");

bool isRedirect(const QUrl &address, const QUrl &redirect)
{
    // Query, fragment and user info are stripped from both sides, so only scheme, host, port and
    // path are compared. An address with any user info is refused outright, and an invalid
    // redirect never matches.
    const QUrl::FormattingOptions bare = QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo;
    return redirect.isValid() && address.userInfo().isEmpty()
        && address.adjusted(bare).matches(redirect.adjusted(bare), QUrl::None);
}

} // namespace

namespace MXWebSheetPage {

Actions classify(const QUrl &address, bool callback, const QUrl &redirect)
{
    Actions actions;
    const QString text = address.toString(QUrl::FullyEncoded);
    const qsizetype token = text.indexOf(kTokenMarker);
    if (token >= 0 && isRedirect(address, redirect)) {
        actions.endWithToken = true;
        // The token is everything after the marker, including any later parameters: for
        // "...#access_token=abc&expires_in=0" it is "abc&expires_in=0".
        actions.token = text.mid(token + kTokenMarker.size());
    }
    // The first address with the marker only asks for the callback flag to be set; once the caller
    // has recorded it, the next such address ends the sheet as authorised. All tests run on every
    // address, so one address can yield several actions.
    if (text.contains(kRequestTokenMarker)) {
        if (callback)
            actions.endAuthorised = true;
        else
            actions.setCallback = true;
    }
    // Both words must appear somewhere in the address text for the denied page to be shown.
    actions.showDenied = text.contains(kDeniedReason) && text.contains(kDeniedValue);
    return actions;
}

QUrl socialRedirectAddress()
{
    // The redirect is the social web host plus a fixed landing path; classify compares page
    // addresses against it.
    return QUrl(MXEndpoints::url(MXEndpoints::SocialWeb) + QStringLiteral("/connect/login_success.html"));
}

QStringList socialPermissions()
{
    return {
        QStringLiteral("user_photos"),      QStringLiteral("friends_photos"),   QStringLiteral("user_events"),
        QStringLiteral("friends_events"),   QStringLiteral("rsvp_event"),       QStringLiteral("create_event"),
        QStringLiteral("read_requests"),    QStringLiteral("offline_access"),   QStringLiteral("read_stream"),
        QStringLiteral("publish_stream"),   QStringLiteral("read_friendlists"), QStringLiteral("user_about_me"),
        QStringLiteral("friends_about_me"), QStringLiteral("user_birthday"),    QStringLiteral("user_notes"),
        QStringLiteral("friends_notes"),    QStringLiteral("friends_birthday"), QStringLiteral("user_status"),
        QStringLiteral("friends_status"),   QStringLiteral("user_likes"),       QStringLiteral("friends_likes"),
        QStringLiteral("user_location"),    QStringLiteral("friends_location"), QStringLiteral("user_groups"),
        QStringLiteral("friends_groups"),   QStringLiteral("read_mailbox"),
    };
}

QUrl socialAuthorizeAddress(const QString &applicationId)
{
    // Built as text: the redirect address and the list stay as written.
    const QString text = MXEndpoints::url(MXEndpoints::Graph) + QStringLiteral("/oauth/authorize?client_id=")
        + QString::fromLatin1(QUrl::toPercentEncoding(applicationId)) + QStringLiteral("&redirect_uri=")
        + socialRedirectAddress().toString(QUrl::FullyEncoded) + QStringLiteral("&type=user_agent&display=popup&scope=")
        + socialPermissions().join(QLatin1Char(','));
    return QUrl(text);
}

} // namespace MXWebSheetPage
