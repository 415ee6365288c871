#include "corners/settings_window.h"

#include "config/monitor_control.h"
#include "corners/agent_protocol.h"
#include "corners/agent_settings.h"
#include "corners/corner_logic.h"
#include "framework/framework_state.h"
#include "framework/owned.h"
#include "framework/zorvik.h"
#include "host/dpi_measures.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

namespace corners {

namespace {

// Measures in dialog units: a quarter of the font's average character width
// across, an eighth of its height down, as the system's own dialogs are
// laid out.
constexpr int kMarginDu = 7;
constexpr int kGapDu = 4;
constexpr int kLineGapDu = 3;
constexpr int kButtonWidthDu = 50;
constexpr int kButtonHeightDu = 14;
constexpr int kEditHeightDu = 12;
constexpr int kLabelHeightDu = 8;
constexpr int kCheckHeightDu = 10;
constexpr int kDwellDigits = 5;  // "60000"

constexpr char kCornersText[] = "Choose what each &corner does when the pointer stops in a corner of any monitor:";
constexpr char kDwellText[] = "&Wait in a corner:";
constexpr char kDwellUnitText[] = "milliseconds (0 to 60000)";
constexpr char kFullScreenText[] = "&Now corners wait while a full-screen program is in front";
constexpr char kWidestDwell[] = "60000";

using OwnedFont = Owned<HFONT, DeleteObject>;

// The window's state lives here, on the agent's thread, keyed by the one
// window it belongs to: nothing is read back from window longs.
struct SettingsState {
    HWND window = nullptr;
    HWND monitor = nullptr;
    HWND notify = nullptr;
    HWND lastFocus = nullptr;  // given back when the window is active again
    UINT applied = 0;
    AgentSettings settings;
    UINT dpi = kBaseDpi;
    OwnedFont font;
    SIZE baseUnits{6, 13};
};
SettingsState g_state;

// --- Measuring --------------------------------------------------------------------

// A DC of a window, released with it: text is measured where it is drawn.
class WindowDc {
public:
    explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~WindowDc()
    {
        if (dc_)
            ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC Get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

HFONT FontOf(HWND control)
{
    return reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
}

// The room one line of `text` in `font` takes; an '&' marks a mnemonic, as
// the controls draw it. The text's own extent, the '&' counted, bounds it
// too: at some sizes Wine draws a text with a mnemonic that wide, not as
// wide as it measures it.
SIZE TextSize(HFONT font, const std::string& text)
{
    SIZE size{0, 0};
    const WindowDc dc(g_state.window);
    if (!dc.Get())
        return size;
    SelectionSlot slot(dc.Get(), OBJ_FONT);
    slot.Select(font);
    RECT measured{0, 0, 0, 0};
    DrawTextA(dc.Get(), text.empty() ? " " : text.c_str(), -1, &measured, DT_CALCRECT | DT_SINGLELINE);
    SIZE written{0, 0};
    GetTextExtentPoint32A(dc.Get(), text.c_str(), static_cast<int>(text.size()), &written);
    size.cx = text.empty() ? 0 : std::max(measured.right - measured.left, written.cx);
    size.cy = measured.bottom - measured.top;
    return size;
}

// What a control's text covers when drawn as the control draws it (one line,
// mnemonic underlined): the columns and rows of its ink, glyphs that reach
// past their advance included. The truth that the layout's measures must
// hold room for.
SIZE InkSize(HWND control, const std::string& text)
{
    SIZE ink{0, 0};
    if (text.empty())
        return ink;
    const WindowDc screen(control);
    OwnedMemoryDC dc(CreateCompatibleDC(screen.Get()));
    if (!dc)
        return ink;
    SelectionSlot font(dc.Get(), OBJ_FONT);
    font.Select(FontOf(control));
    SIZE written{0, 0};
    GetTextExtentPoint32A(dc.Get(), text.c_str(), static_cast<int>(text.size()), &written);
    const int width = written.cx + 64;  // room for what overhangs
    const int height = written.cy + 16;
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof header.bmiHeader;
    header.bmiHeader.biWidth = width;
    header.bmiHeader.biHeight = -height;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const OwnedBitmap picture(CreateDIBSection(dc.Get(), &header, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!picture || !bits)
        return ink;
    SelectionSlot slot(dc.Get());
    slot.Select(picture.Get());
    RECT area{0, 0, width, height};
    FillRect(dc.Get(), &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc.Get(), RGB(0, 0, 0));
    SetBkMode(dc.Get(), TRANSPARENT);
    DrawTextA(dc.Get(), text.c_str(), -1, &area, DT_LEFT | DT_TOP | DT_SINGLELINE);
    GdiFlush();
    const auto* pixels = static_cast<const DWORD*>(bits);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if ((pixels[y * width + x] & 0xFFFFFF) != 0xFFFFFF) {
                ink.cx = std::max(ink.cx, static_cast<LONG>(x + 1));
                ink.cy = std::max(ink.cy, static_cast<LONG>(y + 1));
            }
        }
    }
    return ink;
}

SIZE BaseUnits(HFONT font)
{
    SIZE units{6, 13};
    const WindowDc dc(g_state.window);
    if (!dc.Get())
        return units;
    SelectionSlot slot(dc.Get(), OBJ_FONT);
    slot.Select(font);
    TEXTMETRICA text{};
    SIZE letters{};
    constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    if (GetTextMetricsA(dc.Get(), &text) && GetTextExtentPoint32A(dc.Get(), kLetters, 52, &letters))
        units = {(letters.cx / 26 + 1) / 2, text.tmHeight};
    return units;
}

int Across(int dialogUnits)
{
    return MulDiv(dialogUnits, g_state.baseUnits.cx, 4);
}

int Down(int dialogUnits)
{
    return MulDiv(dialogUnits, g_state.baseUnits.cy, 8);
}

// What a check box needs beside its text: the box, the edges and the gap.
int CheckBoxExtra()
{
    return MetricAt(SM_CXMENUCHECK, g_state.dpi) + 2 * MetricAt(SM_CXEDGE, g_state.dpi) + Across(3);
}

std::string TextOf(HWND control)
{
    char text[256] = {};
    GetWindowTextA(control, text, sizeof text);
    return text;
}

// --- Making and placing the controls -----------------------------------------------

HWND Child(HWND parent, const char* className, const char* text, DWORD style, DWORD exStyle, int id)
{
    return CreateWindowExA(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
}

// In visual order, which is also the order of Tab and of the mnemonics: a
// label comes just before the control it names.
bool MakeControls(HWND window)
{
    Child(window, WC_STATICA, kCornersText, SS_LEFT, 0, kSettingsCornersLabel);
    const DWORD corners = StyleWithCorners(MS_CORNERS, g_state.settings.corners);
    g_state.monitor = Child(window, kMonitorClassName, "", corners | WS_TABSTOP, 0, kSettingsMonitor);
    if (!g_state.monitor)
        return false;
    Child(window, WC_STATICA, kDwellText, SS_LEFT, 0, kSettingsDwellLabel);
    HWND dwell = Child(window, WC_EDITA, std::to_string(g_state.settings.dwellMs).c_str(),
                       WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, kSettingsDwell);
    if (!dwell)
        return false;
    SendMessageA(dwell, EM_LIMITTEXT, kDwellDigits, 0);
    HWND arrows = Child(window, UPDOWN_CLASSA, "",
                        UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0, kSettingsDwellArrows);
    if (arrows) {
        SendMessageA(arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(dwell), 0);
        SendMessageA(arrows, UDM_SETRANGE32, 0, static_cast<LPARAM>(kLongestDwellMs));
        UDACCEL step{0, 50};
        SendMessageA(arrows, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&step));
        SendMessageA(arrows, UDM_SETPOS32, 0, static_cast<LPARAM>(g_state.settings.dwellMs));
    }
    Child(window, WC_STATICA, kDwellUnitText, SS_LEFT | SS_NOPREFIX, 0, kSettingsDwellUnit);
    HWND fullScreen = Child(window, WC_BUTTONA, kFullScreenText, BS_AUTOCHECKBOX | WS_TABSTOP, 0, kSettingsFullScreen);
    SendMessageA(fullScreen, BM_SETCHECK, g_state.settings.quietInFullScreen ? BST_CHECKED : BST_UNCHECKED, 0);
    Child(window, WC_STATICA, "", SS_LEFT | SS_NOPREFIX, 0, kSettingsStatus);
    Child(window, WC_BUTTONA, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, IDOK);
    Child(window, WC_BUTTONA, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, IDCANCEL);
    return true;
}

// The font for the window's DPI, given to every control.
void TakeFont()
{
    LOGFONTA message{};
    g_state.font.Reset(MessageFontAt(g_state.dpi, message) ? CreateFontIndirectA(&message) : nullptr);
    HFONT font = g_state.font ? g_state.font.Get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    g_state.baseUnits = BaseUnits(font);
    for (HWND child = GetWindow(g_state.window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void Place(int id, int x, int y, int width, int height)
{
    SetWindowPos(GetDlgItem(g_state.window, id), nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Places every control from the font's and the system's measures at the
// window's DPI; answers the client area's size.
SIZE LayOut()
{
    HWND window = g_state.window;
    const HFONT font = FontOf(GetDlgItem(window, kSettingsCornersLabel));
    const int margin = Across(kMarginDu);
    const int gap = Across(kGapDu);
    const int edge = MetricAt(SM_CXEDGE, g_state.dpi);
    const int labelHeight = std::max(Down(kLabelHeightDu), static_cast<int>(TextSize(font, "Wg").cy));
    const int editHeight = std::max(Down(kEditHeightDu), labelHeight + 2 * MetricAt(SM_CYEDGE, g_state.dpi) + 2);
    const int checkHeight = std::max(Down(kCheckHeightDu), labelHeight);
    const int buttonHeight = std::max(Down(kButtonHeightDu), labelHeight + 4 * edge);
    // A little air beside each text, for glyphs that reach past their advance.
    auto textWidth = [&](const char* text) { return static_cast<int>(TextSize(font, text).cx) + 2 * edge; };
    auto buttonWidth = [&](const char* text) { return std::max(Across(kButtonWidthDu), textWidth(text) + Across(8)); };

    const MonitorResources& shared = MonitorShared();
    const SIZE monitor{shared.monitorWidth > 0 ? shared.monitorWidth : 184,
                       shared.monitorHeight > 0 ? shared.monitorHeight : 170};
    const int cornersWidth = textWidth(kCornersText);
    const int dwellLabelWidth = textWidth(kDwellText);
    // The digits, the arrows beside them inside the box, its borders and a little air.
    const int dwellWidth = static_cast<int>(TextSize(font, kWidestDwell).cx) + MetricAt(SM_CXVSCROLL, g_state.dpi) +
                           4 * edge + Across(2);
    const int unitWidth = textWidth(kDwellUnitText);
    const int dwellRow = dwellLabelWidth + gap + dwellWidth + gap + unitWidth;
    const int checkWidth = CheckBoxExtra() + textWidth(kFullScreenText);
    const int statusWidth = textWidth(kDwellRangeText);
    const int okWidth = buttonWidth("OK");
    const int cancelWidth = buttonWidth("Cancel");
    const int buttonRow = okWidth + gap + cancelWidth;
    const int inner =
        std::max({cornersWidth, static_cast<int>(monitor.cx), dwellRow, checkWidth, statusWidth, buttonRow});
    const int width = inner + 2 * margin;

    int y = Down(kMarginDu);
    Place(kSettingsCornersLabel, margin, y, inner, labelHeight);
    y += labelHeight + Down(kLineGapDu);
    Place(kSettingsMonitor, (width - monitor.cx) / 2, y, monitor.cx, monitor.cy);
    y += monitor.cy + Down(kMarginDu);
    const int labelDrop = (editHeight - labelHeight) / 2;
    Place(kSettingsDwellLabel, margin, y + labelDrop, dwellLabelWidth, labelHeight);
    const int dwellLeft = margin + dwellLabelWidth + gap;
    Place(kSettingsDwell, dwellLeft, y, dwellWidth, editHeight);
    // Placed again beside its box, whose right end it takes.
    SendMessageA(GetDlgItem(window, kSettingsDwellArrows), UDM_SETBUDDY,
                 reinterpret_cast<WPARAM>(GetDlgItem(window, kSettingsDwell)), 0);
    Place(kSettingsDwellUnit, dwellLeft + dwellWidth + gap, y + labelDrop, unitWidth, labelHeight);
    y += editHeight + Down(kGapDu);
    Place(kSettingsFullScreen, margin, y, checkWidth, checkHeight);
    y += checkHeight + Down(kGapDu);
    Place(kSettingsStatus, margin, y, inner, labelHeight);
    y += labelHeight + Down(kGapDu);
    Place(IDCANCEL, width - margin - cancelWidth, y, cancelWidth, buttonHeight);
    Place(IDOK, width - margin - cancelWidth - gap - okWidth, y, okWidth, buttonHeight);
    y += buttonHeight + Down(kMarginDu);
    return {width, y};
}

// The window's frame around a client area of `client`, at the window's DPI.
SIZE FrameSize(SIZE client)
{
    RECT frame{0, 0, client.cx, client.cy};
    FrameAround(frame, static_cast<DWORD>(GetWindowLongA(g_state.window, GWL_STYLE)),
                static_cast<DWORD>(GetWindowLongA(g_state.window, GWL_EXSTYLE)), g_state.dpi);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

// In the middle of the work area of the monitor that holds the pointer,
// where the user just clicked the icon or started the program.
void PlaceWindow(SIZE frame)
{
    POINT pointer{};
    GetCursorPos(&pointer);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (GetMonitorInfoA(MonitorFromPoint(pointer, MONITOR_DEFAULTTOPRIMARY), &monitor))
        area = monitor.rcWork;
    const int x = area.left + std::max(0, static_cast<int>((area.right - area.left - frame.cx) / 2));
    const int y = area.top + std::max(0, static_cast<int>((area.bottom - area.top - frame.cy) / 2));
    SetWindowPos(g_state.window, nullptr, x, y, frame.cx, frame.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The window moved to a monitor of another DPI: the font and every measure
// follow, at the place the system suggests.
void OnDpiChanged(UINT dpi, const RECT& suggested)
{
    g_state.dpi = dpi;
    TakeFont();
    const SIZE frame = FrameSize(LayOut());
    SetWindowPos(g_state.window, nullptr, suggested.left, suggested.top, frame.cx, frame.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(g_state.window, nullptr, TRUE);
}

// --- Acting -----------------------------------------------------------------------

void SayStatus(const char* text)
{
    SetDlgItemTextA(g_state.window, kSettingsStatus, text);
}

// Writes what the window shows, unless the dwell is out of its range: then
// the window says so, the box takes the focus, and nothing is written.
bool Apply()
{
    HWND dwellBox = GetDlgItem(g_state.window, kSettingsDwell);
    const std::optional<std::uint32_t> dwell = DwellFromText(TextOf(dwellBox), kLongestDwellMs);
    if (!dwell) {
        SayStatus(kDwellRangeText);
        MessageBeep(MB_ICONWARNING);
        SetFocus(dwellBox);
        SendMessageA(dwellBox, EM_SETSEL, 0, -1);
        return false;
    }
    AgentSettings chosen = g_state.settings;
    chosen.dwellMs = *dwell;
    chosen.quietInFullScreen = IsDlgButtonChecked(g_state.window, kSettingsFullScreen) == BST_CHECKED;
    WriteAgentSettings(chosen);
    if (g_state.notify)
        SendMessageA(g_state.notify, g_state.applied, 0, 0);
    return true;
}

// A command counts only when this thread's own code sent it: a control of
// the window, the keyboard through the loop's dialog navigation, or the
// monitor control after the user picked a corner. Posted ones never arrive
// (the loops drop them); sends from other threads are ignored here.
void OnCommand(WORD id, WORD code)
{
    switch (id) {
    case kSettingsMonitor:
        if (g_state.monitor)
            CornersFromStyle(static_cast<DWORD>(GetWindowLongA(g_state.monitor, GWL_STYLE)), g_state.settings.corners);
        break;
    case kSettingsDwell:
        if (code == EN_CHANGE)
            SayStatus("");  // a new number: what was said of the old one no longer holds
        break;
    case IDOK:
        if (Apply())
            DestroyWindow(g_state.window);
        break;
    case IDCANCEL:
        DestroyWindow(g_state.window);
        break;
    default:
        break;
    }
}

// As a dialog does: the control that had the focus gets it back when the
// window is active again.
void OnActivate(WORD state)
{
    if (state == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(g_state.window, focus))
            g_state.lastFocus = focus;
        return;
    }
    HWND focus = g_state.lastFocus && IsWindow(g_state.lastFocus) ? g_state.lastFocus
                                                                   : GetNextDlgTabItem(g_state.window, nullptr, FALSE);
    if (focus)
        SetFocus(focus);
}

// What a dialog does with WM_NEXTDLGCTL, which the loop's dialog navigation
// sends for a label's mnemonic: the focus to the control named, or to the
// next (or previous) one that Tab reaches, with an edit's text selected.
void MoveFocus(WPARAM which, LPARAM named)
{
    HWND window = g_state.window;
    HWND target = LOWORD(named) ? reinterpret_cast<HWND>(which) : GetNextDlgTabItem(window, GetFocus(), which != 0);
    if (!target || !IsChild(window, target))
        return;
    SetFocus(target);
    if (SendMessageA(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessageA(target, EM_SETSEL, 0, -1);
}

LRESULT CALLBACK SettingsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window != g_state.window)
        return DefWindowProcA(window, message, wParam, lParam);  // before CreateWindow returned, or a stranger
    switch (message) {
    case WM_COMMAND:
        if (!InSendMessage())
            OnCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case DM_GETDEFID:
        return MAKELRESULT(IDOK, DC_HASDEFID);
    case WM_NEXTDLGCTL:
        if (!InSendMessage())
            MoveFocus(wParam, lParam);
        return 0;
    case WM_ACTIVATE:
        OnActivate(LOWORD(wParam));
        return 0;
    case WM_DPICHANGED:
        if (!InSendMessage() && lParam)
            OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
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
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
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
    PlaceWindow({100, 100});  // on the pointer's monitor first, so that its DPI is the one measured
    g_state.dpi = DpiOf(window);
    TakeFont();
    PlaceWindow(FrameSize(LayOut()));
    // In front and active, also when a stranger's "/settings" asked for it:
    // the hidden agent window takes the foreground first, as for its menu.
    SetForegroundWindow(notify ? notify : window);
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    // The first control that matters: the corners.
    if (HWND first = GetNextDlgTabItem(window, nullptr, FALSE))
        SetFocus(first);
    return window;
}

HWND SettingsWindow()
{
    return g_state.window;
}

UINT SettingsDpi()
{
    return g_state.window ? g_state.dpi : 0;
}

int SettingsClippedControls()
{
    HWND window = g_state.window;
    if (!window)
        return 0;
    RECT client{};
    GetClientRect(window, &client);
    int clipped = 0;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT frame{};
        GetWindowRect(child, &frame);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&frame), 2);
        const bool outside = frame.left < client.left || frame.top < client.top || frame.right > client.right ||
                             frame.bottom > client.bottom;
        RECT inside{};
        GetClientRect(child, &inside);
        char className[32] = {};
        GetClassNameA(child, className, sizeof className);
        const LONG style = GetWindowLongA(child, GWL_STYLE);
        std::string text = TextOf(child);
        int extra = 0;
        if (lstrcmpiA(className, WC_EDITA) == 0) {
            // The box must show the longest number it takes, within its
            // margins; its arrows have already taken their room from it.
            text = kWidestDwell;
            const LRESULT margins = SendMessageA(child, EM_GETMARGINS, 0, 0);
            extra = LOWORD(margins) + HIWORD(margins);
        } else if (lstrcmpiA(className, WC_BUTTONA) == 0 && (style & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
            extra = CheckBoxExtra();
        } else if (lstrcmpiA(className, WC_STATICA) != 0 && lstrcmpiA(className, WC_BUTTONA) != 0) {
            text.clear();  // the picture and the arrows show no text of their own
        }
        const SIZE needed = InkSize(child, text);
        const bool cut = !text.empty() && (needed.cx + extra > inside.right || needed.cy > inside.bottom);
        if (outside || cut)
            ++clipped;
    }
    return clipped;
}

}  // namespace corners
