#include "MXMinerController.h"

MXMinerController::MXMinerController(QObject *parent)
    : QObject(parent)
{
}
