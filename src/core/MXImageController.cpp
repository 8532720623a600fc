#include "MXImageController.h"

MXImageController::MXImageController(QObject *parent)
    : QObject(parent)
{
}

void MXImageController::updateImages()
{
}

void MXImageController::emptyCache()
{
}
