#include "MXMinerController.h"

MXMinerController::MXMinerController(QObject *parent)
    : QObject(parent)
{
}

QString MXMinerController::bigSize(const QString &link) const
{
    // No expansion is known yet.
    return link;
}
