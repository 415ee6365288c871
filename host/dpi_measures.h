// A window's dots per inch and the system's measures at them, for the windows
// that the host and the agent lay out in code. Both are aware of each
// monitor's dots per inch (their manifests say so) and lay a window out again
// when it moves to a monitor with others. Systems without the per-window
// calls give the system's dots per inch everywhere.
#pragma once

#include <windows.h>

constexpr UINT kBaseDpi = 96;

// The dots per inch of the monitor the window is on.
UINT DpiOf(HWND window);
// A system metric (SM_CXVSCROLL, ...) at `dpi`.
int MetricAt(int index, UINT dpi);
// The font for messages and dialogs at `dpi`; false when it cannot be had.
bool MessageFontAt(UINT dpi, LOGFONTA& font);
// The window rectangle around a client rectangle at `dpi`.
void FrameAround(RECT& client, DWORD style, DWORD exStyle, UINT dpi);
