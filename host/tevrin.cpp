// Tevrin, the preview host: a small screensaver control panel. It shows the
// preview of the selected saver inside a picture of a monitor, lists the
// savers installed, opens a saver's settings, preview and password, and
// applies the choice with its wait and password setting as the system
// stores them. A saver started with "/p Tevrin" starts it (or finds it
// running) and shows its preview in the area, the first child of the main
// window.
#include "config/monitor_control.h"
#include "framework/owned.h"
#include "host/host_logic.h"
#include "host/host_system.h"
#include "host/preview_slot.h"
#include "resources/zorvik_res.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

HINSTANCE g_instance;

constexpr char kHostClass[] = "tevrin";
constexpr char kAreaClass[] = "TevrinPreviewArea";
constexpr char kTitle[] = "Tevrin";
constexpr char kSingleHostMutex[] = "Local\\TevrinPreviewHost";

// Control identifiers; the test and benchmark programs use the same numbers.
enum ControlId : int {
    kSaverList = 101,
    kSettingsButton = 102,
    kPreviewButton = 103,
    kMinutesEdit = 104,
    kMinutesSpin = 105,
    kSecureCheck = 106,
    kPasswordButton = 107,
    kApplyButton = 108,
    kWaitLabel = 109,
    kMinutesLabel = 110,
};

constexpr UINT_PTR kWatchTimer = 1;
constexpr UINT kWatchPeriodMs = 200;
// How long a second start waits for the first host's window to appear.
constexpr DWORD kFirstHostWaitMs = 5000;

// The layout, in pixels of the client area.
constexpr int kClientWidthPx = 400;
constexpr int kClientHeightPx = 292;
constexpr int kMarginPx = 12;
constexpr int kMonitorTopPx = 10;
constexpr int kRowHeightPx = 24;
constexpr int kListTopPx = 190;
constexpr int kOptionsTopPx = 224;
constexpr int kButtonsTopPx = 258;
constexpr int kButtonWidthPx = 80;

// The host's window and what it holds. Attached to the main window by
// WinMain once the window exists; no message carries it.
struct Host {
    HWND main = nullptr;
    HWND area = nullptr;
    HWND list = nullptr;
    HWND minutes = nullptr;
    HWND spin = nullptr;
    HWND secure = nullptr;
    HBITMAP monitor = nullptr;  // the framework's picture (left half) and mask (right half)
    POINT monitorAt = {};
    std::vector<host::SaverEntry> savers;
    std::unique_ptr<host::PreviewSlot> preview;
};

Host* HostOf(HWND window)
{
    return reinterpret_cast<Host*>(GetWindowLongPtrA(window, 0));
}

// The screen of the monitor picture, from the framework's corner points.
RECT MonitorScreen()
{
    char corners[64] = {};
    ScreenLayout layout{};
    layout.screenRect = {16, 17, 169, 130};
    if (LoadStringA(g_instance, IDS_SCREEN_CORNERS, corners, sizeof corners) > 0)
        layout = ScanScreenCorners(corners, SIZE{1, 1}, layout);
    return layout.screenRect;
}

std::string SelectedPath(const Host& host)
{
    const LRESULT index = SendMessageA(host.list, CB_GETCURSEL, 0, 0);
    if (index < 0 || static_cast<std::size_t>(index) >= host.savers.size())
        return {};
    return host.savers[static_cast<std::size_t>(index)].path;
}

unsigned MinutesShown(const Host& host)
{
    char text[16] = {};
    GetWindowTextA(host.minutes, text, sizeof text);
    return host::MinutesFromText(text);
}

void StartWith(const std::string& path, const std::string& commandLine)
{
    if (path.empty())
        return;
    // The saver may put its own window in front (its settings, for one).
    AllowSetForegroundWindow(ASFW_ANY);
    OwnedHandle process(host::StartSaver(path, commandLine));
}

// --- Handlers ----------------------------------------------------------------

void SaverSelected(Host& host)
{
    const std::string path = SelectedPath(host);
    if (!path.empty())
        host.preview->Start(path);
}

void Apply(Host& host)
{
    host::DesktopValues values;
    values.saver = SelectedPath(host);
    values.minutes = MinutesShown(host);
    values.secure = SendMessageA(host.secure, BM_GETCHECK, 0, 0) == BST_CHECKED;
    SetWindowTextA(host.minutes, std::to_string(values.minutes).c_str());
    host::ApplyDesktopValues(values);
}

void Command(Host& host, WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    // Only what our own controls say: other programs may post anything.
    const HWND control = GetDlgItem(host.main, id);
    if (!control || reinterpret_cast<HWND>(lParam) != control)
        return;
    const auto window = reinterpret_cast<std::uintptr_t>(host.main);
    switch (id) {
    case kSaverList:
        if (code == CBN_SELCHANGE)
            SaverSelected(host);
        break;
    case kSettingsButton:
        if (code == BN_CLICKED)
            StartWith(SelectedPath(host), host::SettingsCommand(SelectedPath(host), window));
        break;
    case kPreviewButton:
        if (code == BN_CLICKED)
            StartWith(SelectedPath(host), host::SaverCommand(SelectedPath(host)));
        break;
    case kPasswordButton:
        if (code == BN_CLICKED)
            StartWith(SelectedPath(host), host::PasswordCommand(SelectedPath(host), window));
        break;
    case kApplyButton:
        if (code == BN_CLICKED)
            Apply(host);
        break;
    default:
        break;
    }
}

void Paint(Host& host)
{
    PaintScope paint(host.main);
    BITMAP info = {};
    if (!host.monitor || !GetObjectA(host.monitor, sizeof info, &info))
        return;
    const int width = info.bmWidth / 2;
    OwnedMemoryDC memory(CreateCompatibleDC(paint.Dc()));
    if (!memory)
        return;
    SelectionSlot slot(memory.Get());
    slot.Select(host.monitor);
    // The mask (white where the picture is transparent) first, then the
    // picture over it.
    BitBlt(paint.Dc(), host.monitorAt.x, host.monitorAt.y, width, info.bmHeight, memory.Get(), width, 0, SRCAND);
    BitBlt(paint.Dc(), host.monitorAt.x, host.monitorAt.y, width, info.bmHeight, memory.Get(), 0, 0, SRCPAINT);
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Host* host = HostOf(window);
    if (!host)
        return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case WM_COMMAND:
        Command(*host, wParam, lParam);
        return 0;
    case WM_TIMER:
        if (wParam == kWatchTimer)
            host->preview->Watch();
        return 0;
    case WM_PAINT:
        Paint(*host);
        return 0;
    case WM_CLOSE:
        // The preview ends before its area goes, so that its saver ends as
        // a preview ends: by its window closing.
        host->preview->End();
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        KillTimer(window, kWatchTimer);
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// The preview area: black, with a short line when it holds no preview.
LRESULT CALLBACK AreaProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PaintScope paint(window);
        RECT client = {};
        GetClientRect(window, &client);
        FillRect(paint.Dc(), &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        char text[128] = {};
        if (GetWindowTextA(window, text, sizeof text) > 0) {
            SelectionSlot font(paint.Dc(), OBJ_FONT);
            font.Select(GetStockObject(DEFAULT_GUI_FONT));
            SetBkMode(paint.Dc(), TRANSPARENT);
            SetTextColor(paint.Dc(), RGB(255, 255, 255));
            InflateRect(&client, -4, -4);
            DrawTextA(paint.Dc(), text, -1, &client, DT_CENTER | DT_VCENTER | DT_WORDBREAK);
        }
        return 0;
    }
    if (message == WM_ERASEBKGND)
        return 1;
    return DefWindowProcA(window, message, wParam, lParam);
}

bool RegisterClasses()
{
    WNDCLASSA hostClass = {};
    hostClass.lpfnWndProc = HostProc;
    hostClass.cbWndExtra = sizeof(Host*);
    hostClass.hInstance = g_instance;
    hostClass.hIcon = LoadIconA(g_instance, MAKEINTRESOURCEA(IDI_FRAMEWORK));
    hostClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // the arrow
    hostClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    hostClass.lpszClassName = kHostClass;
    WNDCLASSA areaClass = {};
    areaClass.lpfnWndProc = AreaProc;
    areaClass.hInstance = g_instance;
    areaClass.hCursor = hostClass.hCursor;
    areaClass.lpszClassName = kAreaClass;
    return RegisterClassA(&hostClass) && RegisterClassA(&areaClass);
}

HWND MakeControl(const Host& host, const char* className, const char* text, DWORD style, int id, int x, int y,
                 int width, int height)
{
    HWND control = CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, host.main,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), g_instance, nullptr);
    if (control)
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return control;
}

// The area first, so that it is the main window's first child; then the
// controls below the monitor.
bool MakeChildren(Host& host)
{
    host.monitor = LoadBitmapA(g_instance, MAKEINTRESOURCEA(IDB_MONITOR));
    BITMAP info = {};
    const int monitorWidth = host.monitor && GetObjectA(host.monitor, sizeof info, &info) ? info.bmWidth / 2 : 184;
    host.monitorAt = {(kClientWidthPx - monitorWidth) / 2, kMonitorTopPx};
    RECT screen = MonitorScreen();
    OffsetRect(&screen, host.monitorAt.x, host.monitorAt.y);
    host.area = CreateWindowExA(0, kAreaClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, screen.left, screen.top,
                                screen.right - screen.left, screen.bottom - screen.top, host.main, nullptr,
                                g_instance, nullptr);
    if (!host.area)
        return false;
    host.preview = std::make_unique<host::PreviewSlot>(host.area);

    const int right = kClientWidthPx - kMarginPx;
    host.list = MakeControl(host, WC_COMBOBOXA, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP,
                            kSaverList, kMarginPx, kListTopPx, right - 2 * kButtonWidthPx - 2 * 6 - kMarginPx, 200);
    MakeControl(host, WC_BUTTONA, "Se&ttings...", BS_PUSHBUTTON | WS_TABSTOP, kSettingsButton,
                right - 2 * kButtonWidthPx - 6, kListTopPx - 1, kButtonWidthPx, kRowHeightPx);
    MakeControl(host, WC_BUTTONA, "Pre&view", BS_PUSHBUTTON | WS_TABSTOP, kPreviewButton, right - kButtonWidthPx,
                kListTopPx - 1, kButtonWidthPx, kRowHeightPx);
    MakeControl(host, WC_STATICA, "&Wait", SS_LEFT, kWaitLabel, kMarginPx, kOptionsTopPx + 4, 30, 16);
    host.minutes = MakeControl(host, WC_EDITA, "", ES_NUMBER | ES_RIGHT | WS_BORDER | WS_TABSTOP | WS_GROUP,
                               kMinutesEdit, kMarginPx + 32, kOptionsTopPx, 52, 22);
    host.spin = CreateWindowExA(0, UPDOWN_CLASSA, "",
                                WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS |
                                    UDS_NOTHOUSANDS,
                                0, 0, 0, 0, host.main, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kMinutesSpin)),
                                g_instance, nullptr);
    SendMessageA(host.spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(host.minutes), 0);
    SendMessageA(host.spin, UDM_SETRANGE32, host::kMinMinutes, host::kMaxMinutes);
    SendMessageA(host.minutes, EM_LIMITTEXT, 4, 0);
    MakeControl(host, WC_STATICA, "minutes", SS_LEFT, kMinutesLabel, kMarginPx + 90, kOptionsTopPx + 4, 50, 16);
    host.secure = MakeControl(host, WC_BUTTONA, "On &resume, password protect", BS_AUTOCHECKBOX | WS_TABSTOP,
                              kSecureCheck, kMarginPx + 150, kOptionsTopPx + 2, right - kMarginPx - 150, 20);
    MakeControl(host, WC_BUTTONA, "&Password...", BS_PUSHBUTTON | WS_TABSTOP, kPasswordButton, kMarginPx,
                kButtonsTopPx, kButtonWidthPx + 10, kRowHeightPx);
    MakeControl(host, WC_BUTTONA, "&Apply", BS_PUSHBUTTON | WS_TABSTOP, kApplyButton, right - kButtonWidthPx,
                kButtonsTopPx, kButtonWidthPx, kRowHeightPx);
    // Whatever the system does with new siblings, the area stays in front.
    SetWindowPos(host.area, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return host.list && host.minutes && host.secure;
}

// Fills the controls from the stored values and the savers found; `wanted`
// (from the command line) is selected when it is a saver, else the current
// choice. True when `wanted` was selected.
bool FillControls(Host& host, const std::string& wanted)
{
    const host::DesktopValues values = host::ReadDesktopValues();
    const std::string wantedPath = wanted.empty() ? std::string() : host::FullPath(wanted);
    host.savers = host::FindSavers({values.saver, wantedPath});
    for (const host::SaverEntry& saver : host.savers)
        SendMessageA(host.list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(saver.name.c_str()));
    // The list is not sorted by the control: its order is the savers' order.
    bool selectedWanted = false;
    std::optional<std::size_t> index;
    if (!wantedPath.empty())
        index = host::IndexOfPath(host.savers, wantedPath);
    selectedWanted = index.has_value();
    if (!index && !values.saver.empty())
        index = host::IndexOfPath(host.savers, host::FullPath(values.saver));
    if (index)
        SendMessageA(host.list, CB_SETCURSEL, *index, 0);
    SendMessageA(host.spin, UDM_SETPOS32, 0, values.minutes);
    SetWindowTextA(host.minutes, std::to_string(values.minutes).c_str());
    SendMessageA(host.secure, BM_SETCHECK, values.secure ? BST_CHECKED : BST_UNCHECKED, 0);
    return selectedWanted;
}

// A host runs already: bring it to the front. True when one was found.
bool FrontRunningHost(DWORD waitMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND running = FindWindowA(kHostClass, nullptr)) {
            if (IsIconic(running))
                ShowWindow(running, SW_RESTORE);
            SetForegroundWindow(running);
            return true;
        }
        if (GetTickCount() - start >= waitMs)
            return false;
        Sleep(50);
    }
}

int RunMessages(HWND main)
{
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        // A timer message with a procedure in it could come from anyone.
        if (message.message == WM_TIMER && message.lParam != 0)
            continue;
        if (IsDialogMessageA(main, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    g_instance = instance;
    const std::string wanted = host::FileArgument(GetCommandLineA());

    OwnedHandle single(CreateMutexA(nullptr, FALSE, kSingleHostMutex));
    if (GetLastError() == ERROR_ALREADY_EXISTS || FindWindowA(kHostClass, nullptr)) {
        FrontRunningHost(kFirstHostWaitMs);
        return 0;
    }

    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    if (!RegisterClasses())
        return 1;

    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    RECT frame = {0, 0, kClientWidthPx, kClientHeightPx};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    Host host;
    host.main = CreateWindowExA(0, kHostClass, kTitle, style, CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                                frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    if (!host.main)
        return 1;
    OwnedBitmap monitor;
    const bool made = MakeChildren(host);
    monitor.Reset(host.monitor);
    if (!made) {
        DestroyWindow(host.main);
        return 1;
    }
    SetWindowLongPtrA(host.main, 0, reinterpret_cast<LONG_PTR>(&host));
    const bool previewWanted = FillControls(host, wanted);
    SetTimer(host.main, kWatchTimer, kWatchPeriodMs, nullptr);
    ShowWindow(host.main, show == SW_HIDE ? SW_SHOWNORMAL : show);
    UpdateWindow(host.main);
    SetFocus(host.list);
    // A saver named on the command line is selected as the user would select
    // it. Without one no preview starts: a saver that started the host with
    // "/p Tevrin" puts its own preview in the area.
    if (previewWanted)
        SaverSelected(host);
    const int result = RunMessages(host.main);
    return result;
}
