#include "MXNotificationsController.h"

MXNotificationsController::MXNotificationsController(QObject *parent)
    : QObject(parent)
{
}

void MXNotificationsController::loadView()
{
}
