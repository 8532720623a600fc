#pragma once

#include "MXAccountRecord.h"
#include "net/MXAccountStore.h"
#include "platform/MXKeychainStore.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class MXKeychain;
class MXLogController;
class MXTheme;

// What stands behind the preferences window, with no widget of its own: the
// start-up set-up of settings and themes, the accounts kept in the keychain
// and the theme choices. The window (MXPreferencesWindowController) shows
// and changes them through this controller; the network controller reads
// the account lists from it.
class MXPreferencesController : public QObject, public MXAccountStore
{
    Q_OBJECT
public:
    explicit MXPreferencesController(QObject *parent = nullptr);
    ~MXPreferencesController() override;

    // Start-up set-up, at every start before any list draws: the support
    // folder with its themes, the settings file and its missing seeds, the
    // hub's read dates, current theme and scroller theme, then the icons.
    void loadPrefs();

private:
    void seedSettingsFile();

    // ---- Themes ----
public:
    // Previews a theme of the theme menu: the dictionary the item carries,
    // else the file of its title in the themes folder, else the built-in
    // look (as for "Default").
    void setPreviewTheme(const QString &title, const std::optional<QVariantMap> &dictionary);
    // The theme previewed now: the hub's, or the controller's own without
    // a hub.
    std::shared_ptr<MXTheme> previewTheme() const;
    // Makes the previewed theme current everywhere and keeps its title for
    // the next start.
    void applyTheme(const QString &title);
    // Loads the scroller theme the settings name and hands it to the lists.
    void changeCustomScroller();
    // The scroller menu's choice is written first: the scroller is loaded
    // from the setting, not from the menu.
    void chooseScrollerTheme(const QString &name);
    // Takes effect at the next start, when the icons are loaded.
    void chooseIconSet(const QString &name);

private:
    std::shared_ptr<MXTheme> m_ownPreviewTheme;

    // ---- Accounts: one keychain item per account of either service ----
public:
    // The keychain service every account item is filed under and labelled with.
    static inline const QString kKeychainService = QStringLiteral("Murmex");
    // Lets the keychain settle after a write before the lists are acted on.
    static constexpr int kDoneLoadingDelayMs = 1000;

    // The stored accounts in keychain order; index 0 is each service's
    // fallback account. Only this controller changes them.
    const QList<MXAccountRecord> &twitterUsers() const { return m_twitterUsers; }
    const QList<MXAccountRecord> &facebookUsers() const { return m_facebookUsers; }

    // Files the password under "tw-" or "fa-" and the name, by the service
    // word ("Twitter", "Facebook"), replacing the account's earlier item,
    // then reload(). The keyring answers later (it may first ask the user
    // something): false when it has already refused, true when it stored the
    // item or is still at it. A refusal, now or later, is logged and told in
    // storeProblem().
    bool addKeychainItem(const QString &name, const QString &password, const QString &service) override;
    // Deletes the newest item of the account attribute in the keychain
    // service; then reload(). False, with a log line, when the keyring has
    // already answered that nothing went (a later failure is logged).
    bool deleteKeychainItem(const QString &account, const QString &service);
    // Sorts one item dictionary of the keychain reader into its list. An
    // item that cannot sign in (no account, no kind word, an empty token or
    // secret, a social-network token with a comma) is left out and named in
    // the log once per run, without its secret.
    void foundUser(const MXAccountRecord &item);
    // Reads the keychain again; the lists are refilled when it answers, and
    // doneLoading() follows. A read started again drops the earlier one.
    void reload();
    // The keyring could not be read (unreachable, or locked with its unlock
    // prompt dismissed): why, and what the user can do about it. Empty when
    // the last read went through.
    QString keychainProblem() const { return m_keychainProblem; }
    // The last account a sign-in produced could not be stored: which, why
    // and what to do. Empty once an account is stored.
    QString storeProblem() const { return m_storeProblem; }
    // A read has been started and the keyring has not answered yet.
    bool isReadingKeychain() const;

    // Accounts a sign-in produced that are not in the keyring: those whose
    // store it has not answered yet and, once holdRefusedAccounts() was
    // called (the program is quitting), those it refused since. Each reads
    // "the <service> account "<name>"".
    QStringList unstoredAccounts() const;
    // "<account>: <why it is not stored>" for each of unstoredAccounts().
    QStringList unstoredReasons() const;
    // A store is under way; accountStoresSettled() follows when none is.
    bool isStoringAccounts() const;
    // From now on an account the keyring refuses is kept, with its token,
    // for storeRefusedAgain(): until now the user was told in the
    // preferences and signs in again, but at quit the token would be lost.
    void holdRefusedAccounts();
    // Asks the keyring once more to store every refused account held.
    void storeRefusedAgain();
    // Called by the keychain reader with the keyring's answer: the lists are
    // emptied and refilled from it.
    void keychainRead(const MXKeychainStore::Result &result);
    // Called when the keyring cannot be searched.
    void keychainUnreachable(const QString &error);
    // After each read: asks for the preferences when no account exists, and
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
    QString keychainService() const { return m_keychainService; }
    // The console for keychain failures; the hub's unless set.
    void setLogController(MXLogController *logController);
    MXLogController *logController() const;
    int doneLoadingDelay() const { return m_doneLoadingDelayMs; }
    void setDoneLoadingDelay(int ms) { m_doneLoadingDelayMs = ms; }
    // A keychain failure, to the console as an error and to the system log.
    // Never given a secret.
    void logKeychainError(const QString &consoleText, const QString &systemText = QString()) const;

Q_SIGNALS:
    // The lists are about to be emptied and read again: account views drop
    // their selection and stop reading the lists until accountsReloaded().
    void accountsAboutToReload();
    // The lists hold what the keychain holds now (keychainProblem() says
    // whether it could be read).
    void accountsReloaded();
    // The lists were read again or a default changed: account views reload.
    void accountsChanged();
    // keychainProblem() or storeProblem() has changed.
    void keychainProblemChanged();
    // A read found no account of either service: the hub opens the
    // preferences so that the user can add one.
    void noAccountsFound();
    // The keyring has answered every store asked of it.
    void accountStoresSettled();

private:
    MXKeychainStore &keychainStore();
    void addTwitterUser(const QString &stored, const QString &name, const QString &password);
    // An account on its way into the keyring.
    struct UnstoredAccount
    {
        quint64 id = 0;
        QString name;
        QString service;
        QString password;
        bool pending = true;
        QString error;   // the keyring's words once it refused
    };

    bool startStore(const UnstoredAccount &account);
    void storeAnswered(quint64 id, const MXKeychainStore::Result &result);
    static QString described(const UnstoredAccount &account);
    void itemStored(const QString &name, const QString &service, const MXKeychainStore::Result &result);
    static QString storeProblemFor(const QString &name, const QString &service, const MXKeychainStore::Result &result);
    void keychainLocked();
    static QString keyringReason(const QString &error);
    // Names an item that cannot be used in the log, once per run.
    void reportUnusableItem(const QString &stored, const QString &why);
    void relogOnlyAccounts();

    std::shared_ptr<MXKeychainStore> m_keychainStore;
    QString m_keychainService = kKeychainService;
    std::unique_ptr<MXKeychain> m_keychainReader;
    QList<MXAccountRecord> m_twitterUsers;
    QList<MXAccountRecord> m_facebookUsers;
    QString m_keychainProblem;
    QString m_storeProblem;
    QSet<QString> m_reportedItems;
    QList<UnstoredAccount> m_unstored;
    quint64 m_lastStore = 0;
    bool m_holdRefused = false;
    QPointer<MXLogController> m_logController;
    int m_doneLoadingDelayMs = kDoneLoadingDelayMs;
    bool m_alreadyLoaded = false;
    bool m_shouldRelog = false;
};
