#pragma once

#include <QJsonArray>
#include <QRect>
#include <QString>
#include <QtGlobal>

#include <optional>

class MXListObjectController;
class MXTab;
class QUrl;
class QWidget;
struct MXComposerRequest;

// What the tabs, lists and rows ask of the main window around them: its list
// area, a new measure of every tab, a new tab, a followed link, a composer.
// The main window implements it and the hub hands it out (tabHost()), so a
// timeline never includes the window: a tab can be built and tested without
// one, and every call checks for a missing host.
class MXTabHost
{
public:
    // The kinds of tab the timelines ask for.
    enum TabKind : qint32 {
        UserTab = 0,
        SearchTab = 1,
        WallTab = 2,
        FavoritesTab = 3,
        ListTab = 4,
        InteractionsTab = 10,
        CommentsTab = 20,
        TwitterMainTab = 100,
        FacebookMainTab = 101,
    };

    virtual ~MXTabHost() = default;

    // The hub's host; none before the hub or its window exists.
    static MXTabHost *current();

    // The list area, to which every tab and list sizes itself.
    virtual QRect superFrame() const = 0;
    // Whether the window that holds the widget is being resized right now:
    // costly drawing waits until it is done.
    virtual bool isLiveResizing(const QWidget *widget) const = 0;
    // The list area has its final size: every tab measures and lays out again.
    virtual void doneSizing() = 0;

    // A new tab of the kind, as the tab factory makes it.
    virtual MXTab *addNewTab(qint32 kind, const QString &query) = 0;
    // The comments tab of a post.
    virtual MXTab *addNewTab(qint32 kind, const QString &query, MXListObjectController *object) = 0;
    // Every link the user follows inside the program.
    virtual void linkClicked(const QUrl &url) = 0;
    // The photo-album viewer of a social-network user, on one album when one
    // is named.
    virtual void openAlbums(const QString &userID, const QString &albumID) = 0;
    // Opens a composer of its own (it owns itself until closed).
    virtual void openComposer(const MXComposerRequest &request) = 0;

    // A read date moved: every tab counts again and the hub saves the dates.
    virtual void markRead() = 0;
    // The lists (index 0) or saved searches (index 1) of the signed-in
    // account; none leaves the menu until they arrive.
    virtual void updateBookmarks(const std::optional<QJsonArray> &array, int index) = 0;
};
