#pragma once

#include <QString>

// Keeps secrets out of every text that is shown, printed or logged: the
// values of tokens, token secrets, signatures, API keys, logins and
// Authorization headers, and the build's own credentials wherever they
// appear. Every log line and every error text that may quote an address or
// a header passes through redact() first.
namespace MXRedaction {

QString redact(const QString &text);

// The longest text of one log line, after its time: a line quotes what
// answers say, and an answer can say a megabyte that the log console would
// lay out whole.
constexpr qsizetype kLongestLogLine = 500;

// A text as one log line says it: redacted whole first, so that no half of
// a secret is left standing where the line is cut, then cut to
// kLongestLogLine with "…".
QString logLine(const QString &text);

// The longest excerpt of an answer a log line quotes.
constexpr qsizetype kExcerptLength = 120;

// A short piece of an answer to quote in a log line: its start on one line,
// with its secrets and the queries of its addresses taken out, cut to
// kExcerptLength characters with "…" when longer. Whole answers can be
// pages long and carry anything.
QString excerpt(const QString &answer);

// Addresses in the text lose their queries, where tokens travel.
QString withoutUrlQueries(QString text);

// The log line for an answer that gave no picture: its address without the
// query, and the whole line redacted, since the reason may quote the answer,
// then cut as every log line is, since the address may be a megabyte.
QString notPictureLine(const QString &address, const QString &why);

} // namespace MXRedaction
