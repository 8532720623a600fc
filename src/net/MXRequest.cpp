/*
 * Gives the base request's virtual logString() a fixed line of text.
 */
#include "MXRequest.h"

QString MXRequest::logString() const
{
    return QStringLiteral("I'm the superclass, honey.");
}
