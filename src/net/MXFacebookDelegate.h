#pragma once

#include <QString>

#include <memory>

class MXFacebookRequest;

// How the social-network engine hands an answer back to the object that asked
// for it. There is no failure callback: the engine retries or logs failures
// itself.
class MXFacebookDelegate
{
public:
    virtual ~MXFacebookDelegate() = default;

    // The call finished with a usable answer; text is the whole body, which
    // the delegate decodes itself. A delegate that sends several kinds of
    // request tells them apart by the request's type.
    virtual void requestSucceeded(const QString &text, const std::shared_ptr<MXFacebookRequest> &request) = 0;
};
