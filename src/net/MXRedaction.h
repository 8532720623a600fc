#pragma once

#include <QString>

// Keeps secrets out of every text that is shown, printed or logged: the
// values of tokens, token secrets, signatures, API keys, logins and
// Authorization headers, and the build's own credentials wherever they
// appear. Every log line and every error text that may quote an address or
// a header passes through redact() first.
namespace MXRedaction {

QString redact(const QString &text);

// Addresses in the text lose their queries, where tokens travel.
QString withoutUrlQueries(QString text);

// The log line for an answer that gave no picture: its address without the
// query, and the whole line redacted, since the reason may quote the answer.
QString notPictureLine(const QString &address, const QString &why);

} // namespace MXRedaction
