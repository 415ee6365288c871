#include "config/monitor_control.h"

#include "framework/diagnostics.h"
#include "framework/loaded_string.h"
#include "framework/message_trust.h"
#include "framework/owned.h"
#include "framework/zorvik.h"
#include "resources/zorvik_res.h"


LONG SystemAgentDetected = 0;

namespace {

MonitorResources g_monitor;

constexpr char kMonitorWindowTitle[] = "Monitor window";
constexpr char kRegisterCaption[] = "Zorvik DLL";
constexpr char kUnregisterCaption[] = "Zorvik";

// The "Default" item of each corner's menu; "Now" and "Never" follow it.
constexpr UINT kCornerMenuBase[4] = {0x1000, 0x1100, 0x1200, 0x1300};
constexpr UINT kCornerTexts[3] = {IDS_CORNER_DEFAULT, IDS_CORNER_NOW, IDS_CORNER_NEVER};
constexpr UINT kCornerBitmapIds[3] = {IDB_CORNER_DEFAULT, IDB_CORNER_NOW, IDB_CORNER_NEVER};

// Each corner's field: two bits from bit 4 on, Now the low one, Never the high one.
constexpr int kCornerShift = 4;
constexpr DWORD kCornerFieldMask = 0x3;
constexpr DWORD kNowBit = 0x1;
constexpr DWORD kNeverBit = 0x2;

constexpr int kMenuTextSize = 100;
constexpr int kScreenCornersTextSize = 100;  // 99 characters and the terminator
constexpr int kWarningTextSize = 256;

int CornerShift(int corner)
{
    return kCornerShift + 2 * corner;
}

SIZE BitmapSize(HBITMAP bitmap)
{
    BITMAP info{};
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info))
        return {0, 0};
    return {info.bmWidth, info.bmHeight};
}

HBITMAP LoadFrameworkBitmap(UINT id)
{
    return LoadBitmapA(g_monitor.resourceInstance, MAKEINTRESOURCEA(id));
}

template <int N>
LoadedString<N> FrameworkString(UINT id)
{
    return LoadedString<N>(g_monitor.resourceInstance, id);
}

// A control laid out at any size keeps its centre and takes the picture's size.
void FitToPicture(HWND window)
{
    const int width = g_monitor.monitorWidth;
    const int height = g_monitor.monitorHeight;
    RECT rect{};
    GetWindowRect(window, &rect);
    if (rect.right - rect.left == width && rect.bottom - rect.top == height)
        return;
    POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ScreenToClient(GetParent(window), &centre);
    MoveWindow(window, centre.x - width / 2, centre.y - height / 2, width, height, FALSE);
}

void CreateInnerWindow(HWND window)
{
    const RECT& screen = g_monitor.screenRect;
    CreateWindowExA(0, kMonitorWindowClassName, kMonitorWindowTitle, WS_CHILD | WS_VISIBLE, screen.left, screen.top,
                    screen.right - screen.left, screen.bottom - screen.top, window,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(GetDlgCtrlID(window))), g_monitor.resourceInstance,
                    nullptr);
}

void OnCreate(HWND window)
{
    FitToPicture(window);
    if ((GetWindowLongA(window, GWL_STYLE) & MS_TYPEMASK) == MS_PREVIEW)
        CreateInnerWindow(window);
}

// The picture masked over what the screen shows behind the control, and the
// corner buttons on top, built in a buffer and copied out in one go.
void OnPaint(HWND window)
{
    const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    const bool drawCorners = (style & MS_TYPEMASK) == MS_CORNERS;
    const int width = g_monitor.monitorWidth;
    const int height = g_monitor.monitorHeight;

    PaintScope paint(window);
    const HDC dc = paint.Dc();
    OwnedMemoryDC source(CreateCompatibleDC(dc));
    OwnedMemoryDC buffer(CreateCompatibleDC(dc));
    OwnedBitmap bufferBitmap(CreateCompatibleBitmap(dc, width, height));
    if (!source || !buffer || !bufferBitmap)
        return;
    {
        SelectionSlot bufferSlot(buffer.Get());
        bufferSlot.Select(bufferBitmap.Get());
        BitBlt(buffer.Get(), 0, 0, width, height, dc, 0, 0, SRCCOPY);
        {
            SelectionSlot sourceSlot(source.Get());
            sourceSlot.Select(g_monitor.monitorBitmap);
            // The mask (right half) clears the picture's area, the picture (left
            // half) goes in; white in the mask keeps the background.
            BitBlt(buffer.Get(), 0, 0, width, height, source.Get(), width, 0, SRCAND);
            BitBlt(buffer.Get(), 0, 0, width, height, source.Get(), 0, 0, SRCINVERT);
            if (drawCorners) {
                for (int corner = 0; corner < 4; ++corner) {
                    const HBITMAP button = g_monitor.cornerBitmaps[CornerValueFromStyle(style, corner)];
                    if (!button)
                        continue;
                    sourceSlot.Select(button);
                    const RECT& at = g_monitor.cornerRects[corner];
                    BitBlt(buffer.Get(), at.left, at.top, g_monitor.cornerWidth, g_monitor.cornerHeight, source.Get(), 0,
                           0, SRCCOPY);
                }
            }
        }
        BitBlt(dc, 0, 0, width, height, buffer.Get(), 0, 0, SRCCOPY);
    }
}

// The corner's menu at the click, its current value checked while it is up.
void OnLeftButtonDown(HWND window, LPARAM lParam)
{
    POINT point{static_cast<LONG>(LOWORD(lParam)), static_cast<LONG>(HIWORD(lParam))};
    const int corner = CornerAtPoint(g_monitor.cornerRects, point);
    if (corner < 0)
        return;
    const int value = CornerValueFromStyle(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), corner);
    const HMENU menu = g_monitor.cornerMenus[corner];
    CheckMenuItem(menu, static_cast<UINT>(value), MF_BYPOSITION | MF_CHECKED);
    ClientToScreen(window, &point);
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, point.x, point.y, 0, window, nullptr);
    CheckMenuItem(menu, static_cast<UINT>(value), MF_BYPOSITION | MF_UNCHECKED);
}

// Hot corners do nothing without the System Agent: say so once per start-up,
// then do what was asked all the same.
void WarnOnceWithoutSystemAgent(HWND window)
{
    if (SystemAgentDetected != 0 || g_monitor.cornerWarningShown)
        return;
    // Set before the box: a command arriving while it is up warns no more.
    g_monitor.cornerWarningShown = TRUE;
    const auto text = FrameworkString<kWarningTextSize>(IDS_NEED_SYSTEM_AGENT);
    const auto caption = FrameworkString<kWarningTextSize>(IDS_WARNING);
    if (text && caption)
        MessageBoxA(GetParent(window), text.Text(), caption.Text(), MB_ICONWARNING | MB_OK);
}

void OnCommand(HWND window, UINT id)
{
    WarnOnceWithoutSystemAgent(window);
    const std::optional<CornerChoice> choice = CornerChoiceFromId(id);
    if (!choice)
        return;
    const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    BYTE corners[4];
    CornersFromStyle(style, corners);
    corners[choice->corner] = static_cast<BYTE>(choice->value);
    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(StyleWithCorners(style, corners)));
    // The new button shows before the parent hears of the change.
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    const int controlId = GetDlgCtrlID(window);
    SendMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(controlId, 0), reinterpret_cast<LPARAM>(window));
}

bool RegisterControlClass(const char* name, UINT classStyle, WNDPROC procedure)
{
    WNDCLASSA windowClass{};
    windowClass.style = classStyle;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = g_monitor.resourceInstance;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    windowClass.lpszClassName = name;
    return RegisterClassA(&windowClass) != 0;
}

}  // namespace

MonitorResources& MonitorShared()
{
    return g_monitor;
}

BYTE CornerValueFromStyle(DWORD style, int corner)
{
    switch ((style >> CornerShift(corner)) & kCornerFieldMask) {
    case kNowBit:
        return CORNER_NOW;
    case kNeverBit:
        return CORNER_NEVER;
    default:
        return CORNER_DEFAULT;
    }
}

void CornersFromStyle(DWORD style, BYTE corners[4])
{
    for (int corner = 0; corner < 4; ++corner)
        corners[corner] = CornerValueFromStyle(style, corner);
}

DWORD StyleWithCorners(DWORD style, const BYTE corners[4])
{
    style &= ~static_cast<DWORD>(MS_CORNERSMASK);
    for (int corner = 0; corner < 4; ++corner) {
        if (corners[corner] == CORNER_NOW)
            style |= kNowBit << CornerShift(corner);
        else if (corners[corner] == CORNER_NEVER)
            style |= kNeverBit << CornerShift(corner);
    }
    return style;
}

int CornerAtPoint(const RECT (&cornerRects)[4], POINT point)
{
    int found = -1;
    for (int corner = 0; corner < 4; ++corner) {
        if (PtInRect(&cornerRects[corner], point))
            found = corner;
    }
    return found;
}

UINT CornerMenuId(int corner, int value)
{
    return kCornerMenuBase[corner] + static_cast<UINT>(value);
}

std::optional<CornerChoice> CornerChoiceFromId(UINT id)
{
    const int corner = static_cast<int>((id >> 8) & 0xF);
    const int value = static_cast<int>(id & 0xFF);
    if (corner > 3 || value > CORNER_NEVER)
        return std::nullopt;
    return CornerChoice{corner, value};
}

void ResetMonitorWarnings()
{
    SystemAgentDetected = 0;
    g_monitor.cornerWarningShown = FALSE;
}

void LoadMonitorResources(HINSTANCE resources)
{
    // A start-up that follows another without a close must not leak the first one's.
    FreeMonitorResources();
    g_monitor.resourceInstance = resources;
    for (RECT& rect : g_monitor.cornerRects)
        rect = {};

    for (int corner = 0; corner < 4; ++corner) {
        const HMENU menu = CreatePopupMenu();
        g_monitor.cornerMenus[corner] = menu;
        if (!menu)
            continue;
        // A text that does not load is left out; the later items move up.
        for (int value = 0; value < 3; ++value) {
            const auto text = FrameworkString<kMenuTextSize>(kCornerTexts[value]);
            if (text)
                AppendMenuA(menu, MF_STRING, CornerMenuId(corner, value), text.Text());
        }
    }

    g_monitor.monitorBitmap = LoadFrameworkBitmap(IDB_MONITOR);
    for (int value = 0; value < 3; ++value)
        g_monitor.cornerBitmaps[value] = LoadFrameworkBitmap(kCornerBitmapIds[value]);

    const SIZE picture = BitmapSize(g_monitor.monitorBitmap);
    g_monitor.monitorWidth = picture.cx / 2;  // the mask fills the right half
    g_monitor.monitorHeight = picture.cy;
    const SIZE button = BitmapSize(g_monitor.cornerBitmaps[CORNER_DEFAULT]);
    g_monitor.cornerWidth = button.cx;
    g_monitor.cornerHeight = button.cy;

    const auto corners = FrameworkString<kScreenCornersTextSize>(IDS_SCREEN_CORNERS);
    if (corners) {
        ScreenLayout layout{};  // the rectangles are empty by now
        layout.screenRect = g_monitor.screenRect;
        layout = ScanScreenCorners(corners.Text(), button, layout);
        for (int corner = 0; corner < 4; ++corner)
            g_monitor.cornerRects[corner] = layout.cornerRects[corner];
        g_monitor.screenRect = layout.screenRect;
    }
}

BOOL RegisterMonitorClasses()
{
    if (!RegisterControlClass(kMonitorClassName, CS_GLOBALCLASS, MonitorControlProc)) {
        DebugLog("Zorvik: failed to register monitor class");
        DebugMessageBox(nullptr, "Failed to register monitor class", kRegisterCaption);
        return FALSE;
    }
    if (!RegisterControlClass(kMonitorWindowClassName, CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW, MonitorWindowProc)) {
        DebugLog("Zorvik: Failed to register monitor window class");
        DebugMessageBox(nullptr, "Failed to register monitor window class", kRegisterCaption);
        return FALSE;
    }
    DebugLog("Zorvik: succesfully registered controls");
    return TRUE;
}

void FreeMonitorResources()
{
    auto deleteBitmap = [](HBITMAP& bitmap) {
        if (bitmap)
            DeleteObject(bitmap);
        bitmap = nullptr;
    };
    deleteBitmap(g_monitor.monitorBitmap);
    for (HBITMAP& bitmap : g_monitor.cornerBitmaps)
        deleteBitmap(bitmap);
    for (HMENU& menu : g_monitor.cornerMenus) {
        if (menu)
            DestroyMenu(menu);
        menu = nullptr;
    }
}

BOOL UnregisterMonitorClasses()
{
    const HINSTANCE instance = g_monitor.resourceInstance;
    const bool windowClassGone = UnregisterClassA(kMonitorWindowClassName, instance) != 0;
    if (!windowClassGone) {
        DebugLog("Zorvik: failed to unregister monitor window class");
        DebugMessageBox(nullptr, "Failed to unregister monitor window class", kUnregisterCaption);
    }
    const bool controlClassGone = UnregisterClassA(kMonitorClassName, instance) != 0;
    if (!controlClassGone) {
        DebugLog("Zorvik: failed to unregister monitor class");
        DebugMessageBox(nullptr, "Failed to unregister monitor class", kUnregisterCaption);
    }
    if (windowClassGone && controlClassGone) {
        DebugLog("Zorvik: successfully unregistered controls");
        return TRUE;
    }
    DebugLog("Zorvik: error unregistering controls...");
    return FALSE;
}

LRESULT CALLBACK MonitorControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        // The system's, on the control's own thread; from another thread it
        // would make a second inner window.
        if (!SentFromAnotherThread(window, message))
            OnCreate(window);
        return 0;
    case WM_PAINT:
        OnPaint(window);
        return 0;
    case WM_COMMAND:
        OnCommand(window, LOWORD(wParam));
        return 0;
    case WM_LBUTTONDOWN:
        OnLeftButtonDown(window, lParam);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK MonitorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND: {
        RECT client{};
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BACKGROUND));
        return 1;
    }
    case WM_DESTROY:
        // The preview inside is a saver window with a timer of its own. Only
        // the window's own destruction stops it.
        if (SentFromAnotherThread(window, message))
            return 0;
        if (HWND preview = GetWindow(window, GW_CHILD))
            ScrStopTimer(preview);
        return DefWindowProcA(window, message, wParam, lParam);
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
