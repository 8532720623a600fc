#pragma once

#include <QString>

// The two ways the social network's addresses are escaped. They stay apart on
// purpose: one keeps text that callers have already shaped for a URL, the
// other makes typed text travel as one query value.

// Escapes what may not stand in a URL (blanks, quotes, braces, non-ASCII as
// UTF-8 bytes) and leaves the reserved characters and "%+#" as they are, so
// a text the caller escaped beforehand ("%23") arrives unchanged.
QString encodeURLLegally(const QString &text);

// Escapes everything but letters, digits, "-._~" and ":/", so that "&", "=",
// "+", "#", "%" and "?" in typed text cannot end or split the value while a
// plain link keeps its shape.
QString encodeQueryValue(const QString &text);
