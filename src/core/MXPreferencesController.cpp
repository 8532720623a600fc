/*
 * Sets up settings and themes at start and keeps the Twitter and Facebook account lists read from
 * the desktop keyring. loadPrefs prepares the support folder, fills a missing settings file from
 * the built-in defaults, takes one snapshot of the settings and drives the read dates, the seeding
 * of absent keys and both themes from it. Account stores and deletes go to an asynchronous
 * keychain store, and each answer calls reload, which starts a new keychain reader. keychainRead
 * rebuilds both lists from a reader's answer, and doneLoading announces them and asks the network
 * controller for a new menu. Stores the keyring refuses may be held in m_unstored and sent again.
 */
#include "MXPreferencesController.h"

#include "MXBuiltInResources.h"
#include "MXImageController.h"
#include "MXKeychain.h"
#include "MXLogController.h"
#include "MXMurmex.h"
#include "MXNetworkController.h"
#include "MXScrollerTheme.h"
#include "MXSharedMurmex.h"
#include "MXSupportFolder.h"
#include "MXTheme.h"
#include "platform/MXNotificationCenter.h"
#include "platform/MXPropertyList.h"
#include "platform/MXSecretKeychainStore.h"
#include "platform/MXUserDefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <optional>

MXPreferencesController::MXPreferencesController(QObject *parent)
    : QObject(parent)
{
}

MXPreferencesController::~MXPreferencesController() = default;

MXLogController *MXPreferencesController::logController() const
{
    // A set log controller wins; otherwise the hub's, or null when there is no hub.
    if (m_logController)
        return m_logController;
    MXMurmex *hub = murmex();
    return hub ? hub->logController() : nullptr;
}

// First-run set-up: the support folder, the settings file, the read dates
// and the themes, at every start.
namespace {

// Messages of this category at info level and above are enabled unless logging rules say
// otherwise.
Q_LOGGING_CATEGORY(lcSetup, "murmex.setup", QtInfoMsg)

const QString kSelectedTheme = QStringLiteral("selectedTheme");
const QString kSelectedScroller = QStringLiteral("selectedScrollerTheme");
const QString kCustomScroller = QStringLiteral("customScroller");
constexpr qint64 kThemedScroller = 1;

// Judged against the settings as read at start, so a seed written earlier
// in the same run never counts as the user's value.
void seedKey(const QVariantMap &snapshot, const QString &key, const QVariant &seed)
{
    // Only a key absent from the snapshot is written; a key present with any value, even an empty
    // one, is left as the user had it.
    if (!snapshot.contains(key))
        MXUserDefaults::standard()->setObject(key, seed);
}

void seedMissingSettings(const QVariantMap &snapshot)
{
    MXUserDefaults *defaults = MXUserDefaults::standard();
    // Nothing writes "StandardTheme"; "defaults.plist" gives "selectedTheme"
    // itself, so this seed matters only to a settings file made elsewhere.
    seedKey(snapshot, kSelectedTheme, defaults->objectForKey(QStringLiteral("StandardTheme")));
    seedKey(snapshot, QStringLiteral("twitterTab"), true);
    seedKey(snapshot, QStringLiteral("facebookTab"), true);
    seedKey(snapshot, kSelectedScroller, QStringLiteral("Soft White"));
    seedKey(snapshot, QStringLiteral("closeWindowShortcut"), false);
    seedKey(snapshot, QStringLiteral("offsetMode"), 1);
    seedKey(snapshot, QStringLiteral("displaySource"), true);
    seedKey(snapshot, QStringLiteral("displayFBImages"), true);
    // The setting chooses between two scrollers; anything above the themed
    // one means it.
    if (defaults->integerForKey(kCustomScroller) > kThemedScroller)
        defaults->setObject(kCustomScroller, kThemedScroller);
    seedKey(snapshot, QStringLiteral("autoReplyText"), 1);
    seedKey(snapshot, QStringLiteral("preferUsernames"), 0);
    // Flushes the seeds, and a clamped scroller value, to the settings file before the themes are
    // loaded.
    defaults->synchronize();
}

QDateTime dateIn(const QVariantMap &snapshot, const QString &key)
{
    const QVariant value = snapshot.value(key);
    // Only a value stored as a date counts; any other type, such as a string, gives an invalid
    // QDateTime. Valid dates are handed on in UTC.
    return value.typeId() == QMetaType::QDateTime ? value.toDateTime().toUTC() : QDateTime();
}

void setReadDates(MXMurmex *hub, const QVariantMap &snapshot)
{
    hub->setReadDate(dateIn(snapshot, QStringLiteral("lastRead")));
    hub->setDMReadDate(dateIn(snapshot, QStringLiteral("lastReadDM")));
    hub->setFBReadDate(dateIn(snapshot, QStringLiteral("lastReadFB")));
}

// A user's theme or scroller file; nothing (the built-in look) when there is
// no such file or it cannot be read.
std::optional<QVariantMap> readUserTheme(const QString &file)
{
    // An empty name or a missing file falls back to the built-in look without a warning; only a
    // file that exists but is unreadable, or not a dictionary, is warned about.
    if (file.isEmpty() || !QFileInfo::exists(file))
        return std::nullopt;
    const auto result = MXPropertyList::readFile(file);
    // The file must parse and its top value must convert to a dictionary; either failure leaves
    // nullopt.
    auto dictionary = result.ok() ? MXThemeObject::dictionary(result.value) : std::nullopt;
    if (!dictionary)
        qCWarning(lcSetup, "Cannot read the theme file %s; the built-in look is used.", qPrintable(file));
    return dictionary;
}

void loadCurrentTheme(MXMurmex *hub)
{
    const QString name = MXUserDefaults::standard()->stringForKey(kSelectedTheme);
    // An empty setting yields an empty path, which readUserTheme turns into the built-in look.
    const QString file = name.isEmpty() ? QString() : MXSupportFolder::themeFile(name);
    const auto theme = std::make_shared<MXTheme>(readUserTheme(file));
    // One theme object is both current and preview, so the preview starts out as the current
    // theme.
    hub->setCurrentTheme(theme);
    hub->setPreviewTheme(theme);
}

// Read from the settings as they were before seeding: on the first run the
// built-in scroller look is used although "Soft White" has just been seeded.
void loadCurrentScrollerTheme(MXMurmex *hub, const QVariantMap &snapshot)
{
    const QVariant chosen = snapshot.value(kSelectedScroller);
    const QString name = chosen.typeId() == QMetaType::QString ? chosen.toString() : QString();
    const QString file = name.isEmpty() ? QString() : MXSupportFolder::scrollerFile(name);
    hub->setCurrentScrollTheme(std::make_shared<MXScrollerTheme>(readUserTheme(file)));
}

} // namespace

void MXPreferencesController::seedSettingsFile()
{
    MXUserDefaults *defaults = MXUserDefaults::standard();
    // An existing file is kept as it is, even if it holds nothing; only a first run, or a deleted
    // file, is seeded.
    if (QFile::exists(defaults->filePath()))
        return;
    const auto seed = MXPropertyList::readFile(MXBuiltInResources::defaultsPath());
    // A seed that fails to parse or is not a dictionary writes nothing; seedMissingSettings still
    // fills its own keys later.
    if (!seed.ok() || seed.value.typeId() != QMetaType::QVariantMap) {
        qCWarning(lcSetup, "Could not read the built-in settings: %s",
                  qPrintable(seed.ok() ? QStringLiteral("not a dictionary") : seed.error));
        return;
    }
    const QVariantMap values = seed.value.toMap();
    // Every key of the built-in dictionary is copied, then written out once.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        defaults->setObject(it.key(), it.value());
    defaults->synchronize();
}

void MXPreferencesController::loadPrefs()
{
    MXSupportFolder::prepare();
    seedSettingsFile();
    MXUserDefaults *defaults = MXUserDefaults::standard();
    // Taken after seedSettingsFile, so on a first run the snapshot already holds the built-in
    // defaults, and before seedMissingSettings, so its own seeds are not in it.
    const QVariantMap snapshot = defaults->dictionaryRepresentation();
    MXMurmex *hub = murmex();
    // Without a hub neither read dates nor themes are set, but the settings are still seeded.
    if (hub)
        setReadDates(hub, snapshot);
    seedMissingSettings(snapshot);
    if (hub) {
        loadCurrentTheme(hub);
        loadCurrentScrollerTheme(hub, snapshot);
    }
    defaults->synchronize();
    // Images are refreshed only after both themes are in place.
    if (hub && hub->imageController())
        hub->imageController()->updateImages();
}

// ---- Themes ----

void MXPreferencesController::setPreviewTheme(const QString &title, const std::optional<QVariantMap> &dictionary)
{
    // A dictionary handed in wins; without one the theme file of that title is read, and a missing
    // or unreadable file leaves nullopt, the built-in look.
    std::optional<QVariantMap> theme = dictionary;
    if (!theme) {
        const QString file = MXSupportFolder::themeFile(title);
        if (!file.isEmpty() && QFileInfo::exists(file))
            theme = readUserTheme(file);
    }
    // Without a hub the preview is kept here, where previewTheme finds it.
    if (MXMurmex *hub = murmex())
        hub->setPreviewTheme(std::make_shared<MXTheme>(theme));
    else
        m_ownPreviewTheme = std::make_shared<MXTheme>(theme);
}

std::shared_ptr<MXTheme> MXPreferencesController::previewTheme() const
{
    MXMurmex *hub = murmex();
    if (hub && hub->previewTheme())
        return hub->previewTheme();
    // Lookup order: the hub's preview, then the one kept here, then the built-in theme.
    return m_ownPreviewTheme ? m_ownPreviewTheme : MXTheme::builtIn();
}

void MXPreferencesController::applyTheme(const QString &title)
{
    MXMurmex *hub = murmex();
    // The image cache is emptied before the current theme changes, so no image of the old look is
    // reused.
    if (hub && hub->imageController())
        hub->imageController()->emptyCache();
    if (hub)
        hub->setCurrentTheme(previewTheme());
    MXUserDefaults *defaults = MXUserDefaults::standard();
    // The title names a file at the next start: one that could leave the
    // themes folder is not kept.
    if (MXSupportFolder::isUsableName(title))
        defaults->setObject(QStringLiteral("selectedTheme"), title);
    else
        qCWarning(lcSetup, "The theme title \"%s\" cannot name a file; it is not kept.", qPrintable(title));
    defaults->synchronize();
    // Posted only after the settings are flushed, so observers reading them see the new title.
    MXNotificationCenter::defaultCenter()->post(QStringLiteral("General theme changed"));
    if (hub)
        hub->updateTheme();
}

void MXPreferencesController::changeCustomScroller()
{
    // Read from the live settings, not a start-up snapshot, so a name just written by
    // chooseScrollerTheme is used; an empty name gives the built-in scroller.
    const QString name = MXUserDefaults::standard()->stringForKey(QStringLiteral("selectedScrollerTheme"));
    const QString file = name.isEmpty() ? QString() : MXSupportFolder::scrollerFile(name);
    auto theme = std::make_shared<MXScrollerTheme>(readUserTheme(file));
    if (MXMurmex *hub = murmex())
        hub->setCurrentScrollTheme(std::move(theme));
    // Posted even without a hub, where no scroller theme was set.
    MXNotificationCenter::defaultCenter()->post(QStringLiteral("Scroller theme changed"));
}

void MXPreferencesController::chooseScrollerTheme(const QString &name)
{
    MXUserDefaults *defaults = MXUserDefaults::standard();
    // Written and flushed before changeCustomScroller, which reads the name back from the
    // settings.
    defaults->setObject(QStringLiteral("selectedScrollerTheme"), name);
    defaults->synchronize();
    changeCustomScroller();
}

void MXPreferencesController::chooseIconSet(const QString &name)
{
    MXUserDefaults *defaults = MXUserDefaults::standard();
    defaults->setObject(QStringLiteral("iconSet"), name);
    defaults->synchronize();
}

// ---- Accounts ----

Q_LOGGING_CATEGORY(lcKeychain, "murmex.keychain", QtInfoMsg)

namespace {

// "tw-alice" is listed as alice: the first three characters are the kind
// prefix when a hyphen is among them.
QString accountName(const QString &stored)
{
    // "tw-alice" gives "alice"; "ab" is too short and "abc-d" has no hyphen in its first three
    // characters, so both are kept whole.
    if (stored.size() >= 3 && stored.left(3).contains(QLatin1Char('-')))
        return stored.mid(3);
    return stored;
}

} // namespace

void MXPreferencesController::setKeychainStore(std::shared_ptr<MXKeychainStore> store, const QString &service)
{
    // The store must be set before the first keychainStore() call, or that call makes its own
    // default store.
    m_keychainStore = std::move(store);
    m_keychainService = service;
    // What a read of the earlier keychain answers no longer counts.
    if (isReadingKeychain())
        m_keychainReader.reset();
}

MXKeychainStore &MXPreferencesController::keychainStore()
{
    // Made lazily on first use and kept for later calls.
    if (!m_keychainStore)
        m_keychainStore = std::make_shared<MXSecretKeychainStore>();
    return *m_keychainStore;
}

void MXPreferencesController::setLogController(MXLogController *logController)
{
    m_logController = logController;
}

void MXPreferencesController::logKeychainError(const QString &consoleText, const QString &systemText) const
{
    // The console line goes to the set log controller, else to the static writer; the system log
    // gets systemText when one is given, else the same line.
    if (m_logController)
        m_logController->logError(consoleText);
    else
        MXLogController::writeError(consoleText);
    qCWarning(lcKeychain).noquote() << (systemText.isEmpty() ? consoleText : systemText);
}

bool MXPreferencesController::addKeychainItem(const QString &name, const QString &password, const QString &service)
{
    UnstoredAccount account;
    // Ids come from a counter that only grows, so the first store is 1 and each entry is found
    // again by id, not by name.
    account.id = ++m_lastStore;
    account.name = name;
    account.service = service;
    account.password = password;
    // Appended before the store starts, so an answer arriving during storeLater already finds its
    // entry.
    m_unstored.append(account);
    return startStore(account);
}

bool MXPreferencesController::startStore(const UnstoredAccount &account)
{
    const quint64 id = account.id;
    const QString name = account.name;
    const QString service = account.service;
    // Set when the keyring answers before the call returns.
    auto answered = std::make_shared<std::optional<bool>>();
    keychainStore().storeLater(m_keychainService, accountAttribute(name, service), service, account.password.toUtf8(),
                               this, [this, id, name, service, answered](const MXKeychainStore::Result &result) {
                                   *answered = result.ok;
                                   // The unstored list is settled before itemStored reloads the
                                   // lists and reports.
                                   storeAnswered(id, result);
                                   itemStored(name, service, result);
                               });
    return answered->value_or(true);
}

void MXPreferencesController::storeAnswered(quint64 id, const MXKeychainStore::Result &result)
{
    const auto at = std::find_if(m_unstored.begin(), m_unstored.end(),
                                 [id](const UnstoredAccount &account) { return account.id == id; });
    if (at != m_unstored.end()) {
        // Successes are always dropped; a refusal is dropped too unless holdRefusedAccounts was
        // called, in which case the entry stays, no longer pending, with the keyring's reason for
        // unstoredReasons and storeRefusedAgain.
        if (result.ok || !m_holdRefused) {
            m_unstored.erase(at);
        } else {
            at->pending = false;
            at->error = keyringReason(result.error);
        }
    }
    // Checked after every answer, even for an id no longer listed, so the signal comes each time
    // nothing is left waiting.
    if (!isStoringAccounts())
        Q_EMIT accountStoresSettled();
}

QString MXPreferencesController::described(const UnstoredAccount &account)
{
    return tr("the %1 account \"%2\"").arg(account.service, account.name);
}

QStringList MXPreferencesController::unstoredAccounts() const
{
    QStringList accounts;
    for (const UnstoredAccount &account : m_unstored)
        accounts.append(described(account));
    return accounts;
}

QStringList MXPreferencesController::unstoredReasons() const
{
    QStringList reasons;
    for (const UnstoredAccount &account : m_unstored) {
        // A pending entry has no reason of its own yet, so a fixed text explains the wait.
        const QString why = account.pending
            ? tr("the keyring has not answered yet; it may be waiting for its password.")
            : account.error;
        reasons.append(described(account) + QLatin1String(": ") + why);
    }
    return reasons;
}

bool MXPreferencesController::isStoringAccounts() const
{
    // Held refusals are not pending and do not count, so the store settles while they remain
    // listed.
    return std::any_of(m_unstored.cbegin(), m_unstored.cend(),
                       [](const UnstoredAccount &account) { return account.pending; });
}

void MXPreferencesController::holdRefusedAccounts()
{
    // Only answers arriving after this call are held; refusals answered earlier are already
    // dropped.
    m_holdRefused = true;
}

void MXPreferencesController::storeRefusedAgain()
{
    QList<UnstoredAccount> refused;
    for (UnstoredAccount &account : m_unstored) {
        // Each held refusal is made pending again and loses its old reason before it is resent, so
        // isStoringAccounts reports the new wait and storeAnswered finds it by its unchanged id.
        if (!account.pending) {
            account.pending = true;
            account.error.clear();
            refused.append(account);
        }
    }
    // A keyring that answers at once changes the list meanwhile.
    for (const UnstoredAccount &account : std::as_const(refused))
        startStore(account);
}

void MXPreferencesController::itemStored(const QString &name, const QString &service,
                                         const MXKeychainStore::Result &result)
{
    // Success gives an empty problem, so a success after a refusal clears the text and the change
    // is signalled; two identical refusals in a row signal once.
    const QString problem = result.ok ? QString() : storeProblemFor(name, service, result);
    if (problem != m_storeProblem) {
        m_storeProblem = problem;
        Q_EMIT keychainProblemChanged();
    }
    // The lists are reread after every answer, success or not.
    reload();
    if (!result.ok)
        logKeychainError(QStringLiteral("**Error creating item: %1").arg(result.error));
}

// What to do depends on why: only a dismissed prompt is the user's to
// answer differently.
QString MXPreferencesController::storeProblemFor(const QString &name, const QString &service,
                                                 const MXKeychainStore::Result &result)
{
    const QString reason = keyringReason(result.error);
    // Only the two named failures get their own advice; every other failure kind shares the last
    // text.
    switch (result.failure) {
    case MXKeychainStore::Failure::PromptDismissed:
        return tr("The %1 account \"%2\" could not be stored in the keyring, so it is not listed. The keyring said: "
                  "%3 Sign in again, and when the keyring asks for its password (to unlock it, or to make a new "
                  "keyring) give it instead of cancelling.")
            .arg(service, name, reason);
    case MXKeychainStore::Failure::Unreachable:
        return tr("The %1 account \"%2\" could not be stored in the keyring, so it is not listed: the keyring "
                  "service is not running, or it does not answer. The system said: %3 Start the desktop's keyring "
                  "(the Secret Service, for example gnome-keyring-daemon), then sign in again.")
            .arg(service, name, reason);
    default:
        return tr("The %1 account \"%2\" could not be stored in the keyring, so it is not listed: the keyring "
                  "refused it. The keyring said: %3 Check the desktop's keyring (for example in Passwords and Keys: "
                  "that it is unlocked and has a default keyring), then sign in again.")
            .arg(service, name, reason);
    }
}

bool MXPreferencesController::deleteKeychainItem(const QString &account, const QString &service)
{
    auto answered = std::make_shared<std::optional<bool>>();
    // The search runs on service and account, and the last item found is the one removed; the
    // search reloads the lists at once on failure or no match, the removal after its answer.
    keychainStore().searchLater(service, account, this, [this, answered](const MXKeychainStore::Result &found) {
        if (found.ok && found.items.isEmpty()) {
            *answered = false;
            reload();
            logKeychainError(QStringLiteral("**Error deleting item: no matching keychain items found."),
                             QStringLiteral("Cannot delete: no matching keychain items found."));
        } else if (!found.ok) {
            *answered = false;
            reload();
            logKeychainError(QStringLiteral("**Error deleting item: %1").arg(found.error));
        } else {
            const auto removed = [this, answered](const MXKeychainStore::Result &gone) {
                *answered = gone.ok;
                reload();
                if (!gone.ok)
                    logKeychainError(QStringLiteral("**Error deleting item: %1").arg(gone.error));
            };
            keychainStore().removeLater(found.items.last(), this, removed);
        }
    });
    // As in startStore: false only when the keyring answered before this returns and the search or
    // removal failed; otherwise true.
    return answered->value_or(true);
}

void MXPreferencesController::reload()
{
    // The lists stay as they are until the keychain answers, then are
    // replaced at once (keychainRead).
    m_keychainReader = std::make_unique<MXKeychain>(keychainStore(), m_keychainService, this);
}

bool MXPreferencesController::isReadingKeychain() const
{
    // True only while a reader exists and has not finished; the network controller defers its
    // sign-in on this.
    return m_keychainReader && !m_keychainReader->finished();
}

void MXPreferencesController::keychainRead(const MXKeychainStore::Result &result)
{
    // Views of the lists are told before the lists change and after the new
    // ones are filled, so that none paints a row of the old lists meanwhile.
    Q_EMIT accountsAboutToReload();
    // Both lists are emptied even when the read failed, so a failed read leaves them empty.
    m_twitterUsers.clear();
    m_facebookUsers.clear();
    const QString before = m_keychainProblem;
    // Cleared and then set again by whichever problem this read finds; if the read failed and also
    // held locked items, the locked text, written last, is kept.
    m_keychainProblem.clear();
    if (!result.ok)
        keychainUnreachable(result.error);
    bool locked = false;
    for (const MXKeychainStore::Item &item : result.items) {
        // A locked item shows nothing true of itself: it is neither listed
        // nor reported as unusable.
        if (item.locked)
            locked = true;
        else
            foundUser(MXKeychain::dictionaryFor(item));
    }
    if (locked)
        keychainLocked();
    // Signalled only when the text differs, so repeated reads with the same problem stay quiet.
    if (m_keychainProblem != before)
        Q_EMIT keychainProblemChanged();
    Q_EMIT accountsReloaded();
}

void MXPreferencesController::keychainUnreachable(const QString &error)
{
    m_keychainProblem =
        tr("The keyring cannot be reached (%1). Murmex keeps its accounts in the desktop keyring (Secret Service): "
           "start or unlock it, for example with gnome-keyring-daemon, then quit Murmex and start it again.")
            .arg(error);
    logKeychainError(QStringLiteral("**Error: ") + m_keychainProblem);
}

void MXPreferencesController::keychainLocked()
{
    m_keychainProblem =
        tr("The keyring is locked: its unlock prompt was dismissed, so the accounts stored in it cannot be read. "
           "They are kept as they are. Unlock the keyring (with its password, for example in Passwords and Keys), "
           "then quit Murmex and start it again.");
    logKeychainError(QStringLiteral("**Error: ") + m_keychainProblem);
}

QString MXPreferencesController::keyringReason(const QString &error)
{
    // "Timed out" becomes "Timed out.", which lets the reason be followed by another sentence in
    // the problem texts.
    return error.endsWith(QLatin1Char('.')) ? error : error + QLatin1Char('.');
}

void MXPreferencesController::reportUnusableItem(const QString &stored, const QString &why)
{
    const QString line = stored.isEmpty()
        ? QStringLiteral("**Error: a keychain item has no account name (%1); it is not listed.").arg(why)
        : QStringLiteral("**Error: keychain item %1 %2; it is not listed.").arg(stored, why);
    // A line already recorded is not logged again, so the reread after each store or delete does
    // not repeat it.
    if (m_reportedItems.contains(line))
        return;
    m_reportedItems.insert(line);
    logKeychainError(line);
}

void MXPreferencesController::foundUser(const MXAccountRecord &item)
{
    // "username" here is the account as stored, kind prefix included, and "protocol" decides which
    // list it joins.
    const QString stored = item.value(QStringLiteral("username"));
    const QString protocol = item.value(QStringLiteral("protocol"));
    // An item without an account has nothing to sign in with.
    if (stored.isEmpty())
        return reportUnusableItem(QString(), protocol.isEmpty() ? QStringLiteral("no kind word either")
                                                                : QStringLiteral("kind %1").arg(protocol));
    const QString name = accountName(stored);
    const QString password = item.value(QStringLiteral("password"));
    if (protocol == QLatin1String("Twitter")) {
        addTwitterUser(stored, name, password);
    } else if (protocol == QLatin1String("Facebook")) {
        if (password.isEmpty())
            return reportUnusableItem(stored, QStringLiteral("holds an empty token"));
        // A token never holds a comma; such an item is not the program's.
        if (password.contains(QLatin1Char(',')))
            return reportUnusableItem(stored, QStringLiteral("holds a comma, which no social-network token does"));
        // A Facebook record keeps every field of the item, with "account" holding the stored name
        // and "username" the short one.
        MXAccountRecord record = item;
        record.insert(QStringLiteral("account"), stored);
        record.insert(QStringLiteral("username"), name);
        record.insert(QStringLiteral("comment"), item.value(QStringLiteral("comment")));
        m_facebookUsers.append(record);
    } else {
        reportUnusableItem(stored, protocol.isEmpty() ? QStringLiteral("names no service (no kind word)")
                                                      : QStringLiteral("names an unknown service, %1").arg(protocol));
    }
}

void MXPreferencesController::addTwitterUser(const QString &stored, const QString &name, const QString &password)
{
    // Without a comma there is no token secret, and a half token signs nothing.
    if (!password.contains(QLatin1Char(',')))
        return reportUnusableItem(stored, QStringLiteral("holds no token secret"));
    // "k,s,t" gives key "k" and secret "s,t": the key ends at the first comma and the secret takes
    // all the rest.
    const QString key = password.section(QLatin1Char(','), 0, 0);
    const QString secret = password.section(QLatin1Char(','), 1);
    if (key.isEmpty() || secret.isEmpty())
        return reportUnusableItem(stored, QStringLiteral("holds an empty token or token secret"));
    // A Twitter record holds only these five fields, unlike a Facebook record, which copies the
    // whole item.
    m_twitterUsers.append({
        {QStringLiteral("username"), name},
        {QStringLiteral("key"), key},
        {QStringLiteral("secret"), secret},
        {QStringLiteral("account"), stored},
        {QStringLiteral("protocol"), QStringLiteral("Twitter")},
    });
}

void MXPreferencesController::doneLoading()
{
    // Signalled after each load that leaves both lists empty, not just the first.
    if (m_twitterUsers.isEmpty() && m_facebookUsers.isEmpty())
        Q_EMIT noAccountsFound();
    // Never on the first load, since m_alreadyLoaded is only set below, and only when
    // m_shouldRelog is set.
    if (m_alreadyLoaded && m_shouldRelog)
        relogOnlyAccounts();
    Q_EMIT accountsChanged();
    m_alreadyLoaded = true;
    // Only a reader that has answered: a newer read may be under way.
    if (m_keychainReader && m_keychainReader->finished())
        m_keychainReader.reset();
    // The menu's indexes point into the lists just read.
    if (MXNetworkController *network = murmex() ? murmex()->networkController() : nullptr)
        network->updateMenu();
}

// An account added to an empty service is signed in without a restart; with
// more than one, the signed-in account stays as it is.
void MXPreferencesController::relogOnlyAccounts()
{
    MXNetworkController *network = murmex() ? murmex()->networkController() : nullptr;
    if (!network)
        return;
    // Exactly one account: changeTwitterUser without an item picks position 0, which is that
    // account; with two or more, nothing changes.
    if (m_twitterUsers.size() == 1)
        network->changeTwitterUser(nullptr);
    if (m_facebookUsers.size() == 1)
        network->changeFacebookUser(nullptr);
}

void MXPreferencesController::makeDefault(const MXAccountRecord &record)
{
    // Any protocol other than "Facebook" counts as Twitter.
    const bool social = record.value(QStringLiteral("protocol")) == QLatin1String("Facebook");
    const QString key = social ? QStringLiteral("defaultFacebookAccount") : QStringLiteral("defaultTwitterAccount");
    MXUserDefaults *defaults = MXUserDefaults::standard();
    // The short username is stored, which is what defaultIndex matches against the lists'
    // "username" fields.
    defaults->setObject(key, record.value(QStringLiteral("username")));
    defaults->synchronize();
    Q_EMIT accountsChanged();
}
