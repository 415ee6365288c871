// The monitor control: a picture of a monitor as a dialog control, bare,
// with a live preview in its screen, or with a button in each screen corner
// for the hot corners. Its style bits (MS_ in framework/zorvik.h) are its
// only state. The pictures, menus and classes are shared by every control of
// the process and live from the framework's start-up to its close.
#pragma once

#include <windows.h>
#include <custcntl.h>

// Non-zero when something services the hot corners: set by the General page
// each time it fills its controls, cleared at start-up.
extern LONG SystemAgentDetected;

struct MonitorResources {
    HBITMAP monitorBitmap = nullptr;     // 3010: picture (left half) and mask (right half)
    HBITMAP cornerBitmaps[3] = {};       // by corner value: 3011 Default, 3012 Now, 3013 Never
    int monitorWidth = 0;                // the size of every monitor control
    int monitorHeight = 0;
    int cornerWidth = 0;                 // the size of every corner button
    int cornerHeight = 0;
    RECT cornerRects[4] = {};            // in corner order, client coordinates
    RECT screenRect = {};                // the picture's screen area
    HMENU cornerMenus[4] = {};           // one pop-up menu per corner
    BOOL cornerWarningShown = FALSE;     // the System Agent warning was shown since start-up
};

MonitorResources& MonitorShared();

// Start-up and close steps of the framework.
void LoadMonitorResources();
// 1 when both control classes are registered.
BOOL RegisterMonitorClasses();
void FreeMonitorResources();
// 1 when both control classes were unregistered.
BOOL UnregisterMonitorClasses();

LRESULT CALLBACK MonitorControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MonitorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The control's description for dialog editors (MonitorControlInfo in
// framework/zorvik.h) names these two callbacks. The style callback only
// says that styles are changed elsewhere; the size is the picture's width.
BOOL CALLBACK MonitorStyleCallback(HWND parent, LPCCSTYLEA style);
INT CALLBACK MonitorSizeToText(DWORD style, DWORD extendedStyle, HFONT font, LPSTR text);
