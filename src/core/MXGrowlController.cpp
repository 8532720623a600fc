#include "MXGrowlController.h"

MXGrowlController::MXGrowlController(QObject *parent)
    : QObject(parent)
{
}
