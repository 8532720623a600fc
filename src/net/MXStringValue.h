#pragma once

#include <QJsonValue>
#include <QString>
#include <QVariant>

// Text of a decoded JSON value whether it came as a string or a number.
// Integral numbers keep all their digits (ids pass 2^53); null and missing
// values give empty text.
QString stringValue(const QJsonValue &value);
QString stringValue(const QVariant &value);
