/*
 * The default *Later calls run the matching plain call at once and wrap its outcome in a Result.
 * They hand that Result to done before returning, unless the context object was destroyed during
 * the call.
 */
#include "MXKeychainStore.h"

namespace {

// The plain calls say only that the keyring refused.
MXKeychainStore::Failure failureOf(bool ok)
{
    // These defaults only ever report None or Refused, never Unreachable or PromptDismissed.
    return ok ? MXKeychainStore::Failure::None : MXKeychainStore::Failure::Refused;
}

} // namespace

void MXKeychainStore::storeLater(const QString &service, const QString &account, const QString &generic,
                                 const QByteArray &secret, QObject *context, Done done)
{
    // The guard is taken before the plain call, which may wait on the keyring. If context is
    // destroyed meanwhile, done is skipped and the result is dropped.
    const QPointer<QObject> guard(context);
    Result result;
    result.ok = store(service, account, generic, secret, &result.error);
    result.failure = failureOf(result.ok);
    if (guard)
        done(result);
}

void MXKeychainStore::searchLater(const QString &service, const QString &account, QObject *context, Done done)
{
    const QPointer<QObject> guard(context);
    Result result;
    result.ok = search(service, account, &result.items, &result.error);
    result.failure = failureOf(result.ok);
    if (guard)
        done(result);
}

void MXKeychainStore::removeLater(const Item &item, QObject *context, Done done)
{
    const QPointer<QObject> guard(context);
    Result result;
    result.ok = remove(item, &result.error);
    result.failure = failureOf(result.ok);
    if (guard)
        done(result);
}
