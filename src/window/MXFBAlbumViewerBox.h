#pragma once

#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>

// The tile of one album or photo in the album viewer's grids: a box with the
// picture and, for albums, the name and number of photos. The grid itself
// takes every click and handles its selection; the box only tells, a moment
// later, that the user clicked a tile with the left button, so that the
// viewer reads the grid's new selection. Several clicks within that moment
// make one report.
class MXFBAlbumViewerBox : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum Kind { AlbumTile, PhotoTile };

    static constexpr int kReportDelayMs = 200;   // after the grid has handled the click
    static constexpr int kGap = 3;               // between neighbouring tiles
    static constexpr int kPadding = 5;           // between the box's border and what it shows
    static constexpr int kCornerRadius = 4;
    static constexpr int kTextGap = 8;           // between an album's cover and its name

    // Paints the grid's tiles and watches the clicks on it.
    MXFBAlbumViewerBox(Kind kind, QListView *grid);

    QListView *grid() const { return m_grid; }

    // The box of the tile in a grid cell, and the part of it that reacts to
    // clicks.
    static QRect boxRect(const QRect &cell);
    static QRect contentRect(const QRect &cell);

    // A mouse-down at the point of the grid's viewport: a left click inside a
    // tile's content schedules the report, after cancelling a pending one.
    // Never takes the click itself.
    bool hitTest(const QPoint &point, Qt::MouseButton button);
    bool isReportPending() const { return m_report.isActive(); }

    // The text under an album's name: its number of photos.
    static QString sizeText(const QString &size);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

Q_SIGNALS:
    // The user clicked a tile of this grid a moment ago.
    void wasSelected(QListView *grid);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paintAlbum(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                    const QRect &content) const;

    Kind m_kind;
    QPointer<QListView> m_grid;
    QTimer m_report;
};
