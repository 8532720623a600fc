#include "MXAnswerPage.h"

QJsonArray MXAnswerPage::take(const QJsonArray &entries, qsizetype maximum, qsizetype *dropped, Keep keep)
{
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
