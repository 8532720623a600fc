/*
 * Presents the preferences controller's two account lists as a two-level tree. An index keeps its
 * place in its internal id: 0 on a group row, the group's row plus one on an account row. That
 * lets parent() and record() find the group without stored pointers. Nothing is copied: each call
 * reads the controller's lists as they are, and resets make views ask again.
 */
#include "MXAccountsOutlineModel.h"

#include "core/MXBuiltInImages.h"
#include "core/MXPreferencesController.h"
#include "platform/MXPlainText.h"
#include "platform/MXUserDefaults.h"

#include <QColor>
#include <QFont>
#include <QSize>

namespace {

// Internal ids: a group row has none, an account row its group plus one.
constexpr quintptr kGroupId = 0;
constexpr int kGroups = 2;
// Titles by group row; list() maps row 0 to the Twitter list and row 1 to the Facebook one, in the
// same order.
const QString kGroupTitles[kGroups] = {QStringLiteral("Twitter"), QStringLiteral("Facebook")};
const QColor kGroupTextColor(0x55, 0x55, 0x55);

} // namespace

MXAccountsOutlineModel::MXAccountsOutlineModel(MXPreferencesController *preferences, const QStringList &columns,
                                               QObject *parent)
    : QAbstractItemModel(parent)
    , m_preferences(preferences)
    , m_columns(columns)
{
    // The lists are swapped in between: no view reads them meanwhile.
    if (preferences) {
        connect(preferences, &MXPreferencesController::accountsAboutToReload, this,
                &MXAccountsOutlineModel::beginResetModel);
        connect(preferences, &MXPreferencesController::accountsReloaded, this,
                &MXAccountsOutlineModel::endResetModel);
    }
}

const QList<MXAccountRecord> *MXAccountsOutlineModel::list(int group) const
{
    // The QPointer reads null once the controller is gone, and every group then shows empty.
    if (!m_preferences || group < 0 || group >= kGroups)
        return nullptr;
    return group == 0 ? &m_preferences->twitterUsers() : &m_preferences->facebookUsers();
}

void MXAccountsOutlineModel::reload()
{
    // Nothing to swap in between: the model keeps no copy, so the reset only makes views read
    // everything again.
    beginResetModel();
    endResetModel();
}

bool MXAccountsOutlineModel::isGroup(const QModelIndex &index) const
{
    return index.isValid() && index.internalId() == kGroupId;
}

MXAccountRecord MXAccountsOutlineModel::record(const QModelIndex &index) const
{
    if (!index.isValid() || isGroup(index))
        return {};
    // The id names the group: an account under Facebook (group row 1) has id 2, so list(1) is
    // read.
    const QList<MXAccountRecord> *users = list(int(index.internalId()) - 1);
    // A row past the list's end gives an empty record instead of reading out of range.
    return users && index.row() < users->size() ? users->at(index.row()) : MXAccountRecord();
}

bool MXAccountsOutlineModel::isDefaultAccount(const MXAccountRecord &record)
{
    // Any protocol other than Facebook, including none, is checked against the Twitter default.
    const bool social = record.value(QStringLiteral("protocol")) == QLatin1String("Facebook");
    const QString key = social ? QStringLiteral("defaultFacebookAccount") : QStringLiteral("defaultTwitterAccount");
    const QString chosen = MXUserDefaults::standard()->stringForKey(key);
    // An empty stored name matches no record, not even one with an empty username.
    return !chosen.isEmpty() && chosen == record.value(QStringLiteral("username"));
}

QModelIndex MXAccountsOutlineModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= m_columns.size() || row >= rowCount(parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, kGroupId);
    // For example, row 3 under the Facebook group (row 1) gets id 2.
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex MXAccountsOutlineModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || isGroup(child))
        return {};
    return createIndex(int(child.internalId()) - 1, 0, kGroupId);
}

int MXAccountsOutlineModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return kGroups;
    // Only column 0 of a group holds accounts, as tree views expect.
    if (!isGroup(parent) || parent.column() != 0)
        return 0;
    const QList<MXAccountRecord> *users = list(parent.row());
    return users ? int(users->size()) : 0;
}

int MXAccountsOutlineModel::columnCount(const QModelIndex &) const
{
    return int(m_columns.size());
}

QVariant MXAccountsOutlineModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const QString column = m_columns.at(index.column());
    if (isGroup(index))
        return groupData(index.row(), column, role);
    return accountData(record(index), column, role);
}

QVariant MXAccountsOutlineModel::groupData(int group, const QString &column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        // The star column of a group row stays blank; every other column shows the group's title.
        return column == kDefaultColumn ? QVariant() : QVariant(kGroupTitles[group]);
    case Qt::FontRole: {
        QFont font;
        font.setBold(true);
        font.setPixelSize(kGroupFontSize);
        return font;
    }
    case Qt::ForegroundRole:
        return kGroupTextColor;
    case Qt::SizeHintRole:
        return QSize(-1, kGroupRowHeight);
    default:
        return {};
    }
}

QVariant MXAccountsOutlineModel::accountData(const MXAccountRecord &record, const QString &column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        // An account is named by what its service answered at sign-in.
        return column == kDefaultColumn ? QVariant() : QVariant(MXPlainText::shownName(record.value(column)));
    case Qt::DecorationRole:
        // The star shows only in its own column and only for the service's default.
        if (column == kDefaultColumn && isDefaultAccount(record))
            return MXBuiltInImages::icon(QStringLiteral("star"));
        return {};
    case Qt::SizeHintRole:
        return QSize(-1, kAccountRowHeight);
    default:
        return {};
    }
}

QVariant MXAccountsOutlineModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_columns.size())
        return {};
    // Every column but the star's is headed the same, whatever its key.
    return m_columns.at(section) == kDefaultColumn ? QString() : tr("Account");
}

Qt::ItemFlags MXAccountsOutlineModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Group rows are headers: enabled but not selectable.
    if (isGroup(index))
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
