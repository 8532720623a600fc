#pragma once

#include "core/MXAccountRecord.h"
#include "net/MXAccountStore.h"
#include "net/OATwitterEngineDelegate.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>

class MXAccountsOutlineModel;
class MXListPreviewController;
class MXPreferencesController;
class MXPreferencesWindow;
class MXTwitterEngine;
class MXWebSheet;
class QAction;
class QVariantAnimation;
class QWidget;

// The preferences window (Accounts, General, Appearance): its panes, the
// appearance menus with the sample row, the accounts outline and the web
// sign-in sheets that add accounts. What it shows and changes (accounts,
// settings, themes) is kept by the preferences controller.
class MXPreferencesWindowController : public QObject, public MXAccountStore, public OATwitterEngineDelegate
{
    Q_OBJECT
public:
    MXPreferencesWindowController(MXPreferencesController *preferences, QObject *parent = nullptr);
    ~MXPreferencesWindowController() override;

    // The window's start: the accounts are read from the keychain now; the
    // window's controls are made when it is first shown, so a start with
    // accounts pays nothing for them.
    void loadWindow();
    // The window; null until it is first shown.
    QWidget *window() const;
    MXPreferencesWindow *preferencesWindow() const;

public Q_SLOTS:
    // Centres the window and brings it to the front.
    void showPreferences();

private:
    void ensureWindow();
    void awakeFromNib();
    QPointer<MXPreferencesController> m_preferences;
    QPointer<MXPreferencesWindow> m_window;
    bool m_windowStarted = false;

    // ---- Panes ----
public:
    // The pane animation and the wait before the new pane shows.
    static constexpr int kPaneResizeMs = 200;
    static constexpr int kPaneInsertMs = 400;

    // The pane shown: 0 Accounts, 1 General, 2 Appearance.
    int paneTag() const { return m_paneTag; }
    // Shows the pane of the toolbar item's tag.
    void switchPane(QAction *sender);
    // Removes the pane shown at once, animates the window to the new pane's
    // height (width 446, title bar kept in place) and shows the new pane
    // when the animation is done.
    void transition(int tag);
    // Tests shorten the two waits.
    void setPaneDelays(int resizeMs, int insertMs);

private:
    int m_paneTag = 0;
    int m_paneResizeMs = kPaneResizeMs;
    int m_paneInsertMs = kPaneInsertMs;
    QPointer<QVariantAnimation> m_paneAnimation;
    // Parent of the pending pane insertion; replaced by each transition.
    std::unique_ptr<QObject> m_pendingPane;

    // ---- Appearance ----
public:
    // Fills the theme, scroller and icon-set menus from the support folder
    // and previews the theme chosen in the settings.
    void prefMenus();
    // Previews the theme chosen in the theme menu on the sample row.
    void changeTheme();
    // Draws the sample row and the header box with the preview theme.
    void setIconsAndPositions();
    // Makes the theme chosen in the theme menu current everywhere.
    void applyTheme();

    MXListPreviewController *previewController() const { return m_previewController.get(); }

    // The sample status of the preview row.
    static QJsonObject sampleStatus();
    static constexpr int kPreviewSideInset = 15;
    static constexpr int kPreviewTopInset = 20;
    static constexpr int kPreviewMeasureInset = 40;

private:
    void chooseScrollerTheme(int index);
    void chooseIconSet(int index);
    std::unique_ptr<MXListPreviewController> m_previewController;

    // ---- Accounts pane and sign-in sheets ----
public:
    // The codes a web sheet ends with.
    static constexpr int kAuthorisedCode = 100;
    static constexpr int kTokenReadCode = 101;
    static constexpr int kWindowClosingCode = 200;

    // The accounts pane's actions. addAccount() takes the service of the
    // sender's tag: 0 the microblogging service, 1 the social network (whose
    // label comes from the name sheet's field).
    void addAccount(int tag);
    // Deletes the selected account's keychain item; the default stays.
    void removeAccount();
    // Makes the selected account its service's default.
    void makeSelectedDefault();
    MXAccountsOutlineModel *accountsModel() const { return m_accountsModel; }

    // The account a sign-in has produced, kept by the preferences
    // controller; the sign-in engine is dropped.
    bool addKeychainItem(const QString &name, const QString &password, const QString &service) override;

    // The web sign-in sheet: made for each sign-in and discarded after it.
    bool loadWebSheet();
    void killWebSheet();
    void doOpenWebSheet();
    // Ends the sheet: with the code 100 when sent by the controller itself,
    // else with the sender's tag.
    void doCloseWebSheet(QObject *sender);
    void webSheetDidEnd(int returnCode);
    // The page-load handler: runs for every page the sheet shows.
    void webViewDidFinishLoad(const QUrl &address);
    // A window the controller looks after is closing: the sheet ends with
    // code 200 and nothing is asked for.
    void windowWillClose();
    MXWebSheet *webSheet() const;
    bool callback() const { return m_callback; }

    // The engine of a microblogging sign-in, from the first sign-in until an
    // account is stored.
    MXTwitterEngine *signInEngine() const;
    void receivedRequestToken(MXTwitterEngine *engine) override;

private:
    void addTwitterAccount();
    void addFacebookAccount();
    // A web sign-in was started: the preferences controller signs a new
    // only account in after its next read.
    void markSignInStarted();
    void dropSignInEngine();
    void endWebSheet(int returnCode);
    void selectionChanged();
    void clearSelection();
    MXAccountRecord selectedRecord() const;
    void reloadOutline();
    // The accounts pane says why the keyring cannot be read, while it cannot.
    void showKeyringProblem();

    QPointer<MXTwitterEngine> m_signInEngine;
    QPointer<MXWebSheet> m_webSheet;
    MXAccountsOutlineModel *m_accountsModel = nullptr;
    QString m_socialLabel;
    bool m_callback = false;
};
