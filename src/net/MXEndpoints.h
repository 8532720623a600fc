#pragma once

#include <QHash>
#include <QString>

// The services' base addresses and the application's credentials, as the
// build configured them. Everything that talks to a service asks here, so a
// test can point the whole program at a local fake service in one call.
class MXEndpoints
{
public:
    enum Host {
        Api,             // microblogging REST API, version path included
        Search,          // microblogging search and trends
        SignIn,          // microblogging OAuth endpoints
        Web,             // microblogging web site
        Graph,           // social network Graph API
        Rest,            // social network REST method API
        SocialWeb,       // social network web site
        Image1,          // first image host: picture pages
        Image1Upload,    // first image host: upload API
        Image2,
        Image3,
        Shortener1,      // first URL shortener: short-link domain
        Shortener1Api,   // first URL shortener: API
        Shortener2,
        Video,
        NewsShort,
        HomePage,
        DefaultAvatar,   // the microblogging service's default avatar picture (a whole address)
        Shortener1Second,   // first URL shortener: its second short-link domain
    };

    enum Credential {
        ConsumerKey,
        ConsumerSecret,
        SocialAppId,
        ShortenerLogin,
        ShortenerApiKey,
        Image1ApiKey,
        Image2ApiKey,
        DefaultBookmarkName,
    };

    // The services a user picks from by name in the composer.
    enum Service {
        Image1Service,
        Image2Service,
        Image3Service,
        Shortener1Service,
        Shortener2Service,
    };

    // Base address with scheme and no trailing slash.
    static QString url(Host host);
    // The base address without its scheme ("bit.example" of
    // "http://bit.example"): what a link names when it points there.
    static QString domain(Host host);
    static QString credential(Credential which);
    // The service's name as the build gives it, else its address without
    // the scheme (distinct even when every service has one local host).
    static QString serviceName(Service which);
    static QString bundleIdentifier();
    static QString version();

    // Replaces one base address at run time (tests).
    static void setUrl(Host host, const QString &base);
    // Points every host at one base address, keeping each host's own path
    // ("/1" of the API), as a build with every address set to one local
    // service would.
    static void setAllHosts(const QString &base);
    static void setCredential(Credential which, const QString &value);
    static void setServiceName(Service which, const QString &name);
    // Back to what the build configured.
    static void reset();
    // From now on, what a build given none of the settings has stands for
    // what this build configured (reset() included): tests start there,
    // whatever their build folder was configured with.
    static void useProjectDefaults();
    // Goes up with every change above, so that whoever derives something
    // from the addresses knows when to derive it again.
    static int generation();

private:
    static QHash<int, QString> &urlOverrides();
    static QHash<int, QString> &credentialOverrides();
    static QHash<int, QString> &nameOverrides();
    static int &changes();
};
