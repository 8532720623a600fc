#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

class MXFacebookRequest;

// How the social-network engine hands an answer back to the object that asked
// for it. Failures are the engine's own: it retries them or logs them. It
// tells a delegate that a call it gave up on has ended, or that the service
// refused the account, since only the asker knows where to say so. Every
// call ends in one of the three, so whoever waits for it stops waiting.
class MXFacebookDelegate
{
public:
    virtual ~MXFacebookDelegate() = default;

    // The call finished with a usable answer; text is the whole body, which
    // the delegate decodes itself. A delegate that sends several kinds of
    // request tells them apart by the request's type.
    virtual void requestSucceeded(const QString &text, const std::shared_ptr<MXFacebookRequest> &request) = 0;

    // The call ended without an answer, and none will come: the engine has
    // logged why and tries no more. A delegate that waits for the answer
    // (a tab showing that it is busy) stops waiting.
    virtual void requestDropped(const std::shared_ptr<MXFacebookRequest> & /*request*/) {}

    // The service refused the account's token with nothing more to say (a
    // 401 without a body); the call is not tried again. Returns whether the
    // delegate told the user: when it did not, the engine logs a line. A
    // delegate that says nothing of refusals ends its wait as for any call
    // that ended without an answer.
    virtual bool requestRefused(const std::shared_ptr<MXFacebookRequest> &request)
    {
        requestDropped(request);
        return false;
    }
};
