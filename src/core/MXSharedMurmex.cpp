/*
 * Holds the hub pointer in a file-local global: it is set once with a non-null hub, read freely,
 * and cleared only by that hub.
 */
#include "MXSharedMurmex.h"

#include <QtGlobal>

namespace {
MXMurmex *g_murmex = nullptr;
}

MXMurmex *murmex()
{
    return g_murmex;
}

void setSharedMurmex(MXMurmex *shared)
{
    if (g_murmex)
        qFatal("Attempt to set shared instance twice.");
    if (!shared)
        qFatal("Invalid parameter not satisfying: %s", "shared != nil");
    g_murmex = shared;
}

void clearSharedMurmex(MXMurmex *shared)
{
    if (g_murmex == shared)
        g_murmex = nullptr;
}
