#pragma once

#include "core/MXMinerFeed.h"
#include "net/MXURLConnectionDelegate.h"
#include "platform/MXAttributedText.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QWidget>

#include <memory>

class DataMinerNode;
class QLabel;
class QModelIndex;
class QStandardItemModel;
class QTabBar;
class QTextBrowser;
class QTreeView;


// The miner: collects the links, pictures, videos, mentions and tags that pass
// through the timelines, each with its poster and post, expands short links
// through the first URL shortener, and shows it all in an outline grouped by
// poster or by tag. A second outline shows the service's trending topics. The
// collection is emptied every hour; the trends are replaced by each fetch.
//
// Its two views have no window of their own: the main window shows them in
// its segment pop-up. The outlines show a copy of the nodes taken at each
// reload, so a node replaced in between never leaves a view pointing at it.
class MXMinerController : public QObject, public MXURLConnectionDelegate, public MXMinerFeed
{
    Q_OBJECT
public:
    enum DataSegment { LinksSegment, PicturesSegment, VideosSegment, MentionsSegment, TagsSegment };
    enum TrendSegment { CurrentSegment, DailySegment, WeeklySegment };
    // Where each outline row keeps what the miner needs of it.
    enum Role { ContextRole = Qt::UserRole + 1, DataRole, GroupRole, KeyRole };

    static constexpr int kHourlyClearMs = 3600 * 1000;
    // Short links are sent in one request a second after the last one came,
    // or at once when more than kQueueSendSize wait.
    static constexpr int kRunQueueDelayMs = 1000;
    static constexpr qsizetype kQueueSendSize = 4;
    static constexpr int kDisplayDelayMs = 1000;
    static constexpr int kRecordedDigDelayMs = 3000;
    static constexpr int kLinksSortDelayMs = 3000;
    static constexpr int kSortedDisplayDelayMs = 4000;
    static constexpr int kBatchExpandTimeoutMs = 5000;
    static constexpr int kSingleExpandTimeoutMs = 15000;
    static constexpr int kExpandRetryDelayMs = 15000;

    static const QString kCurrentTrendContext;
    static const QString kDailyTrendContext;
    static const QString kWeeklyTrendContext;

    explicit MXMinerController(QObject *parent = nullptr);
    ~MXMinerController() override;

    // One post: its poster's name, its text (an MXAttributedText or a plain
    // text), then its links (QUrl), mentions ("@...") and tags ("#...").
    void addDigs(const QVariantList &digs) override;
    // Records a link once; it is filed three seconds later.
    void newDig(const QUrl &url, const QString &name, const MXAttributedText &context) override;
    // The delayed half of newDig().
    void addDig(const QUrl &url);
    // A mention or a tag, filed at once without redisplay.
    void otherDig(const QString &word, const QString &name, const MXAttributedText &context) override;
    // Asks the shortener to expand one link.
    void newURL(const QUrl &url) override;
    // The long form of a short link, or the link itself when none is known.
    QUrl bigSize(const QUrl &url) const override;
    // Sorts the collection after a batch of new posts.
    void sortContents() override;

    void clearTrends() override;
    void addCurrent(const QStringList &trends) override;
    void addDaily(const QStringList &trends, const QString &key) override;
    void addWeekly(const QStringList &trends, const QString &key) override;

Q_SIGNALS:
    // The current trends arrived; the main window's search menu shows them.
    void currentTrendsChanged(const QStringList &trends);

public:

    QWidget *mineView() const { return m_mineView; }
    QWidget *trendView() const { return m_trendView; }
    // What takes the keyboard when the view is shown: the outline, or its
    // segments while it is empty.
    QWidget *firstResponderForView(QWidget *view) const;

    QTreeView *dataTable() const { return m_dataTable; }
    QTreeView *trendTable() const { return m_trendTable; }
    QTabBar *dataBar() const { return m_dataBar; }
    QTabBar *trendBar() const { return m_trendBar; }
    QLabel *selectedText() const { return m_selectedText; }
    QTextBrowser *contextView() const { return m_contextView; }

    // The nodes, for the outlines and for whoever inspects the collection.
    DataMinerNode *linksNode() const { return m_mineArray.get(); }
    DataMinerNode *picturesNode() const { return m_picArray.get(); }
    DataMinerNode *videosNode() const { return m_tubeArray.get(); }
    DataMinerNode *tagsNode() const { return m_hashArray.get(); }
    DataMinerNode *mentionsNode() const { return m_userArray.get(); }
    DataMinerNode *currentTrends() const { return m_currentTrends.get(); }
    DataMinerNode *dailyTrends() const { return m_dailyTrends.get(); }
    DataMinerNode *weeklyTrends() const { return m_weeklyTrends.get(); }
    DataMinerNode *displayedData() const;
    DataMinerNode *displayedTrends() const;

    QList<QUrl> expansionQueue() const { return m_queue; }
    qsizetype runningExpansions() const { return m_connections.size(); }

public Q_SLOTS:
    // The hourly clear: links, pictures, videos, mentions and tags go.
    void clear();
    // A segment was chosen (or, with another sender, both outlines reload).
    void changeSelection(QObject *sender);
    // Reloads the data outline.
    void display();
    void openLink();
    void openTrend();
    // Sends every queued short link in one expand request.
    void runQueue();

protected:
    void connectionDidReceiveData(MXURLConnection *connection, const QByteArray &data) override;
    void connectionDidFinishLoading(MXURLConnection *connection) override;
    void connectionDidFailWithError(MXURLConnection *connection, const MXError &error) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Kind { Link, Picture, Video };

    // What tells links apart, read from the settings once per post: the
    // short-link domains, the video pages and the image hosts.
    struct LinkPatterns
    {
        QStringList shortLinks;
        QStringList videos;
        QStringList pictures;
        QString firstShortener;

        int generation = -1;

        static LinkPatterns current();
        bool isShortLink(const QString &linkText) const;
        Kind kindOf(const QString &linkText) const;
    };

    void buildViews();
    void resetDigNodes();
    void resetTrendNodes();
    DataMinerNode *nodeFor(Kind kind) const;
    void fileLink(const QUrl &url, const QString &name, const MXAttributedText &context, const LinkPatterns &patterns);
    const LinkPatterns &linkPatterns();
    void queueForExpansion(const QUrl &url);
    void addTrends(DataMinerNode *node, const QStringList &trends, const QString &key, const QString &context);
    void startExpansion(const QString &query, int timeoutMs, const QString &identifier, bool tracked,
                        qsizetype links);
    // What the answer gave; the reason it gave nothing when it failed.
    QString readExpansion(const QByteArray &reply);
    // The first outcome of an expansion: why its links failed, or nothing.
    void expansionAnswered(MXURLConnection *connection, bool connectionError, const QString &why);
    void closeBatch();
    void tellWhenDone(quint64 batch);
    void reloadOutline(QTreeView *table, QStandardItemModel *model, const DataMinerNode *root, bool expandLinks);
    QString cellText(const QVariant &value, bool dataColumn, bool expandLinks) const;
    void showContextOf(const QModelIndex &index);
    static QUrl targetOf(const QVariant &data);
    static QVariant openSelected(QTreeView *table);
    void follow(const QUrl &url);

    QList<QUrl> m_queue;
    QHash<QString, QPointer<MXURLConnection>> m_connections;
    // Each expansion until it first succeeds or fails: how many links it
    // carries and its batch; only compared with, never followed.
    struct Unanswered
    {
        qsizetype links = 0;
        quint64 batch = 0;
    };
    QHash<const MXURLConnection *, Unanswered> m_unanswered;
    // Links whose expansion failed, by why, told in one line each.
    struct FailedExpansions
    {
        bool connectionError = false;
        QString why;
        qsizetype links = 0;
    };
    // The expansions sent together: those of one pass of the event loop (a
    // page of posts), with the queued links that pass left to be sent. A
    // batch's failures are told once all of its expansions have answered,
    // whatever else is under way by then.
    struct ExpansionBatch
    {
        qsizetype unanswered = 0;
        bool open = true;
        QList<FailedExpansions> failures;
    };
    QHash<quint64, ExpansionBatch> m_batches;
    // The batch new expansions join, 0 when none takes them.
    quint64 m_openBatch = 0;
    quint64 m_lastBatch = 0;
    // The open batch waits for the queued links to be sent.
    bool m_batchWaitsForQueue = false;
    QTimer m_batchPassEnd;
    // Links recorded by newDig(), each once: who posted it and where.
    struct Recorded
    {
        QString name;
        MXAttributedText context;
    };
    QHash<QUrl, Recorded> m_mineDict;
    QHash<QUrl, QUrl> m_bigURLS;
    LinkPatterns m_linkPatterns;

    std::unique_ptr<DataMinerNode> m_mineArray;
    std::unique_ptr<DataMinerNode> m_picArray;
    std::unique_ptr<DataMinerNode> m_tubeArray;
    std::unique_ptr<DataMinerNode> m_hashArray;
    std::unique_ptr<DataMinerNode> m_userArray;
    std::unique_ptr<DataMinerNode> m_currentTrends;
    std::unique_ptr<DataMinerNode> m_dailyTrends;
    std::unique_ptr<DataMinerNode> m_weeklyTrends;

    // Views; their host may re-parent them, so they are only referred to.
    QPointer<QWidget> m_mineView;
    QPointer<QWidget> m_trendView;
    QTreeView *m_dataTable = nullptr;
    QTreeView *m_trendTable = nullptr;
    QStandardItemModel *m_dataModel = nullptr;
    QStandardItemModel *m_trendModel = nullptr;
    QTabBar *m_dataBar = nullptr;
    QTabBar *m_trendBar = nullptr;
    QLabel *m_selectedText = nullptr;
    QTextBrowser *m_contextView = nullptr;
    // Only compared with, never followed: events come from it.
    QObject *m_contextViewport = nullptr;

    QTimer m_hourlyClear;
    QTimer m_runQueueTimer;
    QTimer m_displayTimer;
};
