#include "MXGrowlController.h"

MXGrowlController::MXGrowlController(QObject *parent)
    : QObject(parent)
{
}

void MXGrowlController::newGrowl(const QString &text)
{
    Q_UNUSED(text);
}
