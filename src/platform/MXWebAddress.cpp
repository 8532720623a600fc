#include "MXWebAddress.h"

#include "MXPlainText.h"

#include <QDesktopServices>
#include <QLoggingCategory>
#include <QSet>

Q_LOGGING_CATEGORY(lcWebAddress, "murmex.address", QtInfoMsg)

namespace {

// Schemes as they are said: those that begin with a vowel sound ("eff tee
// pee", "aitch tee tee pee", "eye ar see") take "an", the others "a".
const QSet<QString> kVowelSounds{
    QStringLiteral("about"), QStringLiteral("afp"), QStringLiteral("ed2k"), QStringLiteral("ftp"),
    QStringLiteral("ftps"), QStringLiteral("h323"), QStringLiteral("http"), QStringLiteral("https"),
    QStringLiteral("imap"), QStringLiteral("imaps"), QStringLiteral("ipfs"), QStringLiteral("ipns"),
    QStringLiteral("irc"), QStringLiteral("ircs"), QStringLiteral("ldap"), QStringLiteral("ldaps"),
    QStringLiteral("mms"), QStringLiteral("nfs"), QStringLiteral("nntp"), QStringLiteral("rsync"),
    QStringLiteral("rtmp"), QStringLiteral("rtsp"), QStringLiteral("s3"), QStringLiteral("sftp"),
    QStringLiteral("smb"), QStringLiteral("sms"), QStringLiteral("snmp"), QStringLiteral("ssh"),
    QStringLiteral("svn"), QStringLiteral("urn"), QStringLiteral("xmpp")};
const QSet<QString> kConsonantSounds{
    QStringLiteral("bitcoin"), QStringLiteral("blob"), QStringLiteral("callto"), QStringLiteral("chrome"),
    QStringLiteral("data"), QStringLiteral("dav"), QStringLiteral("dict"), QStringLiteral("feed"),
    QStringLiteral("file"), QStringLiteral("geo"), QStringLiteral("git"), QStringLiteral("gopher"),
    QStringLiteral("jar"), QStringLiteral("javascript"), QStringLiteral("magnet"), QStringLiteral("mailto"),
    QStringLiteral("news"), QStringLiteral("pop"), QStringLiteral("qrc"), QStringLiteral("sip"),
    QStringLiteral("sips"), QStringLiteral("skype"), QStringLiteral("tel"), QStringLiteral("telnet"),
    QStringLiteral("vnc"), QStringLiteral("webcal"), QStringLiteral("ws"), QStringLiteral("wss")};

// A scheme is short; one from outside is cut before a line quotes it.
constexpr qsizetype kLongestScheme = 16;

} // namespace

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

QString MXWebAddress::kindOf(const QUrl &url)
{
    // QUrl keeps the scheme in lower case, whatever the text had.
    const QString scheme = url.scheme();
    if (scheme.isEmpty())
        return QStringLiteral("a schemeless address");
    if (kVowelSounds.contains(scheme))
        return QStringLiteral("an %1: address").arg(scheme);
    if (kConsonantSounds.contains(scheme))
        return QStringLiteral("a %1: address").arg(scheme);
    return QStringLiteral("an address of the %1: kind").arg(MXPlainText::cut(scheme, kLongestScheme));
}

bool MXWebAddress::openInBrowser(const QUrl &url)
{
    if (!isWebAddress(url)) {
        // The address itself may carry anything; its scheme says enough.
        qCInfo(lcWebAddress, "Not opened: %s is not a web page.", qUtf8Printable(kindOf(url)));
        return false;
    }
    return QDesktopServices::openUrl(url);
}
