// Tevrin, the preview host: a small screensaver control panel. It shows the
// preview of the selected saver inside a picture of a monitor, lists the
// savers installed, opens a saver's settings, preview and password, and
// applies the choice with its wait and password setting as the system
// stores them. A saver started with "/p Tevrin" starts it (or finds it
// running) and shows its preview in the area, the first child of the main
// window.
//
// Other programs on the desktop can send and post anything to these windows
// and change their state. So the values to apply live in this process's
// memory and change only on notifications that the controls send on this
// thread; posted commands and timer messages with a procedure are dropped
// before any loop dispatches them.
#include "config/monitor_control.h"
#include "framework/owned.h"
#include "host/host_logic.h"
#include "host/host_system.h"
#include "host/preview_slot.h"
#include "resources/zorvik_res.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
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
constexpr char kNoneName[] = "(None)";

// Control identifiers; the test and benchmark programs use the same numbers.
enum ControlId : int {
    kOkButton = IDOK,
    kCancelButton = IDCANCEL,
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
    kStatusLine = 111,
    kSaverLabel = 112,
};

// Messages the host posts itself. Anyone may post them too: each only makes
// the host look at what it keeps in its own memory.
constexpr UINT kSaversFoundMessage = WM_APP + 1;
constexpr UINT kOpenPendingMessage = WM_APP + 2;

// The system's own timer message for controls (caret, scrolling).
constexpr UINT kSystemTimer = 0x0118;

constexpr UINT_PTR kWatchTimer = 1;
constexpr UINT kWatchPeriodMs = 100;
// The start's preview, once the window has waited for input the first time.
constexpr UINT_PTR kFirstPreviewTimer = 2;
// How long a second start waits for the first host's window to appear.
constexpr DWORD kFirstHostWaitMs = 5000;
constexpr DWORD kCopyDataWaitMs = 5000;
// How long a closing host waits for its previews beyond their own limit.
constexpr DWORD kClosingSlackMs = 2000;
constexpr std::size_t kMostPendingFiles = 8;

// Layout in dialog units of the window's font (4 across a character, 8 down
// a line), as the system's own dialogs are laid out.
constexpr int kMarginDu = 7;
constexpr int kGapDu = 4;
constexpr int kButtonWidthDu = 50;
constexpr int kButtonHeightDu = 14;
constexpr int kEditHeightDu = 12;
constexpr int kLabelHeightDu = 8;
constexpr int kMinutesWidthDu = 28;
constexpr int kListMinWidthDu = 120;

const char* StatusMinutesText()
{
    return "Enter a number of minutes from 1 to 9999.";
}

// The savers found by the scan that runs beside the window; the thread owns
// one reference, the host the other.
struct Scan {
    std::vector<std::string> extra;
    std::vector<host::SaverEntry> found;
    HWND notify = nullptr;
    std::atomic<bool> done{false};  // set once `found` is complete
};

struct Host {
    HWND main = nullptr;
    HWND area = nullptr;
    HWND list = nullptr;
    HWND minutesEdit = nullptr;
    HWND spin = nullptr;
    HWND secureCheck = nullptr;
    HWND settingsButton = nullptr;
    HWND previewButton = nullptr;
    HWND passwordButton = nullptr;
    HWND applyButton = nullptr;
    HWND okButton = nullptr;
    HWND cancelButton = nullptr;
    HWND status = nullptr;
    HWND focus = nullptr;  // the control that had the focus when the window was left
    std::vector<HWND> labels;
    OwnedBitmap monitor;  // the framework's picture (left half) and mask (right half)
    Owned<HFONT, DeleteObject> font;
    SIZE baseUnits = {6, 13};
    POINT monitorAt = {};
    SIZE monitorSize = {184, 170};

    // The list: "(None)" first, then the savers.
    std::vector<host::SaverEntry> savers;
    // What the window shows, as far as this thread's own controls said it.
    host::ShownValues shown;
    host::DesktopValues stored;
    std::string statusText;
    bool statusIsMinutes = false;
    bool closing = false;
    bool asking = false;  // the question before closing is up
    bool firstPreviewDue = false;  // the start's preview waits for its timer
    DWORD closingTick = 0;

    std::unique_ptr<host::PreviewSlot> preview;
    OwnedHandle scanThread;
    std::shared_ptr<Scan> scan;
    std::vector<std::string> pendingFiles;
};

Host* g_host;  // the one host of this process; set while its window lives
HHOOK g_filter;

// --- Trust ---------------------------------------------------------------------

// Every message this thread takes from its queue, in any loop (its own, a
// message box's, a menu's), passes here first. Commands are never posted by
// the controls, so a posted one comes from someone else; a timer message
// with a procedure would make the dispatch call that address.
LRESULT CALLBACK FilterQueue(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION) {
        MSG& message = *reinterpret_cast<MSG*>(lParam);
        const bool timerWithProcedure =
            (message.message == WM_TIMER || message.message == kSystemTimer) && message.lParam != 0;
        if (timerWithProcedure || message.message == WM_COMMAND) {
            message.message = WM_NULL;
            message.wParam = 0;
            message.lParam = 0;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// True when a control's notification came from this thread: not sent by
// another thread or program (the queue filter has dropped posted ones).
bool FromThisThread()
{
    return InSendMessageEx(nullptr) == ISMEX_NOSEND;
}

// --- Values and the window's state ---------------------------------------------

std::wstring Wide(const std::string& text, UINT codePage = CP_ACP)
{
    const int length = MultiByteToWideChar(codePage, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(length > 0 ? static_cast<std::size_t>(length) : 1, L'\0');
    if (length > 0)
        MultiByteToWideChar(codePage, 0, text.c_str(), -1, wide.data(), length);
    wide.resize(wide.size() - 1);
    return wide;
}

void SetStatus(Host& host, const std::string& text, bool aboutMinutes = false)
{
    host.statusText = text;
    host.statusIsMinutes = aboutMinutes;
    SetWindowTextA(host.status, text.c_str());
}

std::optional<std::size_t> IndexOfShownSaver(const Host& host)
{
    if (!host.shown.saver)
        return std::nullopt;
    return host::IndexOfPath(host.savers, *host.shown.saver);
}

bool SaverChosen(const Host& host)
{
    return host.shown.saver && !host.shown.saver->empty();
}

void UpdateButtons(Host& host)
{
    const bool canApply = host::CanApply(host.stored, host.shown);
    EnableWindow(host.applyButton, canApply);
    EnableWindow(host.okButton, canApply);
    const bool chosen = SaverChosen(host);
    EnableWindow(host.settingsButton, chosen);
    EnableWindow(host.previewButton, chosen);
    EnableWindow(host.passwordButton, chosen);
}

// Puts the controls in line with what the host keeps: another program may
// have changed what they show.
void ShowKeptValues(Host& host)
{
    const std::optional<std::size_t> index = IndexOfShownSaver(host);
    SendMessageA(host.list, CB_SETCURSEL, index ? static_cast<WPARAM>(*index) : static_cast<WPARAM>(-1), 0);
    SendMessageA(host.secureCheck, BM_SETCHECK, host.shown.secure ? BST_CHECKED : BST_UNCHECKED, 0);
    UpdateButtons(host);
}

// Fills the list from the savers known; the shown choice stays selected.
void FillList(Host& host, std::vector<host::SaverEntry> savers)
{
    savers.insert(savers.begin(), host::SaverEntry{"", kNoneName});
    host.savers = std::move(savers);
    SendMessageA(host.list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(host.list, CB_RESETCONTENT, 0, 0);
    for (const host::SaverEntry& saver : host.savers)
        SendMessageA(host.list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(saver.name.c_str()));
    SendMessageA(host.list, WM_SETREDRAW, TRUE, 0);
    // The dropped list is as wide as its longest name.
    OwnedMemoryDC dc(CreateCompatibleDC(nullptr));
    int widest = 0;
    if (dc) {
        SelectionSlot font(dc.Get(), OBJ_FONT);
        font.Select(host.font.Get());
        for (const host::SaverEntry& saver : host.savers) {
            SIZE size = {};
            GetTextExtentPoint32A(dc.Get(), saver.name.c_str(), static_cast<int>(saver.name.size()), &size);
            widest = std::max<int>(widest, size.cx);
        }
    }
    SendMessageA(host.list, CB_SETDROPPEDWIDTH,
                 widest + GetSystemMetrics(SM_CXVSCROLL) + 4 * GetSystemMetrics(SM_CXEDGE) + host.baseUnits.cx, 0);
    ShowKeptValues(host);
}

// Adds a saver file to the list when it is a program and not listed yet;
// its index, or none.
std::optional<std::size_t> Adopt(Host& host, const std::string& path)
{
    if (auto index = host::IndexOfPath(host.savers, path))
        return index;
    const std::optional<std::string> name = host::SaverName(path);
    if (!name)
        return std::nullopt;
    std::vector<host::SaverEntry> savers(host.savers.begin() + 1, host.savers.end());
    savers.push_back({path, *name});
    FillList(host, host::OrderedSavers(std::move(savers)));
    return host::IndexOfPath(host.savers, path);
}

std::string NameOf(const Host& host, const std::string& path)
{
    const std::optional<std::size_t> index = host::IndexOfPath(host.savers, path);
    return index ? host.savers[*index].name : host::FileTitle(path);
}

// One line for the status: `before`, the name in quotes, `after`.
std::string Quoting(const char* before, const std::string& name, const char* after)
{
    std::string line = before;
    line += '"';
    line += name;
    line += '"';
    line += after;
    return line;
}

void SayNotStarted(Host& host, const std::string& path, DWORD error)
{
    const std::string after = " (error " + std::to_string(error) + ").";
    SetStatus(host, Quoting("Could not start ", NameOf(host, path), after.c_str()));
}

// --- Previews and starts ---------------------------------------------------------

void PreviewShown(Host& host)
{
    host.firstPreviewDue = false;
    if (!host.shown.saver) {
        host.preview->End(host::AreaNote::NoSaver);
        return;
    }
    if (host.shown.saver->empty()) {
        host.preview->End(host::AreaNote::NoSaver);
        return;
    }
    const DWORD error = host.preview->Start(*host.shown.saver);
    if (error != ERROR_SUCCESS)
        SayNotStarted(host, *host.shown.saver, error);
}

void StartWith(Host& host, const std::string& option)
{
    if (!SaverChosen(host))
        return;
    // The saver may put its own window in front (its settings, for one).
    AllowSetForegroundWindow(ASFW_ANY);
    const desktop::SaverStart start = desktop::StartSaver(*host.shown.saver, option);
    if (!start.process)
        SayNotStarted(host, *host.shown.saver, start.error);
}

// A preview of another program arrived in the area: its saver is the one
// selected now.
void PreviewArrived(Host& host, DWORD process)
{
    const std::string path = host::ProcessPath(process);
    if (path.empty())
        return;
    if (const std::optional<std::size_t> index = Adopt(host, path)) {
        host.shown.saver = host.savers[*index].path;
        ShowKeptValues(host);
    }
}

// --- Apply, OK, Cancel, closing ----------------------------------------------------

// True when the values were written (or nothing needed writing).
bool Apply(Host& host)
{
    if (!host.shown.minutes) {
        SetStatus(host, StatusMinutesText(), true);
        return false;
    }
    if (!host::CanApply(host.stored, host.shown))
        return true;
    const LONG error = host::ApplyDesktopValues(host.shown);
    if (error != ERROR_SUCCESS) {
        SetStatus(host, "The settings could not be saved (error " + std::to_string(error) + ").");
        return false;
    }
    host.stored.minutes = *host.shown.minutes;
    host.stored.secure = host.shown.secure;
    if (host.shown.saver)
        host.stored.saver = *host.shown.saver;
    SetStatus(host, "The settings were applied.");
    UpdateButtons(host);
    return true;
}

bool Changed(const Host& host)
{
    return !host.shown.minutes || host::CanApply(host.stored, host.shown);
}

// Ends the previews and closes the window once they have gone.
void BeginClosing(Host& host)
{
    if (host.closing)
        return;
    host.closing = true;
    host.closingTick = GetTickCount();
    ShowWindow(host.main, SW_HIDE);
    // The preview ends before its area goes, so that its saver ends as a
    // preview ends: by its window closing.
    host.preview->End();
    if (!host.preview->Ending())
        DestroyWindow(host.main);
}

// Closing with changes asks first.
void CloseAsked(Host& host)
{
    if (host.asking || host.closing)
        return;
    if (!Changed(host)) {
        BeginClosing(host);
        return;
    }
    host.asking = true;
    const int answer = MessageBoxA(host.main, "Apply the changes to the screen saver settings before closing?",
                                   kTitle, MB_YESNOCANCEL | MB_ICONQUESTION);
    host.asking = false;
    if (answer == IDCANCEL || answer == 0)
        return;
    if (answer == IDYES && !Apply(host))
        return;
    BeginClosing(host);
}

// --- Commands ------------------------------------------------------------------

void MinutesEdited(Host& host)
{
    char text[32] = {};
    GetWindowTextA(host.minutesEdit, text, sizeof text);
    host.shown.minutes = host::MinutesFromText(text);
    if (!host.shown.minutes)
        SetStatus(host, StatusMinutesText(), true);
    else if (host.statusIsMinutes)
        SetStatus(host, "");
    UpdateButtons(host);
}

void Command(Host& host, WPARAM wParam, LPARAM lParam)
{
    // Only what our own controls say on this thread.
    if (!FromThisThread())
        return;
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    const HWND control = reinterpret_cast<HWND>(lParam);
    if (control == host.list && id == kSaverList) {
        if (code == CBN_SELCHANGE) {
            const LRESULT index = SendMessageA(host.list, CB_GETCURSEL, 0, 0);
            if (index >= 0 && static_cast<std::size_t>(index) < host.savers.size()) {
                host.shown.saver = host.savers[static_cast<std::size_t>(index)].path;
                if (!host.statusIsMinutes)
                    SetStatus(host, "");
                UpdateButtons(host);
                PreviewShown(host);
            }
        }
        return;
    }
    if (control == host.minutesEdit && id == kMinutesEdit) {
        if (code == EN_CHANGE)
            MinutesEdited(host);
        return;
    }
    if (code != BN_CLICKED)
        return;
    const auto window = reinterpret_cast<std::uintptr_t>(host.main);
    // Enter and Escape come from the dialog keys with no control.
    if (id == kOkButton && (control == host.okButton || control == nullptr)) {
        if (IsWindowEnabled(host.okButton) && host::CanApply(host.stored, host.shown) && Apply(host))
            BeginClosing(host);
    } else if (id == kCancelButton && (control == host.cancelButton || control == nullptr)) {
        BeginClosing(host);
    } else if (control == host.applyButton && id == kApplyButton) {
        Apply(host);
    } else if (control == host.secureCheck && id == kSecureCheck) {
        host.shown.secure = !host.shown.secure;
        SendMessageA(host.secureCheck, BM_SETCHECK, host.shown.secure ? BST_CHECKED : BST_UNCHECKED, 0);
        UpdateButtons(host);
    } else if (control == host.settingsButton && id == kSettingsButton) {
        StartWith(host, "/c:" + std::to_string(window));
    } else if (control == host.previewButton && id == kPreviewButton) {
        StartWith(host, "/s");
    } else if (control == host.passwordButton && id == kPasswordButton) {
        StartWith(host, "/a " + std::to_string(window));
    }
}

// --- Savers found, files handed over ------------------------------------------------

SIZE Layout(Host& host);
void FitWindow(const Host& host, SIZE client);

DWORD WINAPI ScanSavers(void* parameter)
{
    std::unique_ptr<std::shared_ptr<Scan>> scan(static_cast<std::shared_ptr<Scan>*>(parameter));
    (*scan)->found = host::FindSavers((*scan)->extra);
    (*scan)->done = true;
    PostMessageA((*scan)->notify, kSaversFoundMessage, 0, 0);
    return 0;
}

void SaversFound(Host& host)
{
    // Only a finished scan has left its results.
    if (!host.scan || !host.scan->done)
        return;
    host.scanThread.Reset();
    std::vector<host::SaverEntry> found = std::move(host.scan->found);
    host.scan.reset();
    // Savers adopted meanwhile (a preview that arrived, a file handed over)
    // stay listed.
    for (std::size_t i = 1; i < host.savers.size(); ++i)
        found.push_back(host.savers[i]);
    FillList(host, host::OrderedSavers(std::move(found)));
    // A longer name widens the list, and the window with it.
    FitWindow(host, Layout(host));
    InvalidateRect(host.main, nullptr, TRUE);
}

void OpenFile(Host& host, const std::string& path)
{
    const std::optional<std::size_t> index = Adopt(host, path);
    if (!index) {
        SetStatus(host, Quoting("", host::FileTitle(path), " is not a screen saver."));
        return;
    }
    host.shown.saver = host.savers[*index].path;
    ShowKeptValues(host);
    PreviewShown(host);
}

// --- Painting and layout --------------------------------------------------------

void Paint(Host& host)
{
    PaintScope paint(host.main);
    BITMAP info = {};
    if (!host.monitor || !GetObjectA(host.monitor.Get(), sizeof info, &info))
        return;
    const int width = info.bmWidth / 2;
    OwnedMemoryDC memory(CreateCompatibleDC(paint.Dc()));
    if (!memory)
        return;
    SelectionSlot slot(memory.Get());
    slot.Select(host.monitor.Get());
    // The mask (white where the picture is transparent) first, then the
    // picture over it.
    BitBlt(paint.Dc(), host.monitorAt.x, host.monitorAt.y, width, info.bmHeight, memory.Get(), width, 0, SRCAND);
    BitBlt(paint.Dc(), host.monitorAt.x, host.monitorAt.y, width, info.bmHeight, memory.Get(), 0, 0, SRCPAINT);
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Host* host = g_host && g_host->main == window ? g_host : nullptr;
    if (!host)
        return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case WM_COMMAND:
        Command(*host, wParam, lParam);
        return 0;
    case WM_TIMER:
        if (wParam == kFirstPreviewTimer) {
            KillTimer(window, kFirstPreviewTimer);
            if (host->firstPreviewDue && !host->closing)
                PreviewShown(*host);
            return 0;
        }
        if (wParam == kWatchTimer) {
            if (const DWORD arrived = host->preview->Watch(); arrived && !host->closing)
                PreviewArrived(*host, arrived);
            if (host->closing && (!host->preview->Ending() ||
                                  GetTickCount() - host->closingTick >= host::kPreviewEndLimitMs + kClosingSlackMs))
                DestroyWindow(window);
        }
        return 0;
    case WM_COPYDATA: {
        // From a second start, or from anyone: checked before it is kept.
        const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!record || host->pendingFiles.size() >= kMostPendingFiles)
            return FALSE;
        const std::optional<std::string> path =
            host::PathFromCopyData(static_cast<std::uint32_t>(record->dwData), record->lpData, record->cbData);
        if (!path)
            return FALSE;
        host->pendingFiles.push_back(*path);
        PostMessageA(window, kOpenPendingMessage, 0, 0);
        return TRUE;
    }
    case kOpenPendingMessage: {
        std::vector<std::string> files = std::move(host->pendingFiles);
        host->pendingFiles.clear();
        for (const std::string& file : files)
            OpenFile(*host, file);
        return 0;
    }
    case kSaversFoundMessage:
        SaversFound(*host);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            const HWND focus = GetFocus();
            if (focus && IsChild(window, focus))
                host->focus = focus;
        } else {
            SetFocus(host->focus && IsChild(window, host->focus) ? host->focus : host->list);
        }
        return 0;
    case WM_NEXTDLGCTL: {
        // The dialog keys (Tab, the underlined letters) move the focus
        // through here, as in a dialog; it only ever moves the focus.
        HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                     : GetNextDlgTabItem(window, GetFocus(), wParam != 0);
        if (target && IsChild(window, target)) {
            SetFocus(target);
            if (SendMessageA(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
                SendMessageA(target, EM_SETSEL, 0, -1);
        }
        return 0;
    }
    case WM_PAINT:
        Paint(*host);
        return 0;
    case WM_CLOSE:
        CloseAsked(*host);
        return 0;
    case WM_DESTROY:
        KillTimer(window, kWatchTimer);
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// The preview area: black, with a short line only while no preview is in it.
LRESULT CALLBACK AreaProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PaintScope paint(window);
        RECT client = {};
        GetClientRect(window, &client);
        FillRect(paint.Dc(), &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        const host::AreaNote note = g_host && g_host->preview ? g_host->preview->Note() : host::AreaNote::None;
        if (host::AreaShowsNote(note, GetWindow(window, GW_CHILD) != nullptr)) {
            const std::wstring text = Wide(host::AreaNoteText(note), CP_UTF8);
            SelectionSlot font(paint.Dc(), OBJ_FONT);
            font.Select(g_host->font.Get());
            SetBkMode(paint.Dc(), TRANSPARENT);
            SetTextColor(paint.Dc(), RGB(255, 255, 255));
            InflateRect(&client, -4, -4);
            // Centred as a block: measured first, then placed.
            RECT measured = client;
            DrawTextW(paint.Dc(), text.c_str(), -1, &measured, DT_CENTER | DT_WORDBREAK | DT_CALCRECT);
            const int height = measured.bottom - measured.top;
            client.top += std::max<int>(0, (client.bottom - client.top - height) / 2);
            DrawTextW(paint.Dc(), text.c_str(), -1, &client, DT_CENTER | DT_WORDBREAK);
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

// The system's font for dialogs and messages, and its dialog base units.
void ChooseFont(Host& host)
{
    NONCLIENTMETRICSA metrics = {};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        host.font.Reset(CreateFontIndirectA(&metrics.lfMessageFont));
    if (!host.font)
        host.font.Reset(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    OwnedMemoryDC dc(CreateCompatibleDC(nullptr));
    if (!dc)
        return;
    SelectionSlot font(dc.Get(), OBJ_FONT);
    font.Select(host.font.Get());
    TEXTMETRICA text = {};
    SIZE letters = {};
    constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    if (GetTextMetricsA(dc.Get(), &text) && GetTextExtentPoint32A(dc.Get(), kLetters, 52, &letters))
        host.baseUnits = {(letters.cx / 26 + 1) / 2, text.tmHeight};
}

int Du(const Host& host, int units, bool across)
{
    return MulDiv(units, across ? host.baseUnits.cx : host.baseUnits.cy, across ? 4 : 8);
}

int TextWidth(const Host& host, const char* text)
{
    OwnedMemoryDC dc(CreateCompatibleDC(nullptr));
    if (!dc)
        return 0;
    SelectionSlot font(dc.Get(), OBJ_FONT);
    font.Select(host.font.Get());
    RECT measured = {0, 0, 0, 0};
    DrawTextA(dc.Get(), text, -1, &measured, DT_CALCRECT | DT_SINGLELINE);
    return measured.right - measured.left;
}

HWND MakeControl(Host& host, const char* className, const char* text, DWORD style, int id)
{
    HWND control = CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, host.main,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), g_instance, nullptr);
    if (control)
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(host.font.Get()), FALSE);
    return control;
}

// Places every control from the font's measures; returns the client size.
SIZE Layout(Host& host)
{
    const int margin = Du(host, kMarginDu, true);
    const int gap = Du(host, kGapDu, true);
    const int buttonHeight = Du(host, kButtonHeightDu, false);
    const int editHeight = Du(host, kEditHeightDu, false);
    const int labelHeight = Du(host, kLabelHeightDu, false);
    const int edge = GetSystemMetrics(SM_CXEDGE);
    const int padding = 2 * Du(host, 4, true);  // room beside a button's text
    auto buttonWidth = [&](const char* text) {
        return std::max(Du(host, kButtonWidthDu, true), TextWidth(host, text) + padding);
    };
    auto labelWidth = [&](const char* text) { return TextWidth(host, text) + edge; };

    // Row of the list: its label, the list, Settings and Preview.
    const int settingsWidth = buttonWidth("Se&ttings...");
    const int previewWidth = buttonWidth("Pre&view");
    int listWidth = Du(host, kListMinWidthDu, true);
    for (const host::SaverEntry& saver : host.savers)
        listWidth = std::max(listWidth, TextWidth(host, saver.name.c_str()));
    // The arrow, the borders and a little air beside the longest name.
    listWidth += GetSystemMetrics(SM_CXVSCROLL) + 4 * edge + Du(host, 4, true);
    const int saverLabelWidth = labelWidth("&Screen saver:");
    const int listRow = saverLabelWidth + gap + listWidth + gap + settingsWidth + gap + previewWidth;

    // Row of the wait and the password flag.
    const int waitWidth = labelWidth("&Wait");
    const int minutesWidth = Du(host, kMinutesWidthDu, true) + GetSystemMetrics(SM_CXVSCROLL);
    const int unitWidth = labelWidth("minutes");
    const int checkWidth = GetSystemMetrics(SM_CXMENUCHECK) + 2 * edge + Du(host, 3, true) +
                           TextWidth(host, "On &resume, password protect") + edge;
    const int waitRow = waitWidth + gap + minutesWidth + gap + unitWidth + 2 * gap + checkWidth;

    const int okWidth = buttonWidth("OK");
    const int cancelWidth = buttonWidth("Cancel");
    const int applyWidth = buttonWidth("&Apply");
    const int passwordWidth = buttonWidth("&Password...");
    const int buttonRow = passwordWidth + 2 * gap + okWidth + gap + cancelWidth + gap + applyWidth;

    const int width = std::max({listRow, waitRow, buttonRow, static_cast<int>(host.monitorSize.cx)}) + 2 * margin;
    int y = margin;
    host.monitorAt = {(width - host.monitorSize.cx) / 2, y};
    RECT screen = MonitorScreen();
    OffsetRect(&screen, host.monitorAt.x, host.monitorAt.y);
    MoveWindow(host.area, screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top, FALSE);
    y += host.monitorSize.cy + gap;

    const int listHeight = editHeight + Du(host, 2, false);
    const int rowCenter = y + buttonHeight / 2;
    int x = margin;
    MoveWindow(host.labels[0], x, rowCenter - labelHeight / 2, saverLabelWidth, labelHeight, FALSE);
    x += saverLabelWidth + gap;
    // Fills the row up to the buttons.
    const int listRight = width - margin - previewWidth - gap - settingsWidth - gap;
    MoveWindow(host.list, x, rowCenter - listHeight / 2, listRight - x, listHeight + Du(host, 120, false), FALSE);
    MoveWindow(host.settingsButton, listRight + gap, y, settingsWidth, buttonHeight, FALSE);
    MoveWindow(host.previewButton, width - margin - previewWidth, y, previewWidth, buttonHeight, FALSE);
    y += buttonHeight + gap + gap / 2;

    x = margin;
    const int waitCenter = y + editHeight / 2;
    MoveWindow(host.labels[1], x, waitCenter - labelHeight / 2, waitWidth, labelHeight, FALSE);
    x += waitWidth + gap;
    // The spin control takes its room from the right of the box.
    MoveWindow(host.minutesEdit, x, y, minutesWidth, editHeight, FALSE);
    SendMessageA(host.spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(host.minutesEdit), 0);
    x += minutesWidth + gap;
    MoveWindow(host.labels[2], x, waitCenter - labelHeight / 2, unitWidth, labelHeight, FALSE);
    x += unitWidth + 2 * gap;
    MoveWindow(host.secureCheck, width - margin - checkWidth, waitCenter - editHeight / 2, checkWidth, editHeight,
               FALSE);
    y += editHeight + gap + gap / 2;

    MoveWindow(host.status, margin, y, width - 2 * margin, labelHeight + 2, FALSE);
    y += labelHeight + 2 + gap;

    MoveWindow(host.passwordButton, margin, y, passwordWidth, buttonHeight, FALSE);
    x = width - margin - applyWidth;
    MoveWindow(host.applyButton, x, y, applyWidth, buttonHeight, FALSE);
    x -= gap + cancelWidth;
    MoveWindow(host.cancelButton, x, y, cancelWidth, buttonHeight, FALSE);
    x -= gap + okWidth;
    MoveWindow(host.okButton, x, y, okWidth, buttonHeight, FALSE);
    y += buttonHeight + margin;
    return {width, y};
}

// The area first, so that it is the main window's first child; then the
// controls below the monitor.
bool MakeChildren(Host& host)
{
    host.monitor.Reset(LoadBitmapA(g_instance, MAKEINTRESOURCEA(IDB_MONITOR)));
    BITMAP info = {};
    if (host.monitor && GetObjectA(host.monitor.Get(), sizeof info, &info))
        host.monitorSize = {info.bmWidth / 2, info.bmHeight};
    host.area = CreateWindowExA(0, kAreaClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, host.main,
                                nullptr, g_instance, nullptr);
    if (!host.area)
        return false;
    host.preview = std::make_unique<host::PreviewSlot>(host.area);

    host.labels.push_back(MakeControl(host, WC_STATICA, "&Screen saver:", SS_LEFT, kSaverLabel));
    host.list = MakeControl(host, WC_COMBOBOXA, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, kSaverList);
    host.settingsButton = MakeControl(host, WC_BUTTONA, "Se&ttings...", BS_PUSHBUTTON | WS_TABSTOP, kSettingsButton);
    host.previewButton = MakeControl(host, WC_BUTTONA, "Pre&view", BS_PUSHBUTTON | WS_TABSTOP, kPreviewButton);
    host.labels.push_back(MakeControl(host, WC_STATICA, "&Wait", SS_LEFT, kWaitLabel));
    host.minutesEdit =
        MakeControl(host, WC_EDITA, "", ES_NUMBER | ES_RIGHT | WS_BORDER | WS_TABSTOP | WS_GROUP, kMinutesEdit);
    host.spin = CreateWindowExA(0, UPDOWN_CLASSA, "",
                                WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS |
                                    UDS_NOTHOUSANDS,
                                0, 0, 0, 0, host.main, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kMinutesSpin)),
                                g_instance, nullptr);
    host.labels.push_back(MakeControl(host, WC_STATICA, "minutes", SS_LEFT, kMinutesLabel));
    host.secureCheck =
        MakeControl(host, WC_BUTTONA, "On &resume, password protect", BS_CHECKBOX | WS_TABSTOP, kSecureCheck);
    host.status = MakeControl(host, WC_STATICA, "", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, kStatusLine);
    host.passwordButton = MakeControl(host, WC_BUTTONA, "&Password...", BS_PUSHBUTTON | WS_TABSTOP, kPasswordButton);
    host.okButton = MakeControl(host, WC_BUTTONA, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, kOkButton);
    host.cancelButton = MakeControl(host, WC_BUTTONA, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, kCancelButton);
    host.applyButton = MakeControl(host, WC_BUTTONA, "&Apply", BS_PUSHBUTTON | WS_TABSTOP, kApplyButton);
    if (!host.list || !host.minutesEdit || !host.spin || !host.secureCheck || !host.status || !host.okButton ||
        !host.cancelButton || !host.applyButton || host.labels.size() != 3)
        return false;
    SendMessageA(host.spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(host.minutesEdit), 0);
    SendMessageA(host.spin, UDM_SETRANGE32, host::kMinMinutes, host::kMaxMinutes);
    SendMessageA(host.minutesEdit, EM_LIMITTEXT, 4, 0);
    // Whatever the system does with new siblings, the area stays in front.
    SetWindowPos(host.area, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return true;
}

// Sizes the window around a client area of that size, where it stands.
void FitWindow(const Host& host, SIZE client)
{
    RECT frame = {0, 0, client.cx, client.cy};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrA(host.main, GWL_STYLE)), FALSE, 0);
    SetWindowPos(host.main, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The values stored, and the savers known without looking through the
// folders: the current choice and the file named on the command line.
void ShowStartValues(Host& host, const std::string& wantedPath)
{
    host.stored = host::ReadDesktopValues();
    std::vector<host::SaverEntry> known;
    for (const std::string& path : {host.stored.saver, wantedPath}) {
        if (path.empty())
            continue;
        const std::string full = host::FullPath(path);
        if (auto name = host::SaverName(full))
            known.push_back({full, *name});
    }
    host.shown.minutes = host.stored.minutes;
    host.shown.secure = host.stored.secure;
    std::optional<std::size_t> index;
    std::vector<host::SaverEntry> ordered = host::OrderedSavers(std::move(known));
    host.savers = ordered;
    if (!wantedPath.empty() && host::IndexOfPath(ordered, wantedPath))
        host.shown.saver = host::FullPath(wantedPath);
    else if (host.stored.saver.empty())
        host.shown.saver = std::string();  // none chosen: "(None)"
    else if (auto stored = host::IndexOfPath(ordered, host::FullPath(host.stored.saver)))
        host.shown.saver = ordered[*stored].path;
    // Otherwise the stored choice is a file that has gone: nothing selected.
    FillList(host, std::move(ordered));
    SendMessageA(host.spin, UDM_SETPOS32, 0, host.stored.minutes);
    SetWindowTextA(host.minutesEdit, std::to_string(host.stored.minutes).c_str());
    host.shown.minutes = host.stored.minutes;
    SetStatus(host, "");
    ShowKeptValues(host);
}

// A host runs already: hand it the file, if any, and bring it to the front.
void HandOver(const std::string& wantedPath)
{
    const DWORD start = GetTickCount();
    HWND running = nullptr;
    while (!(running = FindWindowA(kHostClass, nullptr)) && GetTickCount() - start < kFirstHostWaitMs)
        Sleep(50);
    if (!running)
        return;
    if (!wantedPath.empty()) {
        COPYDATASTRUCT record = {};
        record.dwData = host::kOpenFileTag;
        record.cbData = static_cast<DWORD>(wantedPath.size());
        record.lpData = const_cast<char*>(wantedPath.data());
        DWORD_PTR answer = 0;
        SendMessageTimeoutA(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record), SMTO_ABORTIFHUNG,
                            kCopyDataWaitMs, &answer);
    }
    if (IsIconic(running))
        ShowWindow(running, SW_RESTORE);
    SetForegroundWindow(running);
}

int RunMessages(HWND main)
{
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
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
    const char* commandLine = GetCommandLineA();
    const std::string wanted = host::FileArgument(commandLine);
    const std::string wantedPath = wanted.empty() ? std::string() : host::FullPath(wanted);

    OwnedHandle single(CreateMutexA(nullptr, FALSE, kSingleHostMutex));
    if (GetLastError() == ERROR_ALREADY_EXISTS || FindWindowA(kHostClass, nullptr)) {
        HandOver(wantedPath);
        return 0;
    }

    // Before any window: every loop of this thread goes through the filter.
    g_filter = SetWindowsHookExA(WH_GETMESSAGE, FilterQueue, nullptr, GetCurrentThreadId());
    if (!g_filter)
        return 1;
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    if (!RegisterClasses())
        return 1;

    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    Host host;
    ChooseFont(host);
    host.main = CreateWindowExA(WS_EX_CONTROLPARENT, kHostClass, kTitle, style, CW_USEDEFAULT, CW_USEDEFAULT, 100, 100,
                                nullptr, nullptr, instance, nullptr);
    if (!host.main)
        return 1;
    g_host = &host;
    if (!MakeChildren(host)) {
        DestroyWindow(host.main);
        return 1;
    }
    ShowStartValues(host, wantedPath);
    FitWindow(host, Layout(host));
    SetTimer(host.main, kWatchTimer, kWatchPeriodMs, nullptr);
    ShowWindow(host.main, show == SW_HIDE ? SW_SHOWNORMAL : show);
    UpdateWindow(host.main);
    SetFocus(host.list);
    // The shown saver's preview at once, as soon as the window is ready for
    // input: starting a saver takes about as long as the window itself, and
    // a timer's message comes only once the queue is empty. Without a saver
    // the area says so now. A saver that started the host with "/p Tevrin"
    // puts its own preview in the area instead.
    if (!host::StartedForAPreview(commandLine)) {
        if (host.shown.saver && !host.shown.saver->empty()) {
            host.firstPreviewDue = true;
            SetTimer(host.main, kFirstPreviewTimer, USER_TIMER_MINIMUM, nullptr);
        } else {
            PreviewShown(host);
        }
    }

    // The savers in the folders are looked for beside the window: it is
    // ready for input meanwhile.
    host.scan = std::make_shared<Scan>();
    host.scan->extra = {host.stored.saver, wantedPath};
    host.scan->notify = host.main;
    auto* reference = new std::shared_ptr<Scan>(host.scan);
    host.scanThread.Reset(CreateThread(nullptr, 0, ScanSavers, reference, 0, nullptr));
    if (!host.scanThread)
        delete reference;

    const int result = RunMessages(host.main);
    g_host = nullptr;
    UnhookWindowsHookEx(g_filter);
    return result;
}
