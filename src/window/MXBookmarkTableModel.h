#pragma once

#include <QAbstractTableModel>
#include <QPointer>

class MXCollectionController;

// The bookmarks of the collection controller as the Collections window's
// table shows them: title and query, both editable. It reads the
// controller's list live; reload() tells the table the list was replaced.
class MXBookmarkTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { TitleColumn, QueryColumn, ColumnCount };

    explicit MXBookmarkTableModel(MXCollectionController *controller, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Renames or re-queries the bookmark, which saves every bookmark.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    void reload();

private:
    QPointer<MXCollectionController> m_controller;
};
