/*
 * A test delegate that records the microblogging engine's callbacks as Event entries, in the order
 * they arrive. Each override appends one entry with its callback's name and fills only the fields
 * that callback carries. requestFailed also calls onFailure, if set, after recording. jsonText
 * turns a recorded answer into compact text that tests can compare. twitterRequest builds a
 * request of a given type that reports to a given delegate.
 */
#pragma once

#include "net/KPTwitterEngineDelegate.h"
#include "net/MXTwitterRequest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>

// A request delegate that writes down every callback of the microblogging
// engine in the order they come.
class TwitterEngineRecorder : public QObject, public KPTwitterEngineDelegate
{
public:
    // Fields a callback does not carry keep their defaults: answer only for JSON callbacks, text
    // only for stringReceived, type only for indexReceived, error only for requestFailed.
    struct Event
    {
        QString name;
        QJsonValue answer;
        QString text;
        qint32 type = 0;
        MXError error;
        // Null for stringReceived and indexReceived, which get no request.
        std::shared_ptr<MXTwitterRequest> request;
    };

    // Grows with each callback and is never cleared here.
    QList<Event> events;
    // Runs after a failure is written down; lets a test retry from inside it.
    std::function<void(const std::shared_ptr<MXTwitterRequest> &, const MXError &)> onFailure;

    // The callback names in order, so a test can check a whole sequence at once.
    QStringList names() const
    {
        QStringList result;
        for (const Event &event : events)
            result << event.name;
        return result;
    }

    void requestSucceeded(const std::shared_ptr<MXTwitterRequest> &request) override
    {
        events.append({QStringLiteral("requestSucceeded"), {}, {}, 0, {}, request});
    }
    void requestFailed(const std::shared_ptr<MXTwitterRequest> &request, const MXError &error) override
    {
        events.append({QStringLiteral("requestFailed"), {}, {}, 0, error, request});
        // Runs after the append, so the failure is already in events and any retry's events come
        // after it.
        if (onFailure)
            onFailure(request, error);
    }
    void statusesReceived(const QJsonValue &statuses, const std::shared_ptr<MXTwitterRequest> &request) override
    {
        events.append({QStringLiteral("statusesReceived"), statuses, {}, 0, {}, request});
    }
    void directMessagesReceived(const QJsonValue &messages, const std::shared_ptr<MXTwitterRequest> &request) override
    {
        events.append({QStringLiteral("directMessagesReceived"), messages, {}, 0, {}, request});
    }
    void searchesReceived(const QJsonValue &results, const std::shared_ptr<MXTwitterRequest> &request) override
    {
        events.append({QStringLiteral("searchesReceived"), results, {}, 0, {}, request});
    }
    void userInfoReceived(const QJsonValue &user, const std::shared_ptr<MXTwitterRequest> &request) override
    {
        events.append({QStringLiteral("userInfoReceived"), user, {}, 0, {}, request});
    }
    void miscInfoReceived(const QJsonValue &info, const std::shared_ptr<MXTwitterRequest> &request) override
    {
        events.append({QStringLiteral("miscInfoReceived"), info, {}, 0, {}, request});
    }
    void stringReceived(const QString &string) override
    {
        events.append({QStringLiteral("stringReceived"), {}, string, 0, {}, nullptr});
    }
    void indexReceived(const QJsonValue &index, qint32 type) override
    {
        events.append({QStringLiteral("indexReceived"), index, {}, type, {}, nullptr});
    }
};

// Compact JSON text of an answer, "undefined" for an answer that did not decode.
inline QString jsonText(const QJsonValue &value)
{
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    // Null, bool, number and string values all give "other", so these cases look the same.
    return value.isUndefined() ? QStringLiteral("undefined") : QStringLiteral("other");
}

// Sets only the type and the delegate; every other field stays as a new MXTwitterRequest has it.
inline std::shared_ptr<MXTwitterRequest> twitterRequest(qint32 type, QObject *delegate)
{
    auto request = std::make_shared<MXTwitterRequest>();
    request->setType(type);
    request->setDelegate(delegate);
    return request;
}
