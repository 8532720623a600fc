#pragma once

#include <QList>
#include <QString>

// The sandbox serves every site of both services from one local address,
// each under a path of its own. The paths are chosen so that no site's
// "host:port/path" is contained in another's, since the program tells sites
// apart by whether a link contains one; the first and third image hosts keep
// the ".com/" and ".ly/" their picture links are cut at.
namespace SandboxSites {

enum Site {
    Api,             // microblogging REST API, with its version path
    Search,          // microblogging search and trends
    SignIn,          // microblogging OAuth 1.0a sign-in
    Web,             // microblogging web site
    Graph,           // social network Graph API and its sign-in dialog
    Rest,            // social network REST method API
    SocialWeb,       // social network web site
    Image1,          // first image host: picture pages and full-size pictures
    Image1Upload,    // first image host: upload API
    Image2,
    Image3,
    Shortener1,      // first URL shortener: short links
    Shortener1Second,// first URL shortener: its second short-link domain
    Shortener1Api,   // first URL shortener: shortening and expansion
    Shortener2,
    Video,
    NewsShort,
    HomePage,
    Pictures,        // avatars, photos and icons the sandbox draws
    Control,         // the sandbox's own address book and state, for scripts and tests
    None,
};

struct Entry
{
    Site site;
    // The program's build setting that holds the site's address; empty for
    // the sandbox's own paths.
    const char *setting;
    // Path under the sandbox's address, without a trailing slash.
    const char *path;
};

const QList<Entry> &entries();
// The site a request path belongs to, and the rest of the path behind the
// site's own ("/" when nothing follows).
Site siteOf(const QString &path, QString *rest);
QString pathOf(Site site);
// "http://127.0.0.1:<port>" followed by the site's path.
QString urlOf(Site site, const QString &origin);

// Where the program finds the default avatar of a user who has none.
QString defaultAvatarPath();

// The social network's picture host, where its token-carrying picture
// addresses redirect: the sandbox's own address under the name "localhost",
// so that it is another site than the Graph API's, as the real one is.
QString pictureHost(const QString &origin);

} // namespace SandboxSites
