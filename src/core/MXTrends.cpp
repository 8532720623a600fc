/*
 * Runs the three-stage trend fetch as a small state machine keyed by m_target. Each stage sends
 * one request and gathers the body in m_connectionData; on finish, read() parses the body and the
 * stage's handler receives the lists. The weekly and daily handlers pass their lists to the miner
 * and advance the stage, while the current handler passes the first list on and schedules the
 * object's deletion. A failure leaves the stage unchanged and retries it after a delay, so the
 * stages run strictly in the order Weekly, Daily, Current.
 */
#include "MXTrends.h"

#include "MXLogController.h"
#include "MXMinerFeed.h"
#include "MXMurmex.h"
#include "MXSharedMurmex.h"
#include "net/MXAnswerPage.h"
#include "net/MXEndpoints.h"
#include "net/MXURLConnection.h"
#include "platform/MXPlainText.h"
#include "platform/MXTimelineDelays.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>

namespace {

MXMinerFeed *miner()
{
    MXMurmex *hub = murmex();
    // Null when no hub runs; callers then skip the miner, but the chain still advances.
    return hub ? hub->minerFeed() : nullptr;
}

// Reads a key in its own fixed form, local time; writes it in the user's.
QString reformat(const QString &key, const QString &readAs, const QString &writeAs)
{
    // Parsed with the C locale so that reading does not depend on the user's locale; the result is
    // in local time, and a key that does not match the pattern is returned unchanged.
    const QDateTime when = QLocale::c().toDateTime(key, readAs);
    return when.isValid() ? QLocale().toString(when, writeAs) : key;
}

} // namespace

MXTrends::MXTrends(QObject *owner)
    : QObject(owner)
{
    // Clears trends from any earlier run before the first stage starts.
    if (MXMinerFeed *m = miner())
        m->clearTrends();
    makeConnection();
}

MXTrends::~MXTrends()
{
    // The QPointer is null once the connection is gone, so only a fetch still in flight is closed.
    if (m_connection)
        m_connection->close();
}

void MXTrends::makeConnection()
{
    MXURLRequest request;
    request.request = QNetworkRequest(QUrl(MXEndpoints::url(MXEndpoints::Search)
                                           + QStringLiteral("/trends/%1.json").arg(m_array.at(m_target))));
    // AlwaysNetwork skips the HTTP cache, so a retry cannot be answered from a stored reply.
    request.request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.request.setTransferTimeout(kTimeoutMs);
    // Clearing here means a retried stage does not append to a partial body from the failed
    // attempt.
    m_connectionData.clear();
    m_connection = MXURLConnection::start(request, this, m_array.at(m_target));
}

void MXTrends::connectionDidReceiveData(MXURLConnection *connection, const QByteArray &data)
{
    Q_UNUSED(connection);
    m_connectionData.append(data);
}

void MXTrends::connectionDidFinishLoading(MXURLConnection *connection)
{
    connection->close();
    qsizetype dropped = 0;
    const QList<TrendList> lists = read(m_connectionData, &dropped);
    // The received bytes are overwritten with zeros before the buffer is released.
    m_connectionData.fill('\0');
    m_connectionData = QByteArray();
    if (dropped > 0)
        MXLogController::write(droppedLine(dropped));
    // Any value other than Weekly or Daily is handled as Current.
    switch (m_target) {
    case Weekly:
        handleWeekly(lists);
        break;
    case Daily:
        handleDaily(lists);
        break;
    default:
        handleCurrent(lists);
        break;
    }
}

QList<MXTrends::TrendList> MXTrends::read(const QByteArray &body, qsizetype *dropped)
{
    *dropped = 0;
    // Read as UTF-8: a trend may hold any letter, but no direction control
    // that would turn the search menu's text around. Bytes that are not
    // UTF-8 go to the reader as they came, which refuses them.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(body);
    const QByteArray json = utf8.hasError() ? body : MXPlainText::answerWithoutDirectionControls(text).toUtf8();
    // A body that is not JSON, or has no "trends" object, gives an empty object and so no lists.
    // QJsonObject keeps its keys sorted, so lists come in key order, which for "yyyy-MM-dd" keys
    // is also date order.
    const QJsonObject trends = QJsonDocument::fromJson(json).object().value(QLatin1String("trends")).toObject();
    QList<TrendList> lists;
    for (auto it = trends.constBegin(); it != trends.constEnd(); ++it) {
        // For example, with 52 keys the first 50 are read, and every trend in the last two arrays
        // is added to *dropped.
        if (lists.size() == kMaximumLists) {
            *dropped += it.value().toArray().size();
            continue;
        }
        lists.append({it.key(), queries(it.value().toArray(), dropped)});
    }
    return lists;
}

void MXTrends::connectionDidFailWithError(MXURLConnection *connection, const MXError &error)
{
    Q_UNUSED(error);
    connection->close();
    MXLogController::write(QStringLiteral("Trend lookup failed. Will retry in one minute."));
    // m_target is unchanged, so the same stage is fetched again after the scaled delay.
    QTimer::singleShot(MXTimelineDelays::scaled(kRetryDelayMs), this, &MXTrends::makeConnection);
}

// Not an error: the service may send what it likes, and the user loses
// nothing the menus could show.
QString MXTrends::droppedLine(qsizetype dropped)
{
    // For example, 3 gives "...; 3 more trends in this answer are left out."
    const QString left = dropped == 1 ? QStringLiteral("1 more trend in this answer is")
                                      : QStringLiteral("%1 more trends in this answer are").arg(dropped);
    return QStringLiteral("Murmex shows at most %1 trends in a list and %2 lists; %3 left out.")
        .arg(kMaximumTrends)
        .arg(kMaximumLists)
        .arg(left);
}

QStringList MXTrends::queries(const QJsonArray &trends, qsizetype *dropped)
{
    qsizetype left = 0;
    QStringList texts;
    for (const QJsonValue &trend : MXAnswerPage::take(trends, kMaximumTrends, &left))
        texts.append(trend.toObject().value(QLatin1String("query")).toString());
    *dropped += left;
    return texts;
}

void MXTrends::handleWeekly(const QList<TrendList> &lists)
{
    if (MXMinerFeed *m = miner()) {
        for (const TrendList &list : lists)
            m->addWeekly(list.queries, weeklyKey(list.key));
    }
    // Advances even when no miner exists, so the chain does not stall.
    nextStage();
}

void MXTrends::handleDaily(const QList<TrendList> &lists)
{
    if (MXMinerFeed *m = miner()) {
        for (const TrendList &list : lists)
            m->addDaily(list.queries, dailyKey(list.key));
    }
    nextStage();
}

void MXTrends::handleCurrent(const QList<TrendList> &lists)
{
    // Only the first list is used; any others are ignored and not counted as dropped.
    const QStringList current = lists.isEmpty() ? QStringList() : lists.first().queries;
    // The miner shows them and passes them on to the main window's menu.
    if (MXMinerFeed *m = miner())
        m->addCurrent(current);
    // Nothing further is fetched; the fetcher removes itself after the scaled kEndDelayMs.
    QTimer::singleShot(MXTimelineDelays::scaled(kEndDelayMs), this, &QObject::deleteLater);
}

void MXTrends::nextStage()
{
    // Called only after Weekly and Daily, so m_target never passes Current.
    ++m_target;
    makeConnection();
}

QString MXTrends::weeklyKey(const QString &key)
{
    return reformat(key, QStringLiteral("yyyy-MM-dd"), QStringLiteral("ddd, MMM dd"));
}

QString MXTrends::dailyKey(const QString &key)
{
    // The 24-hour "HH:mm" of the key becomes a 12-hour hour with AM or PM, and the minutes are
    // dropped.
    return reformat(key, QStringLiteral("yyyy-MM-dd HH:mm"), QStringLiteral("ddd - hh AP"));
}
