#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QPointer>

class MXFBAVItem;

// What one of the album viewer's grids shows: album or photo items, in
// order. The items belong to the viewer; the model only refers to them and
// repaints a tile when its thumbnail arrives.
class MXFBGridModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        // The album's number of photos as the service gives it; empty for
        // photos.
        SizeRole = Qt::UserRole + 1,
    };

    using QAbstractListModel::QAbstractListModel;

    // Shows these items in place of whatever was shown.
    void setItems(const QList<MXFBAVItem *> &items);
    QList<MXFBAVItem *> items() const;
    MXFBAVItem *itemAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // Display: the album's name (photos have none). Decoration: the
    // thumbnail, null while it is missing. Only a tile being drawn asks for
    // its thumbnail: one left for later is fetched then.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void thumbnailArrived(MXFBAVItem *item);

    QList<QPointer<MXFBAVItem>> m_items;
};
