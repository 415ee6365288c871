#include "config/monitor_control.h"

#include "config/monitor_access.h"
#include "framework/diagnostics.h"
#include "framework/loaded_string.h"
#include "framework/message_trust.h"
#include "framework/owned.h"
#include "framework/zorvik.h"
#include "resources/zorvik_res.h"

#include <list>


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

// The frame around the current corner: two pixels of the highlight colour
// outside one of the highlight's text colour, around the button.
constexpr int kFocusWidthPx = 2;
constexpr int kFocusGapPx = 1;

constexpr int kMenuTextSize = 100;
constexpr int kScreenCornersTextSize = 100;  // 99 characters and the terminator
constexpr int kWarningTextSize = 256;

int CornerShift(int corner)
{
    return kCornerShift + 2 * corner;
}

// What a control keeps beyond its style, in its thread's memory: the corner
// the keyboard acts on, the style that accessibility clients last heard of,
// and the object they were handed. Another program can change the style,
// never these.
struct MonitorRow {
    MonitorRow(HWND window, DWORD style) : window(window), toldStyle(style) {}
    HWND window;
    int current = 0;
    DWORD toldStyle;
    MonitorAccess access;
};

// A list keeps each row where it is while rows come and go.
thread_local std::list<MonitorRow> t_rows;

MonitorRow* FindRow(HWND window)
{
    for (MonitorRow& row : t_rows) {
        if (row.window == window)
            return &row;
    }
    return nullptr;
}

template <typename Gone>
void ForgetRows(Gone gone)
{
    for (auto row = t_rows.begin(); row != t_rows.end();) {
        if (gone(*row)) {
            row->access.Release();
            row = t_rows.erase(row);
        } else {
            ++row;
        }
    }
}

MonitorRow* AddRow(HWND window)
{
    if (MonitorRow* row = FindRow(window))
        return row;
    // Rows of windows that went without their last message reaching the
    // control: their handles may come back for new windows.
    ForgetRows([](const MonitorRow& row) { return !IsWindow(row.window); });
    // No exception may leave the framework: without memory the control
    // keeps its written behaviour and answers no keys.
    try {
        t_rows.emplace_back(window, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)));
    } catch (...) {
        return nullptr;
    }
    return &t_rows.back();
}

DWORD StyleOf(HWND window)
{
    return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
}

bool HasFocus(HWND window)
{
    return GetFocus() == window;
}

// The frame shows while the control has the focus, unless the window's
// keyboard cues are hidden (as dialogs keep them until a key is pressed).
bool FocusShown(HWND window)
{
    return HasFocus(window) && !(SendMessageA(window, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS);
}

LONG ChildOf(int corner)
{
    return corner + 1;
}

void TellFocus(HWND window)
{
    const MonitorRow* row = FindRow(window);
    const bool onCorner = row && MonitorCornersAvailable(window);
    NotifyWinEvent(EVENT_OBJECT_FOCUS, window, OBJID_CLIENT, onCorner ? ChildOf(row->current) : CHILDID_SELF);
}

// Makes `corner` the one the keyboard acts on; a focused control shows it
// at once and says so.
void MakeCurrent(HWND window, int corner)
{
    MonitorRow* row = FindRow(window);
    if (!row || row->current == corner)
        return;
    row->current = corner;
    if (HasFocus(window)) {
        InvalidateRect(window, nullptr, FALSE);
        TellFocus(window);
    }
}

// Accessibility clients hear of each corner whose value the style changed
// (by the menus or by the parent), and of corners shown or hidden.
void TellStyleChanges(HWND window)
{
    MonitorRow* row = FindRow(window);
    if (!row)
        return;
    const DWORD before = row->toldStyle;
    const DWORD now = StyleOf(window);
    row->toldStyle = now;
    for (int corner = 0; corner < 4; ++corner) {
        if (CornerValueFromStyle(before, corner) != CornerValueFromStyle(now, corner))
            NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, window, OBJID_CLIENT, ChildOf(corner));
    }
    if (((before ^ now) & MS_TYPEMASK) != 0) {
        for (int corner = 0; corner < 4; ++corner)
            NotifyWinEvent(EVENT_OBJECT_STATECHANGE, window, OBJID_CLIENT, ChildOf(corner));
    }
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
    AddRow(window);
    FitToPicture(window);
    if ((GetWindowLongA(window, GWL_STYLE) & MS_TYPEMASK) == MS_PREVIEW)
        CreateInnerWindow(window);
}

// A frame around the current corner's button in the system's highlight
// colours, which high-contrast schemes set too.
void DrawCornerFocus(HDC dc, const RECT& button)
{
    RECT frame = button;
    InflateRect(&frame, kFocusGapPx + kFocusWidthPx, kFocusGapPx + kFocusWidthPx);
    for (int line = 0; line < kFocusWidthPx; ++line) {
        FrameRect(dc, &frame, GetSysColorBrush(COLOR_HIGHLIGHT));
        InflateRect(&frame, -1, -1);
    }
    FrameRect(dc, &frame, GetSysColorBrush(COLOR_HIGHLIGHTTEXT));
}

// The picture masked over what the screen shows behind the control, the
// corner buttons on top and the focus frame around the current one, built
// in a buffer and copied out in one go.
void OnPaint(HWND window)
{
    const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    const bool drawCorners = (style & MS_TYPEMASK) == MS_CORNERS;
    const MonitorRow* row = FindRow(window);
    const bool drawFocus = drawCorners && row && FocusShown(window);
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
        if (drawFocus)
            DrawCornerFocus(buffer.Get(), g_monitor.cornerRects[row->current]);
        BitBlt(dc, 0, 0, width, height, buffer.Get(), 0, 0, SRCCOPY);
    }
}

// The corner's menu at `point` (client coordinates), its current value
// checked while it is up. A choice comes back as WM_COMMAND.
void OpenCornerMenu(HWND window, int corner, POINT point)
{
    const int value = CornerValueFromStyle(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), corner);
    const HMENU menu = g_monitor.cornerMenus[corner];
    CheckMenuItem(menu, static_cast<UINT>(value), MF_BYPOSITION | MF_CHECKED);
    ClientToScreen(window, &point);
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, point.x, point.y, 0, window, nullptr);
    CheckMenuItem(menu, static_cast<UINT>(value), MF_BYPOSITION | MF_UNCHECKED);
}

void OnLeftButtonDown(HWND window, LPARAM lParam)
{
    const POINT point{static_cast<LONG>(LOWORD(lParam)), static_cast<LONG>(HIWORD(lParam))};
    const int corner = CornerAtPoint(g_monitor.cornerRects, point);
    if (corner < 0)
        return;
    MakeCurrent(window, corner);
    OpenCornerMenu(window, corner, point);
}

// The keyboard's menu opens where a click in the middle of the button would open it.
void OpenCornerMenuFromKeys(HWND window, int corner)
{
    const RECT& button = g_monitor.cornerRects[corner];
    MakeCurrent(window, corner);
    OpenCornerMenu(window, corner, POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
}

// By the time a key-down is handled, the loop has queued the character the
// key makes; in the menu, a space or a return would end it at once.
void DropCharacterOf(HWND window, WPARAM key)
{
    const WPARAM character = key == VK_SPACE ? ' ' : key == VK_RETURN ? '\r' : 0;
    MSG queued{};
    if (character && PeekMessageA(&queued, window, WM_CHAR, WM_CHAR, PM_NOREMOVE) && queued.wParam == character)
        PeekMessageA(&queued, window, WM_CHAR, WM_CHAR, PM_REMOVE);
}

// Keys reach the control only while it has the focus, and only as the
// keyboard gives them (posted, not sent by another thread). Answers whether
// the key was the control's.
bool OnKeyDown(HWND window, UINT message, WPARAM key, LPARAM lParam)
{
    const bool systemKey = message == WM_SYSKEYDOWN;
    MonitorRow* row = FindRow(window);
    if (!row || SentFromAnotherThread(window, message) || !HasFocus(window) || !MonitorCornersAvailable(window))
        return false;
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const bool repeat = (lParam & (1 << 30)) != 0;
    const MonitorKey action = MonitorKeyFor(systemKey, static_cast<UINT>(key), shift, repeat);
    if (action == MonitorKey::None)
        return false;
    // The keyboard is in use: the window shows its focus cues from now on.
    SendMessageA(window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    switch (action) {
    case MonitorKey::OpenMenu:
        DropCharacterOf(window, key);
        OpenCornerMenuFromKeys(window, row->current);
        return true;
    default:
        MakeCurrent(window, CornerAfterKey(row->current, action));
        return true;
    }
}

// The arrows are the control's; so is Enter, which would otherwise press the
// dialog's default button, while the control has the focus.
LRESULT OnGetDlgCode(HWND window, LPARAM lParam)
{
    if (!MonitorCornersAvailable(window))
        return 0;
    LRESULT code = DLGC_WANTARROWS;
    // The dialog manager's message, on this thread; another thread's
    // address is none here.
    const auto* message = reinterpret_cast<const MSG*>(lParam);
    if (message && !SentFromAnotherThread(window, WM_GETDLGCODE) && HasFocus(window) &&
        message->message == WM_KEYDOWN &&
        message->wParam == VK_RETURN)
        code |= DLGC_WANTMESSAGE;
    return code;
}

void OnFocusChange(HWND window)
{
    if (!FindRow(window))
        return;
    InvalidateRect(window, nullptr, FALSE);
    if (HasFocus(window))
        TellFocus(window);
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
    MakeCurrent(window, choice->corner);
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

MonitorKey MonitorKeyFor(bool systemKey, UINT key, bool shift, bool repeat)
{
    const MonitorKey opens = repeat ? MonitorKey::None : MonitorKey::OpenMenu;
    if (key == VK_F10)
        return shift ? opens : MonitorKey::None;
    if (systemKey)
        return key == VK_DOWN ? opens : MonitorKey::None;
    switch (key) {
    case VK_LEFT:
        return MonitorKey::Left;
    case VK_RIGHT:
        return MonitorKey::Right;
    case VK_UP:
        return MonitorKey::Up;
    case VK_DOWN:
        return MonitorKey::Down;
    case VK_SPACE:
    case VK_RETURN:
    case VK_F4:
    case VK_APPS:
        return opens;
    default:
        return MonitorKey::None;
    }
}

int CornerAfterKey(int corner, MonitorKey key)
{
    if (corner < 0 || corner > 3)
        return corner;
    // The corners as the cells of a two-by-two grid.
    bool right = corner == 1 || corner == 2;
    bool bottom = corner >= 2;
    switch (key) {
    case MonitorKey::Left: right = false; break;
    case MonitorKey::Right: right = true; break;
    case MonitorKey::Up: bottom = false; break;
    case MonitorKey::Down: bottom = true; break;
    default: return corner;
    }
    return bottom ? (right ? 2 : 3) : (right ? 1 : 0);
}

int MonitorCurrentCorner(HWND window)
{
    const MonitorRow* row = FindRow(window);
    return row ? row->current : 0;
}

bool MonitorCornersAvailable(HWND window)
{
    return (StyleOf(window) & MS_TYPEMASK) == MS_CORNERS && IsWindowEnabled(window);
}

void RequestCornerMenu(HWND window, int corner)
{
    PostMessageA(window, kMonitorOpenMenuMessage, static_cast<WPARAM>(corner), FrameworkCookie());
}

void FocusCorner(HWND window, int corner)
{
    MakeCurrent(window, corner);
    SetFocus(window);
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
    case WM_GETDLGCODE:
        return OnGetDlgCode(window, lParam);
    case WM_KEYDOWN:
        if (OnKeyDown(window, message, wParam, lParam))
            return 0;
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_SYSKEYDOWN:
        // Shift+F10 stays the control's: the default procedure would also
        // ask for a context menu and enter the menu bar on its release.
        if (OnKeyDown(window, message, wParam, lParam) && wParam == VK_F10)
            return 0;
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_KEYUP:
        // The context-menu key opened the menu on its way down; on its way
        // up the default procedure would ask for a context menu again.
        if (wParam == VK_APPS && HasFocus(window) && MonitorCornersAvailable(window))
            return 0;
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        OnFocusChange(window);
        return 0;
    case WM_UPDATEUISTATE: {
        const LRESULT answer = DefWindowProcA(window, message, wParam, lParam);
        if (HasFocus(window))
            InvalidateRect(window, nullptr, FALSE);
        return answer;
    }
    case WM_STYLECHANGED:
        // Read from the window, not from the message: anyone can send one.
        if (wParam == static_cast<WPARAM>(GWL_STYLE))
            TellStyleChanges(window);
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_GETOBJECT:
        if (static_cast<DWORD>(lParam) == static_cast<DWORD>(OBJID_CLIENT)) {
            if (MonitorRow* row = FindRow(window)) {
                if (const LRESULT answer = row->access.Answer(window, wParam))
                    return answer;
            }
        }
        return DefWindowProcA(window, message, wParam, lParam);
    case kMonitorOpenMenuMessage:
        if (!SentFromAnotherThread(window, message) && lParam == FrameworkCookie() && wParam < 4 &&
            MonitorCornersAvailable(window))
            OpenCornerMenuFromKeys(window, static_cast<int>(wParam));
        return 0;
    case WM_NCDESTROY:
        if (!SentFromAnotherThread(window, message))
            ForgetRows([window](const MonitorRow& row) { return row.window == window; });
        return DefWindowProcA(window, message, wParam, lParam);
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
