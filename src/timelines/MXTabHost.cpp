/*
 * Finds the hub's tab host, or null when there is no hub.
 */
#include "MXTabHost.h"

#include "core/MXMurmex.h"
#include "core/MXSharedMurmex.h"

MXTabHost *MXTabHost::current()
{
    MXMurmex *hub = murmex();
    return hub ? hub->tabHost() : nullptr;
}
