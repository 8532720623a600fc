/*
 * Answers the sandbox's media sites by routing each call by site to a handler: pictures drawn on
 * demand by PictureMaker, three numbered image hosts that serve and accept pictures, URL
 * shorteners and their redirects, and plain HTML pages. All data is read from or written to the
 * shared SandboxWorld. Uploads are authorised by handing MicroblogService an OAuth 1 check of the
 * signature the client made for the microblog's verify_credentials address. Host numbers 1 to 3
 * pick the world's picture store and also index the image-site table in pictureLink, so they must
 * stay in that range.
 */
#include "MediaService.h"

#include "HtmlPage.h"
#include "MicroblogService.h"
#include "OAuth1Verifier.h"

#include <QImage>
#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>

namespace {

// Edge lengths in pixels for the avatar variants named in picture paths: _normal, _bigger and
// _mini.
constexpr int kAvatarNormal = 48;
constexpr int kAvatarBigger = 73;
constexpr int kAvatarMini = 24;
// Square profile picture sizes for the social network's _q and _large variants; kSquare also sizes
// event icons.
constexpr int kSquare = 50;
constexpr int kSquareLarge = 200;
// Edge of application icons and of the icon every site serves.
constexpr int kIcon = 16;
// Photo sizes: _s paths get kThumbnail with no caption drawn, _n paths get kFullPhoto with the
// caption.
constexpr QSize kThumbnail(130, 87);
constexpr QSize kFullPhoto(720, 480);

// One section of a multipart/form-data body: the name and filename taken from its
// Content-Disposition line, and its raw content bytes.
struct Part
{
    QByteArray name;
    QByteArray fileName;
    QByteArray data;
};

// The parts of a multipart/form-data body, by the boundary its header names.
QList<Part> multipartParts(const RecordedRequest &request)
{
    const QByteArray type = request.header("Content-Type");
    const qsizetype at = type.indexOf("boundary=");
    // Without a boundary parameter there is nothing to split on, so the result is an empty list.
    if (at < 0)
        return {};
    // Skips the nine characters of "boundary=" and drops surrounding quotes, so boundary="abc" and
    // boundary=abc both give abc.
    QByteArray boundary = type.mid(at + 9).trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    // Each part starts after a line of "--" plus the boundary; the closing delimiter has a further
    // "--" appended, which ends the loop.
    const QByteArray delimiter = "--" + boundary;
    QList<Part> parts;
    const QByteArray &body = request.body;
    qsizetype from = body.indexOf(delimiter);
    while (from >= 0) {
        from += delimiter.size();
        if (body.mid(from, 2) == "--")
            break;
        // Part headers start after the CRLF that ends the delimiter line and stop at the first
        // blank line; the content runs up to the CRLF before the next delimiter. If no CRLF is
        // found, indexOf gives -1 and headStart becomes 1, which the check below catches with
        // headStart < 2.
        const qsizetype headStart = body.indexOf("\r\n", from) + 2;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", headStart);
        const qsizetype next = body.indexOf("\r\n" + delimiter, headEnd);
        // A malformed or truncated part stops parsing and keeps only the parts already read.
        if (headStart < 2 || headEnd < 0 || next < 0)
            break;
        Part part;
        // Header lines are split on LF only, so each keeps its trailing CR. Lowercasing makes the
        // header name match in any case.
        for (const QByteArray &line : body.mid(headStart, headEnd - headStart).split('\n')) {
            if (!line.toLower().startsWith("content-disposition:"))
                continue;
            // The \b keeps name= from matching inside filename=. A part with no filename gets an
            // empty fileName.
            static const QRegularExpression name(QStringLiteral("\\bname=\"([^\"]*)\""));
            static const QRegularExpression file(QStringLiteral("filename=\"([^\"]*)\""));
            const QString text = QString::fromUtf8(line);
            part.name = name.match(text).captured(1).toUtf8();
            part.fileName = file.match(text).captured(1).toUtf8();
        }
        // Content starts after the four bytes of the blank line and ends before the CRLF found
        // with the next delimiter, so that CRLF is not part of the data.
        part.data = body.mid(headEnd + 4, next - headEnd - 4);
        parts.append(part);
        // Steps past that CRLF so the next search lands on the delimiter itself.
        from = next + 2;
    }
    return parts;
}

// Returns the first part with exactly this name, or an empty array when none has it; callers
// cannot tell that case from an empty field.
QByteArray partNamed(const QList<Part> &parts, const QByteArray &name)
{
    for (const Part &part : parts) {
        if (part.name == name)
            return part.data;
    }
    return QByteArray();
}

// Chooses a MIME type from the leading signature bytes alone, falling back to
// application/octet-stream for anything unrecognised.
QByteArray typeOf(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG"))
        return "image/png";
    if (bytes.startsWith("\xff\xd8"))
        return "image/jpeg";
    if (bytes.startsWith("GIF8"))
        return "image/gif";
    return "application/octet-stream";
}

} // namespace

// Draws a kIcon-sized icon from the same fixed inputs on every call, so all sites share one
// picture.
FakeResponse MediaService::siteIcon()
{
    return Answer::png(m_pictures.icon(QStringLiteral("Murmex sandbox"), PictureMaker::colorFor(QString(), QStringLiteral("sandbox")), kIcon));
}

// Image1 and its separate upload site share host 1. The shortener domains all go to shortLink,
// each with the name of its store in the world. Sites not listed get a 404.
FakeResponse MediaService::answer(const SandboxCall &call)
{
    switch (call.site) {
    case SandboxSites::Pictures:
        return pictures(call);
    case SandboxSites::Image1:
    case SandboxSites::Image1Upload:
        return imageHost(call, 1);
    case SandboxSites::Image2:
        return imageHost(call, 2);
    case SandboxSites::Image3:
        return imageHost(call, 3);
    case SandboxSites::Shortener1Api:
        return shortenerApi(call);
    case SandboxSites::Shortener1:
        return shortLink(call, QStringLiteral("snip"));
    case SandboxSites::Shortener1Second:
        return shortLink(call, QStringLiteral("clip"));
    case SandboxSites::Shortener2:
        return shortLink(call, QStringLiteral("tiny"));
    case SandboxSites::NewsShort:
        return shortLink(call, QStringLiteral("news"));
    case SandboxSites::Video:
        return video(call);
    case SandboxSites::HomePage:
        return homePage(call);
    default:
        return Answer::notFound(call);
    }
}

// ---------------------------------------------------------------- drawn pictures

FakeResponse MediaService::pictures(const SandboxCall &call)
{
    // Each pattern is one family of drawn picture, and the first that matches decides. Example:
    // /alice_bigger.png draws alice's avatar at 73 pixels, /social/42_q.png social user 42's
    // picture at 50.
    static const QRegularExpression avatar(QStringLiteral("^/([A-Za-z0-9_]+)_(normal|bigger|mini)\\.png$"));
    static const QRegularExpression social(QStringLiteral("^/social/(\\d+)_(q|large)\\.png$"));
    static const QRegularExpression photo(QStringLiteral("^/photo/(\\d+)_([sn])\\.png$"));
    static const QRegularExpression icon(QStringLiteral("^/(app|event)/(\\d+)\\.png$"));
    const QHash<QString, int> avatarSizes = {{QStringLiteral("normal"), kAvatarNormal},
                                             {QStringLiteral("bigger"), kAvatarBigger},
                                             {QStringLiteral("mini"), kAvatarMini}};
    QRegularExpressionMatch match;
    if ((match = avatar.match(call.path)).hasMatch()) {
        // The pattern lets only normal, bigger or mini through, so the size lookup always finds an
        // entry.
        const int size = avatarSizes.value(match.captured(2));
        // default_profile is answered before any user lookup, so the blank avatar never depends on
        // a user of that name.
        if (match.captured(1) == QLatin1String("default_profile"))
            return Answer::png(m_pictures.defaultAvatar(size));
        const SandboxWorld::MicroUser *user = m_world.microUser(match.captured(1));
        if (!user)
            return Answer::notFound(call);
        return Answer::png(m_pictures.avatar(user->name, PictureMaker::colorFor(user->color, user->name), size));
    }
    if ((match = social.match(call.path)).hasMatch()) {
        const SandboxWorld::SocialUser *user = m_world.socialUser(match.captured(1).toLongLong());
        if (!user)
            return Answer::notFound(call);
        // Only q and large can match, so anything other than q means the large size.
        const int size = match.captured(2) == QLatin1String("q") ? kSquare : kSquareLarge;
        return Answer::png(m_pictures.avatar(user->name, PictureMaker::colorFor(user->color, user->name), size));
    }
    if ((match = photo.match(call.path)).hasMatch()) {
        const SandboxWorld::Photo *found = m_world.photo(match.captured(1));
        if (!found)
            return Answer::notFound(call);
        // _n gives the full-size photo with its caption drawn in; _s gives the thumbnail with no
        // text.
        const bool big = match.captured(2) == QLatin1String("n");
        return Answer::png(m_pictures.photo(big ? found->caption : QString(),
                                            PictureMaker::colorFor(found->color, found->key), big ? kFullPhoto : kThumbnail));
    }
    if ((match = icon.match(call.path)).hasMatch()) {
        // Apps and events are found by numeric id. Event icons are drawn at kSquare, not kIcon.
        const qint64 id = match.captured(2).toLongLong();
        if (match.captured(1) == QLatin1String("app")) {
            for (const SandboxWorld::SocialApp &app : m_world.socialApps()) {
                if (app.id == id)
                    return Answer::png(m_pictures.icon(app.name, PictureMaker::colorFor(app.color, app.name), kIcon));
            }
            // An app id with no match ends here; an event id with no match falls through to the
            // final 404.
            return Answer::notFound(call);
        }
        for (const SandboxWorld::Event &event : m_world.events()) {
            if (event.id == id)
                return Answer::png(m_pictures.icon(event.name, PictureMaker::colorFor(QString(), event.name), kSquare));
        }
    }
    return Answer::notFound(call);
}

// ---------------------------------------------------------------- image hosts

QString MediaService::pictureLink(const SandboxCall &call, int host, const QString &id) const
{
    // Host 1 to 3 indexes this table. Example: host 1 with id "show/full/abc" gives the Image1
    // site URL plus "/show/full/abc".
    static const SandboxSites::Site sites[] = {SandboxSites::Image1, SandboxSites::Image2, SandboxSites::Image3};
    return call.siteUrl(sites[host - 1]) + QLatin1Char('/') + id;
}

FakeResponse MediaService::hostedPicture(const SandboxCall &call, int host, const QString &id)
{
    // Three ways of answering: a picture flagged redirectLoop redirects to its own address, one
    // with uploaded bytes returns them with a type guessed from them, and any other is drawn at
    // its stored width and height.
    const SandboxWorld::HostedPicture *picture = m_world.hostedPicture(host, id);
    if (!picture)
        return Answer::notFound(call);
    if (picture->redirectLoop)
        return Answer::redirect(call.siteUrl(call.site) + call.path);
    if (!picture->uploaded.isEmpty())
        return FakeResponse::withBody(typeOf(picture->uploaded), picture->uploaded);
    return Answer::png(m_pictures.photo(picture->caption, PictureMaker::colorFor(picture->color, picture->id),
                                        QSize(picture->width, picture->height)));
}

FakeResponse MediaService::imageHost(const SandboxCall &call, int host)
{
    const QString &path = call.path;
    // Every POST to an image host counts as an upload; upload itself rejects paths it does not
    // know.
    if (call.isPost())
        return upload(call, host);
    QString id;
    // Host 1 serves raw pictures under /show/full/ and /show/thumb/, both giving the same picture.
    // Section 3 of "/show/full/abc" is "abc", because section 0 is the empty text before the first
    // slash.
    if (host == 1 && (path.startsWith(QLatin1String("/show/full/")) || path.startsWith(QLatin1String("/show/thumb/"))))
        return hostedPicture(call, host, path.section(QLatin1Char('/'), 3));
    if (host == 3 && (path.startsWith(QLatin1String("/show/large/")) || path.startsWith(QLatin1String("/show/thumb/"))))
        return hostedPicture(call, host, path.section(QLatin1Char('/'), 3));
    // Host 2 marks its raw picture by a ":iphone" suffix; chopped(7) removes those seven
    // characters, so "/abc:iphone" gives "abc".
    if (host == 2 && path.endsWith(QLatin1String(":iphone")))
        return hostedPicture(call, host, path.mid(1).chopped(7));
    // Any other path is a picture page: the id is the path without its leading slash, and the page
    // shows the picture through that host's raw-picture address.
    id = path.mid(1);
    const SandboxWorld::HostedPicture *picture = m_world.hostedPicture(host, id);
    if (!picture)
        return Answer::notFound(call);
    QString full;
    if (host == 1)
        full = pictureLink(call, 1, QStringLiteral("show/full/") + id);
    else if (host == 2)
        full = pictureLink(call, 2, id + QStringLiteral(":iphone"));
    else
        full = pictureLink(call, 3, QStringLiteral("show/large/") + id);
    // The page title falls back to the id when the picture has no caption.
    return Answer::html(HtmlPage::page(picture->caption.isEmpty() ? id : picture->caption,
                                       QStringLiteral("<h1>%1</h1><img src=\"%2\">")
                                           .arg(HtmlPage::escape(picture->caption), full)));
}

FakeResponse MediaService::upload(const SandboxCall &call, int host)
{
    // Host 2 answers in XML, the other hosts in JSON; fail builds an error in the host's format
    // and with the given HTTP status.
    const bool xml = host == 2;
    const auto fail = [xml](int status, const QString &message) {
        if (xml) {
            return FakeResponse::xml(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                                    "<rsp stat=\"fail\"><err code=\"%1\" msg=\"%2\"/></rsp>")
                                         .arg(status)
                                         .arg(message.toHtmlEscaped())
                                         .toUtf8(),
                                     status);
        }
        return Answer::json(QJsonObject{{QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), status},
                                                                              {QStringLiteral("message"), message}}}},
                            status);
    };
    // Each host accepts uploads at one path only, and host 1 only on its separate upload site; any
    // other POST is a 404 in the host's format.
    const bool known = (host == 1 && call.site == SandboxSites::Image1Upload && call.path == QLatin1String("/2/upload.json"))
        || (host == 2 && call.path == QLatin1String("/api/xauth_upload"))
        || (host == 3 && call.path == QLatin1String("/api/2/upload.json"));
    if (!known)
        return fail(404, QStringLiteral("Not found"));

    // OAuth Echo: the host asks the microblogging service whether the
    // signature the program made for the service's own address holds.
    const QString provider = call.siteUrl(SandboxSites::Api) + QStringLiteral("/account/verify_credentials.")
        + (xml ? QStringLiteral("xml") : QStringLiteral("json"));
    // The client must name exactly this provider address, ending in .xml for host 2 and .json
    // otherwise. The signature is then checked as a GET of that address with no query and no form
    // body.
    if (QString::fromUtf8(call.request.header("X-Auth-Service-Provider")) != provider)
        return fail(401, QStringLiteral("Authentication error: unknown service provider"));
    OAuth1Verifier::Check check;
    check.method = "GET";
    check.baseAddress = provider;
    check.authorization = call.request.header("X-Verify-Credentials-Authorization");
    // signedUser gives the screen name behind the signature's access token, or nothing when the
    // signature fails or carries no token.
    const std::optional<QString> user = m_microblog.signedUser(check);
    if (!user)
        return fail(401, QStringLiteral("Authentication error: could not verify credentials"));

    const QList<Part> parts = multipartParts(call.request);
    // Hosts 1 and 2 also require the application's key for that host in a form field named key;
    // host 3 needs none.
    if (host != 3) {
        const QString key = host == 1 ? m_world.app().image1ApiKey : m_world.app().image2ApiKey;
        if (QString::fromUtf8(partNamed(parts, "key")) != key)
            return fail(403, QStringLiteral("Invalid API key error"));
    }
    const QByteArray media = partNamed(parts, "media");
    // QImage decides whether the bytes are a picture, so a missing or empty media field fails here
    // with 400.
    const QImage image = QImage::fromData(media);
    if (image.isNull())
        return fail(400, QStringLiteral("Invalid image error: the media is not a picture"));
    const QString caption = QString::fromUtf8(partNamed(parts, "message"));
    // The upload's bytes, caption and signing user are handed to the world, and the returned
    // picture's id becomes the address in the answer.
    const SandboxWorld::HostedPicture picture = m_world.upload(host, media, caption, *user);
    const QString link = pictureLink(call, host, picture.id);
    if (xml) {
        return FakeResponse::xml(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<imginfo><mediaid>%1</mediaid>"
                                                "<mediaurl>%2</mediaurl><width>%3</width><height>%4</height></imginfo>")
                                     .arg(picture.id, link)
                                     .arg(image.width())
                                     .arg(image.height())
                                     .toUtf8());
    }
    // Width and height come from the decoded image, size is the byte count of the upload and type
    // the one guessed from its signature.
    return Answer::json(QJsonObject{{QStringLiteral("id"), picture.id},
                                    {QStringLiteral("text"), caption},
                                    {QStringLiteral("url"), link},
                                    {QStringLiteral("width"), image.width()},
                                    {QStringLiteral("height"), image.height()},
                                    {QStringLiteral("size"), int(media.size())},
                                    {QStringLiteral("type"), QString::fromLatin1(typeOf(media))},
                                    {QStringLiteral("user"), QJsonObject{{QStringLiteral("screen_name"), *user}}}});
}

// ---------------------------------------------------------------- short links

const SandboxWorld::ShortLink *MediaService::resolve(const QString &shortUrl) const
{
    // siteOf maps the URL's path to a sandbox site and puts what follows in rest. Only the snip,
    // clip and news stores are searched, so links of the second shortener are never expanded here.
    QString rest;
    const SandboxSites::Site site = SandboxSites::siteOf(QUrl(shortUrl).path(), &rest);
    const QHash<SandboxSites::Site, QString> names = {{SandboxSites::Shortener1, QStringLiteral("snip")},
                                                      {SandboxSites::Shortener1Second, QStringLiteral("clip")},
                                                      {SandboxSites::NewsShort, QStringLiteral("news")}};
    if (!names.contains(site))
        return nullptr;
    // rest.mid(1) drops the leading slash, so a rest of "/abc" looks up code abc.
    return m_world.shortLink(names.value(site), rest.mid(1));
}

FakeResponse MediaService::shortenerApi(const SandboxCall &call)
{
    const QString &path = call.path;
    // Signed in means both login and apiKey match the application's shortener credentials.
    // format=text or format=txt switches to plain-text answers.
    const bool signedIn = call.query(QStringLiteral("login")) == m_world.app().shortenerLogin
        && call.query(QStringLiteral("apiKey")) == m_world.app().shortenerApiKey;
    const bool wantsText = call.query(QStringLiteral("format")) == QLatin1String("text")
        || call.query(QStringLiteral("format")) == QLatin1String("txt");

    if (path == QLatin1String("/shorten") || path == QLatin1String("/v3/shorten")) {
        // In JSON a failure is reported as status_code 500 in the body; the text format uses HTTP
        // 403 or 400 instead.
        if (!signedIn)
            return wantsText ? Answer::text("INVALID_LOGIN", 403)
                             : Answer::json(QJsonObject{{QStringLiteral("status_code"), 500},
                                                        {QStringLiteral("status_txt"), QStringLiteral("INVALID_LOGIN")},
                                                        {QStringLiteral("data"), QJsonValue()}});
        const QString target = call.query(QStringLiteral("longUrl"));
        // StrictMode parsing together with the host check rejects relative or hostless targets,
        // such as a bare word or a mailto address.
        const QUrl url(target, QUrl::StrictMode);
        if (target.isEmpty() || !url.isValid() || url.host().isEmpty())
            return wantsText ? Answer::text("INVALID_URI", 400)
                             : Answer::json(QJsonObject{{QStringLiteral("status_code"), 500},
                                                        {QStringLiteral("status_txt"), QStringLiteral("INVALID_URI")},
                                                        {QStringLiteral("data"), QJsonValue()}});
        // New links go into the snip store and are addressed on the first shortener's site, where
        // shortLink finds them again by code.
        const SandboxWorld::ShortLink link = m_world.shorten(QStringLiteral("snip"), target);
        const QString shortUrl = call.siteUrl(SandboxSites::Shortener1) + QLatin1Char('/') + link.code;
        if (wantsText)
            return Answer::text(shortUrl.toUtf8());
        return Answer::json(QJsonObject{{QStringLiteral("status_code"), 200},
                                        {QStringLiteral("status_txt"), QStringLiteral("OK")},
                                        {QStringLiteral("data"), QJsonObject{{QStringLiteral("url"), shortUrl},
                                                                             {QStringLiteral("hash"), link.code},
                                                                             {QStringLiteral("long_url"), target}}}});
    }
    // Expand needs the same login but has no text format. Each shortUrl parameter gives one entry,
    // found or NOT_FOUND, in request order.
    if (path == QLatin1String("/v3/expand") || path == QLatin1String("/expand")) {
        if (!signedIn)
            return Answer::json(QJsonObject{{QStringLiteral("status_code"), 500},
                                            {QStringLiteral("status_txt"), QStringLiteral("INVALID_LOGIN")},
                                            {QStringLiteral("data"), QJsonValue()}});
        QJsonArray expand;
        const QUrlQuery query = call.request.query();
        for (const QString &value : query.allQueryItemValues(QStringLiteral("shortUrl"), QUrl::FullyDecoded)) {
            if (const SandboxWorld::ShortLink *link = resolve(value))
                expand.append(QJsonObject{{QStringLiteral("short_url"), value},
                                          {QStringLiteral("long_url"), link->target},
                                          {QStringLiteral("user_hash"), link->code},
                                          {QStringLiteral("global_hash"), link->code}});
            else
                expand.append(QJsonObject{{QStringLiteral("short_url"), value}, {QStringLiteral("error"), QStringLiteral("NOT_FOUND")}});
        }
        // The call fails only when no shortUrl was given at all; links that do not resolve do not
        // make it fail.
        if (expand.isEmpty())
            return Answer::json(QJsonObject{{QStringLiteral("status_code"), 500},
                                            {QStringLiteral("status_txt"), QStringLiteral("MISSING_ARG_SHORTURL_OR_HASH")},
                                            {QStringLiteral("data"), QJsonValue()}});
        return Answer::json(QJsonObject{{QStringLiteral("status_code"), 200},
                                        {QStringLiteral("status_txt"), QStringLiteral("OK")},
                                        {QStringLiteral("data"), QJsonObject{{QStringLiteral("expand"), expand}}}});
    }
    return Answer::notFound(call);
}

FakeResponse MediaService::shortLink(const SandboxCall &call, const QString &site)
{
    // The second shortener creates links through a GET to /api-create.php and answers the short
    // address as plain text, or Error with 400.
    if (site == QLatin1String("tiny") && call.path == QLatin1String("/api-create.php")) {
        const QString target = call.query(QStringLiteral("url"));
        const QUrl url(target, QUrl::StrictMode);
        if (target.isEmpty() || !url.isValid() || url.host().isEmpty())
            return Answer::text("Error", 400);
        return Answer::text((call.siteUrl(SandboxSites::Shortener2) + QLatin1Char('/') + m_world.shorten(site, target).code).toUtf8());
    }
    // Any other path is a code in this site's store; a hit is a permanent 301 redirect to the
    // stored target.
    const SandboxWorld::ShortLink *link = m_world.shortLink(site, call.path.mid(1));
    if (!link)
        return Answer::notFound(call);
    return Answer::redirect(link->target, 301);
}

// ---------------------------------------------------------------- pages

FakeResponse MediaService::video(const SandboxCall &call)
{
    // The id comes from ?v= unless the path has the form /v/<id>, which wins.
    QString id = call.query(QStringLiteral("v"));
    if (call.path.startsWith(QLatin1String("/v/")))
        id = call.path.mid(3);
    const SandboxWorld::Video *video = m_world.video(id);
    if (!video)
        return Answer::notFound(call);
    // The title is escaped by page() for the title element and here for the heading.
    return Answer::html(HtmlPage::page(video->title, QStringLiteral("<h1>%1</h1><p class=\"note\">A video of the sandbox: "
                                                                    "nothing plays here.</p>")
                                                         .arg(HtmlPage::escape(video->title))));
}

FakeResponse MediaService::homePage(const SandboxCall &call)
{
    if (call.path == QLatin1String("/help.htm")) {
        return Answer::html(HtmlPage::page(QStringLiteral("Murmex Help"),
                                           QStringLiteral("<h1>Murmex Help</h1><p>You are running Murmex against its "
                                                          "sandbox: every post, picture and account here is made up.</p>")));
    }
    // Any path other than /help.htm gets a generic page that shows the path, escaped.
    return Answer::html(HtmlPage::page(QStringLiteral("Murmex"),
                                       QStringLiteral("<h1>%1</h1><p class=\"note\">A page of the sandbox.</p>")
                                           .arg(HtmlPage::escape(call.path))));
}
