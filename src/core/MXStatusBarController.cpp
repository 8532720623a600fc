#include "MXStatusBarController.h"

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
