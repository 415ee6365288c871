// The built program as a process of its own: started the way the system
// starts a screensaver, watched from outside through its windows, threads
// and the display mode, and ended with real input.
#include "support/program_run.h"
#include "support/registry_value.h"
#include "support/scratch_folder.h"
#include "support/screen_picture.h"
#include "support/test_constants.h"
#include "support/win32_test_support.h"

#include "road_components.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <tlhelp32.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace testbed;

constexpr DWORD kDesktopWidth = 1024;
constexpr DWORD kDesktopHeight = 768;
constexpr DWORD kEffectWidth = 800;
constexpr DWORD kEffectHeight = 600;
constexpr DWORD kEffectBits = 16;

// Until the trails show and move: llvmpipe's first frames are slow on a
// loaded machine; no speed check.
constexpr DWORD kDrawTimeoutMs = 10000;
// A handful of 3-pixel points: more than 25 heads stacked on one spot cover.
constexpr std::size_t kMinTrailPixels = 200;
// The mouse threshold of the saver runs, and moves inside and beyond it.
constexpr DWORD kThreshold = 40;
constexpr int kSmallMove = 25;
constexpr int kLargeMove = 200;
// Where the cursor rests when the saver starts, inside the 800 x 600 demo.
constexpr POINT kCursorHome = {300, 300};
// The change-password run's answer: IDOK once the system component ran.
constexpr DWORD kChangePasswordResult = IDOK;

// The program sits in the build tree's top directory, this test one below.
std::string ProgramPath()
{
    return BesideProgram("..\\") + VINTRELLE_PROGRAM;
}

// A window handle as the system writes it on a screensaver command line.
std::string WindowNumber(HWND window)
{
    return std::to_string(static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
}

// A child of `parent` with that class and title.
HWND FindChild(HWND parent, const char* className, const char* title)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassOf(child) == className && TitleOf(child) == title)
            return child;
    }
    return nullptr;
}

// The windows a mode shows, looked for among the program's.
HWND SaverWindowOf(DWORD process)
{
    return FindProcessWindow(process, kSaverClass, kSaverTitle);
}
HWND SheetOf(DWORD process)
{
    return FindProcessWindow(process, kDialogClass, kSheetTitle);
}

// The threads of one process as a Toolhelp snapshot lists them.
std::set<DWORD> ThreadsOf(DWORD process)
{
    std::set<DWORD> threads;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return threads;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == process)
            threads.insert(entry.th32ThreadID);
    }
    CloseHandle(snapshot);
    return threads;
}

// Starts a process as its debugger and follows its threads: the system holds
// the whole process at each thread's start and end until the watch has taken
// note, so even a thread that lives for a few milliseconds is seen, and a
// Toolhelp snapshot taken while the process is held at a thread's start must
// list it. (Snapshots taken in a loop are no good for that: one takes about
// 25 ms under Wine, longer than a timer worker that stops after its first
// tick lives. Attaching to a running process is no good either: under Wine
// the attachment's break-in can wait forever for the busy demo.)
class ThreadWatch {
public:
    struct Life {
        long started;     // the watch's event number
        long ended = -1;  // -1 while the thread runs
        bool listed;      // in a Toolhelp snapshot taken at its start
        DWORD exitCode = STILL_ACTIVE;
    };

    explicit ThreadWatch(std::string commandLine)
        : commandLine_(std::move(commandLine)), created_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
          worker_([this] { Run(); })
    {
        WaitForSingleObject(created_, INFINITE);
    }
    // The process must have ended, or be ended, first: the watch keeps it
    // held at its events until then.
    ~ThreadWatch()
    {
        if (worker_.joinable())
            worker_.join();
        CloseHandle(created_);
    }
    ThreadWatch(const ThreadWatch&) = delete;
    ThreadWatch& operator=(const ThreadWatch&) = delete;

    // The process and its first thread, both null when it could not be
    // started; then StartError says why.
    const PROCESS_INFORMATION& Process() const { return info_; }
    DWORD StartError() const { return error_; }
    // The number of the last event taken note of.
    long Now() const { return events_.load(); }
    std::map<DWORD, Life> Lives() const
    {
        const std::lock_guard<std::mutex> hold(lock_);
        return lives_;
    }

private:
    void Run()
    {
        std::vector<char> buffer(commandLine_.begin(), commandLine_.end());
        buffer.push_back('\0');
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        made_ = CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr,
                               nullptr, &startup, &info_) != 0;
        if (!made_)
            error_ = GetLastError();
        SetEvent(created_);
        for (bool ended = !made_; !ended;) {
            DEBUG_EVENT event = {};
            if (!WaitForDebugEvent(&event, INFINITE))
                break;
            DWORD status = DBG_CONTINUE;
            switch (event.dwDebugEventCode) {
            case CREATE_PROCESS_DEBUG_EVENT:
                if (event.u.CreateProcessInfo.hFile)
                    CloseHandle(event.u.CreateProcessInfo.hFile);
                break;
            case LOAD_DLL_DEBUG_EVENT:
                if (event.u.LoadDll.hFile)
                    CloseHandle(event.u.LoadDll.hFile);
                break;
            case CREATE_THREAD_DEBUG_EVENT: {
                const bool listed = ThreadsOf(info_.dwProcessId).count(event.dwThreadId) != 0;
                const std::lock_guard<std::mutex> hold(lock_);
                lives_[event.dwThreadId] = Life{++events_, -1, listed};
                break;
            }
            case EXIT_THREAD_DEBUG_EVENT: {
                const std::lock_guard<std::mutex> hold(lock_);
                Life& life = lives_.try_emplace(event.dwThreadId, Life{0, -1, false}).first->second;
                life.ended = ++events_;
                life.exitCode = event.u.ExitThread.dwExitCode;
                break;
            }
            case EXCEPTION_DEBUG_EVENT:
                // The loader's breakpoint for a debugger is ours; any other
                // exception is the program's own to handle.
                if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
                    status = DBG_EXCEPTION_NOT_HANDLED;
                break;
            case EXIT_PROCESS_DEBUG_EVENT:
                ended = true;
                break;
            default:
                break;
            }
            ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
        }
    }

    std::string commandLine_;
    HANDLE created_;
    bool made_ = false;
    DWORD error_ = 0;
    PROCESS_INFORMATION info_ = {};
    std::atomic<long> events_{0};
    mutable std::mutex lock_;
    std::map<DWORD, Life> lives_;
    std::thread worker_;
};

// The watch of a run that asks for one. A base of the run, so that it is
// made before the runner adopts the process it started and outlives the
// runner, which ends that process first.
struct WatchSlot {
    std::unique_ptr<ThreadWatch> watch;
};

// One run of the program on the shared runner. Whatever happens in a test,
// the destructor leaves no process behind and puts the desktop back into its
// registry mode, so a failed run cannot spoil the next test's display.
class SaverRun : private WatchSlot, public ProgramRun {
public:
    explicit SaverRun(const std::string& arguments, const std::string& program = ProgramPath())
        : ProgramRun(program, arguments)
    {
    }
    // Started under a ThreadWatch, which sees every thread of the run.
    enum class Watched { Threads };
    SaverRun(const std::string& arguments, const std::string& program, Watched)
        : WatchSlot{std::make_unique<ThreadWatch>("\"" + program + "\" " + arguments)},
          ProgramRun(watch->Process())
    {
    }
    ~SaverRun()
    {
        if (End())
            ChangeDisplaySettingsA(nullptr, 0);
    }

    DWORD StartError() const { return watch ? watch->StartError() : ProgramRun::StartError(); }
    // The watch of a run started with its threads watched.
    const ThreadWatch& Watch() const { return *watch; }
};

// The program's effect window once it is shown and has the keyboard focus,
// or null when that did not happen in time or the program ended first.
// Until the focus is set a key would reach the window as a system key, which
// the demo ignores.
HWND WaitForEffectWindow(const ProgramRun& run)
{
    return run.WaitFor([&]() -> HWND {
        const HWND window = FindWindowA(kEffectClass, kEffectTitle);
        DWORD owner = 0;
        const DWORD thread = window ? GetWindowThreadProcessId(window, &owner) : 0;
        GUITHREADINFO gui = {};
        gui.cbSize = sizeof(gui);
        if (window && owner == run.Id() && IsWindowVisible(window) && GetGUIThreadInfo(thread, &gui) &&
            gui.hwndFocus == window)
            return window;
        return nullptr;
    });
}

// Moves the mouse to a point of the screen through the input queue, in
// absolute coordinates (relative moves are accelerated).
bool MoveMouseTo(POINT to)
{
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dx = (to.x * 65535 + (width - 1) / 2) / (width - 1);
    input.mi.dy = (to.y * 65535 + (height - 1) / 2) / (height - 1);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    return SendInput(1, &input, sizeof(INPUT)) == 1;
}

// Waits until the cursor reads `at`, long enough to outlast a stall of the
// display server on a loaded machine.
bool CursorReaches(POINT at)
{
    constexpr DWORD kCapMs = 10000;
    constexpr DWORD kPollMs = 10;
    const DWORD start = GetTickCount();
    for (;;) {
        POINT now = {};
        GetCursorPos(&now);
        if (now.x == at.x && now.y == at.y)
            return true;
        if (GetTickCount() - start >= kCapMs)
            return false;
        Sleep(kPollMs);
    }
}

// Moves the mouse to `to` and waits until the cursor is there.
bool MoveMouseAndSettle(POINT to)
{
    return MoveMouseTo(to) && CursorReaches(to);
}

// Moves the cursor to `to` in steps, as a hand does, each one arrived before
// the next. Under Wine a single jump can be read by the saver before the
// cursor has settled, so that its one WM_MOUSEMOVE finds the cursor unmoved;
// the later steps are seen.
bool SweepMouseTo(POINT to)
{
    constexpr int kSteps = 8;
    POINT from = {};
    GetCursorPos(&from);
    for (int step = 1; step <= kSteps; ++step) {
        if (!MoveMouseAndSettle({from.x + (to.x - from.x) * step / kSteps, from.y + (to.y - from.y) * step / kSteps}))
            return false;
    }
    return true;
}

// The trails as drawn: a screen cleared to black with coloured points spread
// over it. Heads that never move would pile up on one spot of a few pixels.
// Before the first frame is shown the desktop can still show through: its
// colour is no trail.
bool LooksLikeTrails(const ScreenPicture& picture)
{
    const std::size_t coloured = picture.Coloured(GetSysColor(COLOR_DESKTOP));
    return picture.Taken() && coloured >= kMinTrailPixels && picture.Black() > coloured;
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every run starts from the desktop's own mode; a run that changed it
        // and did not restore it would hide a fault of the next one.
        const DisplayMode mode = CurrentDisplayMode();
        ASSERT_EQ(kDesktopWidth, mode.width);
        ASSERT_EQ(kDesktopHeight, mode.height);
    }

    void TearDown() override
    {
        // A program that left its mode behind has failed its test already;
        // put the desktop back so the next test starts clean.
        const DisplayMode mode = CurrentDisplayMode();
        if (mode.width != kDesktopWidth || mode.height != kDesktopHeight)
            ChangeDisplaySettingsA(nullptr, 0);
    }

    // Starts the program and waits for its effect window.
    HWND Start(SaverRun& run)
    {
        EXPECT_TRUE(run.Started()) << "CreateProcess error " << run.StartError() << " for " << ProgramPath();
        if (!run.Started())
            return nullptr;
        const HWND window = WaitForEffectWindow(run);
        EXPECT_NE(nullptr, window) << "no visible \"" << kEffectTitle << "\" window of class \"" << kEffectClass
                                   << "\" from the program";
        return window;
    }

    // Every run shows the demo first and nothing of its mode until Escape
    // ends the demo. True once Escape has been pressed.
    bool EndDemo(SaverRun& run)
    {
        const HWND effect = Start(run);
        if (!effect)
            return false;
        EXPECT_EQ(nullptr, SaverWindowOf(run.Id())) << "a saver window during the demo";
        EXPECT_EQ(nullptr, SheetOf(run.Id())) << "the configuration sheet during the demo";
        EXPECT_EQ(nullptr, FindProcessWindow(run.Id(), kDialogClass, nullptr)) << "a dialog during the demo";
        const bool pressed = run.PressKeyIn(effect, VK_ESCAPE);
        EXPECT_TRUE(pressed);
        return pressed;
    }

    // The mode's window shows only once the demo has gone and the display
    // is back in the desktop's mode.
    static void ExpectDemoGone(const ProgramRun& run)
    {
        EXPECT_EQ(nullptr, FindProcessWindow(run.Id(), kEffectClass, nullptr)) << "the effect window is still there";
        ExpectDesktopModeBack();
    }

    static void ExpectExitsWith(const ProgramRun& run, DWORD expected)
    {
        const std::optional<DWORD> code = run.WaitForExit();
        ASSERT_TRUE(code) << "the program did not end within " << kExitCapMs << " ms";
        EXPECT_EQ(expected, *code);
    }

    static void ExpectDesktopModeBack()
    {
        const DisplayMode mode = CurrentDisplayMode();
        EXPECT_EQ(kDesktopWidth, mode.width);
        EXPECT_EQ(kDesktopHeight, mode.height);
    }

    // The full-screen saver as the system must see it.
    static void ExpectFullScreenSaver(const ProgramRun& run, HWND saver)
    {
        EXPECT_EQ(run.Id(), ProcessOf(saver));
        EXPECT_TRUE(IsWindowVisible(saver));
        EXPECT_EQ(nullptr, GetParent(saver));
        EXPECT_TRUE(GetWindowLongA(saver, GWL_EXSTYLE) & WS_EX_TOPMOST);
        const LONG style = GetWindowLongA(saver, GWL_STYLE);
        EXPECT_TRUE(style & WS_POPUP);
        EXPECT_FALSE(style & WS_CAPTION);
        RECT rect = {};
        ASSERT_TRUE(GetWindowRect(saver, &rect));
        EXPECT_EQ(0, rect.left);
        EXPECT_EQ(0, rect.top);
        EXPECT_EQ(static_cast<LONG>(kDesktopWidth), rect.right);
        EXPECT_EQ(static_cast<LONG>(kDesktopHeight), rect.bottom);
        ExpectDemoGone(run);
    }

    // Starts a saver run with the cursor at rest and waits for its window.
    HWND StartSaver(SaverRun& run)
    {
        // At rest before the saver reads where it starts from.
        EXPECT_TRUE(SettleCursor(kCursorHome));
        if (!EndDemo(run))
            return nullptr;
        const HWND saver = run.WaitForWindow(kSaverClass, kSaverTitle);
        EXPECT_NE(nullptr, saver) << "no visible \"" << kSaverTitle << "\" of class \"" << kSaverClass << "\"";
        return saver;
    }

    // Waits for the sheet of a configuration run; null when none came.
    static HWND WaitForSheet(const ProgramRun& run)
    {
        const HWND sheet = run.WaitForWindow(kDialogClass, kSheetTitle);
        EXPECT_NE(nullptr, sheet) << "no visible \"" << kSheetTitle << "\" from the program";
        return sheet;
    }

    // Presses the sheet's Cancel button.
    static void Cancel(HWND sheet)
    {
        DWORD_PTR ignored = 0;
        EXPECT_NE(0, SendMessageTimeoutA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0, SMTO_ABORTIFHUNG, kExitCapMs,
                                         &ignored));
        // The sheet's modal loop looks at its end flag only when a message
        // arrives: give it one.
        PostMessageA(sheet, WM_NULL, 0, 0);
    }

    // Waits for the end of a run that should end by itself after the demo,
    // noting whether a mode's window showed meanwhile.
    static bool WaitForExitSeeingNoMode(const ProgramRun& run, DWORD& code, bool& sawModeWindow)
    {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < kExitCapMs) {
            if (SaverWindowOf(run.Id()) || SheetOf(run.Id()))
                sawModeWindow = true;
            if (!run.StillRunningAfter(kPollMs))
                return GetExitCodeProcess(run.Process(), &code) != 0;
        }
        return false;
    }
};

// --- The demo, ended before a mode that returns at once ----------------------

// An unknown option: after the demo the run ends at once with 2.
constexpr char kNoMode[] = "/x";

TEST_F(ProgramTest, EscapeEndsTheDemoAndRestoresTheDisplay)
{
    SaverRun run(kNoMode);
    const HWND window = Start(run);
    ASSERT_NE(nullptr, window);

    ASSERT_TRUE(run.PressKeyIn(window, VK_ESCAPE));
    ASSERT_NO_FATAL_FAILURE(ExpectExitsWith(run, 2));
    ExpectDesktopModeBack();
}

TEST_F(ProgramTest, RunsFullScreenAt800x600With16BitsAndDraws)
{
    SaverRun run(kNoMode);
    const HWND window = Start(run);
    ASSERT_NE(nullptr, window);

    const DisplayMode mode = CurrentDisplayMode();
    EXPECT_EQ(kEffectWidth, mode.width);
    EXPECT_EQ(kEffectHeight, mode.height);
    // Wine keeps the X screen's depth and tells other processes so; only the
    // program itself sees its 16 bits there.
    if (!UnderWine()) {
        EXPECT_EQ(kEffectBits, mode.bits);
    }

    const LONG style = GetWindowLongA(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_FALSE(style & WS_CAPTION);
    EXPECT_FALSE(style & WS_THICKFRAME);
    RECT rect = {};
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(0, rect.left);
    EXPECT_EQ(0, rect.top);
    EXPECT_EQ(static_cast<LONG>(kEffectWidth), rect.right);
    EXPECT_EQ(static_cast<LONG>(kEffectHeight), rect.bottom);

    // The first frames draw few or no points: look until the trails show,
    // and then until they have moved, so a still picture does not count.
    ScreenPicture first;
    bool moving = false;
    const DWORD start = GetTickCount();
    while (!moving && GetTickCount() - start < kDrawTimeoutMs) {
        const ScreenPicture now = TakeScreenPicture(rect);
        if (!LooksLikeTrails(now))
            first = ScreenPicture();
        else if (!first.Taken())
            first = now;
        else
            moving = now.Fingerprint() != first.Fingerprint();
        if (!moving && !run.StillRunningAfter(kPollMs))
            break;
    }
    EXPECT_TRUE(first.Taken()) << "no trails on a black screen were seen";
    EXPECT_TRUE(moving) << "the trails did not move";
    EXPECT_TRUE(run.Running());

    ASSERT_TRUE(run.PressKeyIn(window, VK_ESCAPE));
    ExpectExitsWith(run, 2);
}

TEST_F(ProgramTest, ClosingTheWindowEndsTheDemo)
{
    SaverRun run(kNoMode);
    const HWND window = Start(run);
    ASSERT_NE(nullptr, window);

    ASSERT_TRUE(PostMessageA(window, WM_CLOSE, 0, 0));
    ASSERT_NO_FATAL_FAILURE(ExpectExitsWith(run, 2));
    ExpectDesktopModeBack();
}

// --- The modes, after the demo -------------------------------------------------

// Command lines whose run ends by itself once the demo is over: unusable
// ones with 2 and nothing shown, the password change with its answer.
struct SelfEndingCase {
    const char* arguments;
    DWORD exitCode;
};

const SelfEndingCase kSelfEndingCases[] = {
    {"/x", 2},
    {"nonsense words", 2},
    {"/", 2},
    {"/p", 2},
    // 0x7FFE007B names no window (checked below). A small number such as
    // 123, its upper word 0, stands under Wine for whatever window holds that
    // slot of the handle table, and a busy desktop fills it; this upper word
    // matches only after the slot was reused 32766 times.
    {"/p 2147352699", 2},
    {"/l:2147352699", 2},
    {"/a", kChangePasswordResult},
    {"/a 2147352699", kChangePasswordResult},
};

void PrintTo(const SelfEndingCase& c, std::ostream* os)
{
    *os << "\"" << c.arguments << "\" exits with " << c.exitCode;
}

std::string CaseName(const char* arguments, std::size_t index)
{
    std::string name = std::to_string(index) + "_";
    for (const char* p = arguments; *p; ++p) {
        if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9'))
            name += *p;
        else if (*p == '/')
            name += "slash";
        else if (*p == '-')
            name += "dash";
        else
            name += '_';
    }
    if (!*arguments)
        name += "none";
    return name;
}

class ProgramSelfEndingTest : public ProgramTest, public ::testing::WithParamInterface<SelfEndingCase> {};

TEST_P(ProgramSelfEndingTest, EndsAfterTheDemoWithoutAWindow)
{
    const SelfEndingCase& c = GetParam();
    ASSERT_FALSE(IsWindow(reinterpret_cast<HWND>(static_cast<LONG_PTR>(0x7FFE007B))));
    SaverRun run(c.arguments);
    ASSERT_TRUE(EndDemo(run));

    DWORD code = 0xFFFFFFFF;
    bool sawModeWindow = false;
    ASSERT_TRUE(WaitForExitSeeingNoMode(run, code, sawModeWindow))
        << "the program did not end within " << kExitCapMs << " ms of Escape";
    EXPECT_EQ(c.exitCode, code);
    EXPECT_FALSE(sawModeWindow);
    ExpectDesktopModeBack();
}

INSTANTIATE_TEST_SUITE_P(CommandLines, ProgramSelfEndingTest, ::testing::ValuesIn(kSelfEndingCases),
                         [](const ::testing::TestParamInfo<SelfEndingCase>& info) {
                             return CaseName(info.param.arguments, info.index);
                         });

// Every spelling of the saver option opens the saver once the demo is over,
// and a key closes it: the run ends with 2.
class ProgramSaverKeyTest : public ProgramTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ProgramSaverKeyTest, OpensTheSaverWhichAKeyCloses)
{
    // Keyboard only: no stray movement of the mouse can close the saver.
    const KeptRegistryValue threshold(kSaversKey, "Mouse Threshold");
    const KeptRegistryValue noPassword(kDesktopKey, "ScreenSaveUsePassword");
    ASSERT_TRUE(threshold.SetNumber(kKeyboardOnly) && noPassword.SetNumber(0));
    SaverRun run(GetParam());
    const HWND saver = StartSaver(run);
    ASSERT_NE(nullptr, saver);
    ExpectFullScreenSaver(run, saver);
    EXPECT_EQ(saver, GetForegroundWindow()) << "the saver does not have the foreground";

    // Nothing closes it by itself: not its creation, not its timer.
    EXPECT_TRUE(run.StillRunningAfter(kStaysMs));
    ASSERT_TRUE(run.PressKey('A'));
    ASSERT_NO_FATAL_FAILURE(ExpectExitsWith(run, 2));
    EXPECT_FALSE(IsWindow(saver));
    ExpectDesktopModeBack();
}

INSTANTIATE_TEST_SUITE_P(SaverOptions, ProgramSaverKeyTest, ::testing::Values("/s", "/S", "-s", "-/save"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return CaseName(info.param, info.index);
                         });

// The mouse closes the saver only beyond the registry's threshold, counted
// from where the cursor was when the saver started.
TEST_F(ProgramTest, SaverClosesOnMouseMovementBeyondTheThreshold)
{
    const KeptRegistryValue threshold(kSaversKey, "Mouse Threshold");
    const KeptRegistryValue noPassword(kDesktopKey, "ScreenSaveUsePassword");
    ASSERT_TRUE(threshold.SetNumber(kThreshold) && noPassword.SetNumber(0));
    SaverRun run("/s");
    const HWND saver = StartSaver(run);
    ASSERT_NE(nullptr, saver);
    ExpectFullScreenSaver(run, saver);
    EXPECT_TRUE(run.StillRunningAfter(kStaysMs));

    ASSERT_TRUE(MoveMouseAndSettle({kCursorHome.x + kSmallMove, kCursorHome.y}));
    EXPECT_TRUE(run.StillRunningAfter(kStaysMs)) << "a move inside the threshold closed the saver";
    ASSERT_TRUE(SweepMouseTo({kCursorHome.x + kLargeMove, kCursorHome.y}));
    ASSERT_NO_FATAL_FAILURE(ExpectExitsWith(run, 2));
    EXPECT_FALSE(IsWindow(saver));
}

// A preview inside a window of the test: the child covers the window and
// stays until the window goes, which ends the run with 2.
TEST_F(ProgramTest, PreviewsInsideTheNamedWindowUntilItIsDestroyed)
{
    TestWindow host(100, 100, 240, 180);
    ASSERT_NE(nullptr, host.Get());
    SaverRun run("/p " + WindowNumber(host.Get()));
    ASSERT_TRUE(EndDemo(run));

    const HWND preview = run.WaitFor([&]() -> HWND {
        const HWND child = FindChild(host.Get(), kSaverClass, kPreviewTitle);
        return child && IsWindowVisible(child) ? child : nullptr;
    });
    ASSERT_NE(nullptr, preview) << "no \"" << kPreviewTitle << "\" of class \"" << kSaverClass << "\" in the window";
    EXPECT_EQ(run.Id(), ProcessOf(preview));
    EXPECT_EQ(host.Get(), GetParent(preview));
    EXPECT_TRUE(GetWindowLongA(preview, GWL_STYLE) & WS_CHILD);
    RECT inside = {};
    RECT covered = {};
    ASSERT_TRUE(GetWindowRect(host.Get(), &inside));
    ASSERT_TRUE(GetWindowRect(preview, &covered));
    EXPECT_TRUE(EqualRect(&inside, &covered)) << covered.left << "," << covered.top << " " << covered.right << ","
                                               << covered.bottom;
    ExpectDemoGone(run);

    // Input never closes a preview.
    ASSERT_TRUE(MoveMouseAndSettle({150, 150}));
    ASSERT_TRUE(MoveMouseAndSettle({250, 200}));
    EXPECT_TRUE(run.StillRunningAfter(kStaysMs));
    host.Destroy();
    ASSERT_NO_FATAL_FAILURE(ExpectExitsWith(run, 2));
}

// The configuration sheet: owned through the hidden host by the foreground
// window for /c, by nothing without an option; Cancel ends the run with the
// sheet's answer.
struct SheetCase {
    const char* arguments;
    bool ownedByForeground;
};

const SheetCase kSheetCases[] = {
    {"", false},
    {"/c", true},
    {"/C:1234", true},
};

void PrintTo(const SheetCase& c, std::ostream* os)
{
    *os << "\"" << c.arguments << "\"";
}

class ProgramSheetTest : public ProgramTest, public ::testing::WithParamInterface<SheetCase> {};

TEST_P(ProgramSheetTest, OpensTheSheetWhichCancelEndsWithZero)
{
    const SheetCase& c = GetParam();
    // The window that has the foreground once the demo has gone.
    TestWindow foreground(600, 500, 200, 100);
    ASSERT_NE(nullptr, foreground.Get());
    SaverRun run(c.arguments);
    ASSERT_TRUE(EndDemo(run));

    const HWND sheet = WaitForSheet(run);
    ASSERT_NE(nullptr, sheet);
    ExpectDemoGone(run);
    const HWND host = GetWindow(sheet, GW_OWNER);
    ASSERT_NE(nullptr, host);
    EXPECT_EQ(run.Id(), ProcessOf(host));
    EXPECT_EQ(kDialogClass, ClassOf(host));
    EXPECT_FALSE(IsWindowVisible(host));
    EXPECT_EQ(c.ownedByForeground ? foreground.Get() : nullptr, GetWindow(host, GW_OWNER));
    EXPECT_EQ(nullptr, SaverWindowOf(run.Id()));
    EXPECT_TRUE(run.StillRunningAfter(kStaysMs));

    Cancel(sheet);
    ASSERT_NO_FATAL_FAILURE(ExpectExitsWith(run, 0));
}

INSTANTIATE_TEST_SUITE_P(CommandLines, ProgramSheetTest, ::testing::ValuesIn(kSheetCases),
                         [](const ::testing::TestParamInfo<SheetCase>& info) {
                             return CaseName(info.param.arguments, info.index);
                         });

// --- Another program's messages ---------------------------------------------------

// The helper that plays another program: it sends and posts the framework's
// whole message range, with values that are no addresses, to the windows it
// is given, and ends.
void BurstAt(const std::vector<HWND>& windows)
{
    std::string arguments;
    for (HWND window : windows)
        arguments += WindowNumber(window) + " ";
    ProgramRun burst(BesideProgram(MESSAGE_BURST_PROGRAM), arguments);
    ASSERT_TRUE(burst.Started()) << "CreateProcess error " << burst.StartError();
    // Thousands of round trips between two processes: generous on a busy machine.
    constexpr DWORD kBurstTimeoutMs = 120000;
    const std::optional<DWORD> code = burst.WaitForExit(kBurstTimeoutMs);
    ASSERT_TRUE(code) << "the burst did not end";
    EXPECT_EQ(*code, 0u);
}

// The first child of `parent` of that class, whatever its title.
HWND FirstChildOfClass(HWND parent, const char* className)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassOf(child) == className)
            return child;
    }
    return nullptr;
}

// A running saver hears the burst and goes on: one key still closes it.
TEST_F(ProgramTest, AnotherProgramsMessagesNeitherEndNorHoldTheSaver)
{
    const KeptRegistryValue threshold(kSaversKey, "Mouse Threshold");
    const KeptRegistryValue noPassword(kDesktopKey, "ScreenSaveUsePassword");
    ASSERT_TRUE(threshold.SetNumber(kKeyboardOnly) && noPassword.SetNumber(0));
    SaverRun run("/s");
    const HWND saver = StartSaver(run);
    ASSERT_NE(nullptr, saver);

    ASSERT_NO_FATAL_FAILURE(BurstAt({saver}));
    EXPECT_TRUE(run.StillRunningAfter(kStaysMs)) << "the messages ended the saver";
    ASSERT_TRUE(IsWindow(saver));
    EXPECT_TRUE(IsWindowVisible(saver));
    EXPECT_EQ(nullptr, SheetOf(run.Id())) << "the messages opened the configuration";

    ASSERT_TRUE(run.PressKeyIn(saver, 'A'));
    ASSERT_NO_FATAL_FAILURE(ExpectExitsWith(run, 2));
    EXPECT_FALSE(IsWindow(saver));
}

// The demo runs before any saver window exists: a timer message posted with
// an address to call (here ExitProcess) would end the program, and a saver
// that the system started would never lock. It goes on, and the saver comes.
TEST_F(ProgramTest, TheDemoHearsATimerCallbackAndGoesOn)
{
    const KeptRegistryValue threshold(kSaversKey, "Mouse Threshold");
    const KeptRegistryValue noPassword(kDesktopKey, "ScreenSaveUsePassword");
    ASSERT_TRUE(threshold.SetNumber(kKeyboardOnly) && noPassword.SetNumber(0));
    SaverRun run("/s");
    const HWND effect = Start(run);
    ASSERT_NE(nullptr, effect);
    ProgramRun neighbour(BesideProgram(MESSAGE_BURST_PROGRAM), "move timer-callback " + WindowNumber(effect));
    ASSERT_EQ(neighbour.WaitForExit(), std::optional<DWORD>(0));
    EXPECT_TRUE(run.StillRunningAfter(kStaysMs)) << "the timer message ended the demo";
    ASSERT_TRUE(SettleCursor(kCursorHome));
    ASSERT_TRUE(run.PressKeyIn(effect, VK_ESCAPE));
    const HWND saver = run.WaitForWindow(kSaverClass, kSaverTitle);
    ASSERT_NE(nullptr, saver);
    ASSERT_TRUE(run.PressKeyIn(saver, 'A'));
    ASSERT_NO_FATAL_FAILURE(ExpectExitsWith(run, 2));
}

// The configuration dialog hears the burst at its hidden host, the sheet, the
// General page and the page's monitor control, and goes on: Cancel ends it.
TEST_F(ProgramTest, AnotherProgramsMessagesNeitherEndNorHoldTheConfiguration)
{
    SaverRun run("");
    ASSERT_TRUE(EndDemo(run));
    const HWND sheet = WaitForSheet(run);
    ASSERT_NE(nullptr, sheet);
    const HWND host = GetWindow(sheet, GW_OWNER);
    const HWND page = FirstChildOfClass(sheet, kDialogClass);
    ASSERT_NE(nullptr, host);
    ASSERT_NE(nullptr, page);
    const HWND monitor = FirstChildOfClass(page, "ZorvikMonitorClass");
    ASSERT_NE(nullptr, monitor);

    ASSERT_NO_FATAL_FAILURE(BurstAt({host, sheet, page, monitor}));
    EXPECT_TRUE(run.StillRunningAfter(kStaysMs)) << "the messages ended the configuration";
    ASSERT_TRUE(IsWindow(sheet));
    EXPECT_TRUE(IsWindowVisible(sheet));

    Cancel(sheet);
    ASSERT_NO_FATAL_FAILURE(ExpectExitsWith(run, 0));
}

// --- The whole road of a saver run ---------------------------------------------

std::string ReadFileText(const std::string& path)
{
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::string();
    char text[128] = {};
    DWORD read = 0;
    ReadFile(file, text, sizeof text - 1, &read, nullptr);
    CloseHandle(file);
    return std::string(text, read);
}

TEST_F(ProgramTest, TheRoadOfASaverRun)
{
    // A folder of its own for the run: the program with the fake password
    // component beside it.
    const ScratchFolder folder("vintrelle-road");
    ASSERT_TRUE(folder.Made());
    const std::string program = folder / VINTRELLE_PROGRAM;
    ASSERT_TRUE(CopyFileA(ProgramPath().c_str(), program.c_str(), FALSE));
    ASSERT_TRUE(folder.Copy(BesideProgram(ROAD_PASSWORD_CPL), "PASSWORD.CPL"));
    const std::string note = folder / ROAD_VERIFY_NOTE;

    // The password is due at once; the mouse counts beyond the threshold.
    const KeptRegistryValue usePassword(kDesktopKey, "ScreenSaveUsePassword");
    const KeptRegistryValue delay(kSaversKey, "Password Delay");
    const KeptRegistryValue threshold(kSaversKey, "Mouse Threshold");
    ASSERT_TRUE(usePassword.SetNumber(1) && delay.SetNumber(0) && threshold.SetNumber(kThreshold));

    ASSERT_TRUE(SettleCursor(kCursorHome));
    SaverRun run("/s", program, SaverRun::Watched::Threads);
    const HWND effect = Start(run);
    ASSERT_NE(nullptr, effect);
    EXPECT_EQ(nullptr, SaverWindowOf(run.Id()));

    // The program's own threads during the demo; from Escape on, every
    // thread that starts or ends.
    const std::set<DWORD> demoThreads = ThreadsOf(run.Id());
    EXPECT_FALSE(demoThreads.empty());
    const ThreadWatch& watch = run.Watch();
    const long beforeEscape = watch.Now();
    ASSERT_TRUE(run.PressKeyIn(effect, VK_ESCAPE));
    const HWND saver = run.WaitForWindow(kSaverClass, kSaverTitle);
    ASSERT_NE(nullptr, saver);
    ExpectFullScreenSaver(run, saver);
    const DWORD saverThread = GetWindowThreadProcessId(saver, nullptr);
    EXPECT_EQ(1u, demoThreads.count(saverThread)) << "the saver runs on the thread of the demo";

    // The saver's timer worker starts, is listed, and, its tick unanswered,
    // ends again.
    EXPECT_TRUE(run.StillRunningAfter(kStaysMs));
    std::vector<DWORD> started;
    for (const auto& [id, life] : watch.Lives()) {
        if (life.started <= beforeEscape)
            continue;
        started.push_back(id);
        EXPECT_TRUE(life.listed) << "thread " << id << " is not in a snapshot taken at its start";
        EXPECT_NE(-1, life.ended) << "thread " << id << " still runs";
        EXPECT_EQ(0u, life.exitCode) << "thread " << id;
        EXPECT_FALSE(demoThreads.count(id));
    }
    EXPECT_EQ(1u, started.size()) << "threads started after Escape";
    for (DWORD id : ThreadsOf(run.Id()))
        EXPECT_EQ(1u, demoThreads.count(id)) << "thread " << id << " came after the demo and stays";
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(note.c_str())) << "asked for a password too early";

    // Beyond the threshold: the password component is asked, for the saver
    // on its own thread, and lets the user through.
    ASSERT_TRUE(SweepMouseTo({kCursorHome.x + kLargeMove, kCursorHome.y + kLargeMove}));
    ASSERT_NO_FATAL_FAILURE(ExpectExitsWith(run, 2));
    EXPECT_FALSE(IsWindow(saver));
    char expectedNote[64] = {};
    std::snprintf(expectedNote, sizeof expectedNote, "%llx 1",
                  static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(saver)));
    EXPECT_EQ(expectedNote, ReadFileText(note)) << "the password component's note";

    // Nothing of the process is left running.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(run.Process(), 0));
    EXPECT_TRUE(ThreadsOf(run.Id()).empty());
    ExpectDesktopModeBack();
}

// The resources the system reads from a screensaver file without running it:
// the name for its list, the icon, the manifest and the version.
TEST(ProgramResourcesTest, NameIconManifestAndVersion)
{
    const std::string path = ProgramPath();
    const HMODULE program = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr);

    char name[128] = {};
    EXPECT_EQ(LoadStringA(program, 1, name, sizeof(name)), 31);
    EXPECT_STREQ(name, kEffectTitle);

    for (int size : {32, 16}) {
        SCOPED_TRACE(testing::Message() << "icon 100 at " << size << " px");
        const HICON icon = static_cast<HICON>(LoadImageA(program, MAKEINTRESOURCEA(100), IMAGE_ICON, size, size, 0));
        ASSERT_NE(icon, nullptr);
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP colour = {};
        GetObjectA(info.hbmColor, sizeof(colour), &colour);
        EXPECT_EQ(colour.bmWidth, size) << "an image of this size exists and was not scaled";
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }

    const HRSRC manifestInfo = FindResourceA(program, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    ASSERT_NE(manifestInfo, nullptr);
    const std::string manifest(static_cast<const char*>(LockResource(LoadResource(program, manifestInfo))),
                               SizeofResource(program, manifestInfo));
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    EXPECT_NE(manifest.find("version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(manifest.find("<dpiAware"), std::string::npos);
    FreeLibrary(program);

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    ASSERT_NE(size, 0u) << "no version resource";
    std::vector<char> version(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, version.data()));
    char* description = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(version.data(), "\\StringFileInfo\\040904E4\\FileDescription",
                               reinterpret_cast<void**>(&description), &length));
    EXPECT_STREQ(description, kEffectTitle);
}

// The framework loads its texts from the program's own module: registry and
// component names, and messages. A text missing or mistyped there silently
// switches a step off, so each is checked as the system uses it.
// Every text of the framework's string table, as the program carries it.
TEST(ProgramResourcesTest, CarriesTheFrameworksTexts)
{
    struct Text {
        UINT id;
        const char* text;
    };
    const Text texts[] = {
        {50, "Tevrin"},
        {51, "Tevrin was not present: and there was an error attempting to load it. Check that an "
             "up-to-date version is beside the screen saver."},
        {52, "Tevrin was succesfully loaded, but didn't seem to respond. Try again, or try loading it separately."},
        {53, "Tevrin was succesfully loaded, but there was some error with its initialisation. Try loading it "
             "separately."},
        {54, "Tevrin could not be found."},
        {55, "Tevrin was there, but not its child. Check you have the latest version."},
        {56, "Zorvik has been incorrectly installed.\r\nIt must be placed in the windows directory"},
        {500, "Software\\Microsoft\\Windows\\CurrentVersion\\Screen Savers"},
        {501, "Password Delay"},
        {502, "Password Delay Index"},
        {503, "Mouse Threshold"},
        {504, "Mouse Threshold Index"},
        {505, "Mouse Corners"},
        {506, "Mute Sound"},
        {507, "Active Config"},
        {3050, "Default"},
        {3051, "Now"},
        {3052, "Never"},
        {3055, "16 17  169 17  169 130  16 130"},
        {3057, "Warning"},
        {3058, "You must have the System Agent loaded in order for the mouse hot corners to be active."},
        {3500, "&About"},
        {3501, "Screen Saver Properties"},
        {3520, "MPR.DLL"},
        {3521, "PwdChangePasswordA"},
        {3522, "SCRSAVE"},
        {3523, "Control Panel\\Desktop"},
        {3524, "ScreenSaveUsePassword"},
        {3525, "PASSWORD.CPL"},
        {3526, "VerifyScreenSavePwd"},
        {3530, "Sage.DLL"},
        {3531, "System_Agent_Detect"},
        {3532, "Screen_Saver_Changed"},
        {3533, "Plus!.HLP"},
        {3534, "High,0"},
        {3535, "Normal,200"},
        {3536, "Low, 400"},
        {3537, "Keyboard only (ignore mouse movement),999999"},
        {3538, "seconds"},
        {3539, "minutes"},
        {3540, "This screensaver always uses a password"},
        {3541, "This screensaver never requires a password"},
        {3560, "zorvik.hlp"},
    };
    const HMODULE program = LoadLibraryExA(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr);
    for (const Text& t : texts) {
        char loaded[256] = {};
        LoadStringA(program, t.id, loaded, sizeof loaded);
        EXPECT_STREQ(loaded, t.text) << "string " << t.id;
    }
    FreeLibrary(program);
}

// A dialog template as the resource holds it (the classic DLGTEMPLATE form).
struct TemplateItem {
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    WORD id = 0;
    std::string windowClass;  // a name, or "#n" for a predefined class atom
    std::string text;         // a text, or "#n" for a resource number
};

struct DialogTemplate {
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string caption;
    WORD pointSize = 0;
    std::string font;
    std::vector<TemplateItem> items;
};

class TemplateReader {
public:
    explicit TemplateReader(const BYTE* data) : p_(data), start_(data) {}

    template <typename T>
    T Read()
    {
        T value;
        std::memcpy(&value, p_, sizeof value);
        p_ += sizeof value;
        return value;
    }
    std::string Text()
    {
        std::string text;
        for (WORD c; (c = Read<WORD>()) != 0;)
            text += static_cast<char>(c);
        return text;
    }
    // A name, or an ordinal behind 0xFFFF.
    std::string NameOrOrdinal()
    {
        WORD first;
        std::memcpy(&first, p_, sizeof first);
        if (first == 0xFFFF) {
            p_ += 2;
            std::string ordinal = "#";
            ordinal += std::to_string(Read<WORD>());
            return ordinal;
        }
        return Text();
    }
    void AlignToDword()
    {
        while ((p_ - start_) % 4)
            ++p_;
    }
    void Skip(size_t bytes) { p_ += bytes; }

private:
    const BYTE* p_;
    const BYTE* start_;
};

DialogTemplate ReadDialogTemplate(HMODULE module, WORD id)
{
    DialogTemplate result;
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), RT_DIALOG);
    if (!found)
        return result;
    TemplateReader in(static_cast<const BYTE*>(LockResource(LoadResource(module, found))));
    result.style = in.Read<DWORD>();
    in.Read<DWORD>();  // extended style
    const WORD count = in.Read<WORD>();
    result.x = in.Read<short>();
    result.y = in.Read<short>();
    result.cx = in.Read<short>();
    result.cy = in.Read<short>();
    in.NameOrOrdinal();  // menu
    in.NameOrOrdinal();  // class
    result.caption = in.Text();
    if (result.style & DS_SETFONT) {
        result.pointSize = in.Read<WORD>();
        result.font = in.Text();
    }
    for (WORD i = 0; i < count; ++i) {
        in.AlignToDword();
        TemplateItem item;
        item.style = in.Read<DWORD>();
        in.Read<DWORD>();
        item.x = in.Read<short>();
        item.y = in.Read<short>();
        item.cx = in.Read<short>();
        item.cy = in.Read<short>();
        item.id = in.Read<WORD>();
        item.windowClass = in.NameOrOrdinal();
        item.text = in.NameOrOrdinal();
        in.Skip(in.Read<WORD>());
        result.items.push_back(item);
    }
    return result;
}

// What a template item must be: the style bits listed must be set, those
// in `absent` must be clear.
struct ExpectedItem {
    WORD id;
    const char* windowClass;
    const char* text;
    short x, y, cx, cy;
    DWORD style;
    DWORD absent;
};

void ExpectItems(const DialogTemplate& dialog, const std::vector<ExpectedItem>& expected)
{
    ASSERT_EQ(dialog.items.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const TemplateItem& item = dialog.items[i];
        const ExpectedItem& e = expected[i];
        SCOPED_TRACE("item " + std::to_string(i) + ", id " + std::to_string(static_cast<short>(e.id)));
        EXPECT_EQ(item.id, e.id);
        // Class names compare without case, as the system looks them up.
        EXPECT_EQ(lstrcmpiA(item.windowClass.c_str(), e.windowClass), 0) << item.windowClass;
        EXPECT_EQ(item.text, e.text);
        EXPECT_EQ(item.x, e.x);
        EXPECT_EQ(item.y, e.y);
        EXPECT_EQ(item.cx, e.cx);
        EXPECT_EQ(item.cy, e.cy);
        EXPECT_EQ(item.style & e.style, e.style) << std::hex << item.style;
        EXPECT_EQ(item.style & e.absent, 0u) << std::hex << item.style;
        EXPECT_TRUE(item.style & WS_VISIBLE);
    }
}

// Predefined control classes by atom.
constexpr char kButton[] = "#128";
constexpr char kEdit[] = "#129";
constexpr char kStatic[] = "#130";
constexpr char kComboBox[] = "#133";
constexpr WORD kNoId = 0xFFFF;
constexpr DWORD kTypeMask = 0xF;  // the kind bits of buttons and statics

class FrameworkTemplatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        program_ = LoadLibraryExA(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(program_, nullptr);
    }
    void TearDown() override { FreeLibrary(program_); }

    HMODULE program_ = nullptr;
};

TEST_F(FrameworkTemplatesTest, HiddenConfigurationHost)
{
    const DialogTemplate host = ReadDialogTemplate(program_, 3600);
    EXPECT_EQ(host.caption, "Only used to call main dialog - never displayed");
    EXPECT_EQ(host.cx, 186);
    EXPECT_EQ(host.cy, 95);
    EXPECT_FALSE(host.style & WS_VISIBLE);
    EXPECT_TRUE(host.items.empty());
}

TEST_F(FrameworkTemplatesTest, GeneralPage)
{
    const DialogTemplate page = ReadDialogTemplate(program_, 3601);
    EXPECT_EQ(page.caption, "General");
    EXPECT_EQ(page.cx, 237);
    EXPECT_EQ(page.cy, 220);
    EXPECT_EQ(page.pointSize, 8);
    EXPECT_EQ(page.font, "MS Sans Serif");
    EXPECT_TRUE(page.style & WS_CHILD);
    const DWORD list = CBS_DROPDOWNLIST | WS_VSCROLL;
    const DWORD upDown = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS;
    // In the page's order from top to bottom, which Tab follows; each label
    // just before its control, with a mnemonic.
    ExpectItems(page, {
        {3638, kStatic,
         "You can display the screen saver immediately, or prevent it from\nappearing at all, by moving the mouse "
         "pointer to a corner of \nany monitor.  Click the &corners you want to use.",
         13, 8, 282, 43, SS_LEFT, kTypeMask},
        {3639, kStatic,
         "The system agent must be active in order for you to display \nthe screen saver immediately by moving the "
         "mouse \npointer to a &corner of any monitor.",
         13, 13, 282, 43, SS_LEFT, kTypeMask},
        {3640, "ZorvikMonitorClass", "Control corners", 108, 82, 20, 20, WS_CHILD | WS_TABSTOP | 0x2, 0x1 | 0xFF0},
        {3630, kButton, "Options for dismissing the screen saver", 7, 154, 223, 47, BS_GROUPBOX, WS_TABSTOP},
        {3631, kStatic, "&Mouse sensitivity", 13, 169, 58, 12, SS_LEFT, kTypeMask},
        {3632, kComboBox, "", 74, 167, 148, 72, list | WS_TABSTOP, CBS_SORT},
        {3633, kStatic, "&Wait", 13, 184, 16, 12, SS_RIGHT, 0},
        {3634, kEdit, "", 32, 184, 25, 12, WS_BORDER | WS_TABSTOP, ES_NUMBER},
        {3635, "msctls_updown32", "Generic1", 57, 184, 11, 36, upDown, WS_TABSTOP},
        {3636, kComboBox, "", 74, 184, 50, 36, list | WS_TABSTOP, CBS_SORT},
        {3637, kStatic, "before requiring a password", 130, 185, 95, 11, SS_LEFT, kTypeMask},
        {3644, kStatic, "Always require password", 13, 184, 282, 11, SS_LEFT, kTypeMask},
        {3641, kButton, "Mute &Sound", 11, 202, 65, 15, BS_AUTOCHECKBOX | WS_TABSTOP, 0},
        {3643, kButton, "&Allow active-configuration", 116, 202, 101, 15, BS_AUTOCHECKBOX | WS_TABSTOP, 0},
    });
    // The right-aligned text and the check boxes are exactly of their kind.
    EXPECT_EQ(page.items[6].style & kTypeMask, static_cast<DWORD>(SS_RIGHT));
    EXPECT_EQ(page.items[12].style & kTypeMask, static_cast<DWORD>(BS_AUTOCHECKBOX));
    EXPECT_EQ(page.items[13].style & kTypeMask, static_cast<DWORD>(BS_AUTOCHECKBOX));
}

TEST_F(FrameworkTemplatesTest, AboutBox)
{
    const DialogTemplate about = ReadDialogTemplate(program_, 3602);
    EXPECT_EQ(about.caption, "About Zorvik");
    EXPECT_EQ(about.style, 0x80C820C4u);
    EXPECT_EQ(about.x, 53);
    EXPECT_EQ(about.y, 20);
    EXPECT_EQ(about.cx, 163);
    EXPECT_EQ(about.cy, 112);
    EXPECT_EQ(about.pointSize, 8);
    EXPECT_EQ(about.font, "Helv");
    ASSERT_EQ(about.items.size(), 12u);
    // The icon, the button, the group box and the places of the texts.
    const TemplateItem& icon = about.items[0];
    EXPECT_TRUE(icon.windowClass == kStatic || lstrcmpiA(icon.windowClass.c_str(), "Static") == 0) << icon.windowClass;
    EXPECT_EQ(icon.text, "#199");
    EXPECT_EQ(icon.style & kTypeMask, static_cast<DWORD>(SS_ICON));
    EXPECT_EQ((std::vector<short>{icon.x, icon.y, icon.cx, icon.cy}), (std::vector<short>{11, 4, 21, 20}));
    const TemplateItem& ok = about.items[1];
    EXPECT_EQ(ok.id, IDOK);
    EXPECT_EQ(ok.text, "OK");
    EXPECT_EQ(ok.style & kTypeMask, static_cast<DWORD>(BS_DEFPUSHBUTTON));
    EXPECT_EQ((std::vector<short>{ok.x, ok.y, ok.cx, ok.cy}), (std::vector<short>{59, 94, 40, 14}));
    const TemplateItem& group = about.items[5];
    EXPECT_EQ(group.id, 10);
    EXPECT_EQ(group.text, "Zorvik");
    EXPECT_EQ(group.style & kTypeMask, static_cast<DWORD>(BS_GROUPBOX));
    EXPECT_EQ((std::vector<short>{group.x, group.y, group.cx, group.cy}), (std::vector<short>{3, 28, 157, 61}));
    const short statementWidths[] = {115, 108, 108};
    for (int line = 0; line < 3; ++line) {
        const TemplateItem& text = about.items[2 + line];
        EXPECT_EQ(text.id, kNoId);
        EXPECT_EQ(text.style & kTypeMask, static_cast<DWORD>(SS_LEFT));
        EXPECT_EQ((std::vector<short>{text.x, text.y, text.cx, text.cy}),
                  (std::vector<short>{39, static_cast<short>(2 + 8 * line), statementWidths[line], 8}));
        EXPECT_FALSE(text.text.empty());
    }
    for (int line = 0; line < 6; ++line) {
        const TemplateItem& text = about.items[6 + line];
        EXPECT_EQ(text.id, kNoId);
        EXPECT_EQ(text.style & kTypeMask, static_cast<DWORD>(SS_CENTER));
        EXPECT_EQ((std::vector<short>{text.x, text.y, text.cx, text.cy}),
                  (std::vector<short>{7, static_cast<short>(37 + 8 * line), 148, 8}));
        EXPECT_FALSE(text.text.empty());
    }
}

INT_PTR CALLBACK NothingHandled(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

// The About box's own texts fit their controls in the box's font: none is cut.
TEST_F(FrameworkTemplatesTest, AboutTextsFitTheirControls)
{
    HWND about = CreateDialogParamA(program_, MAKEINTRESOURCEA(3602), nullptr, NothingHandled, 0);
    ASSERT_NE(about, nullptr);
    HDC dc = GetDC(about);
    int texts = 0;
    for (HWND item = GetWindow(about, GW_CHILD); item; item = GetWindow(item, GW_HWNDNEXT)) {
        char className[16] = {};
        GetClassNameA(item, className, sizeof className);
        char text[100] = {};
        GetWindowTextA(item, text, sizeof text);
        const bool icon = (GetWindowLongA(item, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
        if (lstrcmpiA(className, "Static") != 0 || icon)
            continue;
        ++texts;
        const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(about, WM_GETFONT, 0, 0)));
        SIZE extent{};
        GetTextExtentPoint32A(dc, text, lstrlenA(text), &extent);
        SelectObject(dc, previous);
        RECT room{};
        GetClientRect(item, &room);
        EXPECT_LE(extent.cx, room.right) << text;
    }
    ReleaseDC(about, dc);
    DestroyWindow(about);
    EXPECT_EQ(texts, 9);
}

// The framework's icon 199 is 32 x 32.
TEST_F(FrameworkTemplatesTest, FrameworkIcon)
{
    HICON icon = static_cast<HICON>(LoadImageA(program_, MAKEINTRESOURCEA(199), IMAGE_ICON, 0, 0, 0));
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bitmap{};
    GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, 32);
    EXPECT_EQ(bitmap.bmHeight, info.hbmColor ? 32 : 64);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
}

}  // namespace
