#pragma once

#include "net/MXURLConnectionDelegate.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class MXURLConnection;

// Fetches the microblogging service's trending topics in a fixed chain: the
// past week's by day, today's by time slot, then the current ones. Each day's
// or slot's topics go to the miner under a readable key; the current topics
// go to the miner and to the main window's trends menu.
//
// A fetcher belongs to the object that started it: it starts when made,
// retries a failed stage every minute for as long as it takes, and is gone
// shortly after the chain ends, or with its owner, whichever comes first.
class MXTrends : public QObject, public MXURLConnectionDelegate
{
    Q_OBJECT
public:
    enum Stage : qint32 { Weekly = 0, Daily = 1, Current = 2 };

    static constexpr int kTimeoutMs = 15000;
    static constexpr int kRetryDelayMs = 60000;
    static constexpr int kEndDelayMs = 10000;
    // The service sends ten trends a list, a list a day of the week or a
    // time slot of the day. An answer of any size gives at most this many
    // of each, with one line for the rest: the miner, the search menu and
    // the tray never see more.
    static constexpr qsizetype kMaximumTrends = 50;
    static constexpr qsizetype kMaximumLists = 50;

    // Clears the miner's trends and starts the first fetch. The owner ends
    // the fetch, and the fetcher, when it goes.
    explicit MXTrends(QObject *owner);
    ~MXTrends() override;

    qint32 target() const { return m_target; }
    // Starts the fetch of the current stage.
    void makeConnection();

    // A stage's key as the miner shows it: a weekly date as "Mon, Mar 02",
    // a daily time slot as "Mon - 03 PM"; a key that is no such date as it is.
    static QString weeklyKey(const QString &key);
    static QString dailyKey(const QString &key);

    // One list of an answer: its key and the texts of its trends.
    struct TrendList
    {
        QString key;
        QStringList queries;
    };
    // The lists of an answer's "trends", in the answer's order, each and
    // all of them bounded; *dropped counts the trends left out. An answer
    // that is no JSON, or holds no trends, has none.
    static QList<TrendList> read(const QByteArray &body, qsizetype *dropped);

protected:
    void connectionDidReceiveData(MXURLConnection *connection, const QByteArray &data) override;
    void connectionDidFinishLoading(MXURLConnection *connection) override;
    void connectionDidFailWithError(MXURLConnection *connection, const MXError &error) override;

private:
    void handleWeekly(const QList<TrendList> &lists);
    void handleDaily(const QList<TrendList> &lists);
    void handleCurrent(const QList<TrendList> &lists);
    void nextStage();
    static QStringList queries(const QJsonArray &trends, qsizetype *dropped);
    // The line for trends an answer held beyond the bounds.
    static QString droppedLine(qsizetype dropped);

    QByteArray m_connectionData;
    qint32 m_target = Weekly;
    const QStringList m_array{QStringLiteral("weekly"), QStringLiteral("daily"), QStringLiteral("current")};
    QPointer<MXURLConnection> m_connection;
};
