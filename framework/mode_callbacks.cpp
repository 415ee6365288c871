/*
 * Holds the one process-wide callback table that each run overwrites.
 */
#include "framework/mode_callbacks.h"

namespace {
ModeCallbacks g_callbacks;
}

ModeCallbacks& Callbacks()
{
    return g_callbacks;
}
