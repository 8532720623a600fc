#pragma once

#include <QStyledItemDelegate>

// Draws one item of the notifications panel's grids: the icon at the left,
// the title in bold (it may take two lines), the body below it and the date
// text last, on a tinted background while the item is unread. Every text is
// drawn as plain text, whatever it holds.
class MXNotificationItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kPadding = 8;
    static constexpr int kIconSize = 32;
    static constexpr int kMaximumBodyLines = 3;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    struct Layout
    {
        QRect icon;
        QRect title;
        QRect body;
        QRect date;
        int height = 0;
    };
    Layout layoutFor(const QStyleOptionViewItem &option, const QModelIndex &index, int width) const;
    int itemWidth(const QStyleOptionViewItem &option) const;
};
