/*
 * Builds the main window's fixed toolbar (an accounts pop-up and a bookmarks pop-up side by side,
 * then the search field) and keeps their menus in step with data that callers hand in.
 * setupToolbar must run first, because it creates every widget and menu that the other methods
 * reach through members. The bookmark pop-up keeps seven fixed items ahead of copies of outside
 * actions, and each set call rebuilds its Lists and Searches submenus whole. The search menu is a
 * tagged template rebuilt by updateSearchCellMenu; prepareSearchMenu runs each time that menu is
 * about to show, hides or shows the tagged items and inserts the current recent searches. Menu
 * choices reach the window controller only while it still exists.
 */
#include "MXWindowToolbar.h"

#include "MXWindowController.h"
#include "controls/MXSearchFieldCell.h"
#include "core/MXBuiltInImages.h"
#include "core/MXImageController.h"
#include "core/MXMurmex.h"
#include "core/MXSharedMurmex.h"
#include "net/MXStringValue.h"
#include "platform/MXPlainText.h"

#include <QAction>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {

// Item identifiers. The flexible space appears only in the allowed list, so itemForItemIdentifier
// gives no widget for it.
const QString kUserItem = QStringLiteral("UserItem");
const QString kSearchItem = QStringLiteral("SearchItem");
const QString kFlexibleSpaceItem = QStringLiteral("NSToolbarFlexibleSpaceItem");
// Name of the dynamic property that holds a search-menu item's SearchMenuTag.
const char *const kTagProperty = "searchMenuTag";

int tagOf(const QAction *item)
{
    // An action without the property reads as 0. That value matches no SearchMenuTag, so untagged
    // items fall to the default case in prepareSearchMenu.
    return item->property(kTagProperty).toInt();
}

} // namespace

MXWindowToolbar::MXWindowToolbar(MXWindowController *controller, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
{
}

MXWindowToolbar::~MXWindowToolbar() = default;

// ---- The toolbar ----

void MXWindowToolbar::setupToolbar(QMainWindow *window)
{
    m_toolbar = new QToolBar(window);
    m_toolbar->setObjectName(QStringLiteral("mainToolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    // With its toggle action disabled, the toolbar cannot be hidden through the window's own
    // toolbar menu.
    m_toolbar->toggleViewAction()->setEnabled(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolbar->setContentsMargins(4, 2, 6, 2);
    // Not customisable: no menu to hide or rearrange it.
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    // The window offers no context menu either, so QMainWindow's list of toolbars cannot be opened
    // from it.
    window->setContextMenuPolicy(Qt::NoContextMenu);

    // Both item widgets are built before the loop below, because itemForItemIdentifier hands back
    // these members and would give null without them.
    m_userItem = buildUserItem(m_toolbar);
    m_searchField = new MXSearchFieldCell(m_toolbar);
    m_searchField->setObjectName(QStringLiteral("searchField"));
    // The field never gets narrower than its preferred width but takes any extra width the toolbar
    // has.
    m_searchField->setMinimumWidth(m_searchField->sizeHint().width());
    m_searchField->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_searchCellMenu = new QMenu(m_searchField);
    m_searchCellMenu->setObjectName(QStringLiteral("searchCellMenu"));
    // The recent searches are filled in each time the menu opens, not when a search is added.
    connect(m_searchCellMenu, &QMenu::aboutToShow, this, &MXWindowToolbar::prepareSearchMenu);
    connect(m_searchField, &MXSearchFieldCell::searchRequested, this, [this](const QString &text) {
        // m_controller is a QPointer, so once the controller is destroyed it reads as null and the
        // search is dropped.
        if (m_controller)
            m_controller->doSearch(text);
    });

    for (const QString &identifier : toolbarDefaultItemIdentifiers())
        m_toolbar->addWidget(itemForItemIdentifier(identifier));
    window->addToolBar(Qt::TopToolBarArea, m_toolbar);
    // Builds the search template with no trends and hands it to the field, so the menu exists
    // before any trends arrive.
    updateSearchCellMenu({});
}

QStringList MXWindowToolbar::toolbarAllowedItemIdentifiers() const
{
    return {kUserItem, kSearchItem, kFlexibleSpaceItem};
}

QStringList MXWindowToolbar::toolbarDefaultItemIdentifiers() const
{
    return {kUserItem, kSearchItem};
}

QWidget *MXWindowToolbar::itemForItemIdentifier(const QString &identifier) const
{
    if (identifier == kUserItem)
        return m_userItem;
    if (identifier == kSearchItem)
        return m_searchField;
    return nullptr;
}

QWidget *MXWindowToolbar::buildUserItem(QWidget *parent)
{
    auto *item = new QWidget(parent);
    item->setObjectName(QStringLiteral("userToolbarItem"));
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_usersMenu = new QToolButton(item);
    m_usersMenu->setObjectName(QStringLiteral("usersMenu"));
    m_usersMenu->setIcon(MXBuiltInImages::icon(QStringLiteral("system-users")));
    m_usersMenu->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_usersMenu->setPopupMode(QToolButton::InstantPopup);
    m_usersMenu->setAutoRaise(true);
    m_usersMenu->setToolTip(tr("Accounts"));
    m_usersMenu->setText(tr("Accounts"));
    m_bookmarkButton = new QToolButton(item);
    m_bookmarkButton->setObjectName(QStringLiteral("bookmarkButton"));
    m_bookmarkButton->setIcon(MXImageController::interfaceImage(QStringLiteral("bookmarkButton")));
    m_bookmarkButton->setPopupMode(QToolButton::InstantPopup);
    m_bookmarkButton->setAutoRaise(true);
    m_bookmarkButton->setToolTip(tr("Bookmarks"));
    buildBookmarkMenu();
    row->addWidget(m_usersMenu);
    row->addWidget(m_bookmarkButton);
    // Fixed to its current hint so the item does not stretch in the toolbar. showAccountName
    // refreshes the size after the label changes.
    item->setFixedSize(item->sizeHint());
    return item;
}

// ---- Accounts ----

void MXWindowToolbar::setAccountMenu(QMenu *menu)
{
    // Only this object's connections to the previous menu are dropped, so a choice in a menu that
    // is no longer shown cannot relabel the button.
    if (m_accountMenu)
        disconnect(m_accountMenu, nullptr, this, nullptr);
    m_accountMenu = menu;
    // If setupToolbar has not built the button yet, the menu is only remembered.
    if (!m_usersMenu)
        return;
    m_usersMenu->setMenu(menu);
    showAccountName();
    // Any choice in the menu may move the check mark, so the label is worked out again after every
    // triggered action.
    if (menu)
        connect(menu, &QMenu::triggered, this, &MXWindowToolbar::showAccountName);
}

// The button names the first signed-in account of the menu. A name is the
// service's: cut to the button's width, whole in the tool tip, so that it
// never pushes the search field off the toolbar.
void MXWindowToolbar::showAccountName()
{
    // Stays empty when no action is checked or no menu is set, and an empty name falls back to the
    // plain Accounts label.
    QString name;
    if (m_accountMenu) {
        for (QAction *item : m_accountMenu->actions()) {
            if (item->isChecked()) {
                // The menu doubles "&" so that it shows; the name is without.
                name = item->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
                break;
            }
        }
    }
    // The limit scales with the font. For example, with an average character width of 7 pixels it
    // is 16 × 7 = 112 pixels.
    const int widest = kAccountNameWidth * m_usersMenu->fontMetrics().averageCharWidth();
    const QString shown = m_usersMenu->fontMetrics().elidedText(name, Qt::ElideRight, widest);
    // The elided text has its ampersands doubled again because the button reads a single & as a
    // mnemonic marker. The tool tip gets the whole name without that escaping.
    m_usersMenu->setText(name.isEmpty() ? tr("Accounts") : QString(shown).replace(QLatin1Char('&'), QStringLiteral("&&")));
    m_usersMenu->setToolTip(name.isEmpty() ? tr("Accounts") : MXPlainText::toolTip(name));
    // A new label changes the button's width, so the fixed size is taken again from the new hint.
    if (m_userItem)
        m_userItem->setFixedSize(m_userItem->sizeHint());
}

// ---- Bookmark pop-up ----

void MXWindowToolbar::buildBookmarkMenu()
{
    // The seven items added here, from the header through the second separator, are the
    // kFixedBookmarkItems that setBookmarkItems keeps.
    m_bookmarkMenu = new QMenu(m_bookmarkButton);
    m_bookmarkMenu->setObjectName(QStringLiteral("bookmarkMenu"));
    m_bookmarkHeader =
        m_bookmarkMenu->addAction(MXImageController::interfaceImage(QStringLiteral("bookmarkButton")), tr("Bookmarks"));
    m_listsItem = m_bookmarkMenu->addAction(tr("Lists"));
    m_savedSearchesItem = m_bookmarkMenu->addAction(tr("Searches"));
    m_bookmarkMenu->addSeparator();
    QAction *favorites = m_bookmarkMenu->addAction(tr("Favorites"));
    connect(favorites, &QAction::triggered, this, [this] {
        if (m_controller)
            m_controller->showTwitterFavorites();
    });
    QAction *albums = m_bookmarkMenu->addAction(tr("Photo Albums"));
    connect(albums, &QAction::triggered, this, [] {
        // When murmex() gives null, choosing Photo Albums does nothing.
        if (MXMurmex *hub = murmex())
            hub->showFacebookAlbums();
    });
    m_bookmarkMenu->addSeparator();
    m_bookmarkButton->setMenu(m_bookmarkMenu);
    // Both submenus start absent, which leaves their items disabled.
    setLists(std::nullopt);
    setSavedSearches(std::nullopt);
}

void MXWindowToolbar::setLists(const std::optional<QJsonArray> &lists)
{
    // The old submenu is deleted along with its actions, and the action's pointer is cleared so no
    // deleted menu stays attached. When there is no old submenu, deleting null does nothing.
    delete m_listsItem->menu();
    m_listsItem->setMenu(nullptr);
    // nullopt removes the submenu and disables the item. An empty array still gives an empty
    // submenu and leaves the item enabled.
    if (lists) {
        auto *menu = new QMenu(tr("Lists"), m_bookmarkMenu);
        for (const QJsonValue &value : *lists) {
            const QJsonObject list = value.toObject();
            QAction *item = menu->addAction(MXPlainText::menuText(stringValue(list.value(QLatin1String("name")))));
            // Each action carries the whole list object as its data, and openList reads it from
            // the action passed to it.
            item->setData(list.toVariantMap());
            connect(item, &QAction::triggered, this, [this, item] {
                if (m_controller)
                    m_controller->openList(item);
            });
        }
        m_listsItem->setMenu(menu);
    }
    m_listsItem->setEnabled(m_listsItem->menu() != nullptr);
    finishBookmarkMenu();
}

void MXWindowToolbar::setSavedSearches(const std::optional<QJsonArray> &searches)
{
    delete m_savedSearchesItem->menu();
    m_savedSearchesItem->setMenu(nullptr);
    if (searches) {
        auto *menu = new QMenu(tr("Searches"), m_bookmarkMenu);
        for (const QJsonValue &value : *searches) {
            const QString name = stringValue(value.toObject().value(QLatin1String("name")));
            QAction *item = menu->addAction(MXPlainText::menuText(name));
            // Unlike a list, a saved search stores only its name as data, and trendsMenuAction
            // reads that name from the action.
            item->setData(name);
            connect(item, &QAction::triggered, this, [this, item] {
                if (m_controller)
                    m_controller->trendsMenuAction(item);
            });
        }
        m_savedSearchesItem->setMenu(menu);
    }
    m_savedSearchesItem->setEnabled(m_savedSearchesItem->menu() != nullptr);
    finishBookmarkMenu();
}

void MXWindowToolbar::setBookmarkItems(const QList<QAction *> &items)
{
    // Everything past the fixed items is removed from the end backwards. Actions the menu owns,
    // such as earlier copies and its separators, are deleted; any others are only detached.
    QList<QAction *> shown = m_bookmarkMenu->actions();
    while (shown.size() > kFixedBookmarkItems) {
        QAction *last = shown.takeLast();
        m_bookmarkMenu->removeAction(last);
        if (last->parent() == m_bookmarkMenu)
            delete last;
    }
    for (QAction *original : items) {
        if (original->isSeparator()) {
            m_bookmarkMenu->addSeparator();
            continue;
        }
        // Each non-separator action is copied rather than shared, so the copy belongs to this menu
        // and is deleted on the next call.
        auto *copy = new QAction(original->icon(), original->text(), m_bookmarkMenu);
        copy->setData(original->data());
        copy->setToolTip(original->toolTip());
        copy->setShortcut(original->shortcut());
        // Scoping the shortcut to the menu keeps it from firing alongside the original's shortcut.
        // The enabled state is copied once and does not follow later changes to the original.
        copy->setShortcutContext(Qt::WidgetShortcut);
        copy->setEnabled(original->isEnabled());
        // The copy does what its original does.
        connect(copy, &QAction::triggered, original, &QAction::trigger);
        m_bookmarkMenu->addAction(copy);
    }
    finishBookmarkMenu();
}

void MXWindowToolbar::finishBookmarkMenu()
{
    // Disabled again after every change so the header reads as a title and cannot be chosen.
    m_bookmarkHeader->setEnabled(false);
    m_bookmarkMenu->update();
}

// ---- Search menu ----

QAction *MXWindowToolbar::addTemplateItem(const QString &title, int tag, bool enabled)
{
    // The tag is stored as a property, and prepareSearchMenu reads it back through tagOf.
    QAction *item = m_searchCellMenu->addAction(title);
    item->setProperty(kTagProperty, tag);
    item->setEnabled(enabled);
    return item;
}

QList<QAction *> MXWindowToolbar::updateSearchCellMenu(const QStringList &trends)
{
    // Old actions are removed and deleted from last to first. This also deletes any recent items
    // that prepareSearchMenu inserted, so m_recentItems is only cleared here, never deleted twice.
    const QList<QAction *> old = m_searchCellMenu->actions();
    for (auto it = old.crbegin(); it != old.crend(); ++it) {
        m_searchCellMenu->removeAction(*it);
        delete *it;
    }
    m_recentItems.clear();

    QAction *clear = addTemplateItem(tr("Clear Searches"), ClearRecentsTag, true);
    connect(clear, &QAction::triggered, this, &MXWindowToolbar::clearRecentSearches);
    // The first separator shares the title's tag, so it shows and hides together with the recents
    // block.
    m_searchCellMenu->addSeparator()->setProperty(kTagProperty, int(RecentsTitleTag));
    addTemplateItem(tr("Recent Searches"), RecentsTitleTag, false);
    // Only this item's position matters: prepareSearchMenu inserts the recent searches directly
    // after it.
    QAction *place = addTemplateItem(tr("Start Recents"), RecentsPlaceTag, true);
    connect(place, &QAction::triggered, this, [this, place] {
        if (m_controller)
            m_controller->trendsMenuAction(place);
    });
    addTemplateItem(tr("No Recent Searches"), NoRecentsTag, true);
    // This separator and the Trends title carry tag 0, so they always show.
    m_searchCellMenu->addSeparator();
    addTemplateItem(tr("Trends"), 0, false);

    QList<QAction *> trendItems;
    for (const QString &trend : trends) {
        QAction *item = m_searchCellMenu->addAction(MXPlainText::menuText(trend));
        item->setData(trend);
        connect(item, &QAction::triggered, this, [this, item] {
            if (m_controller)
                m_controller->trendsMenuAction(item);
        });
        trendItems.append(item);
    }
    // The rebuilt menu is handed to the field again on every call.
    m_searchField->setSearchMenu(m_searchCellMenu);
    return trendItems;
}

void MXWindowToolbar::addRecentSearch(const QString &text)
{
    if (text.isEmpty())
        return;
    // A repeated search moves to the front instead of appearing twice, and the list is capped at
    // kMaximumRecents. For example, adding b to [a, b, c] gives [b, a, c].
    m_recents.removeAll(text);
    m_recents.prepend(text);
    while (m_recents.size() > kMaximumRecents)
        m_recents.removeLast();
}

void MXWindowToolbar::setRecentSearches(const QStringList &searches)
{
    // Only the first kMaximumRecents entries are kept, and the menu shows them the next time it
    // opens.
    m_recents = searches.mid(0, kMaximumRecents);
}

void MXWindowToolbar::clearRecentSearches()
{
    m_recents.clear();
}

void MXWindowToolbar::prepareSearchMenu()
{
    // The recent items from the previous opening are deleted first, which also takes them out of
    // the menu.
    qDeleteAll(m_recentItems);
    m_recentItems.clear();
    const bool any = !m_recents.isEmpty();
    const QList<QAction *> items = m_searchCellMenu->actions();
    QAction *place = nullptr;
    for (QAction *item : items) {
        switch (tagOf(item)) {
        case ClearRecentsTag:
        case RecentsTitleTag:
            item->setVisible(any);
            break;
        case NoRecentsTag:
            item->setVisible(!any);
            break;
        case RecentsPlaceTag:
            // A place holder: the searches show instead of it.
            item->setVisible(false);
            place = item;
            break;
        default:
            break;
        }
    }
    // With no place holder or no recents, only the template's visibility changes take effect.
    if (!place || !any)
        return;
    // Each recent is inserted before the item that follows the place holder, always that same
    // item, so the recents keep newest-first order: with [b, a] the menu reads b, then a. When
    // nothing follows the place holder, they are appended.
    const int at = int(items.indexOf(place)) + 1;
    QAction *before = at < items.size() ? items.at(at) : nullptr;
    for (const QString &search : std::as_const(m_recents)) {
        auto *item = new QAction(MXPlainText::menuText(search), m_searchCellMenu);
        item->setData(search);
        connect(item, &QAction::triggered, this, [this, item] {
            if (m_controller)
                m_controller->trendsMenuAction(item);
        });
        m_searchCellMenu->insertAction(before, item);
        m_recentItems.append(item);
    }
}
