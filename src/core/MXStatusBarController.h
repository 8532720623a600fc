#pragma once

#include <QList>
#include <QObject>

class QAction;
class QMenu;

// The tray item with the unread counts.
class MXStatusBarController : public QObject
{
    Q_OBJECT
public:
    explicit MXStatusBarController(QObject *parent = nullptr);
    ~MXStatusBarController() override;

    void updateCountItems();
    // Everything below the menu's first three items (the counts) becomes a
    // separator and copies of the items, which do what their originals do.
    void addMenuItems(const QList<QAction *> &items);
    QMenu *menu() const { return m_menu; }
    int updateCount() const { return m_updates; }

private:
    QMenu *m_menu = nullptr;
    QList<QAction *> m_addedItems;
    int m_updates = 0;
};
