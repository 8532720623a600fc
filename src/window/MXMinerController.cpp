/*
 * Collects the links, pictures, videos, mentions and tags found in posts, and the trending topics,
 * into DataMinerNode trees. It shows them in two views: a segmented data outline with a context
 * pane, and a trends outline. Posts come in through addDigs. Short links are queued and sent in
 * batches to the shortener's expand API, and its answers fill m_bigURLS, from which the long forms
 * are shown. The outcomes of expansions are grouped by batch, so once a batch closes and every
 * request has answered, each reason is logged in one line.
 */
#include "MXMinerController.h"

#include "DataMinerNode.h"
#include "DataMinerRecord.h"
#include "MXWindowController.h"
#include "core/MXLogController.h"
#include "core/MXMurmex.h"
#include "core/MXSharedMurmex.h"
#include "net/MXEndpoints.h"
#include "net/MXRedaction.h"
#include "net/MXStringValue.h"
#include "net/MXURLConnection.h"
#include "net/MXURLEscaping.h"
#include "platform/MXPlainText.h"
#include "platform/MXTimelineDelays.h"

#include <QEvent>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QNetworkRequest>
#include <QStandardItemModel>
#include <QStringDecoder>
#include <QTabBar>
#include <QTextBrowser>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

// The text a trend row's context pane shows, chosen by the list the trend came from.
const QString MXMinerController::kCurrentTrendContext = QStringLiteral("Currently trending topic.");
const QString MXMinerController::kDailyTrendContext =
    QStringLiteral("Trending topic for the selected time period from today.");
const QString MXMinerController::kWeeklyTrendContext =
    QStringLiteral("Trending topic for the selected day from the past week.");

namespace {

// Type names handed to the nodes. All three trend nodes share kTrendsType.
const QString kLinksType = QStringLiteral("links");
const QString kPicturesType = QStringLiteral("pictures");
const QString kVideosType = QStringLiteral("videos");
const QString kTagsType = QStringLiteral("taggers");
const QString kMentionsType = QStringLiteral("users mentioned");
const QString kTrendsType = QStringLiteral("trends");

// Headings of the data segments, in the bar's tab order, so the bar's current index picks one.
const QStringList kDataHeaders = {QStringLiteral("Displaying Links"), QStringLiteral("Displaying Images"),
                                  QStringLiteral("Displaying Videos"), QStringLiteral("Displaying Mentions"),
                                  QStringLiteral("Displaying Tags")};

constexpr int kContextHeight = 90;
constexpr int kNameColumnWidth = 140;

// A fresh, empty node with its reverse flag passed through as given.
std::unique_ptr<DataMinerNode> makeNode(const QString &type, bool reverse = false)
{
    auto node = std::make_unique<DataMinerNode>(type);
    node->setReverse(reverse);
    return node;
}

// A domain the settings leave empty would be found in every link.
void addPattern(QStringList &patterns, MXEndpoints::Host host, const QString &after = QString())
{
    const QString domain = MXEndpoints::domain(host);
    if (!domain.isEmpty())
        patterns.append(domain + after);
}

bool containsAny(const QString &text, const QStringList &patterns)
{
    // True when any pattern appears anywhere in the text. An empty list matches nothing.
    return std::any_of(patterns.begin(), patterns.end(), [&text](const QString &p) { return text.contains(p); });
}

QString linkText(const QUrl &url)
{
    // The single text form that every link is tested, queried and logged by.
    return url.toString(QUrl::FullyEncoded);
}

QString credentialsQuery()
{
    // Added to both expand queries. The login and the key are encoded first, so a '&' inside them
    // cannot split the query.
    return QStringLiteral("&login=%1&apiKey=%2")
        .arg(encodeQueryValue(MXEndpoints::credential(MXEndpoints::ShortenerLogin)),
             encodeQueryValue(MXEndpoints::credential(MXEndpoints::ShortenerApiKey)));
}

QModelIndex selectedRow(const QTreeView *table)
{
    if (!table || !table->selectionModel())
        return QModelIndex();
    // With single selection this is the one selected row at column 0, or an invalid index when
    // nothing is selected.
    const QModelIndexList rows = table->selectionModel()->selectedRows(0);
    return rows.isEmpty() ? QModelIndex() : rows.first();
}

QTreeView *makeOutline(QStandardItemModel *&model, const QStringList &headers, QWidget *parent)
{
    auto *table = new QTreeView(parent);
    // Two columns. The model is owned by the table and goes with it.
    model = new QStandardItemModel(0, 2, table);
    model->setHorizontalHeaderLabels(headers);
    table->setModel(model);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double-click opens the row through openLink or openTrend rather than toggling a group.
    // openSelected expands a group itself.
    table->setExpandsOnDoubleClick(false);
    table->setUniformRowHeights(true);
    table->setAlternatingRowColors(true);
    table->header()->setStretchLastSection(true);
    table->setColumnWidth(0, kNameColumnWidth);
    // An empty outline is no stop for Tab: it would take the keyboard and
    // show nowhere that it has it, and the arrows would have nothing to
    // move to. With rows, the current row shows the keyboard.
    const auto followRows = [table, model] {
        const bool rows = model->rowCount() > 0;
        table->setFocusPolicy(rows ? Qt::StrongFocus : Qt::NoFocus);
        // The current index is set without selecting the row. No selectionChanged follows, so the
        // context pane stays as it was until the user picks a row.
        if (rows && !table->currentIndex().isValid())
            table->selectionModel()->setCurrentIndex(model->index(0, 0), QItemSelectionModel::NoUpdate);
    };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, table, followRows);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, table, followRows);
    QObject::connect(model, &QAbstractItemModel::modelReset, table, followRows);
    // Run once now: the model starts empty, so the outline starts outside the Tab chain.
    followRows();
    return table;
}

QTabBar *makeSegments(const QStringList &titles, QWidget *parent)
{
    auto *bar = new QTabBar(parent);
    bar->setDrawBase(false);
    bar->setExpanding(false);
    bar->setDocumentMode(true);
    for (const QString &title : titles)
        bar->addTab(title);
    return bar;
}

bool isPrintableKey(const QKeyEvent *key)
{
    // A key that types a visible character with no Control, Alt or Meta. Shift alone still counts
    // as typing.
    return !key->text().isEmpty() && key->text().at(0).isPrint()
        && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

// What a refusal says of itself. The shortener's versions name the field
// "status_message" or "status_txt"; proxies and other services in front of
// it say "error" (a text, or an object with a "message"), "error_msg",
// "message" or a list of "errors".
QString refusalMessage(const QJsonObject &answer)
{
    // The first field whose text is not blank wins, in this order. An object value gives its
    // 'message' instead.
    for (const char *field : {"status_message", "status_txt", "error", "error_msg", "message"}) {
        const QJsonValue value = answer.value(QLatin1String(field));
        const QString text = value.isObject() ? stringValue(value.toObject().value(QLatin1String("message")))
                                              : stringValue(value);
        if (!text.trimmed().isEmpty())
            return text;
    }
    // Last resort: the first entry of an 'errors' list, either as text or as its object's message.
    const QJsonValue first = answer.value(QLatin1String("errors")).toArray().at(0);
    return stringValue(first.isObject() ? first.toObject().value(QLatin1String("message")) : first);
}

} // namespace

MXMinerController::MXMinerController(QObject *parent)
    : QObject(parent)
{
    // The nodes must exist before the changeSelection at the end reads them.
    resetDigNodes();
    resetTrendNodes();
    buildViews();

    // A repeating timer. Every scaled kHourlyClearMs, clear drops all mined data but leaves the
    // trends.
    m_hourlyClear.setInterval(MXTimelineDelays::scaled(kHourlyClearMs));
    connect(&m_hourlyClear, &QTimer::timeout, this, &MXMinerController::clear);
    m_hourlyClear.start();
    m_runQueueTimer.setSingleShot(true);
    connect(&m_runQueueTimer, &QTimer::timeout, this, &MXMinerController::runQueue);
    m_displayTimer.setSingleShot(true);
    connect(&m_displayTimer, &QTimer::timeout, this, &MXMinerController::display);
    // A zero-delay single shot, started when a batch opens. At the end of the current event-loop
    // pass it closes the batch. If links are still queued, it marks the batch so that runQueue
    // closes it once they are sent.
    m_batchPassEnd.setSingleShot(true);
    m_batchPassEnd.setInterval(0);
    connect(&m_batchPassEnd, &QTimer::timeout, this, [this] {
        if (m_queue.isEmpty())
            closeBatch();
        else
            m_batchWaitsForQueue = true;
    });

    // Fills both outlines once. Passing this as the sender takes the branch that reloads both.
    changeSelection(this);
}

MXMinerController::~MXMinerController()
{
    // Nothing the views say while they go reaches the half-gone miner.
    for (QWidget *view : {m_mineView.data(), m_trendView.data()}) {
        if (!view)
            continue;
        for (QObject *part : view->findChildren<QObject *>()) {
            part->removeEventFilter(this);
            part->disconnect(this);
        }
        // The views were made without a parent, so the miner deletes them itself. Their QPointer
        // members read null afterwards.
        delete view;
    }
    // Only tracked batch expansions are in m_connections. Single-link ones from newURL are not
    // closed here.
    for (const QPointer<MXURLConnection> &connection : std::as_const(m_connections)) {
        if (connection)
            connection->close();
    }
}

void MXMinerController::resetDigNodes()
{
    m_mineArray = makeNode(kLinksType);
    m_picArray = makeNode(kPicturesType);
    m_tubeArray = makeNode(kVideosType);
    // The tags node is the only one made with reverse set. Mentions passes false, the same as the
    // default.
    m_hashArray = makeNode(kTagsType, true);
    m_userArray = makeNode(kMentionsType, false);
}

void MXMinerController::resetTrendNodes()
{
    m_currentTrends = makeNode(kTrendsType);
    m_dailyTrends = makeNode(kTrendsType);
    m_weeklyTrends = makeNode(kTrendsType);
}

// ---- Views ----

void MXMinerController::buildViews()
{
    m_mineView = new QWidget;
    m_mineView->setObjectName(QStringLiteral("mineView"));
    auto *mineLayout = new QVBoxLayout(m_mineView);
    m_dataBar = makeSegments({tr("Links"), tr("Images"), tr("Videos"), tr("Mentions"), tr("Tags")}, m_mineView);
    // The heading starts at the first entry, which matches the bar's first segment.
    m_selectedText = new QLabel(kDataHeaders.first(), m_mineView);
    m_dataTable = makeOutline(m_dataModel, {tr("From"), tr("Found")}, m_mineView);
    m_contextView = new QTextBrowser(m_mineView);
    // Clicked anchors are passed to follow instead of moving the browser.
    m_contextView->setOpenLinks(false);
    m_contextView->setFixedHeight(kContextHeight);
    m_contextView->setStyleSheet(QStringLiteral("QTextBrowser { padding: 5px 2px; }"));
    // The filter goes on the viewport, where the browser's tooltip events arrive.
    m_contextViewport = m_contextView->viewport();
    m_contextViewport->installEventFilter(this);
    mineLayout->addWidget(m_dataBar, 0, Qt::AlignHCenter);
    mineLayout->addWidget(m_selectedText);
    mineLayout->addWidget(m_dataTable, 1);
    mineLayout->addWidget(m_contextView);

    m_trendView = new QWidget;
    m_trendView->setObjectName(QStringLiteral("trendView"));
    auto *trendLayout = new QVBoxLayout(m_trendView);
    m_trendBar = makeSegments({tr("Current"), tr("Today"), tr("This Week")}, m_trendView);
    m_trendTable = makeOutline(m_trendModel, {tr("Rank or Time"), tr("Topic")}, m_trendView);
    trendLayout->addWidget(m_trendBar, 0, Qt::AlignHCenter);
    trendLayout->addWidget(m_trendTable, 1);

    // Both outlines pass their keys through eventFilter first.
    for (QTreeView *table : {m_dataTable, m_trendTable})
        table->installEventFilter(this);
    connect(m_dataBar, &QTabBar::currentChanged, this, [this] { changeSelection(m_dataBar); });
    connect(m_trendBar, &QTabBar::currentChanged, this, [this] { changeSelection(m_trendBar); });
    connect(m_dataTable, &QTreeView::doubleClicked, this, &MXMinerController::openLink);
    connect(m_trendTable, &QTreeView::doubleClicked, this, &MXMinerController::openTrend);
    // The context pane follows the selection, not the current index. The row makeOutline makes
    // current therefore shows nothing until it is selected.
    connect(m_dataTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { showContextOf(selectedRow(m_dataTable)); });
    connect(m_contextView, &QTextBrowser::anchorClicked, this, &MXMinerController::follow);
}

QWidget *MXMinerController::firstResponderForView(QWidget *view) const
{
    const auto outlineOrSegments = [](QTreeView *table, QTabBar *segments) -> QWidget * {
        // An outline with no rows has NoFocus from makeOutline, so its segment bar takes the
        // keyboard instead.
        return table->focusPolicy() == Qt::NoFocus ? static_cast<QWidget *>(segments) : table;
    };
    if (view && view == m_mineView)
        return outlineOrSegments(m_dataTable, m_dataBar);
    if (view && view == m_trendView)
        return outlineOrSegments(m_trendTable, m_trendBar);
    return nullptr;
}

bool MXMinerController::eventFilter(QObject *watched, QEvent *event)
{
    // The context view shows the post as it is, without link tool tips.
    if (watched == m_contextViewport)
        return event->type() == QEvent::ToolTip;
    // Viewport events other than tooltips have already passed above. For the outlines, only key
    // presses are looked at.
    if (event->type() != QEvent::KeyPress)
        return false;
    // Printable keys are eaten by both outlines. Other keys always reach the trends outline, but
    // reach the data outline only while the mine view's window is active.
    const auto *key = static_cast<QKeyEvent *>(event);
    // No type-select: typed letters find nothing in either outline.
    if (isPrintableKey(key))
        return true;
    // The keyboard moves the data outline's selection only while its window
    // has the keyboard.
    return watched == m_dataTable && m_mineView && !m_mineView->window()->isActiveWindow();
}

DataMinerNode *MXMinerController::displayedData() const
{
    // The cases follow the bar's tab order. A missing bar, or a bar with no current tab (-1),
    // gives null, and reloadOutline then leaves the outline empty.
    switch (m_dataBar ? m_dataBar->currentIndex() : -1) {
    case LinksSegment: return m_mineArray.get();
    case PicturesSegment: return m_picArray.get();
    case VideosSegment: return m_tubeArray.get();
    case MentionsSegment: return m_userArray.get();
    case TagsSegment: return m_hashArray.get();
    default: return nullptr;
    }
}

DataMinerNode *MXMinerController::displayedTrends() const
{
    switch (m_trendBar ? m_trendBar->currentIndex() : -1) {
    case CurrentSegment: return m_currentTrends.get();
    case DailySegment: return m_dailyTrends.get();
    case WeeklySegment: return m_weeklyTrends.get();
    default: return nullptr;
    }
}

void MXMinerController::changeSelection(QObject *sender)
{
    if (!m_mineView || !m_trendView)
        return;
    // The data bar reloads the data outline and its heading, and the trend bar reloads the trends.
    // Any other sender, such as the constructor or addCurrent, reloads both.
    if (sender == m_dataBar) {
        display();
        const int segment = m_dataBar->currentIndex();
        if (segment >= 0 && segment < kDataHeaders.size())
            m_selectedText->setText(kDataHeaders.at(segment));
    } else if (sender == m_trendBar) {
        reloadOutline(m_trendTable, m_trendModel, displayedTrends(), false);
    } else {
        display();
        reloadOutline(m_trendTable, m_trendModel, displayedTrends(), false);
    }
}

void MXMinerController::display()
{
    if (m_mineView)
        reloadOutline(m_dataTable, m_dataModel, displayedData(), true);
}

// What a cell lays out, cut as a row cuts a post: a link can be a megabyte
// long, and the outline would lay it out again at every paint. The row keeps
// the whole link for opening it.
QString MXMinerController::cellText(const QVariant &value, bool dataColumn, bool expandLinks) const
{
    QString text;
    if (value.metaType().id() == QMetaType::QUrl) {
        const QUrl url = value.toUrl();
        // A short link's long form replaces it only in the data column and only when expandLinks
        // is set. Names, and every cell of the trends outline, show the value as it was filed.
        const auto expanded = m_bigURLS.constFind(url);
        text = linkText(dataColumn && expandLinks && expanded != m_bigURLS.cend() ? *expanded : url);
    } else if (value.metaType() == QMetaType::fromType<MXAttributedText>()) {
        text = value.value<MXAttributedText>().string();
    } else {
        text = value.toString();
    }
    return MXPlainText::cut(text, dataColumn ? MXPlainText::kLongestField : MXPlainText::kLongestName);
}

// Fills the outline's model with a copy of the node's rows, keeping the
// groups that were open and the selected row.
void MXMinerController::reloadOutline(QTreeView *table, QStandardItemModel *model, const DataMinerNode *root,
                                      bool expandLinks)
{
    // Open groups are remembered by key rather than by index, because the model is rebuilt from
    // scratch below.
    QSet<QString> open;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (table->isExpanded(index))
            open.insert(index.data(KeyRole).toString());
    }
    const QString selected = selectedRow(table).data(KeyRole).toString();

    auto makeRow = [&](const DataMinerEntry *entry, const QString &parentKey) {
        const QString name = cellText(entry->objectForKey(DataMinerRecord::kNameKey), false, expandLinks);
        const QString data = cellText(entry->objectForKey(DataMinerRecord::kDataKey), true, expandLinks);
        auto *first = new QStandardItem(name);
        auto *second = new QStandardItem(data);
        first->setData(entry->expand(), GroupRole);
        // The key joins the parent's key, the name and the data with 0x1f separators, so a child's
        // key carries its group's. A top row named "a" with data "b" gets separator, "a",
        // separator, "b". Rows with the same name and data under one parent share a key.
        first->setData(parentKey + QLatin1Char('\x1f') + name + QLatin1Char('\x1f') + data, KeyRole);
        // Only leaves keep the raw context and data, since a group opens instead of being
        // followed.
        if (!entry->expand()) {
            first->setData(entry->objectForKey(DataMinerRecord::kContextKey), ContextRole);
            first->setData(entry->objectForKey(DataMinerRecord::kDataKey), DataRole);
        }
        return QList<QStandardItem *>{first, second};
    };

    model->removeRows(0, model->rowCount());
    if (!root)
        return;
    for (qsizetype i = 0; i < root->count(); ++i) {
        const DataMinerEntry *entry = root->objectAtIndex(i);
        QList<QStandardItem *> row = makeRow(entry, QString());
        // Only two levels are built: an entry's children become child rows, and their own children
        // are not read.
        for (qsizetype j = 0; j < entry->count(); ++j)
            row.first()->appendRow(makeRow(entry->objectAtIndex(j), row.first()->data(KeyRole).toString()));
        model->appendRow(row);
    }
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        // Only top-level rows are checked for reopening.
        if (open.contains(index.data(KeyRole).toString()))
            table->setExpanded(index, true);
    }
    if (selected.isEmpty())
        return;
    // The search is recursive, so a selected child row is found too. The first match is taken,
    // since rows with equal keys show the same name and data.
    const QModelIndexList found = model->match(model->index(0, 0), KeyRole, selected, 1,
                                               Qt::MatchExactly | Qt::MatchRecursive);
    // Selecting by ClearAndSelect emits selectionChanged, which refreshes the context pane for the
    // restored row.
    if (!found.isEmpty())
        table->selectionModel()->setCurrentIndex(found.first(),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void MXMinerController::showContextOf(const QModelIndex &index)
{
    if (!m_contextView)
        return;
    if (!index.isValid()) {
        m_contextView->setPlainText(QStringLiteral(" "));
        return;
    }
    // A selected group leaves the pane showing whatever context it showed before.
    if (index.data(GroupRole).toBool())
        return;
    // Only what a row would show: the context may be a megabyte-long post.
    index.data(ContextRole).value<MXAttributedText>().shownPart().fillDocument(m_contextView->document());
}

// ---- Opening entries ----

QUrl MXMinerController::targetOf(const QVariant &data)
{
    if (data.metaType().id() == QMetaType::QUrl)
        return data.toUrl();
    const QString text = data.toString();
    const QString web = MXEndpoints::url(MXEndpoints::Web);
    // '@ann' becomes the web address followed by '/ann', and '#tag' becomes the web address
    // followed by '/search?q=#tag'.
    if (text.startsWith(QLatin1Char('@')))
        return QUrl(web + QLatin1Char('/') + text.mid(1));
    if (text.startsWith(QLatin1Char('#')))
        return QUrl(web + QStringLiteral("/search?q=") + text);
    // A picture or video filed by its text.
    return QUrl(text);
}

void MXMinerController::follow(const QUrl &url)
{
    MXMurmex *hub = murmex();
    // Without the hub, a main window or a valid address, the click is dropped.
    if (MXWindowController *window = hub ? hub->mainController() : nullptr; window && url.isValid())
        window->linkClicked(url);
}

// The selected leaf's "data"; a selected group opens in its outline instead.
QVariant MXMinerController::openSelected(QTreeView *table)
{
    const QModelIndex index = selectedRow(table);
    if (index.isValid() && index.data(GroupRole).toBool())
        table->expand(index);
    if (!index.isValid() || index.data(GroupRole).toBool())
        return QVariant();
    return index.data(DataRole);
}

void MXMinerController::openLink()
{
    const QVariant data = openSelected(m_dataTable);
    if (data.isValid())
        follow(targetOf(data));
}

void MXMinerController::openTrend()
{
    const QVariant data = openSelected(m_trendTable);
    if (data.isValid())
        follow(QUrl(MXEndpoints::url(MXEndpoints::Web) + QStringLiteral("/search?q=")
                    + encodeURLLegally(data.toString())));
}

// ---- Filing ----

MXMinerController::LinkPatterns MXMinerController::LinkPatterns::current()
{
    // Patterns come from the configured addresses. A kind whose domain is empty gets no pattern
    // and never matches.
    LinkPatterns patterns;
    addPattern(patterns.shortLinks, MXEndpoints::Shortener1);
    addPattern(patterns.shortLinks, MXEndpoints::Shortener1Second);
    addPattern(patterns.shortLinks, MXEndpoints::NewsShort);
    // Videos match only their domain followed by '/v/' or '/watch?v', not the bare domain.
    addPattern(patterns.videos, MXEndpoints::Video, QStringLiteral("/v/"));
    addPattern(patterns.videos, MXEndpoints::Video, QStringLiteral("/watch?v"));
    addPattern(patterns.pictures, MXEndpoints::Image1);
    addPattern(patterns.pictures, MXEndpoints::Image2);
    // Kept on its own for addDig. It may be empty, which addDig takes as no first shortener.
    patterns.firstShortener = MXEndpoints::domain(MXEndpoints::Shortener1);
    patterns.generation = MXEndpoints::generation();
    return patterns;
}

// Read again only when the addresses changed: every link of every post is
// tested against them.
const MXMinerController::LinkPatterns &MXMinerController::linkPatterns()
{
    // The generation changes whenever the addresses change, which is what triggers a rebuild here.
    if (m_linkPatterns.generation != MXEndpoints::generation())
        m_linkPatterns = LinkPatterns::current();
    return m_linkPatterns;
}

bool MXMinerController::LinkPatterns::isShortLink(const QString &linkText) const
{
    return containsAny(linkText, shortLinks);
}

MXMinerController::Kind MXMinerController::LinkPatterns::kindOf(const QString &linkText) const
{
    // Videos are tested before pictures, so a link that matches both is filed as a video.
    if (containsAny(linkText, videos))
        return Kind::Video;
    if (containsAny(linkText, pictures))
        return Kind::Picture;
    return Kind::Link;
}

DataMinerNode *MXMinerController::nodeFor(Kind kind) const
{
    switch (kind) {
    case Kind::Video: return m_tubeArray.get();
    case Kind::Picture: return m_picArray.get();
    case Kind::Link: break;
    }
    // Kind::Link, and any value outside the enum, files under the links node.
    return m_mineArray.get();
}

void MXMinerController::addDigs(const QVariantList &digs)
{
    // The list is the name, then the post, then any number of found items. Fewer than two entries
    // leave nothing to file.
    if (digs.size() < 2)
        return;
    const QString name = digs.at(0).toString();
    const QVariant &post = digs.at(1);
    // The post may arrive as rich text or as plain text. Plain text is wrapped, so every row's
    // context has the same type.
    const MXAttributedText context = post.metaType() == QMetaType::fromType<MXAttributedText>()
        ? post.value<MXAttributedText>()
        : MXAttributedText(post.toString());
    const LinkPatterns &patterns = linkPatterns();
    for (qsizetype i = 2; i < digs.size(); ++i) {
        const QVariant &dig = digs.at(i);
        if (dig.metaType().id() == QMetaType::QUrl) {
            fileLink(dig.toUrl(), name, context, patterns);
            continue;
        }
        // Only URLs and strings are filed. Other types are skipped, and so are words that start
        // with neither '@' nor '#'.
        if (dig.metaType().id() != QMetaType::QString)
            continue;
        const QString word = dig.toString();
        if (word.startsWith(QLatin1Char('@')))
            m_userArray->addObject({word, name, context});
        else if (word.startsWith(QLatin1Char('#')))
            m_hashArray->addObject({word, name, context});
    }
    // Each call restarts the single shot, so a burst of posts is displayed once, after the last.
    m_displayTimer.start(MXTimelineDelays::scaled(kDisplayDelayMs));
}

void MXMinerController::fileLink(const QUrl &url, const QString &name, const MXAttributedText &context,
                                 const LinkPatterns &patterns)
{
    const QString text = linkText(url);
    // A link that is not from a shortener is filed at once under its kind.
    if (!patterns.isShortLink(text)) {
        nodeFor(patterns.kindOf(text))->addObject({url, name, context});
        return;
    }
    // A short link is filed under links as it is, and queued for expansion. Its long form shows
    // later, through m_bigURLS.
    m_queue.append(url);
    m_mineArray->addObject({url, name, context});
    // Past kQueueSendSize links the queue goes out at once. Otherwise the timer is restarted to
    // let more links join it.
    if (m_queue.size() > kQueueSendSize) {
        m_runQueueTimer.stop();
        runQueue();
    } else {
        m_runQueueTimer.start(MXTimelineDelays::scaled(kRunQueueDelayMs));
    }
}

void MXMinerController::newDig(const QUrl &url, const QString &name, const MXAttributedText &context)
{
    // Each address is recorded once. A repeat before the next clear is dropped.
    if (m_mineDict.contains(url))
        return;
    m_mineDict.insert(url, Recorded{name, context});
    // Filing happens later, in addDig. Only the address is captured, so a clear in between leaves
    // nothing for addDig to find.
    QTimer::singleShot(MXTimelineDelays::scaled(kRecordedDigDelayMs), this, [this, url] { addDig(url); });
}

void MXMinerController::addDig(const QUrl &url)
{
    if (url.isEmpty())
        return;
    // Cleared in the meantime: nobody to file it under.
    const auto recorded = m_mineDict.constFind(url);
    if (recorded == m_mineDict.cend()) {
        display();
        return;
    }
    const QString text = linkText(url);
    const LinkPatterns &patterns = linkPatterns();
    // A link not behind the first shortener, or any link when none is configured, is filed by kind
    // as it is.
    if (patterns.firstShortener.isEmpty() || !text.contains(patterns.firstShortener)) {
        nodeFor(patterns.kindOf(text))->addObject({url, recorded->name, recorded->context});
    } else if (const Kind kind = patterns.kindOf(text); kind != Kind::Link) {
        nodeFor(kind)->addObject({text, recorded->name, recorded->context});
    } else {
        // A plain link from the first shortener is filed percent-decoded. One that decodes to no
        // valid address is dropped.
        const QUrl unescaped(QUrl::fromPercentEncoding(text.toUtf8()));
        if (unescaped.isValid() && !unescaped.isEmpty())
            m_mineArray->addObject({unescaped, recorded->name, recorded->context});
    }
    display();
}

void MXMinerController::otherDig(const QString &word, const QString &name, const MXAttributedText &context)
{
    // A null word is ignored. An empty word that is not null passes on, but starts with neither
    // sign and so is filed nowhere.
    if (word.isNull())
        return;
    if (word.startsWith(QLatin1Char('@')))
        m_userArray->addObject({word, name, context});
    else if (word.startsWith(QLatin1Char('#')))
        m_hashArray->addObject({word, name, context});
}

QUrl MXMinerController::bigSize(const QUrl &url) const
{
    // The expanded long form when one is known, otherwise the link itself.
    return m_bigURLS.value(url, url);
}

void MXMinerController::sortContents()
{
    // Whichever links node is current when the delay is over gets sorted.
    QTimer::singleShot(MXTimelineDelays::scaled(kLinksSortDelayMs), this, [this] { m_mineArray->sortContents(); });
    for (DataMinerNode *node : {m_picArray.get(), m_userArray.get(), m_hashArray.get(), m_tubeArray.get()})
        node->sortContents();
    QTimer::singleShot(MXTimelineDelays::scaled(kSortedDisplayDelayMs), this, &MXMinerController::display);
}

void MXMinerController::clear()
{
    // Trends are left alone; clearTrends replaces them.
    resetDigNodes();
    // Pending addDig calls find no record and only redisplay.
    m_mineDict.clear();
    m_bigURLS.clear();
    display();
}

// ---- Trends ----

void MXMinerController::clearTrends()
{
    // The trends outline keeps showing its copied rows until the next reload.
    resetTrendNodes();
}

void MXMinerController::addCurrent(const QStringList &trends)
{
    // Current trends are named by their rank, so each stays a single row.
    const MXAttributedText context(kCurrentTrendContext);
    // The rank, counted from 1, becomes the row's name: the list 'a', 'b' gives rows named 1 and
    // 2.
    for (qsizetype i = 0; i < trends.size(); ++i)
        m_currentTrends->addObject({trends.at(i), QString::number(i + 1), context});
    changeSelection(this);
    Q_EMIT currentTrendsChanged(trends);
}

void MXMinerController::addDaily(const QStringList &trends, const QString &key)
{
    addTrends(m_dailyTrends.get(), trends, key, kDailyTrendContext);
}

void MXMinerController::addWeekly(const QStringList &trends, const QString &key)
{
    addTrends(m_weeklyTrends.get(), trends, key, kWeeklyTrendContext);
}

// The trends of one day or time slot share its key and so form one group.
void MXMinerController::addTrends(DataMinerNode *node, const QStringList &trends, const QString &key,
                                  const QString &context)
{
    const MXAttributedText text(context);
    for (const QString &trend : trends)
        node->addObject({trend, key, text});
}

// ---- Short-link expansion ----

void MXMinerController::runQueue()
{
    // Whatever waited is sent now.
    m_runQueueTimer.stop();
    if (m_queue.isEmpty())
        return;
    // A single v3 request expands every queued link. Each link goes in its own encoded shortUrl
    // parameter, and the credentials come last.
    QString query = QStringLiteral("/v3/expand?format=json");
    for (const QUrl &link : std::as_const(m_queue))
        query += QStringLiteral("&shortUrl=") + encodeQueryValue(linkText(link));
    query += credentialsQuery();
    const qsizetype links = m_queue.size();
    // The queue is emptied before the request starts, so links filed meanwhile wait for the next
    // run.
    m_queue.clear();
    // Batch requests are tracked and take their full address as their identifier.
    startExpansion(query, kBatchExpandTimeoutMs, QString(), true, links);
    // A batch whose pass ended while links were still queued closes now that they have been sent.
    if (m_batchWaitsForQueue)
        closeBatch();
}

void MXMinerController::newURL(const QUrl &url)
{
    const QString text = linkText(url);
    const QString query = QStringLiteral("/expand?version=2.0.1&shortUrl=") + encodeQueryValue(text)
        + credentialsQuery() + QStringLiteral("&format=json");
    // A single-link request is identified by the short link's text and is not tracked, so the
    // destructor does not close it.
    startExpansion(query, kSingleExpandTimeoutMs, text, false, 1);
}

// The address carries the shortener's key: it is never logged, and the
// connection's identifier, which is the address itself for a batch, stays
// inside the miner.
void MXMinerController::startExpansion(const QString &query, int timeoutMs, const QString &identifier, bool tracked,
                                       qsizetype links)
{
    const QString address = MXEndpoints::url(MXEndpoints::Shortener1Api) + query;
    MXURLRequest request;
    request.request = QNetworkRequest(QUrl(address));
    request.request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.request.setTransferTimeout(timeoutMs);
    // A null identifier means the request is known by its address, as a batch request is.
    const QString id = identifier.isNull() ? address : identifier;
    // The first expansion since the last close opens a batch. The zero-delay timer closes it after
    // the current pass, so every request started in that pass shares it.
    if (!m_openBatch) {
        m_openBatch = ++m_lastBatch;
        m_batchPassEnd.start();
    }
    // The batch counts requests, while m_unanswered keeps the link count of each request, since
    // one batch request can carry many links.
    ++m_batches[m_openBatch].unanswered;
    MXURLConnection *connection = MXURLConnection::start(request, this, id);
    m_unanswered.insert(connection, {links, m_openBatch});
    if (tracked)
        m_connections.insert(id, connection);
}

void MXMinerController::connectionDidReceiveData(MXURLConnection *connection, const QByteArray &data)
{
    // The answer builds up in the connection until loading finishes.
    connection->appendData(data);
}

void MXMinerController::connectionDidFinishLoading(MXURLConnection *connection)
{
    // The answer is read before the connection is closed, because its bytes are kept in the
    // connection.
    const QString why = readExpansion(connection->data());
    m_connections.remove(connection->identifier());
    connection->close();
    display();
    // A good answer passes an empty reason: it counts toward its batch but logs nothing.
    expansionAnswered(connection, false, why);
}

QString MXMinerController::readExpansion(const QByteArray &reply)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(reply);
    // Bytes that are not valid UTF-8 fail the whole answer.
    if (utf8.hasError())
        return QStringLiteral("the answer is not text");
    const QJsonDocument document = QJsonDocument::fromJson(MXPlainText::answerWithoutDirectionControls(text).toUtf8());
    if (!document.isObject())
        return QStringLiteral("the answer is not JSON");
    const QJsonObject answer = document.object();
    const QString status = stringValue(answer.value(QLatin1String("status_code")));
    // Anything other than 200 is a refusal, and a missing status reads as 0 and fails too. A
    // status of 403 with the message "INVALID_LOGIN" gives "403 : INVALID_LOGIN".
    if (status.toLongLong() != 200) {
        // What the shortener said, as a line can quote it; no colon with
        // nothing after it.
        const QString message = MXRedaction::excerpt(refusalMessage(answer));
        if (message.isEmpty())
            return status.isEmpty() ? QStringLiteral("the answer gives no status") : status;
        return status.isEmpty() ? message : status + QStringLiteral(" : ") + message;
    }
    const QJsonArray entries =
        answer.value(QLatin1String("data")).toObject().value(QLatin1String("expand")).toArray();
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const QString shortURL = entry.value(QLatin1String("short_url")).toString();
        const QString longURL = entry.value(QLatin1String("long_url")).toString();
        // Entries missing either address are skipped. Every other entry maps its short address to
        // its long one in m_bigURLS.
        if (shortURL.isEmpty() || longURL.isEmpty())
            continue;
        m_bigURLS.insert(QUrl(encodeURLLegally(shortURL)), QUrl(encodeURLLegally(longURL)));
    }
    // An empty reason means success.
    return QString();
}

void MXMinerController::connectionDidFailWithError(MXURLConnection *connection, const MXError &error)
{
    // After a timeout the same connection is started again after kExpandRetryDelayMs. The QPointer
    // skips the retry if the connection is gone by then.
    if (error.isTimeout()) {
        QPointer<MXURLConnection> again(connection);
        QTimer::singleShot(MXTimelineDelays::scaled(kExpandRetryDelayMs), this, [again] {
            if (again)
                again->start();
        });
        // The timeout still counts as this expansion's answer, so its batch can close and log it.
        // The retry's later outcome is no longer counted.
        expansionAnswered(connection, true,
                          error.description
                              + QStringLiteral(" Asking again every %1 seconds.").arg(kExpandRetryDelayMs / 1000));
    } else {
        // Any other error ends the request: it is untracked and closed.
        m_connections.remove(connection->identifier());
        connection->close();
        expansionAnswered(connection, true, MXRedaction::excerpt(error.description));
    }
}

// Only an expansion's first outcome counts: a retry that fails again has
// been told already. A failure joins the others of its kind in its batch.
void MXMinerController::expansionAnswered(MXURLConnection *connection, bool connectionError, const QString &why)
{
    const auto found = m_unanswered.constFind(connection);
    if (found == m_unanswered.cend())
        return;
    const Unanswered expansion = *found;
    // The entry is erased at once, so a retry's later success or failure finds nothing here and
    // returns.
    m_unanswered.erase(found);
    ExpansionBatch &batch = m_batches[expansion.batch];
    --batch.unanswered;
    if (!why.isEmpty()) {
        // Failures with the same kind and reason merge and add up their link counts. Three batch
        // requests that all fail with "500" make one line for all their links.
        const auto same = std::find_if(batch.failures.begin(), batch.failures.end(), [&](const FailedExpansions &f) {
            return f.connectionError == connectionError && f.why == why;
        });
        if (same != batch.failures.end())
            same->links += expansion.links;
        else
            batch.failures.append({connectionError, why, expansion.links});
    }
    tellWhenDone(expansion.batch);
}

// No expansion joins the open batch any more.
void MXMinerController::closeBatch()
{
    m_batchPassEnd.stop();
    m_batchWaitsForQueue = false;
    // Zero means no batch is open, so the next expansion opens a new one.
    const quint64 closed = std::exchange(m_openBatch, 0);
    if (!closed)
        return;
    m_batches[closed].open = false;
    tellWhenDone(closed);
}

// One line for every link of the batch that failed alike, once the batch
// is closed and each of its expansions has had its answer: a page of posts
// can send many requests.
void MXMinerController::tellWhenDone(quint64 batch)
{
    const auto found = m_batches.constFind(batch);
    if (found == m_batches.cend() || found->open || found->unanswered > 0)
        return;
    const QList<FailedExpansions> failures = found->failures;
    // The batch is erased before the lines are written, so its failures are logged only once.
    m_batches.erase(found);
    const QString shortener = MXEndpoints::domain(MXEndpoints::Shortener1);
    for (const FailedExpansions &failed : failures) {
        // One failed link reads "1 short link", and five read "5 short links".
        const QString links = failed.links == 1 ? QStringLiteral("1 short link")
                                                : QStringLiteral("%1 short links").arg(failed.links);
        const QString what = failed.connectionError ? QStringLiteral(" connection error. Could not expand ")
                                                    : QStringLiteral(" could not expand ");
        // Joined piece by piece: the reason may hold a "%".
        MXLogController::write(shortener + what + links + QStringLiteral(": ") + failed.why);
    }
}
