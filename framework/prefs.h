// The client preferences: the framework's current copy, its defaults, and
// the client's way to change them before a run.
#pragma once

#include "framework/zorvik.h"

// The framework's copy (its size field is never set).
SaverPrefs& CurrentPrefs();

// Gives the copy its defaults, once per process.
void ApplyPrefDefaults();
