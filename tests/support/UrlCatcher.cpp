#include "UrlCatcher.h"

#include <QDesktopServices>
#include <QStringList>

namespace {

// The web's schemes, and the others a link from outside may carry, which
// must never reach the desktop's opener: caught here so that a test sees it.
const QStringList kSchemes = {QStringLiteral("http"), QStringLiteral("https"),  QStringLiteral("file"),
                              QStringLiteral("smb"),  QStringLiteral("javascript"), QStringLiteral("data"),
                              QStringLiteral("ftp")};

} // namespace

UrlCatcher::UrlCatcher()
{
    for (const QString &scheme : kSchemes)
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

UrlCatcher::~UrlCatcher()
{
    for (const QString &scheme : kSchemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void UrlCatcher::open(const QUrl &url)
{
    opened.append(url);
}
