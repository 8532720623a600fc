#pragma once

#include "core/MXAccountRecord.h"

#include <QAbstractItemModel>
#include <QPointer>

class MXPreferencesController;

// The accounts outline of the preferences: two group rows, "Twitter" and
// "Facebook", holding the stored accounts of each service in list order.
// Columns are named by identifier: "default" shows a star on each service's
// default account, every other column the record's value of that key.
// Only account rows can be selected; nothing is editable.
class MXAccountsOutlineModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    static constexpr int kGroupRowHeight = 18;
    static constexpr int kAccountRowHeight = 20;
    // In pixels: the desktop's points would make the headers larger than
    // the accounts under them.
    static constexpr int kGroupFontSize = 12;

    // The identifier of the star column.
    static inline const QString kDefaultColumn = QStringLiteral("default");

    MXAccountsOutlineModel(MXPreferencesController *preferences, const QStringList &columns,
                           QObject *parent = nullptr);

    QStringList columns() const { return m_columns; }
    // The record of an account row; empty for a group row or no row.
    MXAccountRecord record(const QModelIndex &index) const;
    bool isGroup(const QModelIndex &index) const;
    // Whether the record is its service's default account.
    static bool isDefaultAccount(const MXAccountRecord &record);

    // The lists were read again.
    void reload();

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    const QList<MXAccountRecord> *list(int group) const;
    QVariant groupData(int group, const QString &column, int role) const;
    QVariant accountData(const MXAccountRecord &record, const QString &column, int role) const;

    QPointer<MXPreferencesController> m_preferences;
    QStringList m_columns;
};
