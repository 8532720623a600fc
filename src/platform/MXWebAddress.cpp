#include "MXWebAddress.h"

#include <QDesktopServices>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcWebAddress, "murmex.address", QtInfoMsg)

bool MXWebAddress::hasWebScheme(const QUrl &url)
{
    // QUrl keeps the scheme in lower case, whatever the text had.
    const QString scheme = url.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool MXWebAddress::isWebAddress(const QUrl &url)
{
    return url.isValid() && hasWebScheme(url) && !url.host().isEmpty();
}

QUrl MXWebAddress::fetchable(const QUrl &url)
{
    return isWebAddress(url) ? url : QUrl();
}

QUrl MXWebAddress::fetchable(const QString &text)
{
    return fetchable(QUrl(text));
}

bool MXWebAddress::openInBrowser(const QUrl &url)
{
    if (!isWebAddress(url)) {
        // The address itself may carry anything; its scheme says enough.
        qCInfo(lcWebAddress, "Not opened: a %s address is not a web page.",
               qPrintable(url.scheme().isEmpty() ? QStringLiteral("schemeless") : url.scheme().left(16)));
        return false;
    }
    return QDesktopServices::openUrl(url);
}
