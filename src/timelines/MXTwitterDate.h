#pragma once

#include <QDateTime>
#include <QString>

// The one reader of the microblogging service's date texts, whatever the
// user's locale: "Wed Aug 27 13:08:45 +0000 2008" (statuses and direct
// messages) and "Wed, 27 Aug 2008 13:08:45 +0000" (search hits). English day
// and month names, a +hhmm or -hhmm offset; the result is in UTC.
namespace MXTwitterDate {

// The date, or an invalid QDateTime when the text fits neither form.
QDateTime createTwitterDate(const QString &text);

} // namespace MXTwitterDate
