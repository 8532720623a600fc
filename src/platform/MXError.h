#pragma once

#include <QDateTime>
#include <QString>

// The failure a connection or an engine reports to its caller: a domain, a
// code and a human-readable description.
struct MXError
{
    // The domain of an answer dropped for its size.
    static inline const QString kTooLargeDomain = QStringLiteral("Size");
    // The domain of a call that ended without an answer for a reason of its
    // own, which its description tells: a redirect not followed, too many
    // of them, or a reply whose status answers nothing.
    static inline const QString kRedirectDomain = QStringLiteral("Redirect");

    QString domain;
    int code = 0;
    QString description;
    // When the service asked to be left alone for a while (too many
    // requests): the moment it may be asked again, in UTC; invalid otherwise.
    QDateTime retryAt;
    // The service's own words about the failure, taken from its error
    // answer (a refusal says whether the credentials failed or only this
    // feed is closed to the account); empty when it gave none.
    QString serviceText;
    // Its line is in the log already: whoever only logs failures has
    // nothing to add.
    bool told = false;

    bool isTimeout() const { return description.contains(QLatin1String("timed out")); }
    bool isTooLarge() const { return domain == kTooLargeDomain; }
    bool isRefusedRedirect() const { return domain == kRedirectDomain; }
};
