// The monitor control: a picture of a monitor as a dialog control, bare,
// with a live preview in its screen, or with a button in each screen corner
// for the hot corners. Its style bits (MS_ in framework/zorvik.h) are its
// only state. The pictures, menus and classes are shared by every control of
// the process and live from the framework's start-up to its close.
#pragma once

#include "config/general_settings.h"
#include "config/monitor_lifetime.h"
#include "config/screen_corners.h"

#include <windows.h>
#include <custcntl.h>

#include <optional>

// The class name of the control, as dialog templates name it.
constexpr char kMonitorClassName[] = "ZorvikMonitorClass";
// The class of the inner window in which the preview type shows its screen.
constexpr char kMonitorWindowClassName[] = "ZorvikMonitorWindowClass";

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
    HINSTANCE resourceInstance = nullptr;  // where the pictures, texts and classes come from
};

MonitorResources& MonitorShared();


// The steps of the control as plain values, for the procedures below.

// A corner's value (CORNER_DEFAULT, CORNER_NOW, CORNER_NEVER) from a control
// style: only the Now bit alone is Now, only the Never bit alone is Never;
// both bits or none are Default.
BYTE CornerValueFromStyle(DWORD style, int corner);
// All four, in corner order.
void CornersFromStyle(DWORD style, BYTE corners[4]);
// `style` with its corner fields replaced by `corners` (in corner order); the
// type bits and every other bit stay.
DWORD StyleWithCorners(DWORD style, const BYTE corners[4]);

// The corner whose rectangle holds `point` (left and top inclusive, right and
// bottom exclusive; the last of several), or -1.
int CornerAtPoint(const RECT (&cornerRects)[4], POINT point);

// Menu command identifiers: the corner in bits 8-11, the value in bits 0-7.
UINT CornerMenuId(int corner, int value);
struct CornerChoice {
    int corner;
    int value;
    bool operator==(const CornerChoice&) const = default;
};
// Nothing for an identifier whose corner is above 3 or value above 2; bits
// above 11 are not looked at.
std::optional<CornerChoice> CornerChoiceFromId(UINT id);

LRESULT CALLBACK MonitorControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MonitorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The keyboard. A focused control of the corners type has a current corner,
// which it frames; arrows move it, and the menu keys open its menu there.
enum class MonitorKey { None, Left, Right, Up, Down, OpenMenu };
// What a key pressed on the control does. `systemKey` for WM_SYSKEYDOWN (Alt
// held, or F10), `shift` while Shift is down, `repeat` for a key held down:
// Space, Enter, F4, Alt+Down, Shift+F10 and the context-menu key open the
// menu, once per press; the arrows move, also while held.
MonitorKey MonitorKeyFor(bool systemKey, UINT key, bool shift, bool repeat);
// The corner an arrow leads to: Left and Right along the top or bottom edge,
// Up and Down across to the other edge. At the picture's edge the corner
// stays; any other key leaves it too.
int CornerAfterKey(int corner, MonitorKey key);

// Posted by the control to itself to open a corner's menu (wParam) once the
// message in hand is done. It carries the framework's cookie in lParam, so
// that no other program's post opens a menu.
constexpr UINT kMonitorOpenMenuMessage = WM_USER + 0x300;

// For the control's accessible object, on the control's own thread.
// The corner the keyboard acts on: the one last used, else the top-left.
int MonitorCurrentCorner(HWND window);
// True when the control shows its corners (its type is MS_CORNERS) and is enabled.
bool MonitorCornersAvailable(HWND window);
// Opens the corner's menu once the message in hand is done, as its key would.
void RequestCornerMenu(HWND window, int corner);
// Makes `corner` current and gives the control the focus.
void FocusCorner(HWND window, int corner);

// The control's description for dialog editors (MonitorControlInfo in
// framework/zorvik.h) names these two callbacks. The style callback only
// says that styles are changed elsewhere; the size is the picture's width.
BOOL CALLBACK MonitorStyleCallback(HWND parent, LPCCSTYLEA style);
INT CALLBACK MonitorSizeToText(DWORD style, DWORD extendedStyle, HFONT font, LPSTR text);
