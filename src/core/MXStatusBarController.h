#pragma once

#include <QObject>

class QMenu;

// The tray item with the unread counts.
class MXStatusBarController : public QObject
{
    Q_OBJECT
public:
    explicit MXStatusBarController(QObject *parent = nullptr);
    ~MXStatusBarController() override;

    void updateCountItems();
    QMenu *menu() const { return m_menu; }
    int updateCount() const { return m_updates; }

private:
    QMenu *m_menu = nullptr;
    int m_updates = 0;
};
