/*
 * Trims an answer's JSON array to one page and words the log lines for answers that were dropped
 * or could not be read.
 */
#include "MXAnswerPage.h"

#include <QJsonParseError>

QJsonArray MXAnswerPage::take(const QJsonArray &entries, qsizetype maximum, qsizetype *dropped, Keep keep)
{
    // Example: with 250 entries and a maximum of 200, over is 50 and *dropped is 50; Leading keeps
    // entries 0–199 and Trailing keeps 50–249. With 200 or fewer, the array comes back whole and
    // *dropped is 0.
    const qsizetype over = entries.size() - maximum;
    if (dropped)
        *dropped = qMax<qsizetype>(0, over);
    if (over <= 0)
        return entries;
    QJsonArray kept;
    const qsizetype first = keep == Leading ? 0 : over;
    for (qsizetype i = first; i < first + maximum; ++i)
        kept.append(entries.at(i));
    return kept;
}

QString MXAnswerPage::droppedLine(qsizetype dropped, qsizetype maximum)
{
    return QStringLiteral("**Error: An answer held %1 more entries than the %2 of the largest page; they are dropped.")
        .arg(dropped)
        .arg(maximum);
}

QString MXAnswerPage::droppedAnswerLine(const QString &reason)
{
    return QStringLiteral("**Error: %1 It is dropped.").arg(reason);
}

QString MXAnswerPage::unreadableLine(const QString &service, const QString &why)
{
    return QStringLiteral("**Error: A %1 answer could not be read (%2).").arg(service, why);
}

QString MXAnswerPage::whyNotJson(const QString &text, const QJsonParseError &error)
{
    // The parser's own words ("illegal value at 1") tell a reader nothing:
    // what matters is that the answer is no JSON, or JSON no reader takes.
    if (text.isEmpty())
        return QStringLiteral("it is empty");
    // Only non-empty text reaches this point, because emptiness is reported before the parser's
    // error is looked at.
    if (error.error == QJsonParseError::DeepNesting)
        return QStringLiteral("it is JSON nested deeper than any reader goes");
    return QStringLiteral("it is not JSON");
}
