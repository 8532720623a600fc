#pragma once

#include <QJsonArray>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>

class MXSearchFieldCell;
class MXWindowController;
class QAction;
class QMainWindow;
class QToolBar;
class QToolButton;
class QWidget;

// The main window's toolbar and the menus it fills from live data: the
// account pop-up with the menu the network controller builds, the bookmark
// pop-up with its "Lists" and "Searches" submenus and the copies of the
// bookmarks menu, and the search field with its menu of recent searches and
// trends. What the items do goes to the window controller.
class MXWindowToolbar : public QObject
{
    Q_OBJECT
public:
    // The menu tags of the search menu's template: the clear item, the
    // recent-searches title, the place of the recent searches and the empty
    // placeholder. The recent searches show in their place when the menu
    // opens.
    enum SearchMenuTag {
        RecentsTitleTag = 1000,
        RecentsPlaceTag = 1001,
        ClearRecentsTag = 1002,
        NoRecentsTag = 1003,
    };
    // Items of the bookmark pop-up before the copies of the bookmarks menu.
    static constexpr int kFixedBookmarkItems = 7;
    static constexpr int kMaximumRecents = 10;
    // The account button's name is cut to about this many characters.
    static constexpr int kAccountNameWidth = 16;

    MXWindowToolbar(MXWindowController *controller, QObject *parent = nullptr);
    ~MXWindowToolbar() override;

    // A toolbar "mainToolbar" for the window: icons only, fixed, not saved.
    void setupToolbar(QMainWindow *window);
    QToolBar *toolbar() const { return m_toolbar; }
    QStringList toolbarAllowedItemIdentifiers() const;
    QStringList toolbarDefaultItemIdentifiers() const;
    // The view of an item: the account and bookmark pop-ups, or the search
    // field; none for any other identifier.
    QWidget *itemForItemIdentifier(const QString &identifier) const;

    QToolButton *usersMenu() const { return m_usersMenu; }
    QToolButton *bookmarkButton() const { return m_bookmarkButton; }
    QMenu *bookmarkMenu() const { return m_bookmarkMenu; }
    QAction *bookmarkHeaderMenuItem() const { return m_bookmarkHeader; }
    QAction *listsMenuItem() const { return m_listsItem; }
    QAction *savedSearchesMenuItem() const { return m_savedSearchesItem; }
    MXSearchFieldCell *searchField() const { return m_searchField; }
    QMenu *searchCellMenu() const { return m_searchCellMenu; }

    // The account menu to show; the button shows the signed-in account.
    void setAccountMenu(QMenu *menu);

    // Builds the search menu afresh for the trends; answers the trend items.
    QList<QAction *> updateSearchCellMenu(const QStringList &trends);
    // The lists and saved searches of the signed-in account; nothing takes
    // the submenu away.
    void setLists(const std::optional<QJsonArray> &lists);
    void setSavedSearches(const std::optional<QJsonArray> &searches);
    // The bookmarks menu's items, copied below the fixed items.
    void setBookmarkItems(const QList<QAction *> &items);

    // The searches made from the field, newest first.
    QStringList recentSearches() const { return m_recents; }
    void addRecentSearch(const QString &text);
    void setRecentSearches(const QStringList &searches);
    void clearRecentSearches();
    // Shows or hides the template's recents items as the recents ask, and
    // puts the recent searches in their place.
    void prepareSearchMenu();

private:
    QWidget *buildUserItem(QWidget *parent);
    void buildBookmarkMenu();
    void finishBookmarkMenu();
    QAction *addTemplateItem(const QString &title, int tag, bool enabled);
    void showAccountName();

    QPointer<MXWindowController> m_controller;
    QToolBar *m_toolbar = nullptr;
    QWidget *m_userItem = nullptr;
    QToolButton *m_usersMenu = nullptr;
    QToolButton *m_bookmarkButton = nullptr;
    QMenu *m_bookmarkMenu = nullptr;
    QAction *m_bookmarkHeader = nullptr;
    QAction *m_listsItem = nullptr;
    QAction *m_savedSearchesItem = nullptr;
    MXSearchFieldCell *m_searchField = nullptr;
    QMenu *m_searchCellMenu = nullptr;
    QPointer<QMenu> m_accountMenu;
    QList<QAction *> m_recentItems;
    QStringList m_recents;
};
