#pragma once

#include "MXAccountRecord.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>

class MXCollectionController;
class MXFacebookEngine;
class MXLogSink;
class MXPreferencesController;
class MXTwitterEngine;
class QAction;
class QMenu;

// Owns both service engines for the life of the process and signs one account
// of each service into its engine: the saved default account, or else the
// first listed one. Each sign-in is announced with "Twitter user changed" or
// "Facebook user changed", on which the timelines rebuild themselves.
//
// The account menu is built here; the main window shows whatever
// usersMenuChanged() hands it (or usersMenu() when it is made).
class MXNetworkController : public QObject
{
    Q_OBJECT
public:
    // The default accounts are signed in this long after construction, once
    // the window and the first keychain read are done.
    static constexpr int kLoginDelayMs = 100;
    // The account menu is rebuilt this long after the last request, so a
    // burst of sign-ins builds it once.
    static constexpr int kMenuDelayMs = 1000;
    // finishTwitterUser() and finishFacebookUser() take this for the default.
    static constexpr int kDefaultAccount = -1;

    explicit MXNetworkController(QObject *parent = nullptr);
    ~MXNetworkController() override;

    MXTwitterEngine *twitterEngine() const { return m_twitterEngine.get(); }
    MXFacebookEngine *facebookEngine() const { return m_facebookEngine.get(); }

    // Signs in the default account of each service whose main tab is shown.
    void loginUsers();
    // For a new main window: each service whose main tab is shown has its
    // account announced again, or its default account signed in when none
    // is yet, so that its main tab fetches.
    void announceUsers();
    // Signs in the account at that index of the service's list, or the
    // default one for kDefaultAccount. An index the list no longer has is
    // logged and ignored.
    void finishTwitterUser(int index);
    void finishFacebookUser(int index);
    void loginFacebook(const MXAccountRecord &record);

    // Asks for the account menu to be rebuilt after kMenuDelayMs; a request
    // made while one waits replaces it.
    void updateMenu();
    // Builds the account menu now and hands it on through usersMenuChanged().
    void updateUsersMenu();
    QMenu *usersMenu() const { return m_usersMenu.get(); }

    // Of the stored default name, the position of the last record with that
    // "username"; 0 when the name is absent or lists no account.
    static int defaultIndex(const QList<MXAccountRecord> &users, const QString &defaultName);

    // Where both engines report; the hub's log console when made by the hub.
    void setLog(MXLogSink *log);
    // Partners; the hub's unless set. The preferences also keep the accounts
    // the engine signs in.
    void setPreferencesController(MXPreferencesController *preferences);
    void setCollectionController(MXCollectionController *collection);
    // Tests shorten the waits; a sign-in still waiting takes the new delay.
    void setDelays(int loginDelayMs, int menuDelayMs);

    // Of the records, the position of the first whose keychain account
    // ("account", e.g. "tw-alice") is the one given; -1 when none is.
    static int indexOfAccount(const QList<MXAccountRecord> &users, const QString &account);

public Q_SLOTS:
    // Actions of the account menu's items: the item's data is the account
    // as the keychain names it ("tw-alice"), looked up in the lists as they
    // are now; an account gone from them is logged and nothing changes.
    // Without an item, the first account.
    void changeTwitterUser(QAction *sender = nullptr);
    void changeFacebookUser(QAction *sender = nullptr);

Q_SIGNALS:
    // A new account menu replaces the previous one, which is deleted later.
    void usersMenuChanged(QMenu *menu);
    // A social-network sign-in was asked for but there is no account to sign
    // in with: nothing will arrive for the social tabs.
    void facebookSignInAbandoned();

private:
    struct MenuDeleter {
        void operator()(QMenu *menu) const;
    };

    MXPreferencesController *preferences() const;
    MXCollectionController *collection() const;
    QList<MXAccountRecord> twitterUsers() const;
    QList<MXAccountRecord> facebookUsers() const;
    std::optional<int> chosenIndex(const QList<MXAccountRecord> &users, int index, const QString &defaultKey) const;
    std::optional<int> chosenAccount(const QList<MXAccountRecord> &users, QAction *sender) const;
    void addAccountItems(QMenu *menu, const QList<MXAccountRecord> &users, const QString &signedIn,
                         void (MXNetworkController::*action)(QAction *));

    std::unique_ptr<MXTwitterEngine> m_twitterEngine;
    std::unique_ptr<MXFacebookEngine> m_facebookEngine;
    std::unique_ptr<QMenu, MenuDeleter> m_usersMenu;
    QPointer<MXPreferencesController> m_preferences;
    QPointer<MXCollectionController> m_collection;
    QTimer m_loginTimer;
    QTimer m_menuTimer;
};
