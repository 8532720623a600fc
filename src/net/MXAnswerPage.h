#pragma once

#include <QJsonArray>
#include <QString>

struct QJsonParseError;

// One answer gives at most one page of the largest size its service ever
// sends. An answer of any length (a fault, or someone's fake service) then
// never makes more rows, entries or downloads than a real page would; the
// rest is dropped with one line that says how many.
class MXAnswerPage
{
public:
    // The microblogging service sends at most 200 statuses a page (count=200).
    static constexpr qsizetype kTwitterMaximum = 200;
    // The largest page the program asks of the social network (200 photos
    // of an album); a feed asks for 30, an album list for 50.
    static constexpr qsizetype kFacebookMaximum = 200;

    enum Keep { Leading, Trailing };

    // The leading entries (the newest, as the services list posts), or the
    // trailing ones (the newest of a post's comments), at most `maximum`;
    // *dropped is how many were left out.
    static QJsonArray take(const QJsonArray &entries, qsizetype maximum, qsizetype *dropped, Keep keep = Leading);

    // The log line for entries dropped from one answer.
    static QString droppedLine(qsizetype dropped, qsizetype maximum);
    // The log line for an answer dropped whole, for the reason given.
    static QString droppedAnswerLine(const QString &reason);
    // The log line for an answer of the service that could not be read at
    // all, for the reason given.
    static QString unreadableLine(const QString &service, const QString &why);
    // Why a text is no JSON, as unreadableLine() takes it.
    static QString whyNotJson(const QString &text, const QJsonParseError &error);
};
