#pragma once

#include "MXAccountRecord.h"
#include "net/MXAccountStore.h"
#include "net/OATwitterEngineDelegate.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <memory>

class MXAccountsOutlineModel;
class MXKeychain;
class MXKeychainStore;
class MXListPreviewController;
class MXLogController;
class MXPreferencesWindow;
class MXTheme;
class MXTwitterEngine;
class MXWebSheet;
class QAction;
class QVariantAnimation;

// The preferences window (Accounts, General, Appearance) and what stands
// behind it: the start-up set-up of settings and themes, the accounts kept in
// the keychain, the web sign-in sheets that add them, and the theme preview.
class MXPreferencesController : public QObject, public MXAccountStore, public OATwitterEngineDelegate
{
    Q_OBJECT
public:
    explicit MXPreferencesController(QObject *parent = nullptr);
    ~MXPreferencesController() override;

    // Start-up set-up, at every start before any list draws: the support
    // folder with its themes, the settings file and its missing seeds, the
    // hub's read dates, current theme and scroller theme, then the icons.
    void loadPrefs();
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
    void seedSettingsFile();
    void ensureWindow();
    void awakeFromNib();
    void centreWindow();
    MXLogController *logController() const;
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
    // Makes the previewed theme current everywhere.
    void applyTheme();
    // Loads the scroller theme the settings name and hands it to the lists.
    void changeCustomScroller();

    MXListPreviewController *previewController() const { return m_previewController.get(); }

    // The sample status of the preview row.
    static QJsonObject sampleStatus();
    static constexpr int kPreviewSideInset = 15;
    static constexpr int kPreviewTopInset = 20;
    static constexpr int kPreviewMeasureInset = 40;

    // The theme previewed now: the hub's, or the controller's own without
    // a hub.
    std::shared_ptr<MXTheme> previewTheme() const;

private:
    void chooseScrollerTheme(int index);
    std::shared_ptr<MXTheme> m_ownPreviewTheme;
    void chooseIconSet(int index);
    std::unique_ptr<MXListPreviewController> m_previewController;

    // ---- Accounts: one keychain item per account of either service ----
public:
    // The keychain service every account item is filed under and labelled with.
    static inline const QString kKeychainService = QStringLiteral("Murmex");
    // Lets the keychain settle after a write before the lists are acted on.
    static constexpr int kDoneLoadingDelayMs = 1000;
    // The codes a web sheet ends with.
    static constexpr int kAuthorisedCode = 100;
    static constexpr int kTokenReadCode = 101;
    static constexpr int kWindowClosingCode = 200;

    // The stored accounts in keychain order; index 0 is each service's
    // fallback account. Only this controller changes them.
    const QList<MXAccountRecord> &twitterUsers() const { return m_twitterUsers; }
    const QList<MXAccountRecord> &facebookUsers() const { return m_facebookUsers; }

    // Files the password under "tw-" or "fa-" and the name, by the service
    // word ("Twitter", "Facebook"), replacing the account's earlier item;
    // drops the sign-in engine, then reload(). False, with a log line, when
    // the keychain refused.
    bool addKeychainItem(const QString &name, const QString &password, const QString &service) override;
    // Deletes the newest item of the account attribute in the keychain
    // service; then reload(). False, with a log line, when nothing went.
    bool deleteKeychainItem(const QString &account, const QString &service);
    // Sorts one item dictionary of the keychain reader into its list.
    void foundUser(const MXAccountRecord &item);
    // Empties both lists and reads the keychain again; doneLoading() follows.
    void reload();
    // After each read: opens the preferences when no account exists, and
    // signs in the only account of a service after a sign-in in this run.
    void doneLoading();
    // Makes the record its service's default account, from the next start.
    void makeDefault(const MXAccountRecord &record);
    // A web sign-in was started in this run.
    void setShouldRelog(bool shouldRelog) { m_shouldRelog = shouldRelog; }
    bool shouldRelog() const { return m_shouldRelog; }

    // Where accounts are kept: the desktop keyring under kKeychainService
    // unless set (tests use an in-memory store or a service of their own).
    void setKeychainStore(std::shared_ptr<MXKeychainStore> store, const QString &service = kKeychainService);
    // The console for keychain failures; the hub's unless set.
    void setLogController(MXLogController *logController);
    int doneLoadingDelay() const { return m_doneLoadingDelayMs; }
    void setDoneLoadingDelay(int ms) { m_doneLoadingDelayMs = ms; }
    // A keychain failure, to the console as an error and to the system log.
    // Never given a secret.
    void logKeychainError(const QString &consoleText, const QString &systemText = QString()) const;

    // The accounts pane's actions. addAccount() takes the service of the
    // sender's tag: 0 the microblogging service, 1 the social network (whose
    // label comes from the name sheet's field).
    void addAccount(int tag);
    // Deletes the selected account's keychain item; the default stays.
    void removeAccount();
    // Makes the selected account its service's default.
    void makeSelectedDefault();
    MXAccountsOutlineModel *accountsModel() const { return m_accountsModel; }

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

Q_SIGNALS:
    // The lists were read again or a default changed: account views reload.
    void accountsChanged();

private:
    MXKeychainStore &keychainStore();
    void addTwitterUser(const QString &stored, const QString &name, const QString &password);
    void relogOnlyAccounts();
    void addTwitterAccount();
    void addFacebookAccount();
    void endWebSheet(int returnCode);
    void selectionChanged();
    MXAccountRecord selectedRecord() const;
    void reloadOutline();

    std::shared_ptr<MXKeychainStore> m_keychainStore;
    QString m_keychainService = kKeychainService;
    std::unique_ptr<MXKeychain> m_keychainReader;
    QList<MXAccountRecord> m_twitterUsers;
    QList<MXAccountRecord> m_facebookUsers;
    QPointer<MXLogController> m_logController;
    QPointer<MXTwitterEngine> m_signInEngine;
    QPointer<MXWebSheet> m_webSheet;
    MXAccountsOutlineModel *m_accountsModel = nullptr;
    QString m_socialLabel;
    int m_doneLoadingDelayMs = kDoneLoadingDelayMs;
    bool m_alreadyLoaded = false;
    bool m_shouldRelog = false;
    bool m_callback = false;
};
