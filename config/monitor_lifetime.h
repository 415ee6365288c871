// The monitor control's part in the framework's start-up and close. The
// start-up hands over the module the framework's resources come from; the
// control keeps it until the close, so that it needs nothing else of the
// framework's state.
#pragma once

#include <windows.h>

// Forgets that the System Agent was found and that its warning was shown.
void ResetMonitorWarnings();
// The pictures, menus and corner layout, from `resources`.
void LoadMonitorResources(HINSTANCE resources);
// 1 when both control classes are registered (for the module of the last load).
BOOL RegisterMonitorClasses();
void FreeMonitorResources();
// 1 when both control classes were unregistered.
BOOL UnregisterMonitorClasses();
