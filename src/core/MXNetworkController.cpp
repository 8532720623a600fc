/*
 * Signs one saved account of each service into its engine and keeps a menu of all accounts in step
 * with the lists. A single-shot timer runs loginUsers shortly after construction; it waits out a
 * running keychain read, then hands kDefaultAccount to finishTwitterUser or finishFacebookUser.
 * Those resolve the position through chosenIndex (menu items go first through chosenAccount, by
 * keychain account name), load the engine, post the user-changed notification and call updateMenu.
 * updateMenu only restarts a second timer, so a burst of calls ends in one updateUsersMenu, which
 * builds a fresh menu and hands it on through usersMenuChanged.
 */
#include "MXNetworkController.h"

#include "MXCollectionController.h"
#include "MXLogController.h"
#include "MXMurmex.h"
#include "MXPreferencesController.h"
#include "MXSharedMurmex.h"
#include "net/MXFacebookEngine.h"
#include "net/MXTwitterEngine.h"
#include "platform/MXNotificationCenter.h"
#include "platform/MXOAuthToken.h"
#include "platform/MXPlainText.h"
#include "platform/MXUserDefaults.h"

#include <QAction>
#include <QHash>
#include <QMenu>

namespace {

const QString kTwitterUserChanged = QStringLiteral("Twitter user changed");
const QString kFacebookUserChanged = QStringLiteral("Facebook user changed");
// Settings keys holding the "username" of each service's default account, as makeDefault in the
// preferences controller writes it and defaultIndex looks it up.
const QString kDefaultTwitterKey = QStringLiteral("defaultTwitterAccount");
const QString kDefaultFacebookKey = QStringLiteral("defaultFacebookAccount");

// A disabled item serves as a section title in the account menu: it is shown but can never be
// triggered.
QAction *addHeading(QMenu *menu, const QString &title)
{
    QAction *item = menu->addAction(title);
    item->setEnabled(false);
    return item;
}

} // namespace

void MXNetworkController::MenuDeleter::operator()(QMenu *menu) const
{
    // The window may still be showing it, or one of its items may have
    // brought us here.
    menu->deleteLater();
}

MXNetworkController::MXNetworkController(QObject *parent)
    : QObject(parent)
    // Every result goes to the request's own delegate; the engine's delegate
    // answers nothing.
    , m_twitterEngine(std::make_unique<MXTwitterEngine>(this))
    , m_facebookEngine(std::make_unique<MXFacebookEngine>())
{
    // Started here, so loginUsers first runs once the event loop turns and kLoginDelayMs has
    // passed; the menu timer, by contrast, is only configured and waits for updateMenu to start
    // it.
    m_loginTimer.setSingleShot(true);
    m_loginTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_loginTimer, &QTimer::timeout, this, &MXNetworkController::loginUsers);
    m_loginTimer.start(kLoginDelayMs);

    m_menuTimer.setSingleShot(true);
    m_menuTimer.setTimerType(Qt::PreciseTimer);
    m_menuTimer.setInterval(kMenuDelayMs);
    connect(&m_menuTimer, &QTimer::timeout, this, &MXNetworkController::updateUsersMenu);

    // A new main window needs the menu again.
    connect(MXUserDefaults::standard(), &MXUserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == QLatin1String("windowType"))
            updateMenu();
    });
}

MXNetworkController::~MXNetworkController() = default;

void MXNetworkController::setDelays(int loginDelayMs, int menuDelayMs)
{
    // A login wait still running is restarted with the new delay, counted from now; an idle timer
    // only keeps the interval. The menu delay takes effect at the next updateMenu.
    if (m_loginTimer.isActive())
        m_loginTimer.start(loginDelayMs);
    else
        m_loginTimer.setInterval(loginDelayMs);
    m_menuTimer.setInterval(menuDelayMs);
}

void MXNetworkController::setLog(MXLogSink *log)
{
    m_twitterEngine->setLog(log);
    m_facebookEngine->setLog(log);
}

void MXNetworkController::setPreferencesController(MXPreferencesController *preferences)
{
    // Kept in a QPointer, so once the set preferences controller is destroyed, preferences() falls
    // back to the hub's.
    m_preferences = preferences;
    m_twitterEngine->setAccountStore(preferences);
}

void MXNetworkController::setCollectionController(MXCollectionController *collection)
{
    m_collection = collection;
}

MXPreferencesController *MXNetworkController::preferences() const
{
    if (m_preferences)
        return m_preferences;
    // Without a set partner the hub's is used; with neither, null, which the account getters turn
    // into empty lists.
    MXMurmex *hub = murmex();
    return hub ? hub->preferencesController() : nullptr;
}

MXCollectionController *MXNetworkController::collection() const
{
    if (m_collection)
        return m_collection;
    MXMurmex *hub = murmex();
    return hub ? hub->collectionController() : nullptr;
}

QList<MXAccountRecord> MXNetworkController::twitterUsers() const
{
    const MXPreferencesController *prefs = preferences();
    return prefs ? prefs->twitterUsers() : QList<MXAccountRecord>();
}

QList<MXAccountRecord> MXNetworkController::facebookUsers() const
{
    const MXPreferencesController *prefs = preferences();
    return prefs ? prefs->facebookUsers() : QList<MXAccountRecord>();
}

void MXNetworkController::loginUsers()
{
    // The accounts come from a keychain read that may still wait for the
    // keyring (its unlock prompt, say): they are signed in once it answers.
    MXPreferencesController *prefs = preferences();
    if (prefs && prefs->isReadingKeychain()) {
        // SingleShot drops the connection after the first accountsReloaded, and Unique keeps
        // repeated calls during one read from queuing more than one rerun; the rerun passes this
        // check once the read has finished.
        connect(prefs, &MXPreferencesController::accountsReloaded, this, &MXNetworkController::loginUsers,
                Qt::ConnectionType(Qt::SingleShotConnection | Qt::UniqueConnection));
        return;
    }
    MXUserDefaults *defaults = MXUserDefaults::standard();
    // Only a service whose tab setting reads exactly 1 is signed in.
    if (defaults->integerForKey(QStringLiteral("twitterTab")) == 1)
        finishTwitterUser(kDefaultAccount);
    if (defaults->integerForKey(QStringLiteral("facebookTab")) == 1)
        finishFacebookUser(kDefaultAccount);
}

void MXNetworkController::announceUsers()
{
    MXUserDefaults *defaults = MXUserDefaults::standard();
    if (defaults->integerForKey(QStringLiteral("twitterTab")) == 1) {
        // Twitter counts as signed in by its username, Facebook by its access token; either way
        // the notification makes its main tab fetch.
        if (m_twitterEngine->username().isEmpty())
            finishTwitterUser(kDefaultAccount);
        else
            MXNotificationCenter::defaultCenter()->post(kTwitterUserChanged);
    }
    if (defaults->integerForKey(QStringLiteral("facebookTab")) == 1) {
        if (m_facebookEngine->accessToken().isEmpty())
            finishFacebookUser(kDefaultAccount);
        else
            MXNotificationCenter::defaultCenter()->post(kFacebookUserChanged);
    }
}

int MXNetworkController::defaultIndex(const QList<MXAccountRecord> &users, const QString &defaultName)
{
    // Built front to back, so of two accounts with one name the later wins.
    QHash<QString, int> positions;
    // QHash::insert replaces, so for usernames alice, bob, alice and default alice the hash ends
    // with alice at 2 and bob at 1, and 2 is returned; default carol, or an empty list, gives 0.
    for (int i = 0; i < users.size(); ++i)
        positions.insert(users.at(i).value(QStringLiteral("username")), i);
    return positions.value(defaultName, 0);
}

std::optional<int> MXNetworkController::chosenIndex(const QList<MXAccountRecord> &users, int index,
                                                    const QString &defaultKey) const
{
    // The default is looked up by name in the current list, so it needs no range check:
    // defaultIndex yields a found position or 0, and both callers have already returned on an
    // empty list.
    if (index == kDefaultAccount)
        return defaultIndex(users, MXUserDefaults::standard()->stringForKey(defaultKey));
    // A menu built before the lists were read again may name a gone account.
    if (index < 0 || index >= users.size()) {
        MXLogController::writeError(QStringLiteral("**Error: no account at position %1 of the list.").arg(index));
        return std::nullopt;
    }
    return index;
}

void MXNetworkController::finishTwitterUser(int index)
{
    const QList<MXAccountRecord> users = twitterUsers();
    // Without accounts the engine keeps whatever token it had.
    if (users.isEmpty()) {
        // The menu is still rebuilt, so it drops accounts that are gone.
        updateMenu();
        return;
    }
    const std::optional<int> chosen = chosenIndex(users, index, kDefaultTwitterKey);
    // A stale index changes nothing: no notification and no menu rebuild.
    if (!chosen)
        return;
    const MXAccountRecord &record = users.at(*chosen);
    // Key and secret come from the record addTwitterUser built by splitting the keychain item's
    // password at its first comma.
    m_twitterEngine->setAccessToken(
        MXOAuthToken(record.value(QStringLiteral("key")), record.value(QStringLiteral("secret"))));
    m_twitterEngine->setUsername(record.value(QStringLiteral("username")));
    // The collection controller gets the name the engine now holds before the notification makes
    // the timelines rebuild.
    if (MXCollectionController *collections = collection())
        collections->setTWSN(m_twitterEngine->username());
    MXNotificationCenter::defaultCenter()->post(kTwitterUserChanged);
    updateMenu();
}

void MXNetworkController::finishFacebookUser(int index)
{
    const QList<MXAccountRecord> users = facebookUsers();
    if (users.isEmpty()) {
        // The main social-network tab waits for a sign-in that will not come.
        Q_EMIT facebookSignInAbandoned();
        return;
    }
    const std::optional<int> chosen = chosenIndex(users, index, kDefaultFacebookKey);
    if (!chosen)
        return;
    // The record's "password" is the access token foundUser checked to be non-empty and
    // comma-free.
    loginFacebook(users.at(*chosen));
    MXNotificationCenter::defaultCenter()->post(kFacebookUserChanged);
    updateMenu();
}

void MXNetworkController::loginFacebook(const MXAccountRecord &record)
{
    m_facebookEngine->setUsername(record.value(QStringLiteral("username")));
    m_facebookEngine->setAccessToken(record.value(QStringLiteral("password")));
}

int MXNetworkController::indexOfAccount(const QList<MXAccountRecord> &users, const QString &account)
{
    // The first match wins, unlike defaultIndex, and the comparison is on the full stored account,
    // prefix included, not on the short username.
    for (int i = 0; i < users.size(); ++i) {
        if (users.at(i).value(QStringLiteral("account")) == account)
            return i;
    }
    return -1;
}

// The item names its account as the keychain files it: the lists may have
// been read again since the menu was built, and a position would now name
// another account.
std::optional<int> MXNetworkController::chosenAccount(const QList<MXAccountRecord> &users, QAction *sender) const
{
    // A call without an item, as relogOnlyAccounts makes, picks position 0; with an empty list the
    // finish methods then return early.
    if (!sender)
        return 0;
    const QString account = sender->data().toString();
    const int index = indexOfAccount(users, account);
    if (index < 0) {
        MXLogController::write(
            QStringLiteral("The account %1 is no longer in the keychain; nothing was signed in.").arg(account));
        return std::nullopt;
    }
    return index;
}

void MXNetworkController::changeTwitterUser(QAction *sender)
{
    if (const std::optional<int> index = chosenAccount(twitterUsers(), sender))
        finishTwitterUser(*index);
}

void MXNetworkController::changeFacebookUser(QAction *sender)
{
    if (const std::optional<int> index = chosenAccount(facebookUsers(), sender))
        finishFacebookUser(*index);
}

void MXNetworkController::updateMenu()
{
    // start() on a running timer restarts it, so each call pushes the rebuild another kMenuDelayMs
    // away.
    m_menuTimer.start();
}

void MXNetworkController::updateUsersMenu()
{
    // Stopped first so that a direct call does not leave a queued rebuild to repeat the same work.
    m_menuTimer.stop();
    std::unique_ptr<QMenu, MenuDeleter> menu(new QMenu);
    addHeading(menu.get(), tr("Online"));
    addHeading(menu.get(), tr("Twitter"));
    addAccountItems(menu.get(), twitterUsers(), m_twitterEngine->username(), &MXNetworkController::changeTwitterUser);
    menu->addSeparator();
    addHeading(menu.get(), tr("Facebook"));
    addAccountItems(menu.get(), facebookUsers(), m_facebookEngine->username(),
                    &MXNetworkController::changeFacebookUser);
    // The previous menu goes through MenuDeleter and is deleted later, not now, since the window
    // may still hold it; only then is the new one handed on.
    m_usersMenu = std::move(menu);
    Q_EMIT usersMenuChanged(m_usersMenu.get());
}

void MXNetworkController::addAccountItems(QMenu *menu, const QList<MXAccountRecord> &users, const QString &signedIn,
                                          void (MXNetworkController::*action)(QAction *))
{
    for (int i = 0; i < users.size(); ++i) {
        const QString name = users.at(i).value(QStringLiteral("username"));
        QAction *item = menu->addAction(MXPlainText::menuText(name));
        item->setData(users.at(i).value(QStringLiteral("account")));
        item->setCheckable(true);
        // An item is checked when its username equals the engine's, so two accounts sharing a
        // username are both checked.
        item->setChecked(name == signedIn);
        // The lambda passes the item itself, so its data names the account at trigger time; the
        // connection ends with the item when its menu is deleted.
        connect(item, &QAction::triggered, this, [this, item, action] { (this->*action)(item); });
    }
}
