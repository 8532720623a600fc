#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QUrl>

class MXTab;
class QAction;
class QMainWindow;
class QStackedWidget;
class QTabBar;

// The main window: a bar of tabs over the list area where the chosen tab's
// timeline shows. It owns its tabs.
class MXWindowController : public QObject
{
    Q_OBJECT
public:
    explicit MXWindowController(QObject *parent = nullptr);
    ~MXWindowController() override;

    // Builds the window; until then window() is null.
    void loadWindow();
    QMainWindow *window() const { return m_window; }
    bool isWindowLoaded() const { return m_window != nullptr; }

    QList<MXTab *> tabArray() const { return m_tabArray; }
    MXTab *twitterTab() const { return m_twitterTab; }
    MXTab *facebookTab() const { return m_facebookTab; }
    int selectedTabIndex() const;

    // Puts a tab at the end of the bar; the window owns it from then on.
    void addTab(MXTab *tab, bool select);

    // The list area, to which every tab and list sizes itself.
    QRect superFrame() const;

    // Items of the bookmarks menu (index 2); lists and saved searches come
    // later.
    void updateBookmarks(const QList<QAction *> &items, int index);
    QList<QAction *> bookmarkItems() const { return m_bookmarkItems; }

    static QString frameKey();

public Q_SLOTS:
    void previousTab();
    void nextTab();
    void showTwitter();
    void showFacebook();
    void showTwitterFavorites();
    void toggleBottomBar();
    void bookmark();
    void closeTab();
    void fade();
    void markRead();
    void doSearch(const QString &text);
    void addUserTab(const QString &query, int request);
    void linkClicked(const QUrl &url);

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void saveFrame();
    void restoreFrame();
    void updateEmptyState();

    QMainWindow *m_window = nullptr;
    QTabBar *m_tabBar = nullptr;
    QStackedWidget *m_listArea = nullptr;
    QList<MXTab *> m_tabArray;
    QPointer<MXTab> m_twitterTab;
    QPointer<MXTab> m_facebookTab;
    QList<QAction *> m_bookmarkItems;
    QTimer m_frameSaveTimer;
};
