/*
 * Runs an album browser window for a Facebook account. loadWindow builds an album grid, a photo
 * grid split beside a large picture view, and a status bar, then requests the user's albums. Every
 * answer enters requestSucceeded, which routes it by request type to fill the album grid, note the
 * REST id of the profile album, fill the photo grid, or count comments. Choosing a photo starts a
 * full-size download and a comments request. m_cache maps ids to the album or photo awaiting an
 * answer, and closing the window schedules the viewer's own deletion.
 */
#include "MXAlbumViewer.h"

#include "MXFBAlbumItem.h"
#include "MXFBAlbumViewerBox.h"
#include "MXFBGridModel.h"
#include "MXFBImageItem.h"
#include "controls/MXImageView.h"
#include "controls/MXWrappingLabel.h"
#include "core/MXLogController.h"
#include "net/MXAccountRefusal.h"
#include "net/MXAnswerPage.h"
#include "net/MXEndpoints.h"
#include "net/MXFacebookEngine.h"
#include "net/MXFacebookRequest.h"
#include "net/MXStringValue.h"
#include "net/MXURLConnection.h"
#include "platform/MXPictureReader.h"
#include "platform/MXPlainText.h"
#include "platform/MXWebAddress.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcAlbums, "murmex.albums", QtInfoMsg)

namespace {

// Shared by every viewer in the program, so setPictureTimeoutMs changes the timeout for all later
// downloads.
int pictureTimeoutMs = MXAlbumViewer::kPictureTimeoutMs;

constexpr int kSpinnerWidth = 60;
constexpr int kSpinnerHeight = 10;
constexpr int kMargin = 8;

const QString kProfilePictures = QStringLiteral("Profile Pictures");

QString text(const QJsonObject &object, const char *key)
{
    return stringValue(object.value(QLatin1String(key)));
}

// The service's lists; an answer of another shape, an error object for
// instance, holds nothing.
QJsonArray listIn(const QJsonDocument &answer)
{
    return answer.isArray() ? answer.array() : QJsonArray();
}

// The Graph answers wrap their list in a "data" member; any other shape yields an empty array.
QJsonArray dataIn(const QJsonDocument &answer)
{
    const QJsonValue data = answer.object().value(QLatin1String("data"));
    return data.isArray() ? data.toArray() : QJsonArray();
}

void setRunning(QProgressBar *spinner, bool running)
{
    spinner->setVisible(running);
}

// A busy indicator, stopped.
QProgressBar *makeSpinner(QWidget *parent, const QString &name)
{
    auto *spinner = new QProgressBar(parent);
    spinner->setObjectName(name);
    // A range of 0 to 0 turns the bar into an indeterminate busy indicator.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(kSpinnerWidth, kSpinnerHeight);
    setRunning(spinner, false);
    return spinner;
}

QListView *makeGrid(QWidget *parent, const QString &name)
{
    auto *grid = new QListView(parent);
    grid->setObjectName(name);
    grid->setViewMode(QListView::IconMode);
    grid->setFlow(QListView::LeftToRight);
    grid->setWrapping(true);
    grid->setResizeMode(QListView::Adjust);
    grid->setMovement(QListView::Static);
    // Uniform sizes let the view lay rows out from one cell size, which rowsInSight also relies
    // on.
    grid->setUniformItemSizes(true);
    grid->setSpacing(0);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionRectVisible(false);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Files dragged onto a tile are refused; an icon-mode list would take
    // them and let tiles be moved about.
    grid->setDragEnabled(false);
    grid->setAcceptDrops(false);
    grid->setDragDropMode(QAbstractItemView::NoDragDrop);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return grid;
}

MXFBAVItem::Fetch whenToFetch(qsizetype entry)
{
    // The first kThumbnailsFetchedAtOnce entries fetch their thumbnail at once; later ones wait
    // until shown.
    return entry < MXAlbumViewer::kThumbnailsFetchedAtOnce ? MXFBAVItem::Now : MXFBAVItem::WhenShown;
}

// The first and last rows of the tiles in the grid's sight, from its
// uniform cells; -1 for both when it shows none.
QPair<int, int> rowsInSight(const QListView *grid)
{
    const QRect area = grid->viewport()->rect();
    const QSize cell = grid->gridSize();
    if (cell.isEmpty() || area.isEmpty())
        return {-1, -1};
    QModelIndex first = grid->indexAt(area.topLeft());
    if (!first.isValid())
        first = grid->indexAt(area.topLeft() + QPoint(cell.width() / 2, cell.height() / 2));
    if (!first.isValid())
        return {-1, -1};
    // Say the viewport is 400 by 250, the cells 100 by 80, and the first visible row 6. That gives
    // 4 columns and 250/80+2 = 5 lines. start is 6-2 = 4 and the last row is min(rowCount-1, 23).
    // The two extra lines cover rows partly shown above and below.
    const int columns = qMax(1, area.width() / cell.width());
    const int lines = area.height() / cell.height() + 2;
    const int start = first.row() - first.row() % columns;
    return {start, qMin(grid->model()->rowCount() - 1, start + lines * columns - 1)};
}

// The grid's model keeps the thumbnails of the tiles in sight and around
// them: it is told whenever the grid scrolls or changes its extent.
void followSight(QListView *grid, MXFBGridModel *model)
{
    const auto tell = [grid, model] {
        const auto [first, last] = rowsInSight(grid);
        // When nothing is in sight, the model is left as it was.
        if (first >= 0)
            model->setRowsInSight(first, last);
    };
    // The model is the context object, so both connections end with it. rangeChanged reports
    // scroll-range changes, such as those new items bring.
    QObject::connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, model, tell);
    QObject::connect(grid->verticalScrollBar(), &QScrollBar::rangeChanged, model, tell);
}

void select(QListView *grid, int row)
{
    const QModelIndex index = grid->model()->index(row, 0);
    // A row outside the model, such as 0 in an empty grid, is ignored.
    if (!index.isValid())
        return;
    grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    grid->scrollTo(index);
}

int firstSelectedRow(const QListView *grid)
{
    const QModelIndexList selected = grid->selectionModel()->selectedIndexes();
    // Yields the lowest selected row, or -1 when none is selected. makeGrid allows single
    // selection only.
    int first = -1;
    for (const QModelIndex &index : selected) {
        if (first < 0 || index.row() < first)
            first = index.row();
    }
    return first;
}

} // namespace

MXAlbumViewer::MXAlbumViewer(MXFacebookEngine *engine, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
{
}

MXAlbumViewer::~MXAlbumViewer()
{
    // Pending downloads are closed before the viewer goes. QPointer entries become null once their
    // connection is deleted, so those are skipped.
    for (const QPointer<MXURLConnection> &download : std::as_const(m_pictureDownloads)) {
        if (download)
            download->close();
    }
    // The window is top-level with no parent, so the viewer deletes it itself.
    delete m_window;
}

void MXAlbumViewer::setPictureTimeoutMs(int ms)
{
    pictureTimeoutMs = ms;
}

QSize MXAlbumViewer::albumTileSize(int availableWidth)
{
    // Suppose the minimum tile width is 150 and the column cap is at least 4. Then width 700 gives
    // 4 columns, and 700/4 = 175, clamped between the minimum and maximum widths. The height
    // always stays the minimum.
    const int columns = qBound(1, availableWidth / kMinimumAlbumTileSize.width(), kMaximumAlbumColumns);
    const int width = qBound(kMinimumAlbumTileSize.width(), availableWidth / columns, kMaximumAlbumTileSize.width());
    return QSize(width, kMinimumAlbumTileSize.height());
}

// ---- Set-up ----

void MXAlbumViewer::loadWindow()
{
    // Only the first call builds; later calls leave the open window as it is.
    if (m_window)
        return;
    buildWindow();
    awakeFromNib();
}

void MXAlbumViewer::buildWindow()
{
    m_window = new QWidget(nullptr, Qt::Window);
    m_window->setObjectName(QStringLiteral("AlbumViewer"));
    // Never larger than the screen it opens on: a small or scaled screen
    // still shows the whole window, its buttons included.
    const QScreen *screen = m_window->screen();
    // boundedTo takes the smaller of the two widths and the smaller of the two heights separately.
    m_window->resize(screen ? kDefaultWindowSize.boundedTo(screen->availableGeometry().size()) : kDefaultWindowSize);

    auto *column = new QVBoxLayout(m_window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_albumCollection = makeGrid(m_window, QStringLiteral("albumCollection"));
    m_albumModel = new MXFBGridModel(m_albumCollection);
    m_albumCollection->setModel(m_albumModel);
    followSight(m_albumCollection, m_albumModel);
    m_albumCollection->setGridSize(kMinimumAlbumTileSize);
    // Tall enough for kAlbumRowsShown rows of minimum tile height, plus the frame above and below.
    m_albumCollection->setFixedHeight(kAlbumRowsShown * kMinimumAlbumTileSize.height()
                                      + 2 * m_albumCollection->frameWidth());
    m_albumCollection->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_albumViewport = m_albumCollection->viewport();
    // The viewport's resizes reach eventFilter, which refits the album tile width.
    m_albumViewport->installEventFilter(this);

    auto *split = new QSplitter(Qt::Horizontal, m_window);
    split->setChildrenCollapsible(false);
    m_imageCollection = makeGrid(split, QStringLiteral("imageCollection"));
    m_imageModel = new MXFBGridModel(m_imageCollection);
    m_imageCollection->setModel(m_imageModel);
    followSight(m_imageCollection, m_imageModel);
    m_imageCollection->setGridSize(kPhotoTileSize);
    split->addWidget(m_imageCollection);
    split->addWidget(buildPhotoPanel(split));
    split->setStretchFactor(1, 1);
    // The photo grid starts kPhotoGridWidth wide and the panel gets the rest of the default width;
    // stretch factor 1 gives any extra width to the panel.
    split->setSizes({kPhotoGridWidth, kDefaultWindowSize.width() - kPhotoGridWidth});

    column->addWidget(m_albumCollection);
    column->addWidget(split, 1);
    column->addWidget(buildStatusBar(m_window));

    // Each grid gets a box whose wasSelected goes through observeValueForKeyPath. There the grid
    // passed in picks albumClicked or imageClicked.
    for (QListView *grid : {m_albumCollection, m_imageCollection}) {
        auto *box = new MXFBAlbumViewerBox(grid == m_albumCollection ? MXFBAlbumViewerBox::AlbumTile
                                                                     : MXFBAlbumViewerBox::PhotoTile,
                                           grid);
        connect(box, &MXFBAlbumViewerBox::wasSelected, this, [this](QListView *clicked) {
            observeValueForKeyPath(QString(), clicked, QVariantMap(), QString());
        });
    }
}

QWidget *MXAlbumViewer::buildPhotoPanel(QWidget *parent)
{
    auto *panel = new QWidget(parent);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    m_currentImage = new MXImageView(panel);
    m_currentImage->setObjectName(QStringLiteral("currentImage"));
    m_currentImage->setMinimumSize(kPhotoTileSize);

    auto *row = new QHBoxLayout;
    m_progress = makeSpinner(panel, QStringLiteral("progress"));
    // A caption is the service's text: however long its words, it wraps
    // within the panel and keeps the window the size the user gave it.
    m_caption = new MXWrappingLabel(panel);
    m_caption->setObjectName(QStringLiteral("caption"));
    m_caption->setMaximumLineCount(kCaptionLines);
    m_commentButton = new QPushButton(QIcon(QStringLiteral(":/images/comments.svg")), QString(), panel);
    m_commentButton->setObjectName(QStringLiteral("commentButton"));
    m_commentButton->setFlat(true);
    m_commentButton->setToolTip(tr("Comments"));
    // Hidden until a comment count is known.
    m_commentButton->hide();
    row->addWidget(m_progress);
    row->addWidget(m_caption, 1);
    row->addWidget(m_commentButton);

    column->addWidget(m_currentImage, 1);
    column->addLayout(row);
    return panel;
}

QWidget *MXAlbumViewer::buildStatusBar(QWidget *parent)
{
    auto *bar = new QWidget(parent);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(kMargin, kMargin / 2, kMargin, kMargin / 2);
    m_brProgress = makeSpinner(bar, QStringLiteral("brProgress"));
    m_statusText = new QLabel(bar);
    m_statusText->setObjectName(QStringLiteral("statusText"));
    m_sizingButton = new QToolButton(bar);
    m_sizingButton->setObjectName(QStringLiteral("sizingButton"));
    m_sizingButton->setText(tr("Fit to Window"));
    m_sizingButton->setCheckable(true);
    // setChecked runs before the toggled connection, so no signal fires; awakeFromNib applies the
    // initial scaling by calling toggleSizing itself.
    m_sizingButton->setChecked(true);
    connect(m_sizingButton, &QToolButton::toggled, this, [this] { toggleSizing(m_sizingButton); });
    m_browserButton = new QPushButton(tr("View in Browser"), bar);
    m_browserButton->setObjectName(QStringLiteral("browserButton"));
    connect(m_browserButton, &QPushButton::clicked, this, &MXAlbumViewer::viewInBrowser);
    row->addWidget(m_brProgress);
    row->addWidget(m_statusText, 1);
    row->addWidget(m_sizingButton);
    row->addWidget(m_browserButton);
    return bar;
}

void MXAlbumViewer::awakeFromNib()
{
    m_cache.clear();
    m_albumArray.clear();
    // Applies the sizing button's initial state before any picture arrives, then asks for the
    // albums.
    toggleSizing(m_sizingButton);
    getAlbums();
    // The close filter goes on once set-up is done. A close from then on schedules the viewer's
    // deletion.
    m_window->installEventFilter(this);
}

bool MXAlbumViewer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close)
        windowWillClose();
    // Compared with the stored viewport: while the window is torn down the
    // viewport still sends events when its list is already gone.
    else if (watched == m_albumViewport && event->type() == QEvent::Resize)
        fitAlbumTiles();
    // Events are watched, never consumed: every one goes on to the base filter.
    return QObject::eventFilter(watched, event);
}

void MXAlbumViewer::fitAlbumTiles()
{
    // The scroll bar always stands, so the tiles' width never depends on
    // whether it is needed. The list wraps a row that would end exactly at
    // its edge: leave it one point.
    m_albumCollection->setGridSize(albumTileSize(m_albumCollection->viewport()->width() - 1));
}

void MXAlbumViewer::windowWillClose()
{
    // The filter is removed first, so no later window event reaches a viewer about to go.
    // deleteLater lets the close event finish, and the destructor then deletes the window.
    if (m_window)
        m_window->removeEventFilter(this);
    deleteLater();
}

// ---- The chain ----

void MXAlbumViewer::sendRequest(int type, const QString &targetID)
{
    // Without an engine the request is not sent, and no answer or failure follows.
    if (!m_engine)
        return;
    auto request = std::make_shared<MXFacebookRequest>();
    request->setType(type);
    request->setTargetID(targetID);
    // The viewer is the request's delegate, so its answer is expected back through
    // requestSucceeded, requestDropped or requestRefused.
    request->setDelegate(this);
    m_engine->sendRequest(request);
}

void MXAlbumViewer::getAlbums()
{
    sendRequest(MXFacebookEngine::GraphAlbums, m_userID);
    status(tr("Retrieving albums..."));
}

void MXAlbumViewer::requestSucceeded(const QString &text, const std::shared_ptr<MXFacebookRequest> &request)
{
    // Answers arriving with no request or after the window is gone are ignored.
    if (!request || !m_window)
        return;
    // An expired token answers every call alike: nothing comes until the
    // user signs in again.
    if (MXAccountRefusal::isFacebookRefusal(text)) {
        failed(MXAccountRefusal::shortNotice(QStringLiteral("Facebook")));
        return;
    }
    QJsonParseError error;
    const QJsonDocument answer = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        MXLogController::writeError(
            MXAnswerPage::unreadableLine(QStringLiteral("Facebook"), MXAnswerPage::whyNotJson(text, error)));
        failed(kErrorText);
        return;
    }
    // The album rows come beside the photos, whose status stays until they
    // come.
    if (request->type() != MXFacebookEngine::Albums)
        status(QString());
    // Graph requests read the "data" member and REST ones read a bare array. The request's target
    // id tells which album or photo the answer is for.
    switch (request->type()) {
    case MXFacebookEngine::GraphAlbums:
        albumsReceived(dataIn(answer));
        break;
    case MXFacebookEngine::Albums:
        albumRowsReceived(listIn(answer));
        break;
    case MXFacebookEngine::GraphPhotos:
        photosReceived(dataIn(answer), true, request->targetID());
        break;
    case MXFacebookEngine::Photos:
        photosReceived(listIn(answer), false, request->targetID());
        break;
    case MXFacebookEngine::ObjectComments:
        commentsReceived(listIn(answer), request->targetID());
        break;
    default:
        break;
    }
}

void MXAlbumViewer::albumsReceived(const QJsonArray &entries)
{
    const QString token = m_engine ? m_engine->accessToken() : QString();
    // Holds the row of the album named by m_targetAlbum, matched by id or by a link containing it;
    // -1 falls back to the first album.
    int target = -1;
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        auto *album = new MXFBAlbumItem(this);
        album->setSize(text(entry, "count"));
        // Names and captions are kept as they are shown.
        album->setName(MXPlainText::shownName(text(entry, "name")));
        album->setFid(text(entry, "id"));
        album->setLocation(MXPlainText::shownField(text(entry, "location")));
        album->setDescription(MXPlainText::shownField(text(entry, "description")));
        // The cover picture's address carries the access token as a query parameter.
        album->setPid(MXEndpoints::url(MXEndpoints::Graph) + QLatin1Char('/') + album->fid()
                          + QStringLiteral("/picture?access_token=") + token,
                      whenToFetch(m_albumArray.size()));
        // Keyed by the Graph id, so a photo answer's target id finds its album.
        m_cache.insert(album->fid(), album);
        if (text(entry, "type") == QLatin1String("profile"))
            m_profileAlbumID = album->fid();
        if (!m_targetAlbum.isEmpty()
            && (album->fid() == m_targetAlbum || text(entry, "link").contains(m_targetAlbum)))
            target = int(m_albumArray.size());
        // Albums are parented to the viewer; the model gets base pointers to them.
        m_albumArray.append(album);
    }
    m_albumModel->setItems(QList<MXFBAVItem *>(m_albumArray.cbegin(), m_albumArray.cend()));
    select(m_albumCollection, target >= 0 ? target : 0);
    // The REST album rows are asked for while the selected album's photos are requested at once by
    // albumClicked.
    sendRequest(MXFacebookEngine::Albums, m_userID);
    albumClicked();
}

// The REST API knows the profile pictures under an album id of its own; the
// album fetches its photos under that id from then on.
void MXAlbumViewer::albumRowsReceived(const QJsonArray &rows)
{
    for (const QJsonValue &value : rows) {
        const QJsonObject row = value.toObject();
        // Only the row named "Profile Pictures" is used.
        if (text(row, "name") != kProfilePictures)
            continue;
        const QString aid = text(row, "aid");
        MXFBAlbumItem *album = profilePicturesAlbum();
        if (!album || aid.isEmpty())
            continue;
        // From now on, albumClicked uses the REST Photos request with this id. The extra cache
        // entry lets that answer's target id find the album.
        album->setOid(aid);
        m_cache.insert(aid, album);
    }
}

MXFBAlbumItem *MXAlbumViewer::profilePicturesAlbum() const
{
    for (MXFBAlbumItem *album : m_albumArray) {
        if (album->name() == kProfilePictures)
            return album;
    }
    for (MXFBAlbumItem *album : m_albumArray) {
        if (!m_profileAlbumID.isEmpty() && album->fid() == m_profileAlbumID)
            return album;
    }
    return nullptr;
}

void MXAlbumViewer::albumClicked()
{
    MXFBAlbumItem *album = selectedAlbum();
    // With no selection, or photos already loaded, the grid is filled without a request (empty for
    // no album).
    if (!album || album->items()) {
        showPhotosOf(album);
        return;
    }
    // The photo grid stays empty while the request is out.
    showPhotosOf(nullptr);
    // An album with a REST id uses the REST request, otherwise the Graph one. Either way the
    // answer comes back with that id as its target.
    if (!album->oid().isEmpty())
        sendRequest(MXFacebookEngine::Photos, album->oid());
    else
        sendRequest(MXFacebookEngine::GraphPhotos, album->fid());
    status(tr("Retrieving images"));
}

void MXAlbumViewer::photosReceived(const QJsonArray &entries, bool graph, const QString &albumID)
{
    // An id that m_cache does not map to an album drops the answer.
    auto *album = qobject_cast<MXFBAlbumItem *>(m_cache.value(albumID).data());
    if (!album)
        return;
    QList<MXFBImageItem *> photos;
    photos.reserve(entries.size());
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        // Photos are parented to their album.
        auto *photo = new MXFBImageItem(album);
        photo->setLink(text(entry, "link"));
        // The Graph and REST answers name the same fields differently, and graph picks which names
        // are read.
        photo->setDescription(MXPlainText::shownField(text(entry, graph ? "name" : "caption")));
        photo->setFid(text(entry, graph ? "id" : "object_id"));
        photo->setLarge(text(entry, graph ? "source" : "src_big"));
        photo->setPid(text(entry, graph ? "picture" : "src"), whenToFetch(photos.size()));
        photos.append(photo);
    }
    album->setItems(photos);
    // The grid shows whichever album is selected now, which need not be the one whose photos
    // arrived.
    showPhotosOf(selectedAlbum());
    if (!photos.isEmpty())
        select(m_imageCollection, 0);
    // With no photos, selectedPhoto is null and imageClicked returns at once.
    imageClicked();
}

void MXAlbumViewer::imageClicked()
{
    MXFBImageItem *photo = selectedPhoto();
    if (!photo)
        return;
    // A picture already downloaded is shown with no new request. Its comment count shows only if
    // the comments were kept.
    if (!photo->bigImage().isNull()) {
        setRunning(m_progress, false);
        m_currentImage->setImage(photo->bigImage());
        if (photo->comments())
            showCommentCount(photo->comments()->size());
    } else {
        loadPicture(photo);
    }
    // The caption is set at once, before any download ends.
    m_caption->setText(photo->description());
}

void MXAlbumViewer::loadPicture(MXFBImageItem *photo)
{
    m_currentImage->setImage(QImage());
    setRunning(m_progress, true);
    // Registered under the photo's id, so the finished download and the comments answer both find
    // it.
    m_cache.insert(photo->fid(), photo);
    // The address came with the answer: only a web address is fetched;
    // another stands as a download that never comes.
    const QUrl address = MXWebAddress::fetchable(photo->large());
    if (!address.isEmpty()) {
        MXURLRequest request;
        request.request = QNetworkRequest(address);
        request.request.setTransferTimeout(pictureTimeoutMs);
        // Entries whose connections are gone are dropped before the new one is added.
        m_pictureDownloads.removeAll(nullptr);
        // The photo's id labels the connection and comes back as its identifier.
        m_pictureDownloads.append(MXURLConnection::start(request, this, photo->fid()));
    }
    status(tr("Retrieving image"));
    // The old count is cleared until the new comments answer arrives.
    m_commentButton->hide();
    m_commentButton->setText(QString());
    sendRequest(MXFacebookEngine::ObjectComments, photo->fid());
}

void MXAlbumViewer::commentsReceived(const QJsonArray &comments, const QString &photoID)
{
    // Kept only while the photo's picture is still on its way; otherwise
    // the count is shown and forgotten.
    if (auto *photo = qobject_cast<MXFBImageItem *>(m_cache.value(photoID).data()))
        photo->setComments(comments);
    showCommentCount(comments.size());
}

void MXAlbumViewer::showCommentCount(qsizetype count)
{
    m_commentButton->setText(QString::number(count));
    m_commentButton->show();
}

MXFBAlbumItem *MXAlbumViewer::selectedAlbum() const
{
    // The first selected album row is looked up in the model, and anything that is not an album
    // yields null.
    return qobject_cast<MXFBAlbumItem *>(m_albumModel->itemAt(firstSelectedRow(m_albumCollection)));
}

MXFBImageItem *MXAlbumViewer::selectedPhoto() const
{
    const MXFBAlbumItem *album = selectedAlbum();
    if (!album || !album->items())
        return nullptr;
    const QList<MXFBImageItem *> photos = *album->items();
    const int row = firstSelectedRow(m_imageCollection);
    // The row must fall inside the album's list; for example, row 5 of five photos yields null.
    return row >= 0 && row < photos.size() ? photos.at(row) : nullptr;
}

// An album that is not loaded shows an empty grid.
void MXAlbumViewer::showPhotosOf(const MXFBAlbumItem *album)
{
    const QList<MXFBImageItem *> photos =
        album && album->items() ? *album->items() : QList<MXFBImageItem *>();
    m_imageModel->setItems(QList<MXFBAVItem *>(photos.cbegin(), photos.cend()));
}

// ---- Full-size pictures ----

void MXAlbumViewer::connectionDidReceiveData(MXURLConnection *connection, const QByteArray &data)
{
    connection->appendData(data);
}

void MXAlbumViewer::connectionDidFinishLoading(MXURLConnection *connection)
{
    // Shown on its own, a photo may be as large as the screen.
    QString refusal;
    // A picture that fails to decode is still stored as a null image. Choosing the photo again
    // then finds no picture and downloads it anew.
    const QImage picture = MXPictureReader::read(connection->data(), MXPictureReader::screen(), &refusal);
    if (picture.isNull())
        qCWarning(lcAlbums, "Not a picture: photo %s (%s)", qPrintable(connection->identifier()),
                  qPrintable(refusal));
    const QString photoID = connection->identifier();
    auto *photo = qobject_cast<MXFBImageItem *>(m_cache.value(photoID).data());
    if (photo) {
        photo->setBigImage(picture);
        // Removed from the cache once its picture is in, which also stops later comment answers
        // from being stored.
        m_cache.remove(photoID);
    }
    // Shown only while its photo is the one chosen: the picture of a photo
    // chosen before would stand beside another's caption, and the spinner
    // belongs to the picture still on its way.
    if (photo && photo == selectedPhoto()) {
        setRunning(m_progress, false);
        m_currentImage->setImage(picture);
        status(QString());
    }
    // The connection is forgotten and closed whether the picture decoded or not.
    m_pictureDownloads.removeAll(connection);
    connection->close();
}

// A picture that does not come leaves the spinner and "Retrieving image"
// standing; choosing the photo again asks once more.
void MXAlbumViewer::connectionDidFailWithError(MXURLConnection *connection, const MXError &error)
{
    // Only an oversize refusal is logged; other failures pass without a message.
    if (error.isTooLarge())
        qCWarning(lcAlbums, "Not a picture: photo %s (%s)", qPrintable(connection->identifier()),
                  qPrintable(error.description));
    m_pictureDownloads.removeAll(connection);
    connection->close();
}

void MXAlbumViewer::requestDropped(const std::shared_ptr<MXFacebookRequest> &)
{
    failed(kErrorText);
}

// The engine logs the refusal when nobody has yet.
bool MXAlbumViewer::requestRefused(const std::shared_ptr<MXFacebookRequest> &)
{
    failed(MXAccountRefusal::shortNotice(QStringLiteral("Facebook")));
    return false;
}

// ---- Actions ----

void MXAlbumViewer::status(const QString &text)
{
    if (!m_statusText)
        return;
    m_statusText->setText(text);
    // Any non-empty status shows the busy spinner, and an empty one hides it.
    setRunning(m_brProgress, !text.isEmpty());
}

void MXAlbumViewer::failed(const QString &text)
{
    // The status bar goes with the window.
    if (!m_window || !m_statusText)
        return;
    // A failure's text stands with the spinner stopped.
    m_statusText->setText(text);
    setRunning(m_brProgress, false);
}

void MXAlbumViewer::observeValueForKeyPath(const QString &keyPath, QObject *object, const QVariantMap &change,
                                           const QString &context)
{
    Q_UNUSED(keyPath);
    Q_UNUSED(change);
    Q_UNUSED(context);
    if (!object)
        return;
    // Only the object matters: the grid that reported decides which handler runs.
    if (object == m_albumCollection)
        albumClicked();
    else if (object == m_imageCollection)
        imageClicked();
}

void MXAlbumViewer::toggleSizing(QAbstractButton *sender)
{
    if (!sender || !m_currentImage)
        return;
    // Checked scales the picture to the view, up or down; unchecked shows it at its own size.
    m_currentImage->setImageScaling(sender->isChecked() ? MXImageView::ScaleProportionallyUpOrDown
                                                        : MXImageView::ScaleNone);
}

void MXAlbumViewer::viewInBrowser()
{
    // Opens the user's photo page on the service's website, built from the endpoint and m_userID.
    MXWebAddress::openInBrowser(
        QUrl(MXEndpoints::url(MXEndpoints::SocialWeb) + QStringLiteral("/photos.php?id=") + m_userID));
}

void MXAlbumViewer::textDidChange(QLineEdit *field)
{
    // Cuts the text to kMaximumFieldLength characters; with a limit of 10, a pasted 15-character
    // text keeps its first 10.
    if (field && field->text().size() > kMaximumFieldLength)
        field->setText(field->text().left(kMaximumFieldLength));
}
