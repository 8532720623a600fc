#pragma once

#include "platform/MXError.h"

#include <QJsonValue>
#include <QString>

#include <memory>

class MXTwitterRequest;

// How the microblogging engine hands results back to the object that made a
// request (the request's delegate). A successful call always gets
// requestSucceeded() first, then the one callback its type calls for; a
// failed call gets requestFailed() only.
//
// A decoded answer is an array or an object; an answer that does not decode
// arrives as an undefined value, but for a post or a direct message, whose
// answer alone says it went: that call fails, its line in the log already. The request is the very record that was sent,
// so a delegate may hand it back to the engine to try again.
class KPTwitterEngineDelegate
{
public:
    virtual ~KPTwitterEngineDelegate() = default;

    virtual void requestSucceeded(const std::shared_ptr<MXTwitterRequest> &request) = 0;
    virtual void requestFailed(const std::shared_ptr<MXTwitterRequest> &request, const MXError &error) = 0;
    // Timelines, mentions, favourites, lists, posted and changed statuses.
    virtual void statusesReceived(const QJsonValue &statuses, const std::shared_ptr<MXTwitterRequest> &request) = 0;

    // The rest are optional: a delegate without them receives nothing for them.
    virtual void directMessagesReceived(const QJsonValue &messages,
                                        const std::shared_ptr<MXTwitterRequest> &request)
    {
        Q_UNUSED(messages);
        Q_UNUSED(request);
    }
    virtual void searchesReceived(const QJsonValue &results, const std::shared_ptr<MXTwitterRequest> &request)
    {
        Q_UNUSED(results);
        Q_UNUSED(request);
    }
    virtual void userInfoReceived(const QJsonValue &user, const std::shared_ptr<MXTwitterRequest> &request)
    {
        Q_UNUSED(user);
        Q_UNUSED(request);
    }
    virtual void miscInfoReceived(const QJsonValue &info, const std::shared_ptr<MXTwitterRequest> &request)
    {
        Q_UNUSED(info);
        Q_UNUSED(request);
    }
    // The raw answer text; a null text when the answer was not text.
    virtual void stringReceived(const QString &string) { Q_UNUSED(string); }
    // Lists and saved searches, with the request type that asked for them.
    virtual void indexReceived(const QJsonValue &index, qint32 type)
    {
        Q_UNUSED(index);
        Q_UNUSED(type);
    }
};
