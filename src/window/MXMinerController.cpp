#include "MXMinerController.h"

MXMinerController::MXMinerController(QObject *parent)
    : QObject(parent)
{
}

QWidget *MXMinerController::firstResponderForView(QWidget *view) const
{
    Q_UNUSED(view);
    return nullptr;
}
