// The monitor control's share of the framework's start-up and tear-down.
#pragma once

#include <windows.h>

// Non-zero when something services the hot corners; cleared at start-up.
extern LONG SystemAgentDetected;

struct MonitorResources {
    BOOL cornerWarningShown = FALSE;  // the System Agent warning was shown since start-up
};

MonitorResources& MonitorShared();

void LoadMonitorResources();
// 1 when both control classes are registered.
BOOL RegisterMonitorClasses();
void FreeMonitorResources();
// 1 when both control classes were unregistered.
BOOL UnregisterMonitorClasses();
