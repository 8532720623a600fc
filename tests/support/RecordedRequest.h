#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QUrlQuery>

// One request as the fake web service saw it on the wire. Everything is kept
// as sent so tests can check signatures and encodings byte for byte.
struct RecordedRequest
{
    QByteArray method;
    // Percent-decoded path without the query.
    QString path;
    // The query exactly as sent, without the leading '?'.
    QByteArray rawQuery;
    // The request target exactly as sent on the request line.
    QByteArray rawTarget;
    // "HTTP/1.1" or "HTTP/1.0".
    QByteArray version;
    // Headers in the order and spelling they arrived in (chunked trailers last).
    QList<QPair<QByteArray, QByteArray>> headers;
    // The body with any chunked framing removed.
    QByteArray body;
    // It came over TLS.
    bool encrypted = false;

    // First value of the header, matched case-insensitively; empty if absent.
    QByteArray header(const QByteArray &name) const;
    // Every value of the header in arrival order.
    QList<QByteArray> headerValues(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;

    // The query parsed into items (values still percent-encoded inside).
    QUrlQuery query() const;
    // Percent-decoded value of a query item; '+' stays as it is.
    QString queryValue(const QString &key) const;
    // Value of a field of an application/x-www-form-urlencoded body, with
    // '+' read as a space the way HTML forms send it.
    QString formValue(const QString &key) const;
};

Q_DECLARE_METATYPE(RecordedRequest)
