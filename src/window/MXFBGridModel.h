#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QTimer>

class MXFBAVItem;

// What one of the album viewer's grids shows: album or photo items, in
// order. The items belong to the viewer; the model only refers to them and
// repaints a tile when its thumbnail arrives.
//
// A grid of thousands fetches the thumbnails of the tiles it shows, a few at
// a time, and keeps only those of the tiles in sight and around them: once
// told which tiles are in sight, it lets go of the thumbnails of tiles far
// from there, and fetches them again when they are shown again.
class MXFBGridModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        // The album's number of photos as the service gives it; empty for
        // photos.
        SizeRole = Qt::UserRole + 1,
    };

    // Thumbnails of shown tiles fetched at once.
    static constexpr int kDownloadsAtOnce = 4;
    // Tiles on either side of those in sight whose thumbnails are kept.
    static constexpr int kTilesKeptAround = 100;

    explicit MXFBGridModel(QObject *parent = nullptr);

    // Shows these items in place of whatever was shown.
    void setItems(const QList<MXFBAVItem *> &items);
    QList<MXFBAVItem *> items() const;
    MXFBAVItem *itemAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // Display: the album's name (photos have none). Decoration: the
    // thumbnail, null while it is missing. Only a tile being drawn asks for
    // its thumbnail: one left for later is fetched then.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The tiles the grid shows now, first to last row. Thumbnails of tiles
    // more than kTilesKeptAround away are let go, and their downloads too.
    void setRowsInSight(int first, int last);
    // Items of this grid that hold a thumbnail, and downloads the grid runs.
    int thumbnailsHeld() const { return int(m_held.size()); }
    int downloadsRunning() const { return int(m_running.size()); }

private:
    void thumbnailArrived(MXFBAVItem *item);
    void thumbnailEnded(MXFBAVItem *item);
    // Asks for a drawn tile's thumbnail.
    void want(int row) const;
    bool isKept(int row) const;
    // Starts the latest asked-for thumbnails, while fewer than
    // kDownloadsAtOnce run.
    void fetchWanted();

    QList<QPointer<MXFBAVItem>> m_items;
    QHash<const MXFBAVItem *, int> m_rows;
    // Rows whose thumbnail was asked for by a drawn tile, latest last.
    mutable QList<int> m_wanted;
    mutable QTimer m_fetch;
    QSet<MXFBAVItem *> m_running;
    QSet<MXFBAVItem *> m_held;
    // The band of tiles whose thumbnails stay; every tile until told.
    bool m_sightKnown = false;
    int m_keptFrom = 0;
    int m_keptTo = 0;
};
