#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QPointer>

class MXNotificationObject;

// What the notifications panel's entry grid shows: the entries of one of its
// lists, in order. The entries belong to the panel; the model only refers to
// them and repaints an item when its icon arrives or its read flag changes.
class MXNotificationsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    // What an item of the panel's grids shows, for the item delegate. The
    // birthday grids fill the same roles.
    enum Role {
        TitleRole = Qt::DisplayRole,
        IconRole = Qt::DecorationRole,
        BodyRole = Qt::UserRole + 1,
        DateRole,
        // False while the item counts as unread.
        ReadRole,
    };

    using QAbstractListModel::QAbstractListModel;

    // Shows these entries in place of whatever was shown.
    void setEntries(const QList<MXNotificationObject *> &entries);
    QList<MXNotificationObject *> entries() const;
    MXNotificationObject *entryAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void entryChanged(MXNotificationObject *entry, Role role);

    QList<QPointer<MXNotificationObject>> m_entries;
};
