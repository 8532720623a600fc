/*
 * Shows the collection controller's bookmark list as a two-column table, reading every count and
 * cell from the controller's list at the moment it is asked rather than from a copy. Edits are
 * written straight into the bookmark in place, and the changed cell is announced to the views.
 * When the list is replaced elsewhere, reload() makes the views read it all again. Without a
 * controller there are no rows, and every edit is refused.
 */
#include "MXBookmarkTableModel.h"

#include "core/MXCollectionController.h"
#include "platform/MXPlainText.h"

MXBookmarkTableModel::MXBookmarkTableModel(MXCollectionController *controller, QObject *parent)
    : QAbstractTableModel(parent)
    , m_controller(controller)
{
}

int MXBookmarkTableModel::rowCount(const QModelIndex &parent) const
{
    // Only the invisible root has children, so a table index never has rows under it.
    if (parent.isValid() || !m_controller)
        return 0;
    return int(m_controller->bookmarks().size());
}

int MXBookmarkTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MXBookmarkTableModel::data(const QModelIndex &index, int role) const
{
    // checkIndex rejects indexes from another model and rows beyond the list's current size.
    if (!m_controller || !checkIndex(index, CheckIndexOption::IndexIsValid)
        || (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole))
        return {};
    const MXBookmark &bookmark = m_controller->bookmarks().at(index.row());
    const QString text = index.column() == TitleColumn ? bookmark.title() : bookmark.query();
    // A search kept from someone's link is their text: its tip shows it as
    // it is.
    return role == Qt::ToolTipRole ? MXPlainText::toolTip(text) : text;
}

QVariant MXBookmarkTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return section == TitleColumn ? tr("Title") : tr("Query");
}

Qt::ItemFlags MXBookmarkTableModel::flags(const QModelIndex &index) const
{
    return QAbstractTableModel::flags(index) | (index.isValid() ? Qt::ItemIsEditable : Qt::NoItemFlags);
}

bool MXBookmarkTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_controller || role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    const QString text = value.toString();
    MXBookmark &bookmark = m_controller->bookmarks()[index.row()];
    // Text equal to what the cell already holds is accepted without emitting dataChanged.
    if (text == (index.column() == TitleColumn ? bookmark.title() : bookmark.query()))
        return true;
    if (index.column() == TitleColumn)
        bookmark.setTitle(text);
    else
        bookmark.setQuery(text);
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

void MXBookmarkTableModel::reload()
{
    // Nothing changes between the two calls; the reset only makes attached views drop their rows
    // and ask rowCount and data again.
    beginResetModel();
    endResetModel();
}
