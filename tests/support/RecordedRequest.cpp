/*
 * Lookups over a recorded request: headers by a case-insensitive linear scan in arrival order, and
 * query and form fields parsed with QUrlQuery.
 */
#include "RecordedRequest.h"

#include <QUrl>

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &field : headers) {
        // The first match wins, so for a repeated header only the earliest value comes back;
        // headerValues gives all of them.
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return field.second;
    }
    return {};
}

QList<QByteArray> RecordedRequest::headerValues(const QByteArray &name) const
{
    QList<QByteArray> values;
    for (const auto &field : headers) {
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            values.append(field.second);
    }
    return values;
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &field : headers) {
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QUrlQuery RecordedRequest::query() const
{
    return QUrlQuery(QString::fromLatin1(rawQuery));
}

QString RecordedRequest::queryValue(const QString &key) const
{
    return query().queryItemValue(key, QUrl::FullyDecoded);
}

QString RecordedRequest::formValue(const QString &key) const
{
    // QUrlQuery leaves '+' alone, so turn it into "%20" before it decodes.
    QByteArray form = body;
    // Done before decoding, so an encoded plus stays a plus: the body a+b%2Bc gives "a b+c".
    form.replace('+', "%20");
    return QUrlQuery(QString::fromLatin1(form)).queryItemValue(key, QUrl::FullyDecoded);
}
