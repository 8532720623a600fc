#include "MXRedaction.h"

#include "MXEndpoints.h"
#include "platform/MXPlainText.h"

#include <QList>
#include <QRegularExpression>

namespace {

const QString kRedacted = QStringLiteral("<redacted>");
// Credentials shorter than this are too likely to occur in ordinary text.
constexpr int kShortestCredential = 4;

// The names whose values are secrets wherever they appear: in queries and
// form bodies (name=value), in OAuth headers (name="value") and in JSON
// ("name": "value").
const QString kSecretNames =
    QStringLiteral("access_token|oauth_token_secret|oauth_token|oauth_signature|oauth_consumer_key|apiKey|login");

const QList<QRegularExpression> &secretPatterns()
{
    static const QList<QRegularExpression> patterns{
        QRegularExpression(QStringLiteral("(\"(?:%1)\"\\s*:\\s*\")[^\"]*").arg(kSecretNames),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("((?:%1)=\")[^\"]*").arg(kSecretNames),
                           QRegularExpression::CaseInsensitiveOption),
        // A value already taken out stays as it is: texts pass through
        // here more than once.
        QRegularExpression(QStringLiteral("((?:%1)(?:=|%3D))(?!<redacted>)[^&\\s\"',;<>#]*").arg(kSecretNames),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("((?:X-Verify-Credentials-)?Authorization\\s*:\\s*)[^\\r\\n]*"),
                           QRegularExpression::CaseInsensitiveOption),
    };
    return patterns;
}

QString withoutBuildCredentials(QString text)
{
    static const MXEndpoints::Credential secret[] = {
        MXEndpoints::ConsumerKey,     MXEndpoints::ConsumerSecret, MXEndpoints::ShortenerLogin,
        MXEndpoints::ShortenerApiKey, MXEndpoints::Image1ApiKey,   MXEndpoints::Image2ApiKey,
    };
    for (const MXEndpoints::Credential which : secret) {
        const QString value = MXEndpoints::credential(which);
        if (value.size() >= kShortestCredential)
            text.replace(value, kRedacted);
    }
    return text;
}

} // namespace

QString MXRedaction::redact(const QString &text)
{
    QString result = text;
    for (const QRegularExpression &pattern : secretPatterns())
        result.replace(pattern, QStringLiteral("\\1") + kRedacted);
    return withoutBuildCredentials(result);
}

QString MXRedaction::logLine(const QString &text)
{
    return MXPlainText::cut(redact(text), kLongestLogLine);
}

QString MXRedaction::excerpt(const QString &answer)
{
    // Secrets come out before the cut, which could leave a name without
    // its value's end and let the rest through.
    const QString clean = redact(withoutUrlQueries(answer.left(kExcerptLength * 16).simplified()));
    return MXPlainText::cutWithin(clean, kExcerptLength);
}

QString MXRedaction::withoutUrlQueries(QString text)
{
    static const QRegularExpression query(
        QStringLiteral("(\\b[a-zA-Z][a-zA-Z0-9+.-]*://[^\\s?#\"'<>]*)\\?[^\\s\"'<>]*"));
    return text.replace(query, QStringLiteral("\\1"));
}

QString MXRedaction::notPictureLine(const QString &address, const QString &why)
{
    return logLine(QStringLiteral("Not a picture: %1 (%2)").arg(withoutUrlQueries(address), why));
}
