// The values a running saver window works with, shared by all saver windows
// of the process and set afresh at each full-screen window's creation (a
// window that takes the place of one destroyed by another program keeps them).
#pragma once

#include <windows.h>

struct SaverWindowState {
    POINT cursorAtStart = {};  // screen coordinates, for the mouse threshold
    DWORD startTicks = 0;      // tick count when the window was created
    BOOL dialogActive = FALSE; // a modal dialog is up over the saver: input is ignored
    LONG passwordDelay = 0;    // seconds; compared unsigned
    LONG mouseThreshold = 0;   // pixels
    BOOL activeConfig = FALSE;
    BOOL usePassword = FALSE;  // the desktop's password switch, read once when the saver starts
};

SaverWindowState& SaverWindow();
