// The window's dots per inch and the system's measures at them. The host is
// aware of each monitor's dots per inch (its manifest says so): it lays its
// window out again when the window moves to a monitor with others. Systems
// without the per-window calls give the system's dots per inch everywhere.
#pragma once

#include <windows.h>

namespace host {

constexpr UINT kBaseDpi = 96;

// The dots per inch of the monitor the window is on.
UINT DpiOf(HWND window);
// A system metric (SM_CXVSCROLL, ...) at `dpi`.
int MetricAt(int index, UINT dpi);
// The font for messages and dialogs at `dpi`; false when it cannot be had.
bool MessageFontAt(UINT dpi, LOGFONTA& font);
// The window rectangle around a client rectangle at `dpi`.
void FrameAround(RECT& client, DWORD style, DWORD exStyle, UINT dpi);

}  // namespace host
