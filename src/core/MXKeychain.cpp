/*
 * Starts one keychain search for the service when the reader is made. On the answer it marks
 * itself finished, hands the result to the preferences controller and schedules that controller's
 * doneLoading after its own delay. dictionaryFor turns one stored item into the record the
 * controller reads.
 */
#include "MXKeychain.h"

#include "MXLogController.h"
#include "MXPreferencesController.h"

#include <QTimer>

namespace {

void putAttribute(MXAccountRecord &dictionary, const QString &key, const QString &value)
{
    // The limit is counted in UTF-8 bytes, not characters, and a value of exactly kAttributeLimit
    // bytes is dropped; a dropped attribute is simply absent from the record.
    if (value.toUtf8().size() < MXKeychain::kAttributeLimit)
        dictionary.insert(key, value);
}

} // namespace

MXKeychain::MXKeychain(MXKeychainStore &store, const QString &service, MXPreferencesController *preferences)
    : m_preferences(preferences)
{
    // m_alive is the answer's context, so the callback that captures this is tied to an object
    // that dies with the reader.
    store.searchLater(service, QString(), m_alive.get(),
                      [this](const MXKeychainStore::Result &result) { handOn(result); });
}

void MXKeychain::handOn(const MXKeychainStore::Result &result)
{
    m_finished = true;
    m_preferences->keychainRead(result);
    // doneLoading is queued rather than called, so it runs only after keychainRead has returned
    // and the controller's delay has passed.
    QTimer::singleShot(m_preferences->doneLoadingDelay(), m_preferences, &MXPreferencesController::doneLoading);
}

MXAccountRecord MXKeychain::dictionaryFor(const MXKeychainStore::Item &item)
{
    MXAccountRecord dictionary;
    putAttribute(dictionary, QStringLiteral("username"), item.account);
    putAttribute(dictionary, QStringLiteral("service"), item.service);
    putAttribute(dictionary, QStringLiteral("comment"), item.comment);
    if (!item.generic.isEmpty())
        putAttribute(dictionary, QStringLiteral("protocol"), item.generic);
    // The secret is read whole: a token cut short would sign nothing.
    dictionary.insert(QStringLiteral("password"), QString::fromUtf8(item.secret));
    return dictionary;
}
