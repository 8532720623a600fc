/*
 * Owns the tray menu and counts updates. addMenuItems replaces its previously added tail with a
 * separator and forwarding copies.
 */
#include "MXStatusBarController.h"

#include <QAction>
#include <QMenu>

MXStatusBarController::MXStatusBarController(QObject *parent)
    : QObject(parent)
    , m_menu(new QMenu)
{
}

MXStatusBarController::~MXStatusBarController()
{
    delete m_menu;
}

void MXStatusBarController::updateCountItems()
{
    ++m_updates;
}

void MXStatusBarController::addMenuItems(const QList<QAction *> &items)
{
    // Everything below the counts is what the last call added.
    qDeleteAll(m_addedItems);
    m_addedItems.clear();
    m_addedItems.append(m_menu->addSeparator());
    for (QAction *original : items) {
        auto *copy = new QAction(original->text(), m_menu);
        copy->setData(original->data());
        // Triggering a copy triggers the original, so the original's connections run; each copy is
        // parented to the menu and freed with it.
        connect(copy, &QAction::triggered, original, &QAction::trigger);
        m_menu->addAction(copy);
        m_addedItems.append(copy);
    }
}
