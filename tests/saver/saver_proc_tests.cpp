// The default saver procedure against real saver and preview windows under
// Wine. The windows are made as the program makes them: "QoScreenSaverClass"
// around a client procedure that passes every message on to DefSaverProc,
// through the main entry's window callbacks. The client procedure writes a
// line to the debugger output for each message that matters, so that its
// lines and the framework's log lines (debug mode) fall into one sequence in
// the order they happened; the tests compare that sequence, the window's
// fate and the quit message against tables of what must happen.
#include "config/config_dialog.h"
#include "framework/framework_state.h"
#include "framework/mode_callbacks.h"
#include "framework/saver_windows.h"
#include "framework/zorvik.h"
#include "passwords/fake_components.h"
#include "saver/saver_window_state.h"
#include "saver/timers.h"
#include "support/named_rows.h"
#include "support/framework_prefs.h"
#include "support/registry_value.h"
#include "support/test_constants.h"
#include "support/win32_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

// --- Which blocks the framework frees -----------------------------------------

// The creation record is freed with the framework's own delete; replacing the
// global operators lets a test see the moment a given block goes. Kept out of
// line: each pairs malloc with free only inside itself.
namespace {

using named_rows::PrintTo;
using named_rows::RowName;
void* g_watchedBlock = nullptr;
bool g_watchedBlockFreed = false;

void NoteFree(void* block)
{
    if (block && block == g_watchedBlock)
        g_watchedBlockFreed = true;
}
}  // namespace

__attribute__((noinline)) void* operator new(std::size_t size)
{
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

__attribute__((noinline)) void operator delete(void* block) noexcept
{
    NoteFree(block);
    std::free(block);
}

__attribute__((noinline)) void operator delete(void* block, std::size_t) noexcept
{
    NoteFree(block);
    std::free(block);
}

namespace {

using Texts = std::vector<std::string>;

using testbed::kDesktopKey;
using testbed::kSaversKey;
using testbed::kSheetTitle;
constexpr char kThresholdValue[] = "Mouse Threshold";
constexpr char kDelayValue[] = "Password Delay";
constexpr char kActiveConfigValue[] = "Active Config";
using testbed::kUsePasswordValue;
constexpr char kPlainParentClass[] = "SaverProcTestParent";
constexpr DWORD kWatchdogMs = 30000;
// How long something that is to happen (a close, a tick, the foreground) may
// take: it ends the wait at once, so the cap only needs to outlast a loaded
// machine's stalls.
constexpr DWORD kEventCapMs = 10000;
constexpr POINT kStart = {400, 300};  // where the cursor stands when a window is made

constexpr char kFull[] = "full DefSaverProc: ";
constexpr char kPreview[] = "preview DefSaverProc: ";
constexpr char kClient[] = "client: ";

// The framework's lines, prefixed ones without their prefix.
constexpr char kCreateLine[] = "WM_CREATE...";
constexpr char kDestroyLine[] = "WM_DESTROY: tidying up";
constexpr char kQuitLine[] = "POSTQUITMESSAGE from WM_DESTROY!!";
constexpr char kMaybePassword[] = "WM_CLOSE: maybe we need a password";
constexpr char kStartVerify[] = "WM_CLOSE: starting verify-password message";
constexpr char kEndVerify[] = "WM_CLOSE: ending verify-password message";
constexpr char kNotOk[] = "WM_CLOSE: not OK, so doing nothing";
constexpr char kDestroying[] = "WM_CLOSE: password OK, so doing a DestroyWindow";
constexpr char kCloseIgnored[] = "WM_CLOSE: active dialog, so ignoring close request";
constexpr char kVerifyGoing[] = "SCRM_VERIFYPW: going to DoVerifyPwDialog";
constexpr char kVerifyOk[] = "SCRM_VERIFYPW: DoVerifyPw returned IDOK: returning TRUE!";
constexpr char kVerifyCancel[] = "SCRM_VERIFYPW: DoVerifyPw returned IDCANCEL: returning FALSE";
constexpr char kMiscKey[] = "WM_KEYDOWN: Misc key pressed: sending Close";
constexpr char kMiscKeyIgnored[] = "WM_KEYDOWN: Misc. key pressed, but active dialog, so ignoring it.";
constexpr char kConfigKey[] = "WM_KEYDOWN: active-config key pressed. Checking...";
constexpr char kConfigButton[] = "WM_RBUTTONDOWN: active-config. checking...";
constexpr char kConfigOff[] = "WM_ACTIVE: but it's not enabled, so sending close";
constexpr char kConfigBusy[] = "WM_ACTIVE: but dialog is active, so ignoring";
constexpr char kConfigStart[] = "Starting active config dialog";
constexpr char kConfigEnd[] = "Finished active config dialog";
constexpr char kConfigPopUp[] = "SCRM_ACTIVECONFIG: going to pop up activeconfig";
constexpr char kButton[] = "WM_LBUTTONDOWN: sending Close";
constexpr char kButtonIgnored[] = "WM_LBUTTONDOWN: but a dialog is active, so ignoring it.";
constexpr char kKeyUp[] = "WM_KEYUP: ignoring it";
constexpr char kBeyond[] = "WM_MOUSEMOVE: gone beyond threshold, sending Close";
constexpr char kMoveIgnored[] = "WM_MOUSEMOVE: but dialog active, so ignoring";
constexpr char kDeactivated[] = "WM_ACTIVATE: about to inactivate window, so sending Close";
constexpr char kDeactivationIgnored[] = "WM_ACTIVATE: but a dialog is active, so ignoring it.";
constexpr char kGobbleSaver[] = "WM_SYSCOMMAND: gobbling up a SC_SCREENSAVE to stop a new saver from running.";
constexpr char kGobbleClose[] = "WM_SYSCOMMAND: gobbling up a SC_CLOSE";
constexpr char kPassClose[] =
    "WM_SYSCOMMAND: should be gobbling up a SC_CLOSE, but am not because we're in debug mode.";

std::string Full(const char* text)
{
    return std::string(kFull) + text;
}

std::string Preview(const char* text)
{
    return std::string(kPreview) + text;
}

std::string Client(const std::string& text)
{
    return kClient + text;
}

void Append(Texts& to, const Texts& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// What a full-screen window does once a WM_CLOSE is to close it without a password.
Texts ClosesWithoutPassword()
{
    return {Client("WM_CLOSE"),   Full(kMaybePassword), Full(kDestroying),
            Client("WM_DESTROY"), Full(kDestroyLine),   Full(kQuitLine)};
}

// --- The recording client -------------------------------------------------------

struct ClientRecord {
    std::vector<UINT> messages;  // everything, in order
    std::vector<WPARAM> syscommands;
    std::vector<WPARAM> internalCodes;
    int ticks = 0;
    std::optional<LRESULT> timerAnswer;  // empty: SCRM_TIMER is passed on
    // Runs when SCRM_VERIFYPW arrives, before it is passed on.
    std::function<void(HWND)> duringVerify;
    // WM_CREATE: the kind read before passing the message on, and what the
    // creation structure and the record looked like afterwards.
    std::vector<LONG> kinds;
    bool paramNullAfterCreate = false;
    bool recordFreedInCreate = false;
    // WM_DESTROY: the timer property before and after DefSaverProc.
    bool propertyBeforeDestroy = false;
    bool propertyAfterDestroy = true;
};

ClientRecord g_client;

void Note(const std::string& text)
{
    OutputDebugStringA(Client(text).c_str());
}

std::string Number(unsigned long long value, const char* format = "%llu")
{
    char text[32] = {};
    std::snprintf(text, sizeof text, format, value);
    return text;
}

LRESULT CALLBACK ClientSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_client.messages.push_back(message);
    switch (message) {
    case WM_CREATE: {
        Note("WM_CREATE");
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        auto* record = static_cast<SaverCreateParams*>(create->lpCreateParams);
        g_client.kinds.push_back(record ? record->kind : -1);
        g_watchedBlock = record;
        g_watchedBlockFreed = false;
        const LRESULT result = DefSaverProc(window, message, wParam, lParam);
        g_client.paramNullAfterCreate = create->lpCreateParams == nullptr;
        g_client.recordFreedInCreate = g_watchedBlockFreed;
        g_watchedBlock = nullptr;
        return result;
    }
    case WM_DESTROY: {
        Note("WM_DESTROY");
        g_client.propertyBeforeDestroy = GetPropA(window, kTimerProperty) != nullptr;
        const LRESULT result = DefSaverProc(window, message, wParam, lParam);
        g_client.propertyAfterDestroy = GetPropA(window, kTimerProperty) != nullptr;
        return result;
    }
    case WM_CLOSE:
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case SCRM_ACTIVECONFIG:
    case SCRM_PREFSCHANGED:
        Note(message == WM_CLOSE           ? "WM_CLOSE"
             : message == WM_LBUTTONDOWN   ? "WM_LBUTTONDOWN"
             : message == WM_MBUTTONDOWN   ? "WM_MBUTTONDOWN"
             : message == WM_RBUTTONDOWN   ? "WM_RBUTTONDOWN"
             : message == SCRM_ACTIVECONFIG ? "SCRM_ACTIVECONFIG"
                                           : "SCRM_PREFSCHANGED");
        break;
    case WM_KEYDOWN:
        Note("WM_KEYDOWN " + Number(wParam));
        break;
    case WM_KEYUP:
        Note("WM_KEYUP " + Number(wParam));
        break;
    case WM_SYSKEYDOWN:
        Note("WM_SYSKEYDOWN " + Number(wParam));
        break;
    case WM_SYSCOMMAND:
        g_client.syscommands.push_back(wParam & 0xFFF0);
        Note("WM_SYSCOMMAND " + Number(wParam & 0xFFF0, "0x%llX"));
        break;
    case SCRM_DIALOGACTIVE:
        Note("SCRM_DIALOGACTIVE " + Number(wParam));
        break;
    case SCRM_VERIFYPW:
        Note("SCRM_VERIFYPW");
        if (g_client.duringVerify)
            g_client.duringVerify(window);
        break;
    case SCRM_INTERNAL:
        g_client.internalCodes.push_back(wParam);
        break;
    case SCRM_TIMER:
        ++g_client.ticks;
        if (g_client.timerAnswer)
            return *g_client.timerAnswer;
        break;
    default:
        break;
    }
    return DefSaverProc(window, message, wParam, lParam);
}

// --- The thread's queue ---------------------------------------------------------

struct QuitSeen {
    bool posted = false;
    WPARAM code = 0;
};
QuitSeen g_quit;

// Dispatches this thread's messages until `done` holds or `limitMs` passes,
// noting a quit message on the way; true when `done` held.
bool PumpUntil(const std::function<bool()>& done, DWORD limitMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                g_quit = {true, msg.wParam};
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (done && done())
            return true;
        if (GetTickCount() - start >= limitMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

void Pump(DWORD ms)
{
    PumpUntil(nullptr, ms);
}

// After an input: a window that is to close gets up to a second and a half
// to go (the machine may be busy), one that is to stay is watched for `ms`.
void PumpSettled(HWND window, bool toClose, DWORD ms = 150)
{
    if (toClose)
        PumpUntil([window] { return !IsWindow(window); }, kEventCapMs);
    Pump(toClose ? 30 : ms);
}

// --- Registry ---------------------------------------------------------------------

// --- The fake password component ----------------------------------------------

// The fake PASSWORD.CPL beside the program for the life of the object,
// answering `answer`.
class FakePasswordComponent {
public:
    explicit FakePasswordComponent(int answer) : path_(BesideProgram("PASSWORD.CPL"))
    {
        const std::string fake = BesideProgram(FAKE_PASSWORD_CPL_FILE);
        placed_ = CopyFileA(fake.c_str(), path_.c_str(), FALSE) != FALSE;
        Answer(answer);
    }
    ~FakePasswordComponent()
    {
        SetEnvironmentVariableA(FAKE_VERIFY_ANSWER, nullptr);
        if (placed_)
            DeleteFileA(path_.c_str());
    }
    FakePasswordComponent(const FakePasswordComponent&) = delete;
    FakePasswordComponent& operator=(const FakePasswordComponent&) = delete;

    bool Placed() const { return placed_; }
    static void Answer(int answer) { SetEnvironmentVariableA(FAKE_VERIFY_ANSWER, answer ? "1" : "0"); }

private:
    std::string path_;
    bool placed_ = false;
};

// --- The active configuration's sheet --------------------------------------------

// A thread timer that runs inside the sheet's modal loop: on its first tick
// with the sheet up it runs `whileUp` (posted messages are dispatched by the
// sheet's loop before the next tick), on the next one it cancels the sheet.
struct SheetDriver {
    std::function<void(HWND sheet)> whileUp;
    int shown = 0;
    HWND sheet = nullptr;
    bool acted = false;
};

SheetDriver g_sheet;

HWND FindSheet()
{
    HWND sheet = FindWindowA(nullptr, kSheetTitle);
    return sheet && IsWindowVisible(sheet) ? sheet : nullptr;
}

void CALLBACK DriveSheet(HWND, UINT, UINT_PTR, DWORD)
{
    HWND sheet = FindSheet();
    if (!sheet)
        return;
    if (sheet != g_sheet.sheet) {
        g_sheet.sheet = sheet;
        g_sheet.acted = false;
        ++g_sheet.shown;
    }
    if (!g_sheet.acted) {
        g_sheet.acted = true;
        if (g_sheet.whileUp)
            g_sheet.whileUp(sheet);
        return;
    }
    PropSheet_PressButton(sheet, PSBTN_CANCEL);
    PostMessageA(sheet, WM_NULL, 0, 0);
}

bool Owns(HWND owner, HWND window)
{
    for (HWND up = GetWindow(window, GW_OWNER); up; up = GetWindow(up, GW_OWNER)) {
        if (up == owner)
            return true;
    }
    return false;
}

// --- Input ------------------------------------------------------------------------

// The cursor to `offset` from kStart, and a WM_MOUSEMOVE whose own coordinates
// lie elsewhere: the rule reads the cursor, not the message.
void MoveToScreen(HWND window, POINT at)
{
    EXPECT_TRUE(SettleCursor(at)) << "the cursor did not settle at " << at.x << "," << at.y;
    PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(0, 0));
}

void MoveTo(HWND window, POINT offset)
{
    MoveToScreen(window, {kStart.x + offset.x, kStart.y + offset.y});
}

void SendKeys(std::initializer_list<std::pair<WORD, bool>> keys)
{
    std::vector<INPUT> inputs;
    for (const auto& [key, down] : keys) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
        inputs.push_back(input);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void SendMouse(DWORD flags, POINT at)
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dx = (at.x * 65536 + GetSystemMetrics(SM_CXSCREEN) / 2) / GetSystemMetrics(SM_CXSCREEN);
    input.mi.dy = (at.y * 65536 + GetSystemMetrics(SM_CYSCREEN) / 2) / GetSystemMetrics(SM_CYSCREEN);
    input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof input);
}

// --- The fixture ------------------------------------------------------------------

enum class Kind { Full, DebugWindow, Preview };

const char* Name(Kind kind)
{
    return kind == Kind::Full ? "full" : kind == Kind::DebugWindow ? "debug window" : "preview";
}

struct Conditions {
    LONG threshold = 10;
    LONG delay = 0;
    LONG activeConfig = 0;
    bool usePassword = false;
    bool allowActiveConfig = false;
    bool debugWindow = false;
    bool noTimers = true;
    bool debug = true;
    bool passwordBeforeActiveConfig = true;
};

class SaverProcTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // As the main entry registers it.
        RegisterSaverClass(kSaverClassName, ClientSaverProc, GetModuleHandleA(nullptr), NULL_BRUSH);
        WNDCLASSA parentClass = {};
        parentClass.lpfnWndProc = DefWindowProcA;
        parentClass.hInstance = GetModuleHandleA(nullptr);
        parentClass.lpszClassName = kPlainParentClass;
        RegisterClassA(&parentClass);
    }

    void SetUp() override
    {
        g_client = ClientRecord{};
        g_quit = QuitSeen{};
        g_sheet = SheetDriver{};
        Framework().clientInstance = GetModuleHandleA(nullptr);
        EnsureStarted();
        Callbacks().MakeSaver = MainMakeSaver;
        Callbacks().MakePreview = MainMakePreview;
        Callbacks().ExecuteUserDialog = MainExecuteUserDialog;
        ClientConfigDlgProc = nullptr;
        const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_UPDOWN_CLASS};
        InitCommonControlsEx(&controls);
        EXPECT_TRUE(SettleCursor(kStart));
    }

    void TearDown() override
    {
        if (sheetTimer_)
            KillTimer(nullptr, sheetTimer_);
        for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
            if (IsWindow(*it))
                DestroyWindow(*it);
        }
        Pump(20);
        if (timersBegun_)
            EndTimerThreadList(0, 5000);
    }

    // Registry and preferences as `setup` says; no window yet.
    void Prepare(const Conditions& setup)
    {
        ASSERT_TRUE(threshold_.SetNumber(static_cast<DWORD>(setup.threshold)));
        ASSERT_TRUE(delay_.SetNumber(static_cast<DWORD>(setup.delay)));
        ASSERT_TRUE(activeConfig_.SetNumber(static_cast<DWORD>(setup.activeConfig)));
        ASSERT_TRUE(usePassword_.SetNumber(setup.usePassword ? 1 : 0));
        ChangePrefs([&](SaverPrefs& prefs) {
            prefs.debug = setup.debug;
            prefs.debugWindow = setup.debugWindow;
            prefs.noTimers = setup.noTimers;
            prefs.allowActiveConfig = setup.allowActiveConfig;
            prefs.passwordBeforeActiveConfig = setup.passwordBeforeActiveConfig;
        });
        if (!setup.noTimers && !timersBegun_) {
            BeginTimerThreadList();
            timersBegun_ = true;
        }
    }

    // Brings `window` to the front and waits until the system has it there:
    // under Wine the change goes through the desktop's process.
    void BringToFront(HWND window)
    {
        SetForegroundWindow(window);
        EXPECT_TRUE(PumpUntil([window] { return GetForegroundWindow() == window; }, kEventCapMs));
    }

    HWND MakeSaver()
    {
        EXPECT_TRUE(SettleCursor(kStart));
        HWND saver = MainMakeSaver();
        EXPECT_NE(saver, nullptr);
        windows_.push_back(saver);
        Pump(50);
        return saver;
    }

    HWND MakeParent(DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE)
    {
        HWND parent = CreateWindowExA(0, kPlainParentClass, "Preview parent", style, 600, 400, 240, 180, nullptr,
                                      nullptr, GetModuleHandleA(nullptr), nullptr);
        EXPECT_NE(parent, nullptr);
        windows_.push_back(parent);
        return parent;
    }

    HWND MakePreview(HWND parent, LONG inDialog = 0)
    {
        EXPECT_TRUE(SettleCursor(kStart));
        HWND preview = MainMakePreview(parent, inDialog);
        EXPECT_NE(preview, nullptr);
        Pump(50);
        return preview;
    }

    // The window of the kind asked for: the saver (in debug-window mode or
    // not, as prepared) or a preview in a plain parent.
    HWND Make(Kind kind)
    {
        return kind == Kind::Preview ? MakePreview(MakeParent()) : MakeSaver();
    }

    // A monitor control with a live preview, on a plain window.
    HWND MakeMonitor()
    {
        HWND parent = MakeParent();
        HWND monitor = CreateWindowExA(0, "ZorvikMonitorClass", "", WS_CHILD | WS_VISIBLE | MS_PREVIEW, 10, 10, 184,
                                       170, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
        EXPECT_NE(monitor, nullptr);
        return monitor;
    }

    void DriveSheets(std::function<void(HWND)> whileUp = nullptr)
    {
        g_sheet.whileUp = std::move(whileUp);
        sheetTimer_ = SetTimer(nullptr, 0, 40, DriveSheet);
    }

    // The sequence so far: the client's lines and DefSaverProc's, without the
    // lines of the timers, the password component and the sheet's host, and
    // without lines containing any of `noise`, and without the deactivation
    // of a window by its own destruction.
    Texts Sequence(const std::vector<std::string>& noise = {}) const
    {
        Texts kept;
        for (const std::string& text : log_.Texts()) {
            const bool ours = text.rfind(kClient, 0) == 0 || text.rfind(kFull, 0) == 0 ||
                              text.rfind(kPreview, 0) == 0 || text.rfind("WM_", 0) == 0 ||
                              text.rfind("SCRM_", 0) == 0;
            const bool noisy = std::any_of(noise.begin(), noise.end(),
                                           [&](const std::string& n) { return text.find(n) != std::string::npos; });
            if (!ours || noisy)
                continue;
            // Destroying the active window deactivates it first; the close
            // that this posts goes to a window about to go.
            if (text == Client("WM_DESTROY")) {
                while (!kept.empty() && kept.back() == Full(kDeactivated))
                    kept.pop_back();
            }
            kept.push_back(text);
        }
        return kept;
    }

    // The sequence so far, one line each, for failure messages.
    std::string Story() const
    {
        std::string story = "\nwhat happened:";
        for (const std::string& line : Sequence())
            story += "\n  " + line;
        return story;
    }

    // The window was destroyed and the quit message posted with 2.
    void ExpectClosed(HWND window) const
    {
        EXPECT_FALSE(IsWindow(window)) << Story();
        EXPECT_TRUE(g_quit.posted);
        EXPECT_EQ(g_quit.code, 2u);
    }

    void ExpectOpen(HWND window) const
    {
        EXPECT_TRUE(IsWindow(window)) << Story();
        EXPECT_FALSE(g_quit.posted);
    }

    Watchdog watchdog_{kWatchdogMs};
    DebugOutputCapture log_;
    KeptRegistryValue threshold_{kSaversKey, kThresholdValue};
    KeptRegistryValue delay_{kSaversKey, kDelayValue};
    KeptRegistryValue activeConfig_{kSaversKey, kActiveConfigValue};
    KeptRegistryValue usePassword_{kDesktopKey, kUsePasswordValue};
    std::vector<HWND> windows_;
    UINT_PTR sheetTimer_ = 0;
    bool timersBegun_ = false;
};

// --- The mouse threshold ------------------------------------------------------------

struct ThresholdCase {
    const char* name;
    LONG threshold;               // as stored in the registry
    std::vector<POINT> moves;     // cursor offsets from the start, one WM_MOUSEMOVE each
    int closesAt;                 // the move after which the saver has closed; -1: never
};

const ThresholdCase kThresholdCases[] = {
    {"T200Right200Stays", 200, {{200, 0}}, -1},
    {"T200Right201Closes", 200, {{201, 0}}, 0},
    {"T200Left200Stays", 200, {{-200, 0}}, -1},
    {"T200Left201Closes", 200, {{-201, 0}}, 0},
    {"T200Down200Stays", 200, {{0, 200}}, -1},
    {"T200Up201Closes", 200, {{0, -201}}, 0},
    {"T200Diagonal200Stays", 200, {{200, 200}}, -1},
    {"T0UnmovedStays", 0, {{0, 0}, {0, 0}}, -1},
    {"T0OnePixelCloses", 0, {{0, 0}, {1, 0}}, 1},
    {"T0OnePixelUpCloses", 0, {{0, -1}}, 0},
    {"T999999Never", 999999, {{600, 0}, {-400, -300}, {600, 400}}, -1},
    {"NegativeClosesUnmoved", -1, {{0, 0}}, 0},
    {"LargeNegativeClosesUnmoved", -50, {{0, 0}}, 0},
    {"SmallMovesAddUp", 10, {{6, 0}, {10, 0}, {11, 0}}, 2},
    {"SmallMovesBackAndForthStay", 10, {{10, 0}, {-10, 0}, {0, 10}, {0, -10}}, -1},
};

class SaverProcThreshold : public SaverProcTest, public testing::WithParamInterface<ThresholdCase> {};

TEST_P(SaverProcThreshold, ClosesOnlyBeyondTheThreshold)
{
    const ThresholdCase& c = GetParam();
    Conditions setup;
    setup.threshold = c.threshold;
    Prepare(setup);
    log_.Clear();
    HWND saver = MakeSaver();
    // A negative threshold closes on any WM_MOUSEMOVE, the system's own one
    // at creation included; any other leaves an unmoved saver alone.
    if (c.threshold >= 0) {
        ASSERT_TRUE(IsWindow(saver)) << Story();
    }

    for (size_t i = 0; i < c.moves.size(); ++i) {
        const bool shouldBeClosed = c.closesAt >= 0 && static_cast<int>(i) >= c.closesAt;
        MoveTo(saver, c.moves[i]);
        PumpSettled(saver, shouldBeClosed, 60);
        // Under load Wine may still put a fresh cursor back for a moment; a
        // move that it undid is no move, so a closing move is made again.
        for (int attempt = 0; shouldBeClosed && attempt < 3 && IsWindow(saver); ++attempt) {
            MoveTo(saver, c.moves[i]);
            PumpSettled(saver, true);
        }
        POINT now = {};
        GetCursorPos(&now);
        ASSERT_EQ(!IsWindow(saver), shouldBeClosed)
            << "after move " << i << ", cursor at " << now.x << "," << now.y << ", start taken at "
            << SaverWindow().cursorAtStart.x << "," << SaverWindow().cursorAtStart.y << Story();
    }
    Texts sequence = Sequence();
    const Texts creation = {Client("WM_CREATE"), Full(kCreateLine)};
    ASSERT_GE(sequence.size(), creation.size());
    EXPECT_EQ(Texts(sequence.begin(), sequence.begin() + 2), creation);
    sequence.erase(sequence.begin(), sequence.begin() + 2);
    if (c.closesAt < 0) {
        ExpectOpen(saver);
        EXPECT_EQ(sequence, Texts{});
        return;
    }
    ExpectClosed(saver);
    // Every WM_MOUSEMOVE beyond the threshold posts a close; the first one closes.
    ASSERT_FALSE(sequence.empty());
    EXPECT_EQ(sequence.front(), Full(kBeyond));
    sequence.erase(std::remove(sequence.begin(), sequence.end(), Full(kBeyond)), sequence.end());
    EXPECT_EQ(sequence, ClosesWithoutPassword());
}

INSTANTIATE_TEST_SUITE_P(Moves, SaverProcThreshold, testing::ValuesIn(kThresholdCases),
                         RowName<ThresholdCase>);

// Real mouse input through the system: a move beyond the threshold closes.
TEST_F(SaverProcTest, RealMouseMoveBeyondTheThresholdCloses)
{
    Conditions setup;
    setup.threshold = 50;
    Prepare(setup);
    HWND saver = MakeSaver();
    BringToFront(saver);
    SendMouse(MOUSEEVENTF_MOVE, {kStart.x + 30, kStart.y});
    Pump(150);
    ExpectOpen(saver);
    SendMouse(MOUSEEVENTF_MOVE, {kStart.x + 80, kStart.y});
    PumpUntil([&] { return !IsWindow(saver); }, kEventCapMs);
    ExpectClosed(saver);
    EXPECT_NE(std::find(g_client.messages.begin(), g_client.messages.end(), WM_MOUSEMOVE), g_client.messages.end());
}

// --- Keys and buttons -----------------------------------------------------------------

struct InputCase {
    const char* name;
    Kind kind;
    bool dialogActive;  // SCRM_DIALOGACTIVE 1 sent before the input
    UINT message;
    WPARAM wParam;
    bool closes;
    Texts lines;  // the framework's lines for the input itself, before any WM_CLOSE
};

const InputCase kInputCases[] = {
    {"LetterCloses", Kind::Full, false, WM_KEYDOWN, 'A', true, {Client("WM_KEYDOWN 65"), kMiscKey}},
    {"EscapeCloses", Kind::Full, false, WM_KEYDOWN, VK_ESCAPE, true, {Client("WM_KEYDOWN 27"), kMiscKey}},
    {"SpaceCloses", Kind::Full, false, WM_KEYDOWN, VK_SPACE, true, {Client("WM_KEYDOWN 32"), kMiscKey}},
    {"LeftButtonCloses", Kind::Full, false, WM_LBUTTONDOWN, MK_LBUTTON, true,
     {Client("WM_LBUTTONDOWN"), Full(kButton)}},
    {"MiddleButtonCloses", Kind::Full, false, WM_MBUTTONDOWN, MK_MBUTTON, true,
     {Client("WM_MBUTTONDOWN"), Full(kButton)}},
    {"KeyUpOnlyLogs", Kind::Full, false, WM_KEYUP, 'A', false, {Client("WM_KEYUP 65"), Full(kKeyUp)}},
    {"AltKeyStays", Kind::Full, false, WM_SYSKEYDOWN, VK_MENU, false, {Client("WM_SYSKEYDOWN 18")}},
    // Alt with a letter asks for a menu, which the saver passes on.
    {"AltLetterStays", Kind::Full, false, WM_SYSKEYDOWN, 'A', false,
     {Client("WM_SYSKEYDOWN 65"), Client("WM_SYSCOMMAND 0xF100")}},
    {"F10Stays", Kind::Full, false, WM_SYSKEYDOWN, VK_F10, false, {Client("WM_SYSKEYDOWN 121")}},
    {"KeyWithDialogUpStays", Kind::Full, true, WM_KEYDOWN, 'A', false, {Client("WM_KEYDOWN 65"), kMiscKeyIgnored}},
    {"LeftButtonWithDialogUpStays", Kind::Full, true, WM_LBUTTONDOWN, MK_LBUTTON, false,
     {Client("WM_LBUTTONDOWN"), Full(kButtonIgnored)}},
    {"MiddleButtonWithDialogUpStays", Kind::Full, true, WM_MBUTTONDOWN, MK_MBUTTON, false,
     {Client("WM_MBUTTONDOWN"), Full(kButtonIgnored)}},
    {"ConfigKeyWithDialogUpStays", Kind::Full, true, WM_KEYDOWN, VK_SHIFT, false,
     {Client("WM_KEYDOWN 16"), kConfigKey, kConfigBusy}},
    {"RightButtonWithDialogUpStays", Kind::Full, true, WM_RBUTTONDOWN, MK_RBUTTON, false,
     {Client("WM_RBUTTONDOWN"), kConfigButton, kConfigBusy}},
    {"DebugWindowLetterCloses", Kind::DebugWindow, false, WM_KEYDOWN, 'A', true, {Client("WM_KEYDOWN 65"), kMiscKey}},
    {"DebugWindowLeftButtonCloses", Kind::DebugWindow, false, WM_LBUTTONDOWN, MK_LBUTTON, true,
     {Client("WM_LBUTTONDOWN"), Full(kButton)}},
    {"DebugWindowMiddleButtonCloses", Kind::DebugWindow, false, WM_MBUTTONDOWN, MK_MBUTTON, true,
     {Client("WM_MBUTTONDOWN"), Full(kButton)}},
    {"DebugWindowKeyUpOnlyLogs", Kind::DebugWindow, false, WM_KEYUP, 'A', false,
     {Client("WM_KEYUP 65"), Full(kKeyUp)}},
    {"PreviewLetterStays", Kind::Preview, false, WM_KEYDOWN, 'A', false, {Client("WM_KEYDOWN 65")}},
    {"PreviewLeftButtonStays", Kind::Preview, false, WM_LBUTTONDOWN, MK_LBUTTON, false, {Client("WM_LBUTTONDOWN")}},
    {"PreviewMiddleButtonStays", Kind::Preview, false, WM_MBUTTONDOWN, MK_MBUTTON, false, {Client("WM_MBUTTONDOWN")}},
    {"PreviewRightButtonStays", Kind::Preview, false, WM_RBUTTONDOWN, MK_RBUTTON, false, {Client("WM_RBUTTONDOWN")}},
    {"PreviewShiftStays", Kind::Preview, false, WM_KEYDOWN, VK_SHIFT, false, {Client("WM_KEYDOWN 16")}},
    {"PreviewKeyUpStays", Kind::Preview, false, WM_KEYUP, 'A', false, {Client("WM_KEYUP 65")}},
};

class SaverProcInput : public SaverProcTest, public testing::WithParamInterface<InputCase> {};

TEST_P(SaverProcInput, ClosesOnKeysAndButtons)
{
    const InputCase& c = GetParam();
    Conditions setup;
    setup.debugWindow = c.kind == Kind::DebugWindow;
    Prepare(setup);
    HWND window = Make(c.kind);
    if (c.dialogActive)
        SendMessageA(window, SCRM_DIALOGACTIVE, 1, 0);
    log_.Clear();

    PostMessageA(window, c.message, c.wParam, c.message == WM_SYSKEYDOWN ? (1 | (1 << 29)) : 1);
    PumpSettled(window, c.closes);

    Texts expected = c.lines;
    if (c.closes) {
        Append(expected, ClosesWithoutPassword());
        ExpectClosed(window);
    } else {
        ExpectOpen(window);
    }
    EXPECT_EQ(Sequence(), expected) << Name(c.kind);
}

INSTANTIATE_TEST_SUITE_P(Messages, SaverProcInput, testing::ValuesIn(kInputCases),
                         RowName<InputCase>);

// Real keys and clicks through the system reach the saver and close it.
struct RealInputCase {
    const char* name;
    std::function<void()> send;
    const char* firstLine;
};

const RealInputCase kRealInputCases[] = {
    {"Key", [] { SendKeys({{'Q', true}, {'Q', false}}); }, "client: WM_KEYDOWN 81"},
    {"LeftClick",
     [] {
         SendMouse(MOUSEEVENTF_LEFTDOWN, kStart);
         SendMouse(MOUSEEVENTF_LEFTUP, kStart);
     },
     "client: WM_LBUTTONDOWN"},
    {"MiddleClick",
     [] {
         SendMouse(MOUSEEVENTF_MIDDLEDOWN, kStart);
         SendMouse(MOUSEEVENTF_MIDDLEUP, kStart);
     },
     "client: WM_MBUTTONDOWN"},
};

class SaverProcRealInput : public SaverProcTest, public testing::WithParamInterface<RealInputCase> {};

TEST_P(SaverProcRealInput, Closes)
{
    Conditions setup;
    setup.threshold = testbed::kKeyboardOnly;  // moves of the real cursor do not count here
    Prepare(setup);
    HWND saver = MakeSaver();
    BringToFront(saver);
    log_.Clear();
    GetParam().send();
    PumpUntil([&] { return !IsWindow(saver); }, kEventCapMs);
    ExpectClosed(saver);
    const Texts sequence = Sequence();
    ASSERT_FALSE(sequence.empty());
    EXPECT_EQ(sequence.front(), GetParam().firstLine);
}

INSTANTIATE_TEST_SUITE_P(Input, SaverProcRealInput, testing::ValuesIn(kRealInputCases),
                         RowName<RealInputCase>);

// Without debug mode the framework writes nothing at all.
TEST_F(SaverProcTest, WritesNoLogLinesOutsideDebugMode)
{
    Conditions setup;
    setup.debug = false;
    Prepare(setup);
    HWND saver = MakeSaver();
    PostMessageA(saver, WM_KEYUP, 'A', 1);
    PostMessageA(saver, WM_KEYDOWN, 'A', 1);
    PumpSettled(saver, true);
    ExpectClosed(saver);
    for (const std::string& line : log_.Texts())
        EXPECT_EQ(line.rfind(kClient, 0), 0u) << line;
}

// --- The active configuration ------------------------------------------------------------

struct ConfigCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    const char* firstLine;  // the framework's first line for the trigger
    bool allowed;           // SaverPrefs.allowActiveConfig
    LONG stored;            // "Active Config" in the registry
    bool byNotice;          // active configuration switched on by a settings notice instead
    bool opens;
};

const ConfigCase kConfigCases[] = {
    {"ShiftOpens", WM_KEYDOWN, VK_SHIFT, kConfigKey, true, 1, false, true},
    {"CtrlOpens", WM_KEYDOWN, VK_CONTROL, kConfigKey, true, 1, false, true},
    {"ScrollLockOpens", WM_KEYDOWN, VK_SCROLL, kConfigKey, true, 1, false, true},
    {"RightButtonOpens", WM_RBUTTONDOWN, MK_RBUTTON, kConfigButton, true, 1, false, true},
    {"ShiftSwitchedOffCloses", WM_KEYDOWN, VK_SHIFT, kConfigKey, true, 0, false, false},
    {"CtrlSwitchedOffCloses", WM_KEYDOWN, VK_CONTROL, kConfigKey, true, 0, false, false},
    {"ScrollLockSwitchedOffCloses", WM_KEYDOWN, VK_SCROLL, kConfigKey, true, 0, false, false},
    {"RightButtonSwitchedOffCloses", WM_RBUTTONDOWN, MK_RBUTTON, kConfigButton, true, 0, false, false},
    {"ShiftNotAllowedCloses", WM_KEYDOWN, VK_SHIFT, kConfigKey, false, 1, false, false},
    {"RightButtonNotAllowedCloses", WM_RBUTTONDOWN, MK_RBUTTON, kConfigButton, false, 1, false, false},
    {"ShiftNotAllowedSwitchedOnByNoticeCloses", WM_KEYDOWN, VK_SHIFT, kConfigKey, false, 0, true, false},
    {"ShiftSwitchedOnByNoticeOpens", WM_KEYDOWN, VK_SHIFT, kConfigKey, true, 0, true, true},
};

class SaverProcActiveConfig : public SaverProcTest, public testing::WithParamInterface<ConfigCase> {};

TEST_P(SaverProcActiveConfig, OpensTheSheetOrCloses)
{
    const ConfigCase& c = GetParam();
    Conditions setup;
    setup.allowActiveConfig = c.allowed;
    setup.activeConfig = c.stored;
    setup.threshold = 50;
    Prepare(setup);
    HWND saver = MakeSaver();
    if (c.byNotice) {
        GeneralPrefs prefs = {sizeof prefs, {}, 0, 50, 0, 1};
        SendMessageA(saver, SCRM_PREFSCHANGED, SCRPREFS_GENERAL | SCRPREFS_CHANGED | SCRPREFS_TOPARENT,
                     reinterpret_cast<LPARAM>(&prefs));
    }
    // While the sheet is up: the saver owns it, the dialog is marked active,
    // a close request is ignored, and the cursor goes somewhere else.
    bool ownedBySaver = false;
    BOOL dialogActiveWhileUp = FALSE;
    DriveSheets([&](HWND sheet) {
        ownedBySaver = Owns(saver, sheet);
        dialogActiveWhileUp = SaverWindow().dialogActive;
        // A start that no cursor can be near: only a fresh one keeps the
        // saver open afterwards. (Moving the cursor here instead would race
        // with the window manager, which may put it back as the sheet goes.)
        SaverWindow().cursorAtStart = {-10000, -10000};
        PostMessageA(saver, WM_CLOSE, 0, 0);
    });
    log_.Clear();

    PostMessageA(saver, c.message, c.wParam, 1);
    PumpUntil([&] { return !IsWindow(saver) || (g_sheet.shown > 0 && !FindSheet()); }, 10000);
    Pump(150);

    const std::string trigger = c.message == WM_KEYDOWN ? "WM_KEYDOWN " + Number(c.wParam) : "WM_RBUTTONDOWN";
    Texts expected = {Client(trigger), c.firstLine};
    if (!c.opens) {
        expected.push_back(kConfigOff);
        Append(expected, ClosesWithoutPassword());
        EXPECT_EQ(Sequence(), expected);
        EXPECT_EQ(g_sheet.shown, 0);
        ExpectClosed(saver);
        return;
    }
    Append(expected, {Full(kConfigStart), Client("SCRM_DIALOGACTIVE 1"), Client("SCRM_ACTIVECONFIG"),
                      Full(kConfigPopUp), Client("WM_CLOSE"), Full(kCloseIgnored), Client("SCRM_DIALOGACTIVE 0"),
                      Full(kConfigEnd)});
    // Activation and mouse moves while the sheet is up are ignored; they
    // vary with the window manager, so they are left out of the comparison,
    // as are the sheet's own notices to its owner.
    EXPECT_EQ(Sequence({kDeactivationIgnored, kMoveIgnored, "client: SCRM_PREFSCHANGED"}), expected);
    EXPECT_EQ(g_sheet.shown, 1);
    EXPECT_TRUE(ownedBySaver);
    EXPECT_TRUE(dialogActiveWhileUp);
    EXPECT_FALSE(SaverWindow().dialogActive);
    ExpectOpen(saver);

    // The threshold now counts from where the cursor stood when the sheet
    // ended, whatever start it had before.
    POINT end = {};
    GetCursorPos(&end);
    const POINT taken = SaverWindow().cursorAtStart;
    EXPECT_EQ(taken.x, end.x);
    EXPECT_EQ(taken.y, end.y);
    MoveToScreen(saver, end);
    Pump(100);
    ExpectOpen(saver);
    // Repeated while the window manager still settles the cursor after the
    // sheet: a move that it undid is no move at all.
    for (int attempt = 0; attempt < 5 && IsWindow(saver); ++attempt) {
        MoveToScreen(saver, {end.x - 51, end.y});
        PumpUntil([&] { return !IsWindow(saver); }, 300);
    }
    ExpectClosed(saver);
}

INSTANTIATE_TEST_SUITE_P(Triggers, SaverProcActiveConfig, testing::ValuesIn(kConfigCases),
                         RowName<ConfigCase>);

// --- Passwords -----------------------------------------------------------------------

// What WM_CLOSE does around the password question; `answer` is the fake's.
Texts PasswordQuestion(bool answer)
{
    return {Client("WM_CLOSE"),
            Full(kMaybePassword),
            Client("SCRM_DIALOGACTIVE 1"),
            Full(kStartVerify),
            Client("SCRM_VERIFYPW"),
            Full(kVerifyGoing),
            answer ? kVerifyOk : kVerifyCancel,
            Full(kEndVerify),
            Client("SCRM_DIALOGACTIVE 0"),
            Full(answer ? kDestroying : kNotOk)};
}

TEST_F(SaverProcTest, RightPasswordClosesTheSaver)
{
    Conditions setup;
    setup.usePassword = true;
    Prepare(setup);
    FakePasswordComponent fake(1);
    ASSERT_TRUE(fake.Placed());
    HWND saver = MakeSaver();
    log_.Clear();

    PostMessageA(saver, WM_KEYDOWN, 'A', 1);
    PumpSettled(saver, true);

    Texts expected = {Client("WM_KEYDOWN 65"), kMiscKey};
    Append(expected, PasswordQuestion(true));
    Append(expected, {Client("WM_DESTROY"), Full(kDestroyLine), Full(kQuitLine)});
    EXPECT_EQ(Sequence(), expected);
    ExpectClosed(saver);
}

// A wrong password keeps the saver; the cursor is taken anew after the
// question, a close request during it is ignored, and the next input asks again.
TEST_F(SaverProcTest, WrongPasswordKeepsTheSaverAndTheNextInputAsksAgain)
{
    Conditions setup;
    setup.usePassword = true;
    setup.threshold = 10;
    Prepare(setup);
    FakePasswordComponent fake(0);
    ASSERT_TRUE(fake.Placed());
    HWND saver = MakeSaver();
    g_client.duringVerify = [](HWND window) {
        EXPECT_TRUE(SettleCursor({kStart.x + 300, kStart.y + 200}));
        PostMessageA(window, WM_CLOSE, 0, 0);
        Pump(60);
    };
    log_.Clear();

    PostMessageA(saver, WM_LBUTTONDOWN, MK_LBUTTON, 1);
    Pump(300);

    Texts expected = {Client("WM_LBUTTONDOWN"), Full(kButton)};
    Texts question = PasswordQuestion(false);
    // The close request posted during the question, inside it.
    const auto verify = std::find(question.begin(), question.end(), Client("SCRM_VERIFYPW"));
    question.insert(verify + 1, {Client("WM_CLOSE"), Full(kCloseIgnored)});
    Append(expected, question);
    EXPECT_EQ(Sequence({kMoveIgnored, kDeactivationIgnored}), expected);
    ExpectOpen(saver);
    EXPECT_FALSE(SaverWindow().dialogActive);

    // No move counts from the old start: the cursor stands where the question
    // left it. (A close would only ask again, so the sequence tells.)
    g_client.duringVerify = nullptr;
    log_.Clear();
    MoveTo(saver, {300, 200});
    Pump(100);
    EXPECT_EQ(Sequence(), Texts{});
    ExpectOpen(saver);

    log_.Clear();
    PostMessageA(saver, WM_KEYDOWN, 'B', 1);
    Pump(200);
    expected = {Client("WM_KEYDOWN 66"), kMiscKey};
    Append(expected, PasswordQuestion(false));
    EXPECT_EQ(Sequence(), expected);
    ExpectOpen(saver);

    FakePasswordComponent::Answer(1);
    log_.Clear();
    PostMessageA(saver, WM_CLOSE, 0, 0);
    PumpSettled(saver, true);
    expected = PasswordQuestion(true);
    Append(expected, {Client("WM_DESTROY"), Full(kDestroyLine), Full(kQuitLine)});
    EXPECT_EQ(Sequence(), expected);
    ExpectClosed(saver);
}

// Within the password delay no question is asked, even with the desktop setting on.
TEST_F(SaverProcTest, NoPasswordWithinTheDelay)
{
    Conditions setup;
    setup.usePassword = true;
    setup.delay = 3600;
    Prepare(setup);
    FakePasswordComponent fake(0);
    HWND saver = MakeSaver();
    log_.Clear();
    PostMessageA(saver, WM_CLOSE, 0, 0);
    PumpSettled(saver, true);
    EXPECT_EQ(Sequence(), ClosesWithoutPassword());
    ExpectClosed(saver);
}

// A preview is destroyed by WM_CLOSE at once, without any question.
TEST_F(SaverProcTest, PreviewClosesWithoutPassword)
{
    Conditions setup;
    setup.usePassword = true;
    Prepare(setup);
    FakePasswordComponent fake(0);
    HWND preview = MakePreview(MakeParent());
    log_.Clear();
    PostMessageA(preview, WM_CLOSE, 0, 0);
    PumpSettled(preview, true);
    EXPECT_EQ(Sequence(), (Texts{Client("WM_CLOSE"), Client("WM_DESTROY"), Preview(kDestroyLine),
                                  Preview(kQuitLine)}));
    ExpectClosed(preview);
}

// The password question of a preview still goes to the component, with the preview's prefix.
TEST_F(SaverProcTest, PreviewAnswersThePasswordQuestion)
{
    Prepare(Conditions{});
    FakePasswordComponent fake(1);
    HWND preview = MakePreview(MakeParent());
    log_.Clear();
    EXPECT_EQ(SendMessageA(preview, SCRM_VERIFYPW, 0, 0), 1);
    FakePasswordComponent::Answer(0);
    EXPECT_EQ(SendMessageA(preview, SCRM_VERIFYPW, 0, 0), 0);
    EXPECT_EQ(Sequence(), (Texts{Client("SCRM_VERIFYPW"), Preview(kVerifyGoing), kVerifyOk, Client("SCRM_VERIFYPW"),
                                  Preview(kVerifyGoing), kVerifyCancel}));
}

// --- The password before the active configuration ------------------------------------------

struct PasswordFirstCase {
    const char* name;
    bool preference;   // SaverPrefs.passwordBeforeActiveConfig
    bool usePassword;  // the desktop setting (the delay is 0)
    int answer;        // the fake's answer
    bool asks;
    bool opens;
};

const PasswordFirstCase kPasswordFirstCases[] = {
    {"RightPasswordOpens", true, true, 1, true, true},
    {"WrongPasswordSkipsTheSheet", true, true, 0, true, false},
    {"PreferenceOffOpensWithoutQuestion", false, true, 0, false, true},
    {"NoPasswordNeededOpensWithoutQuestion", true, false, 0, false, true},
};

class SaverProcPasswordFirst : public SaverProcTest, public testing::WithParamInterface<PasswordFirstCase> {};

TEST_P(SaverProcPasswordFirst, AsksBeforeTheSheet)
{
    const PasswordFirstCase& c = GetParam();
    Conditions setup;
    setup.allowActiveConfig = true;
    setup.activeConfig = 1;
    setup.usePassword = c.usePassword;
    setup.passwordBeforeActiveConfig = c.preference;
    Prepare(setup);
    FakePasswordComponent fake(c.answer);
    ASSERT_TRUE(fake.Placed());
    HWND saver = MakeSaver();
    // Long ago, so that a restart shows.
    SaverWindow().startTicks = GetTickCount() - 1000000;
    const DWORD before = GetTickCount();
    DriveSheets();
    log_.Clear();

    PostMessageA(saver, WM_KEYDOWN, VK_CONTROL, 1);
    PumpUntil([&] { return g_sheet.shown > 0 && !FindSheet(); }, c.opens ? 10000 : 500);
    Pump(150);

    Texts expected = {Client("WM_KEYDOWN 17"), kConfigKey, Full(kConfigStart), Client("SCRM_DIALOGACTIVE 1")};
    if (c.asks)
        Append(expected, {Client("SCRM_VERIFYPW"), Full(kVerifyGoing), c.answer ? kVerifyOk : kVerifyCancel});
    if (c.opens)
        Append(expected, {Client("SCRM_ACTIVECONFIG"), Full(kConfigPopUp)});
    Append(expected, {Client("SCRM_DIALOGACTIVE 0"), Full(kConfigEnd)});
    EXPECT_EQ(Sequence({kDeactivationIgnored, kMoveIgnored, "client: SCRM_PREFSCHANGED"}), expected);
    EXPECT_EQ(g_sheet.shown, c.opens ? 1 : 0);
    ExpectOpen(saver);
    // A verified password restarts the delay; nothing else touches it.
    const DWORD sinceStart = GetTickCount() - SaverWindow().startTicks;
    if (c.asks && c.answer) {
        EXPECT_LE(sinceStart, GetTickCount() - before);
    } else {
        EXPECT_GE(sinceStart, 1000000u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SaverProcPasswordFirst, testing::ValuesIn(kPasswordFirstCases),
                         RowName<PasswordFirstCase>);

// --- Deactivation ------------------------------------------------------------------------

struct DeactivationCase {
    const char* name;
    Kind kind;
    bool dialogActive;
    WPARAM wParam;
    bool closes;
    Texts lines;
};

const DeactivationCase kDeactivationCases[] = {
    {"Deactivated", Kind::Full, false, 0, true, {Full(kDeactivated)}},
    {"DeactivatedHighWordSet", Kind::Full, false, 0x10000, true, {Full(kDeactivated)}},
    {"Activated", Kind::Full, false, 1, false, {}},
    {"ActivatedByClick", Kind::Full, false, 2, false, {}},
    {"DeactivatedWithDialogUp", Kind::Full, true, 0, false, {Full(kDeactivationIgnored)}},
    {"DebugWindowDeactivated", Kind::DebugWindow, false, 0, false, {}},
    {"PreviewDeactivated", Kind::Preview, false, 0, false, {}},
};

struct DeactivationMessage {
    UINT message;
    const char* name;
};

constexpr DeactivationMessage kDeactivationMessages[] = {
    {WM_ACTIVATE, "Activate"}, {WM_ACTIVATEAPP, "ActivateApp"}, {WM_NCACTIVATE, "NcActivate"}};

class SaverProcDeactivation
    : public SaverProcTest,
      public testing::WithParamInterface<std::tuple<DeactivationCase, DeactivationMessage>> {};

TEST_P(SaverProcDeactivation, ClosesTheFullScreenSaver)
{
    const auto& [c, m] = GetParam();
    Conditions setup;
    setup.debugWindow = c.kind == Kind::DebugWindow;
    Prepare(setup);
    HWND window = Make(c.kind);
    if (c.dialogActive)
        SendMessageA(window, SCRM_DIALOGACTIVE, 1, 0);
    log_.Clear();

    SendMessageA(window, m.message, c.wParam, 0);
    PumpSettled(window, c.closes);

    Texts expected = c.lines;
    if (c.closes) {
        Append(expected, ClosesWithoutPassword());
        ExpectClosed(window);
    } else {
        ExpectOpen(window);
    }
    EXPECT_EQ(Sequence(), expected);
}

INSTANTIATE_TEST_SUITE_P(Messages, SaverProcDeactivation,
                         testing::Combine(testing::ValuesIn(kDeactivationCases),
                                          testing::ValuesIn(kDeactivationMessages)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

// A real loss of activation to another window closes the saver.
TEST_F(SaverProcTest, LosingTheForegroundClosesTheSaver)
{
    Prepare(Conditions{});
    HWND saver = MakeSaver();
    BringToFront(saver);
    ASSERT_TRUE(IsWindow(saver));
    HWND other = MakeParent();
    SetForegroundWindow(other);
    PumpUntil([&] { return !IsWindow(saver); }, kEventCapMs);
    ExpectClosed(saver);
    const Texts sequence = Sequence();
    EXPECT_NE(std::find(sequence.begin(), sequence.end(), Full(kDeactivated)), sequence.end());
}

// --- System commands -------------------------------------------------------------------

struct SysCommandCase {
    const char* name;
    Kind kind;
    WPARAM command;
    bool closes;
    Texts lines;
};

const SysCommandCase kSysCommandCases[] = {
    {"ScreenSaveSwallowed", Kind::Full, SC_SCREENSAVE, false, {Full(kGobbleSaver)}},
    {"CloseSwallowed", Kind::Full, SC_CLOSE, false, {Full(kGobbleClose)}},
    {"DebugWindowScreenSaveSwallowed", Kind::DebugWindow, SC_SCREENSAVE, false, {Full(kGobbleSaver)}},
    {"DebugWindowClosePassedOn", Kind::DebugWindow, SC_CLOSE, true, {Full(kPassClose)}},
    {"PreviewClosePassedOn", Kind::Preview, SC_CLOSE, true, {}},
};

class SaverProcSysCommand : public SaverProcTest, public testing::WithParamInterface<SysCommandCase> {};

TEST_P(SaverProcSysCommand, SwallowsOrPassesOn)
{
    const SysCommandCase& c = GetParam();
    Conditions setup;
    setup.debugWindow = c.kind == Kind::DebugWindow;
    Prepare(setup);
    HWND window = Make(c.kind);
    log_.Clear();

    EXPECT_EQ(SendMessageA(window, WM_SYSCOMMAND, c.command, 0), 0);
    PumpSettled(window, c.closes);

    Texts expected = {Client("WM_SYSCOMMAND " + Number(c.command, "0x%llX"))};
    Append(expected, c.lines);
    if (c.closes) {
        if (c.kind == Kind::Preview)
            Append(expected, {Client("WM_CLOSE"), Client("WM_DESTROY"), Preview(kDestroyLine), Preview(kQuitLine)});
        else
            Append(expected, ClosesWithoutPassword());
        ExpectClosed(window);
    } else {
        ExpectOpen(window);
    }
    EXPECT_EQ(Sequence(), expected);
}

INSTANTIATE_TEST_SUITE_P(Commands, SaverProcSysCommand, testing::ValuesIn(kSysCommandCases),
                         RowName<SysCommandCase>);

// Alt+F4 from the keyboard reaches the saver as SC_CLOSE and is swallowed.
TEST_F(SaverProcTest, AltF4IsSwallowed)
{
    Prepare(Conditions{});
    HWND saver = MakeSaver();
    BringToFront(saver);
    log_.Clear();

    SendKeys({{VK_MENU, true}, {VK_F4, true}, {VK_F4, false}, {VK_MENU, false}});
    PumpUntil([] { return std::count(g_client.syscommands.begin(), g_client.syscommands.end(), SC_CLOSE) > 0; },
              kEventCapMs);
    Pump(150);  // room for a close that must not follow

    EXPECT_NE(std::find(g_client.syscommands.begin(), g_client.syscommands.end(), SC_CLOSE),
              g_client.syscommands.end());
    const Texts sequence = Sequence();
    EXPECT_NE(std::find(sequence.begin(), sequence.end(), Client("WM_SYSKEYDOWN 115")), sequence.end());
    EXPECT_NE(std::find(sequence.begin(), sequence.end(), Full(kGobbleClose)), sequence.end());
    EXPECT_EQ(std::find(sequence.begin(), sequence.end(), Client("WM_CLOSE")), sequence.end());
    ExpectOpen(saver);
}

// --- Debug-window mode and the cursor ---------------------------------------------------------

TEST_F(SaverProcTest, DebugWindowKeepsTheArrowAndIgnoresMovesAndDeactivation)
{
    Conditions setup;
    setup.debugWindow = true;
    setup.threshold = 0;
    Prepare(setup);
    // The shape asked for, as the creation announces it: the system may
    // still widen a captioned window to its smallest tracking size.
    CREATESTRUCTA asked = {};
    HWND saver = nullptr;
    {
        CbtHook hook([&](int code, WPARAM wParam, LPARAM lParam) {
            char className[64] = {};
            if (code == HCBT_CREATEWND && GetClassNameA(reinterpret_cast<HWND>(wParam), className, sizeof className) &&
                std::string(className) == kSaverClassName)
                asked = *reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs;
            return false;
        });
        saver = MakeSaver();
    }
    ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    EXPECT_EQ(asked.x, 0);
    EXPECT_EQ(asked.y, 0);
    EXPECT_EQ(asked.cx, 170);
    EXPECT_EQ(asked.cy, 128);
    EXPECT_EQ(static_cast<DWORD>(asked.style), WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    EXPECT_EQ(asked.dwExStyle & WS_EX_TOPMOST, 0u);
    EXPECT_EQ(GetParent(saver), nullptr);

    SetCursor(nullptr);
    SendMessageA(saver, WM_SETCURSOR, reinterpret_cast<WPARAM>(saver), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));

    log_.Clear();
    MoveTo(saver, {300, 200});
    SendMessageA(saver, WM_ACTIVATE, WA_INACTIVE, 0);
    SendMessageA(saver, WM_NCACTIVATE, FALSE, 0);
    SendMessageA(saver, WM_ACTIVATEAPP, FALSE, 0);
    Pump(150);
    ExpectOpen(saver);
    EXPECT_EQ(Sequence(), Texts{});
}

struct CursorCase {
    const char* name;
    Kind kind;
    bool arrow;  // else no cursor at all
};

const CursorCase kCursorCases[] = {
    {"FullHidesIt", Kind::Full, false},
    {"DebugWindowShowsTheArrow", Kind::DebugWindow, true},
    {"PreviewShowsTheArrow", Kind::Preview, true},
};

class SaverProcCursor : public SaverProcTest, public testing::WithParamInterface<CursorCase> {};

TEST_P(SaverProcCursor, SetByWmSetCursor)
{
    const CursorCase& c = GetParam();
    Conditions setup;
    setup.debugWindow = c.kind == Kind::DebugWindow;
    Prepare(setup);
    HWND window = Make(c.kind);
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    HCURSOR cross = LoadCursorA(nullptr, IDC_CROSS);
    SetCursor(cross);
    const int count = CursorDisplayCount();

    SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));

    EXPECT_EQ(GetCursor(), c.arrow ? arrow : nullptr);
    EXPECT_EQ(CursorDisplayCount(), count) << "the cursor is hidden by setting none, not by the display count";
}

INSTANTIATE_TEST_SUITE_P(Windows, SaverProcCursor, testing::ValuesIn(kCursorCases),
                         RowName<CursorCase>);

// --- Destruction ---------------------------------------------------------------------------

enum class Place { FullScreen, PlainParent, MonitorControl };

struct DestroyCase {
    const char* name;
    Place place;
    bool quits;
};

const DestroyCase kDestroyCases[] = {
    {"FullScreenQuits", Place::FullScreen, true},
    {"PreviewInPlainWindowQuits", Place::PlainParent, true},
    {"PreviewInMonitorControlDoesNotQuit", Place::MonitorControl, false},
};

class SaverProcDestroy : public SaverProcTest, public testing::WithParamInterface<DestroyCase> {};

TEST_P(SaverProcDestroy, EndsTheLoopUnlessInsideAMonitor)
{
    const DestroyCase& c = GetParam();
    Prepare(Conditions{});
    HWND window = nullptr;
    switch (c.place) {
    case Place::FullScreen:
        window = MakeSaver();
        break;
    case Place::PlainParent:
        window = MakePreview(MakeParent());
        break;
    case Place::MonitorControl: {
        HWND monitor = MakeMonitor();
        window = CreatePreview(monitor);
        ASSERT_NE(window, nullptr);
        char parentClass[64] = {};
        GetClassNameA(GetParent(window), parentClass, sizeof parentClass);
        EXPECT_STREQ(parentClass, "ZorvikMonitorWindowClass");
        break;
    }
    }
    ASSERT_TRUE(IsWindow(window));
    log_.Clear();

    DestroyWindow(window);
    Pump(100);

    const bool preview = c.place != Place::FullScreen;
    const auto line = [&](const char* text) { return preview ? Preview(text) : Full(text); };
    Texts expected = {Client("WM_DESTROY"), line(kDestroyLine)};
    if (c.quits)
        expected.push_back(line(kQuitLine));
    EXPECT_EQ(Sequence(), expected);
    EXPECT_EQ(g_quit.posted, c.quits);
    if (c.quits) {
        EXPECT_EQ(g_quit.code, 2u);
    }
    EXPECT_TRUE(g_client.propertyBeforeDestroy);
    EXPECT_FALSE(g_client.propertyAfterDestroy);
}

INSTANTIATE_TEST_SUITE_P(Places, SaverProcDestroy, testing::ValuesIn(kDestroyCases),
                         RowName<DestroyCase>);

// --- Creation ------------------------------------------------------------------------------

TEST_F(SaverProcTest, CreationTakesTheSettingsFromTheRegistry)
{
    Conditions setup;
    setup.threshold = 42;
    setup.delay = 17;
    setup.activeConfig = 1;
    setup.allowActiveConfig = true;
    Prepare(setup);
    SaverWindow().dialogActive = TRUE;
    SaverWindow().startTicks = 0;
    const DWORD before = GetTickCount();
    HWND saver = MakeSaver();
    const SaverWindowState& state = SaverWindow();
    EXPECT_EQ(state.mouseThreshold, 42);
    EXPECT_EQ(state.passwordDelay, 17);
    EXPECT_EQ(state.activeConfig, 1);
    EXPECT_FALSE(state.dialogActive);
    EXPECT_EQ(state.cursorAtStart.x, kStart.x);
    EXPECT_EQ(state.cursorAtStart.y, kStart.y);
    EXPECT_LE(state.startTicks - before, GetTickCount() - before);
    ExpectOpen(saver);

    // A negative threshold is taken as stored.
    DestroyWindow(saver);
    g_quit = QuitSeen{};
    ASSERT_TRUE(threshold_.SetNumber(static_cast<DWORD>(-7)));
    MakeSaver();
    EXPECT_EQ(SaverWindow().mouseThreshold, -7);
}

struct CreateCase {
    const char* name;
    Place place;
    LONG inDialog;
    LONG kind;
};

const CreateCase kCreateCases[] = {
    {"Saver", Place::FullScreen, 0, SCRKIND_FULL},
    {"SystemPreview", Place::PlainParent, 0, SCRKIND_SYSPREVIEW},
    {"DialogPreview", Place::PlainParent, 1, SCRKIND_DLGPREVIEW},
    {"MonitorPreview", Place::MonitorControl, 1, SCRKIND_DLGPREVIEW},
};

class SaverProcCreate : public SaverProcTest, public testing::WithParamInterface<CreateCase> {};

TEST_P(SaverProcCreate, FreesTheRecordAndClearsTheParameter)
{
    const CreateCase& c = GetParam();
    Prepare(Conditions{});
    HWND window = nullptr;
    switch (c.place) {
    case Place::FullScreen:
        log_.Clear();
        window = MakeSaver();
        break;
    case Place::PlainParent: {
        HWND parent = MakeParent();
        log_.Clear();
        window = MakePreview(parent, c.inDialog);
        break;
    }
    case Place::MonitorControl: {
        HWND monitor = MakeMonitor();
        log_.Clear();
        window = CreatePreview(monitor);
        break;
    }
    }
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(g_client.kinds, std::vector<LONG>{c.kind});
    EXPECT_TRUE(g_client.recordFreedInCreate);
    EXPECT_TRUE(g_client.paramNullAfterCreate);
    const std::string line = (c.place == Place::FullScreen ? kFull : kPreview) + std::string(kCreateLine);
    EXPECT_EQ(Sequence(), (Texts{Client("WM_CREATE"), line}));
    EXPECT_NE(GetPropA(window, kTimerProperty), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SaverProcCreate, testing::ValuesIn(kCreateCases),
                         RowName<CreateCase>);

// A record the client made itself is not the framework's to free; the
// parameter is cleared all the same.
TEST_F(SaverProcTest, CreationLeavesAClientRecordAlone)
{
    Prepare(Conditions{});
    auto* own = new SaverCreateParams{0, SCRKIND_FULL};
    HWND window = CreateWindowExA(0, kSaverClassName, "own record", WS_POPUP, 0, 0, 50, 40, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), own);
    ASSERT_NE(window, nullptr);
    windows_.push_back(window);
    EXPECT_FALSE(g_client.recordFreedInCreate);
    EXPECT_TRUE(g_client.paramNullAfterCreate);
    delete own;
}

struct TimerStartCase {
    const char* name;
    bool noTimers;
    std::vector<WPARAM> codes;  // SCRM_INTERNAL codes the window received
    int ticks;
};

const TimerStartCase kTimerStartCases[] = {
    // Started, asked once, answered -1 by default, had enough.
    {"TimersOnGiveOneTick", false, {SCRINTERNAL_STARTTIMER, SCRINTERNAL_ASKPERIOD, SCRINTERNAL_HADENOUGH}, 1},
    {"TimersOffStartNothing", true, {}, 0},
};

class SaverProcTimerStart : public SaverProcTest, public testing::WithParamInterface<TimerStartCase> {};

TEST_P(SaverProcTimerStart, PostsTheStartUnlessTimersAreOff)
{
    const TimerStartCase& c = GetParam();
    Conditions setup;
    setup.noTimers = c.noTimers;
    Prepare(setup);
    HWND saver = MakeSaver();
    PumpUntil([&] { return g_client.internalCodes.size() >= c.codes.size(); }, kEventCapMs);
    Pump(200);  // room for anything more, which must not come
    EXPECT_EQ(g_client.internalCodes, c.codes);
    EXPECT_EQ(g_client.ticks, c.ticks);
    ExpectOpen(saver);
}

INSTANTIATE_TEST_SUITE_P(Prefs, SaverProcTimerStart, testing::ValuesIn(kTimerStartCases),
                         RowName<TimerStartCase>);

// --- Settings notices --------------------------------------------------------------------

struct NoticeCase {
    const char* name;
    Kind kind;
    WPARAM flags;
    bool taken;
};

const NoticeCase kNoticeCases[] = {
    {"GeneralTaken", Kind::Full, SCRPREFS_GENERAL, true},
    {"ChangeToParentTaken", Kind::Full, 0xD001, true},
    {"AppliedTaken", Kind::Full, 0xE001, true},
    {"OtherKindIgnored", Kind::Full, 0xD002, false},
    {"NoKindIgnored", Kind::Full, 0xD000, false},
    {"KindBeyondMaskIgnored", Kind::Full, 0x0101, false},
    {"PreviewIgnores", Kind::Preview, 0xD001, false},
};

class SaverProcNotice : public SaverProcTest, public testing::WithParamInterface<NoticeCase> {};

TEST_P(SaverProcNotice, TakesGeneralSettingsInAFullScreenWindow)
{
    const NoticeCase& c = GetParam();
    Conditions setup;
    setup.threshold = 10;
    setup.delay = 20;
    setup.activeConfig = 0;
    setup.allowActiveConfig = true;
    Prepare(setup);
    HWND window = Make(c.kind);
    GeneralPrefs prefs = {sizeof prefs, {1, 2, 1, 2}, 1, 333, 444, 1};
    // A full-screen window took the registry's values at its creation; a
    // preview's creation takes none.
    const SaverWindowState before = SaverWindow();
    if (c.kind == Kind::Full) {
        EXPECT_EQ(before.mouseThreshold, 10);
        EXPECT_EQ(before.passwordDelay, 20);
    }

    EXPECT_EQ(SendMessageA(window, SCRM_PREFSCHANGED, c.flags, reinterpret_cast<LPARAM>(&prefs)), 1);

    const SaverWindowState& state = SaverWindow();
    EXPECT_EQ(state.mouseThreshold, c.taken ? 333 : before.mouseThreshold);
    EXPECT_EQ(state.passwordDelay, c.taken ? 444 : before.passwordDelay);
    EXPECT_EQ(state.activeConfig, c.taken ? 1 : before.activeConfig);
    ExpectOpen(window);
}

INSTANTIATE_TEST_SUITE_P(Flags, SaverProcNotice, testing::ValuesIn(kNoticeCases),
                         RowName<NoticeCase>);

// A notice wakes the timer of a full-screen window: the worker asks at once
// instead of waiting out a long period.
struct WakeCase {
    const char* name;
    Kind kind;
    WPARAM flags;
    bool wakes;
};

const WakeCase kWakeCases[] = {
    {"FullWakes", Kind::Full, 0xD001, true},
    {"OtherKindDoesNotWake", Kind::Full, 0xD002, false},
    {"PreviewDoesNotWake", Kind::Preview, 0xD001, false},
};

class SaverProcWake : public SaverProcTest, public testing::WithParamInterface<WakeCase> {};

TEST_P(SaverProcWake, NextTickComesAtOnce)
{
    constexpr LRESULT kPeriod = 2500;
    const WakeCase& c = GetParam();
    Conditions setup;
    setup.noTimers = false;
    Prepare(setup);
    g_client.timerAnswer = kPeriod;
    HWND window = Make(c.kind);
    ASSERT_TRUE(PumpUntil([] { return g_client.ticks >= 1; }, kEventCapMs));
    Pump(200);
    ASSERT_EQ(g_client.ticks, 1);
    GeneralPrefs prefs = {sizeof prefs, {}, 0, 10, 0, 0};
    SendMessageA(window, SCRM_PREFSCHANGED, c.flags, reinterpret_cast<LPARAM>(&prefs));
    const bool second = PumpUntil([] { return g_client.ticks >= 2; }, 1000);
    EXPECT_EQ(second, c.wakes);
}

INSTANTIATE_TEST_SUITE_P(Notices, SaverProcWake, testing::ValuesIn(kWakeCases),
                         RowName<WakeCase>);

// --- Previews and other threads during a saver's run ----------------------------

// A preview made while the saver runs (in a page of its active configuration)
// leaves the saver's values alone: the password delay still counts from the
// saver's start, the dialog flag stays up, the cursor's start stays.
TEST_F(SaverProcTest, PreviewCreationLeavesTheSaversValuesAlone)
{
    Conditions setup;
    setup.threshold = 10;
    setup.delay = 20;
    Prepare(setup);
    HWND saver = MakeSaver();
    SendMessageA(saver, SCRM_DIALOGACTIVE, 1, 0);
    const SaverWindowState before = SaverWindow();
    ASSERT_EQ(before.dialogActive, TRUE);

    // Everything a creation would take differs now.
    ASSERT_TRUE(threshold_.SetNumber(77));
    ASSERT_TRUE(delay_.SetNumber(88));
    SettleCursor({kStart.x + 50, kStart.y + 40});
    ASSERT_TRUE(PumpUntil([&] { return GetTickCount() != before.startTicks; }, 2000));

    for (LONG inDialog : {1, 0}) {
        SCOPED_TRACE(inDialog ? "dialog preview" : "system preview");
        HWND parent = MakeParent();
        SettleCursor({kStart.x + 50, kStart.y + 40});
        ASSERT_NE(MainMakePreview(parent, inDialog), nullptr);
        const SaverWindowState& after = SaverWindow();
        EXPECT_EQ(after.dialogActive, TRUE);
        EXPECT_EQ(after.startTicks, before.startTicks);
        EXPECT_EQ(after.cursorAtStart.x, before.cursorAtStart.x);
        EXPECT_EQ(after.cursorAtStart.y, before.cursorAtStart.y);
        EXPECT_EQ(after.mouseThreshold, 10);
        EXPECT_EQ(after.passwordDelay, 20);
    }
    SendMessageA(saver, SCRM_DIALOGACTIVE, 0, 0);
    ExpectOpen(saver);
}

// Another thread, which may be another program's as far as the window can
// tell, sends what would change the saver's state or hand it a record. None
// of it is taken: the answers are those for nothing done, the values stay,
// no dialog opens, the timer stays stopped, and a key still closes the saver.
struct ForeignSend {
    const char* name;
    UINT message;
    WPARAM wParam;
    bool pointsAtRecord;  // lParam: a valid record of this process
    LRESULT answer;
};

const ForeignSend kForeignSends[] = {
    {"DialogActive", SCRM_DIALOGACTIVE, 1, false, 0},
    {"PrefsChanged", SCRM_PREFSCHANGED, 0xD001, true, 1},
    {"VerifyPassword", SCRM_VERIFYPW, 0, false, 0},
    {"ActiveConfig", SCRM_ACTIVECONFIG, 0, false, 0},
    {"StartTimer", SCRM_INTERNAL, SCRINTERNAL_STARTTIMER, false, 0},
    // A question to a window without a timer record: "enough", so that a worker ends.
    {"AskPeriod", SCRM_INTERNAL, SCRINTERNAL_ASKPERIOD, false, -1},
    {"HadEnough", SCRM_INTERNAL, SCRINTERNAL_HADENOUGH, false, 0},
    {"Destroy", WM_DESTROY, 0, false, 0},
};

struct ForeignBurst {
    HWND target;
    GeneralPrefs* prefs;
    std::vector<std::string> wrongAnswers;
};

DWORD WINAPI SendForeign(void* parameter)
{
    auto* burst = static_cast<ForeignBurst*>(parameter);
    for (const ForeignSend& send : kForeignSends) {
        const LPARAM lParam = send.pointsAtRecord ? reinterpret_cast<LPARAM>(burst->prefs) : 0;
        DWORD_PTR answer = 0xBAD;
        // A dialog opened by the message would hold the send: the bound tells.
        if (!SendMessageTimeoutA(burst->target, send.message, send.wParam, lParam, SMTO_NORMAL, 3000, &answer))
            burst->wrongAnswers.push_back(std::string(send.name) + ": no answer");
        else if (static_cast<LRESULT>(answer) != send.answer)
            burst->wrongAnswers.push_back(std::string(send.name) + ": " + std::to_string(answer));
    }
    return 0;
}

TEST_F(SaverProcTest, ItsThreadAloneChangesItsState)
{
    Conditions setup;
    setup.threshold = 10;
    setup.delay = 20;
    setup.activeConfig = 1;
    setup.allowActiveConfig = true;
    setup.noTimers = false;
    Prepare(setup);
    HWND saver = MakeSaver();
    // The default answer stops the timer after its first tick.
    ASSERT_TRUE(PumpUntil([] {
        return std::count(g_client.internalCodes.begin(), g_client.internalCodes.end(), SCRINTERNAL_HADENOUGH) == 1;
    }, 3000)) << Story();
    ASSERT_EQ(g_client.ticks, 1);
    const SaverWindowState before = SaverWindow();

    GeneralPrefs prefs = {sizeof prefs, {1, 2, 1, 2}, 1, 333, 444, 0};
    ForeignBurst burst{saver, &prefs, {}};
    HANDLE thread = CreateThread(nullptr, 0, SendForeign, &burst, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(PumpUntil([thread] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }, 20000));
    CloseHandle(thread);
    EXPECT_EQ(burst.wrongAnswers, std::vector<std::string>{});

    const SaverWindowState& after = SaverWindow();
    EXPECT_EQ(after.dialogActive, FALSE);
    EXPECT_EQ(after.mouseThreshold, before.mouseThreshold);
    EXPECT_EQ(after.passwordDelay, before.passwordDelay);
    EXPECT_EQ(after.activeConfig, before.activeConfig);
    EXPECT_EQ(after.startTicks, before.startTicks);
    EXPECT_EQ(FindSheet(), nullptr) << "a sheet opened";
    EXPECT_NE(GetPropA(saver, kTimerProperty), nullptr) << "the timer property went";
    EXPECT_EQ(GetTimerData(saver), nullptr) << "a timer started";
    EXPECT_EQ(g_client.ticks, 1);
    ExpectOpen(saver);

    PostMessageA(saver, WM_KEYDOWN, 'A', 0);
    PumpSettled(saver, true);
    ExpectClosed(saver);
}

}  // namespace
