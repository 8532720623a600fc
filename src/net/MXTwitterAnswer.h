#pragma once

#include "platform/MXURLRequest.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

// How the microblogging engine reads the body of an answer: first as text,
// then as the JSON value its request type hands to the delegate. Pure
// functions, so every body the service could send can be tried without a
// connection.
class MXTwitterAnswer
{
public:
    // A compressed body is unpacked to at most this much, the bound of
    // every body as it arrives. The service's largest answers (200
    // statuses) stay far below it; more is a fault or an attack, and
    // unpacking it would hold the window up.
    static constexpr qsizetype kMaxUnpackedBytes = MXURLRequest::kMaxBodyBytes;

    struct Text {
        // UTF-8 as it came, or after unpacking; null when neither works.
        QString text;
        // The body unpacks to more than kMaxUnpackedBytes; text is null.
        bool tooLarge = false;
        // Entries of a list left out of the text, past the maximum asked.
        qsizetype dropped = 0;
    };

    // The body as text: UTF-8 as it came or, when it is not, UTF-8 after
    // inflating it (a compressed body the transport did not unpack). A
    // body that is a list of more than maximumEntries (when above 0) gives
    // the text of its first maximumEntries only: the rest is never decoded.
    static Text text(const QByteArray &body, qsizetype maximumEntries = 0);

    // The decoded answer for a request type: the whole body is decoded;
    // searches and list indexes hand over the array they carry. Undefined
    // when the text is no JSON, and then *whyNot says why.
    static QJsonValue decoded(const QString &text, qint32 type, QString *whyNot = nullptr);

    // The service's reason in an error answer: the text of its "error"
    // field, or of the first message of its "errors" list; plain text when
    // the answer is no JSON; empty when it names none. Cut to a line.
    static QString errorText(const QByteArray &body);

    // The bytes as UTF-8 text; nothing when they are not UTF-8.
    static std::optional<QString> utf8Text(const QByteArray &bytes);

private:
    // The JSON text less the entries of its outermost list past the
    // maximum, closed again; the text as it is when it is no list or holds
    // no more. Only brackets, braces, commas and strings are looked at: the
    // reader still decides whether what is kept is JSON.
    static QByteArray firstEntries(const QByteArray &json, qsizetype maximum, qsizetype *dropped);

    // The whole stream, or nothing when it is not a complete gzip or zlib
    // stream; *tooLarge when it unpacks to more than the bound.
    static QByteArray inflated(const QByteArray &bytes, bool *tooLarge);
};
