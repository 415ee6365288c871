// The General settings: the user's hot corners, mute, mouse sensitivity,
// password delay and active configuration, with a saved copy to undo
// changes, kept in the current user's registry.
#pragma once

#include "config/corner_codes.h"
#include "config/registry_rules.h"
#include "framework/zorvik.h"

class GeneralSettings {
public:
    // The defaults, then the registry, then the saved copy.
    GeneralSettings();

    // Working values from the registry; what is missing or unreadable stays.
    void ReadRegistry();
    // Working values to the registry: 0, or the error of creating the key.
    LONG WriteRegistry() const;
    // Working values into the saved copy.
    void RememberValues();
    // Saved copy back into the working values: 1 when anything differed, else 0.
    int RevertValues();

    // The working values as handed to clients (the size field is left alone).
    void CopyTo(GeneralPrefs& prefs) const;

    LONG filling = 0;  // the General page is filling its controls: notifications are ignored
    BYTE corners[4] = {};
    BYTE savedCorners[4] = {};
    LONG muteSound = 0;
    LONG savedMuteSound = 0;
    LONG mouseThreshold = 0;  // pixels along either axis
    LONG savedMouseThreshold = 0;
    LONG thresholdIndex = 0;  // 0 to 3: position in the sensitivity list
    LONG savedThresholdIndex = 0;
    LONG passwordDelay = 60;  // seconds
    LONG savedPasswordDelay = 0;
    LONG delayUnitIndex = 0;  // 0 seconds, 1 minutes
    LONG savedDelayUnitIndex = 0;
    LONG activeConfig = 0;
    LONG savedActiveConfig = 0;
};
