#include "corners/settings_window.h"

#include "config/monitor_control.h"
#include "corners/agent_protocol.h"
#include "corners/agent_settings.h"
#include "corners/corner_logic.h"
#include "framework/framework_state.h"
#include "framework/zorvik.h"

#include <commctrl.h>

#include <string>

namespace corners {

namespace {

constexpr int kMarginPx = 12;
constexpr int kLineHeightPx = 22;
constexpr int kButtonWidthPx = 80;
constexpr int kButtonHeightPx = 24;
constexpr int kDwellEditWidthPx = 70;
constexpr int kLabelWidthPx = 150;
constexpr int kClientWidthPx = 400;

// The window's state lives here, on the agent's thread, keyed by the one
// window it belongs to: nothing is read back from window longs.
struct SettingsState {
    HWND window = nullptr;
    HWND monitor = nullptr;
    HWND notify = nullptr;
    UINT applied = 0;
    AgentSettings settings;
};
SettingsState g_state;

HWND Child(HWND parent, const char* className, const char* text, DWORD style, int x, int y, int width, int height,
           int id)
{
    HWND child = CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
    if (child)
        SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return child;
}

bool MakeControls(HWND window)
{
    const MonitorResources& monitor = MonitorShared();
    const int width = monitor.monitorWidth > 0 ? monitor.monitorWidth : 184;
    const int height = monitor.monitorHeight > 0 ? monitor.monitorHeight : 170;
    const int clientWidth = width + 2 * kMarginPx > kClientWidthPx ? width + 2 * kMarginPx : kClientWidthPx;
    int y = kMarginPx;
    Child(window, "STATIC", "Click a corner of the screen and choose what it does.", SS_LEFT, kMarginPx, y,
          clientWidth - 2 * kMarginPx, kLineHeightPx, -1);
    y += kLineHeightPx;
    const DWORD corners = StyleWithCorners(MS_CORNERS, g_state.settings.corners);
    g_state.monitor = Child(window, kMonitorClassName, "", corners | WS_TABSTOP, (clientWidth - width) / 2, y, width,
                            height, kSettingsMonitor);
    if (!g_state.monitor)
        return false;
    y += height + kMarginPx;

    Child(window, "STATIC", "&Wait in a corner (ms):", SS_LEFT, kMarginPx, y + 3, kLabelWidthPx, kLineHeightPx, -1);
    HWND dwell = Child(window, "EDIT", std::to_string(g_state.settings.dwellMs).c_str(),
                       WS_BORDER | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL, kMarginPx + kLabelWidthPx, y,
                       kDwellEditWidthPx, kLineHeightPx, kSettingsDwell);
    HWND arrows = Child(window, UPDOWN_CLASSA, "",
                        UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0, 0, 0, 0,
                        kSettingsDwellArrows);
    if (arrows) {
        SendMessageA(arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(dwell), 0);
        SendMessageA(arrows, UDM_SETRANGE32, 0, static_cast<LPARAM>(kLongestDwellMs));
        UDACCEL step{0, 50};
        SendMessageA(arrows, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&step));
        SendMessageA(arrows, UDM_SETPOS32, 0, static_cast<LPARAM>(g_state.settings.dwellMs));
    }
    y += kLineHeightPx + kMarginPx / 2;
    HWND fullScreen = Child(window, "BUTTON", "&Now corners wait while a full-screen program is in front",
                            BS_AUTOCHECKBOX | WS_TABSTOP, kMarginPx, y, clientWidth - 2 * kMarginPx, kLineHeightPx,
                            kSettingsFullScreen);
    SendMessageA(fullScreen, BM_SETCHECK, g_state.settings.quietInFullScreen ? BST_CHECKED : BST_UNCHECKED, 0);
    y += kLineHeightPx + kMarginPx;
    const int buttonsLeft = clientWidth - kMarginPx - 2 * kButtonWidthPx - kMarginPx / 2;
    Child(window, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, buttonsLeft, y, kButtonWidthPx, kButtonHeightPx, IDOK);
    Child(window, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, buttonsLeft + kButtonWidthPx + kMarginPx / 2, y,
          kButtonWidthPx, kButtonHeightPx, IDCANCEL);
    y += kButtonHeightPx + kMarginPx;

    RECT frame{0, 0, clientWidth, y};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)));
    const int frameWidth = frame.right - frame.left;
    const int frameHeight = frame.bottom - frame.top;
    SetWindowPos(window, nullptr, (GetSystemMetrics(SM_CXSCREEN) - frameWidth) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - frameHeight) / 2, frameWidth, frameHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SetFocus(dwell);
    return true;
}

void Apply()
{
    AgentSettings chosen = g_state.settings;
    BOOL read = FALSE;
    const UINT dwell = GetDlgItemInt(g_state.window, kSettingsDwell, &read, FALSE);
    if (read)
        chosen.dwellMs = DwellFromStored(true, dwell, kDefaultDwellMs, kLongestDwellMs);
    chosen.quietInFullScreen = IsDlgButtonChecked(g_state.window, kSettingsFullScreen) == BST_CHECKED;
    WriteAgentSettings(chosen);
    if (g_state.notify)
        SendMessageA(g_state.notify, g_state.applied, 0, 0);
}

// A command counts only when this thread's own code sent it: a control of
// the window, the keyboard through the loop's dialog navigation, or the
// monitor control after the user picked a corner. Posted ones never arrive
// (the loops drop them); sends from other threads are ignored here.
void OnCommand(WORD id)
{
    switch (id) {
    case kSettingsMonitor:
        if (g_state.monitor)
            CornersFromStyle(static_cast<DWORD>(GetWindowLongA(g_state.monitor, GWL_STYLE)), g_state.settings.corners);
        break;
    case IDOK:
        Apply();
        DestroyWindow(g_state.window);
        break;
    case IDCANCEL:
        DestroyWindow(g_state.window);
        break;
    default:
        break;
    }
}

LRESULT CALLBACK SettingsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window != g_state.window)
        return DefWindowProcA(window, message, wParam, lParam);  // before CreateWindow returned, or a stranger
    switch (message) {
    case WM_COMMAND:
        if (!InSendMessage())
            OnCommand(LOWORD(wParam));
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        g_state = SettingsState{};
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

HWND OpenSettingsWindow(HINSTANCE instance, HWND notify, UINT applied)
{
    if (g_state.window) {
        SetForegroundWindow(g_state.window);
        return g_state.window;
    }
    // The monitor control's classes, pictures and menus.
    EnsureStarted();
    // This program is what services the corners: the control need not warn
    // that something is missing.
    SystemAgentDetected = 1;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&controls);

    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = SettingsProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // the arrow
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kSettingsClass;
    RegisterClassA(&windowClass);  // fails harmlessly when registered by an earlier opening

    g_state.settings = ReadAgentSettings();
    g_state.notify = notify;
    g_state.applied = applied;
    // Known to the procedure before the first message that matters arrives.
    HWND window = CreateWindowExA(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, kSettingsClass, kSettingsTitle,
                                  WS_POPUP | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT, 100, 100, nullptr,
                                  nullptr, instance, nullptr);
    if (!window) {
        g_state = SettingsState{};
        return nullptr;
    }
    g_state.window = window;
    if (!MakeControls(window)) {
        DestroyWindow(window);
        return nullptr;
    }
    // In front and active, also when a stranger's "/settings" asked for it:
    // the hidden agent window takes the foreground first, as for its menu.
    SetForegroundWindow(notify ? notify : window);
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    return window;
}

HWND SettingsWindow()
{
    return g_state.window;
}

}  // namespace corners
