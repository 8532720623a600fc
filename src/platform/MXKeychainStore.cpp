#include "MXKeychainStore.h"

void MXKeychainStore::storeLater(const QString &service, const QString &account, const QString &generic,
                                 const QByteArray &secret, QObject *context, Done done)
{
    const QPointer<QObject> guard(context);
    Result result;
    result.ok = store(service, account, generic, secret, &result.error);
    if (guard)
        done(result);
}

void MXKeychainStore::searchLater(const QString &service, const QString &account, QObject *context, Done done)
{
    const QPointer<QObject> guard(context);
    Result result;
    result.ok = search(service, account, &result.items, &result.error);
    if (guard)
        done(result);
}

void MXKeychainStore::removeLater(const Item &item, QObject *context, Done done)
{
    const QPointer<QObject> guard(context);
    Result result;
    result.ok = remove(item, &result.error);
    if (guard)
        done(result);
}
