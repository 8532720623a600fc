#pragma once

#include <QString>

// Where signed-in accounts are kept. An account is stored under the first two
// letters of its service word in lower case, a hyphen and its name ("tw-alice"
// for the microblogging account alice).
class MXAccountStore
{
public:
    virtual ~MXAccountStore() = default;

    // Stores the account, replacing an earlier one of the same name and
    // service; the service word is "Twitter" or "Facebook". True when stored.
    virtual bool addKeychainItem(const QString &name, const QString &password, const QString &service) = 0;

    static QString accountAttribute(const QString &name, const QString &service)
    {
        return service.left(2).toLower() + QLatin1Char('-') + name;
    }
};
