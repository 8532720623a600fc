#pragma once

#include <QtGlobal>

class MXTwitterEngine;

// What the engine of a sign-in exchange tells the object that drives it.
class OATwitterEngineDelegate
{
public:
    virtual ~OATwitterEngineDelegate() = default;

    // A request token has arrived: the authorisation page can be shown.
    virtual void receivedRequestToken(MXTwitterEngine *engine) = 0;
    // Never called: the end of the exchange shows in the account store.
    virtual void receivedAccessToken(MXTwitterEngine *engine) { Q_UNUSED(engine); }
};
