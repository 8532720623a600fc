#pragma once

#include <QString>
#include <QUrl>

// Decides, from a followed link's text alone, where it leads inside the
// program: a picture preview of one of the three image hosts, a search, a
// user's timeline, the exchange between two users, a photo album, a wall,
// or the user's browser. A web scheme that names no site ("https",
// "https://") leads nowhere. It fetches nothing; the main window carries
// the decision out (linkClicked).
class MXLinkRouter
{
public:
    struct Route
    {
        enum Action { Nothing, Preview, Tab, Albums, Browser };
        Action action = Nothing;
        int previewService = -1;   // 0, 1, 2: the first, second, third image host
        qint32 tabKind = -1;       // the tab factory's kind
        QString value;             // picture id or address, tab query, album owner
        QString albumID;           // the album to open, when one is named
        QUrl url;                  // what the browser opens

        bool operator==(const Route &other) const = default;
    };

    static Route route(const QUrl &link);
    static Route route(const QString &text);

    // A site's name as links carry it: its host without "www.", with the
    // port and the path when the address names them.
    static QString domainOf(const QString &baseAddress);

private:
    static Route socialRoute(const QString &text);
    static Route browserRoute(const QString &text, bool fallback);
};
