#pragma once

#include "MXAccountRecord.h"
#include "net/MXAccountStore.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class MXKeychain;
class MXKeychainStore;
class MXLogController;

// The preferences window and the start-up set-up of settings and themes.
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
    void loadWindow();
    QWidget *window() const { return m_window; }

public Q_SLOTS:
    void showPreferences();

private:
    void seedSettingsFile();
    QPointer<QWidget> m_window;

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
    // word ("Twitter", "Facebook"), replacing the account's earlier item;
    // then reload(). False, with a log line, when the keychain refused.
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

Q_SIGNALS:
    // The lists were read again or a default changed: account views reload.
    void accountsChanged();

private:
    MXKeychainStore &keychainStore();
    void addTwitterUser(const QString &stored, const QString &name, const QString &password);
    void relogOnlyAccounts();

    std::shared_ptr<MXKeychainStore> m_keychainStore;
    QString m_keychainService = kKeychainService;
    std::unique_ptr<MXKeychain> m_keychainReader;
    QList<MXAccountRecord> m_twitterUsers;
    QList<MXAccountRecord> m_facebookUsers;
    QPointer<MXLogController> m_logController;
    int m_doneLoadingDelayMs = kDoneLoadingDelayMs;
    bool m_alreadyLoaded = false;
    bool m_shouldRelog = false;
};
