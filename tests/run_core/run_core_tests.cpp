// The command line, the run core and the preview-host launcher against real
// windows under Wine. Window numbers on the test lines name windows that exist
// (or existed), the foreground window is one the test made, the modes run
// through recording callbacks, and the preview host is a small fake program
// that the launcher starts for real.
#include "config/config_dialog.h"
#include "framework/framework_state.h"
#include "framework/message_trust.h"
#include "framework/mode_callbacks.h"
#include "framework/prefs.h"
#include "framework/preview_host.h"
#include "framework/run_core.h"
#include "framework/zorvik.h"
#include "saver/timers.h"
#include "support/framework_prefs.h"
#include "support/test_constants.h"
#include "support/win32_test_support.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char kWindowClass[] = "RunCoreTestWindow";
using testbed::kHostClass;  // the preview host's main window
constexpr char kHostProgram[] = "tevrin";    // the host's name: never started as a bare file
constexpr char kHostProgramFile[] = "tevrin.exe";  // the host's program file, started beside the program
constexpr char kBehaviourVariable[] = "FAKE_TEVRIN_BEHAVIOUR";

constexpr char kHostNotStarted[] =
    "Tevrin was not present: and there was an error attempting to load it. Check that an up-to-date version is "
    "beside the screen saver.";
constexpr char kHostNoResponse[] =
    "Tevrin was succesfully loaded, but didn't seem to respond. Try again, or try loading it separately.";
constexpr char kHostInitFailed[] =
    "Tevrin was succesfully loaded, but there was some error with its initialisation. Try loading it separately.";
constexpr char kHostNotFound[] = "Tevrin could not be found.";
constexpr char kHostNoChild[] = "Tevrin was there, but not its child. Check you have the latest version.";
constexpr char kPrefsRefused[] = "You are not allowed to set prefs while screensaver is running";
using testbed::kNotAllEnded;

// What the fake mode callbacks answer.
constexpr INT_PTR kDialogAnswer = 31;
constexpr int kPasswordAnswer = 41;

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// --- Names of the test's windows, for readable records ----------------------

std::map<HWND, std::string> g_windowNames;

std::string NameOf(HWND window)
{
    if (!window)
        return "none";
    const auto found = g_windowNames.find(window);
    if (found != g_windowNames.end())
        return found->second;
    char text[32];
    std::snprintf(text, sizeof text, "window %p", static_cast<void*>(window));
    return text;
}

// A window handle as a command line writes it: `format` takes an unsigned.
std::string Number(HWND window, const char* format)
{
    char text[32];
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(reinterpret_cast<UINT_PTR>(window)));
    return text;
}

// --- The test's own windows --------------------------------------------------

// How the next window of kWindowClass behaves.
struct WindowPlan {
    bool closeOnKey = true;       // posts itself a key and closes when it arrives
    bool timer = false;           // takes part in the timer protocol
    bool tryTimerStart = false;   // asks for a timer straight away at creation
    DWORD timerPeriodMs = 1500;   // its answer to the first tick, after which it closes
    int quitCode = 2;             // posted with the quit message when destroyed
};

// What the windows saw.
struct WindowRecord {
    std::vector<WPARAM> chars;        // WM_CHAR codes: the loop translated the keys
    BOOL screenSaverRunning = -1;     // the system's flag while the mode ran
    Handle worker;                    // the timer's worker, duplicated at the first tick
    bool workerRunningAtEnd = false;  // still running when the window went
    bool timerRefused = false;        // no timer after an explicit start
};

WindowPlan g_plan;
WindowRecord g_seen;

HANDLE Duplicate(HANDLE handle)
{
    HANDLE copy = nullptr;
    DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS);
    return copy;
}

LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        if (g_plan.timer)
            TimerWindowCreated(window);
        if (g_plan.tryTimerStart) {
            ScrStartTimer(window);
            g_seen.timerRefused = GetTimerData(window) == nullptr;
        }
        // A key goes through the mode's loop, which must translate it.
        if (g_plan.closeOnKey)
            PostMessageA(window, WM_KEYDOWN, 'A', 0x001E0001);
        return 0;
    case WM_CHAR:
        g_seen.chars.push_back(wParam);
        SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &g_seen.screenSaverRunning, 0);
        DestroyWindow(window);
        return 0;
    case SCRM_INTERNAL:
        return TimerInternalMessage(window, wParam, lParam, SentFromAnotherThread(window, message));
    case SCRM_TIMER:
        if (!g_seen.worker) {
            if (TimerData* data = GetTimerData(window))
                g_seen.worker.reset(Duplicate(data->thread));
            PostMessageA(window, WM_CLOSE, 0, 0);
        }
        return static_cast<LRESULT>(g_plan.timerPeriodMs);
    case WM_DESTROY:
        if (g_plan.timer) {
            g_seen.workerRunningAtEnd = g_seen.worker && WaitForSingleObject(g_seen.worker.get(), 0) == WAIT_TIMEOUT;
            TimerWindowDestroyed(window);
        }
        // As the default saver procedure ends a run: only the framework's
        // own quit ends the mode's loop.
        PostFrameworkQuit(g_plan.quitCode);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND MakeTestWindow(HWND parent, const char* name)
{
    const DWORD style = parent ? WS_CHILD | WS_VISIBLE : WS_POPUP | WS_VISIBLE;
    HWND window = CreateWindowExA(0, kWindowClass, name, style, 100, 100, 120, 90, parent, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    if (window)
        g_windowNames[window] = name;
    return window;
}

// --- Recording mode callbacks -----------------------------------------------

// What a callback saw of the run it was called in.
struct InsideMode {
    bool called = false;
    bool modesRunning = false;
    HINSTANCE clientInstance = nullptr;
    bool prefsRefused = false;  // a client's ScrSetPrefs changed nothing
};

struct FakeModes {
    bool makeWindows = false;  // MakeSaver / MakePreview make a real window
    bool tryPrefs = false;     // each callback tries to change the preferences
    int passwordAnswer = kPasswordAnswer;
    std::vector<std::string> calls;
    InsideMode inside;
};

FakeModes g_fake;

void NoteInsideMode()
{
    InsideMode& inside = g_fake.inside;
    inside.called = true;
    inside.modesRunning = Framework().modesRunning;
    inside.clientInstance = Framework().clientInstance;
    if (g_fake.tryPrefs) {
        const BOOL before = CurrentPrefs().noAboutMenu;
        ChangePrefs([&](SaverPrefs& prefs) { prefs.noAboutMenu = !before; });
        inside.prefsRefused = CurrentPrefs().noAboutMenu == before;
    }
}

HWND FakeMakePreview(HWND parent, LONG inDialog)
{
    NoteInsideMode();
    g_fake.calls.push_back("MakePreview " + NameOf(parent) + " flag " + std::to_string(inDialog));
    return g_fake.makeWindows ? MakeTestWindow(parent, "preview") : nullptr;
}

HWND FakeMakeSaver()
{
    NoteInsideMode();
    g_fake.calls.push_back("MakeSaver");
    return g_fake.makeWindows ? MakeTestWindow(nullptr, "saver") : nullptr;
}

INT_PTR FakeExecuteUserDialog(HWND host, PROPSHEETHEADERA*)
{
    NoteInsideMode();
    g_fake.calls.push_back("ExecuteUserDialog owner " + NameOf(GetWindow(host, GW_OWNER)) + " notify " +
                           std::to_string(NotifyParentFlag(host)));
    return kDialogAnswer;
}

INT_PTR FakeShowAbout(HWND owner)
{
    g_fake.calls.push_back("ShowAbout " + NameOf(owner));
    return 0;
}

int FakeChangePassword(HWND parent)
{
    NoteInsideMode();
    g_fake.calls.push_back("ChangePassword " + NameOf(parent));
    return g_fake.passwordAnswer;
}

const ModeCallbacks kFakeCallbacks = {FakeMakePreview, FakeMakeSaver, FakeExecuteUserDialog, FakeShowAbout,
                                      FakeChangePassword};

using Calls = std::vector<std::string>;

std::string Join(const Calls& calls)
{
    std::string text;
    for (const std::string& call : calls)
        text += (text.empty() ? "" : "; ") + call;
    return text;
}

// The quit message left in this thread's queue, or -1 when there is none.
int PendingQuitCode()
{
    MSG message;
    if (!PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        return -1;
    return static_cast<int>(message.wParam);
}

// --- The process's own command line -----------------------------------------

// ScrRunModes reads the process's command line, and a test program's line
// ("... --gtest_filter=...") is no screensaver line. GetCommandLineA hands
// out one buffer on every call: the test writes a line of its own into it,
// no longer than the original, and puts the original back when done.
class ProcessCommandLine {
public:
    explicit ProcessCommandLine(const std::string& line) : buffer_(GetCommandLineA()), original_(buffer_)
    {
        fits_ = line.size() <= original_.size();
        if (fits_)
            std::memcpy(buffer_, line.c_str(), line.size() + 1);
    }
    ~ProcessCommandLine() { std::memcpy(buffer_, original_.c_str(), original_.size() + 1); }
    ProcessCommandLine(const ProcessCommandLine&) = delete;
    ProcessCommandLine& operator=(const ProcessCommandLine&) = delete;

    bool Fits() const { return fits_; }

private:
    char* buffer_;
    std::string original_;
    bool fits_ = false;
};

// --- The preview host --------------------------------------------------------

// The hosts this process started: children of ours run from a file named
// after the host.
std::vector<DWORD> StartedHosts()
{
    std::vector<DWORD> hosts;
    Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (snapshot.get() == INVALID_HANDLE_VALUE) {
        snapshot.release();
        return hosts;
    }
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry)) {
        if (entry.th32ParentProcessID == GetCurrentProcessId() &&
            CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, entry.szExeFile, 6, kHostProgram, 6) == CSTR_EQUAL)
            hosts.push_back(entry.th32ProcessID);
    }
    return hosts;
}

void EndStartedHosts()
{
    for (DWORD id : StartedHosts()) {
        Handle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id));
        if (!process)
            continue;
        TerminateProcess(process.get(), 0);
        WaitForSingleObject(process.get(), 5000);
    }
}

// The launcher starts its host only as "tevrin.exe" beside the program. This
// puts a copy of the fake host at `destination` (beside the program unless
// told otherwise; `file`: which build of the fake), behaving as `behaviour`
// says, and on the way out ends every host that this process started and
// removes the copy.
class HostProgram {
public:
    explicit HostProgram(const char* behaviour, const char* file = FAKE_TEVRIN_FILE,
                         std::string destination = BesideProgram(kHostProgramFile))
        : destination_(std::move(destination))
    {
        copied_ = CopyFileA((BesideProgram(file)).c_str(), destination_.c_str(), FALSE) != FALSE;
        SetEnvironmentVariableA(kBehaviourVariable, behaviour);
    }
    ~HostProgram()
    {
        EndStartedHosts();
        SetEnvironmentVariableA(kBehaviourVariable, nullptr);
        DeleteFileA(destination_.c_str());
    }
    HostProgram(const HostProgram&) = delete;
    HostProgram& operator=(const HostProgram&) = delete;

    bool Copied() const { return copied_; }

private:
    std::string destination_;
    bool copied_ = false;
};

bool NoHostProgram()
{
    DeleteFileA(kHostProgram);
    DeleteFileA(kHostProgramFile);
    DeleteFileA((BesideProgram(kHostProgramFile)).c_str());
    return GetFileAttributesA(kHostProgram) == INVALID_FILE_ATTRIBUTES &&
           GetFileAttributesA(kHostProgramFile) == INVALID_FILE_ATTRIBUTES &&
           GetFileAttributesA((BesideProgram(kHostProgramFile)).c_str()) == INVALID_FILE_ATTRIBUTES;
}

// Makes a fresh folder under the temporary directory the current directory
// for the life of the owner, and puts the old one back after.
class OtherCurrentDirectory {
public:
    OtherCurrentDirectory()
    {
        char old[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, old);
        old_ = old;
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        folder_ = std::string(temp) + "tevrin_cwd_" + std::to_string(GetCurrentProcessId());
        made_ = CreateDirectoryA(folder_.c_str(), nullptr) && SetCurrentDirectoryA(folder_.c_str());
    }
    ~OtherCurrentDirectory()
    {
        SetCurrentDirectoryA(old_.c_str());
        RemoveDirectoryA(folder_.c_str());
    }
    OtherCurrentDirectory(const OtherCurrentDirectory&) = delete;
    OtherCurrentDirectory& operator=(const OtherCurrentDirectory&) = delete;

    bool Made() const { return made_; }
    const std::string& Folder() const { return folder_; }

private:
    std::string old_;
    std::string folder_;
    bool made_ = false;
};

// The file name of a process's program, as a snapshot lists it.
std::string ProgramFileOf(DWORD process)
{
    Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (snapshot.get() == INVALID_HANDLE_VALUE) {
        snapshot.release();
        return {};
    }
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry)) {
        if (entry.th32ProcessID == process)
            return entry.szExeFile;
    }
    return {};
}

bool OfAnotherProcess(HWND window)
{
    const DWORD process = ProcessOf(window);
    return process != 0 && process != GetCurrentProcessId();
}

// Dispatches this thread's messages until a window of the host's class exists
// or `limitMs` passes.
HWND WaitForHostWindow(DWORD limitMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND host = FindWindowA(kHostClass, nullptr))
            return host;
        if (GetTickCount() - start >= limitMs)
            return nullptr;
        PumpMessages(20);
    }
}

// --- Fixture -----------------------------------------------------------------

class RunCoreTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = TestWindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kWindowClass;
        RegisterClassA(&windowClass);
    }

    void SetUp() override
    {
        // As the execute entries do before the run.
        EnsureStarted();
        g_plan = {};
        g_seen = {};
        g_fake = {};
        g_windowNames.clear();
        Callbacks() = kFakeCallbacks;
    }

    void TearDown() override
    {
        for (HWND window : windows_) {
            if (IsWindow(window))
                DestroyWindow(window);
        }
        PendingQuitCode();
        Callbacks() = {};
    }

    HWND MakeWindow(const char* name)
    {
        HWND window = CreateWindowExA(0, "STATIC", name, WS_POPUP | WS_VISIBLE, 300, 200, 100, 80, nullptr, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
        EXPECT_NE(window, nullptr);
        g_windowNames[window] = name;
        windows_.push_back(window);
        return window;
    }

    // A window that no longer exists: its number names nothing.
    HWND MakeGoneWindow()
    {
        HWND window = CreateWindowExA(0, "STATIC", "gone", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
        EXPECT_NE(window, nullptr);
        DestroyWindow(window);
        EXPECT_FALSE(IsWindow(window));
        return window;
    }

    static void MakeForeground(HWND window)
    {
        SetForegroundWindow(window);
        ASSERT_EQ(GetForegroundWindow(), window);
    }

    Watchdog watchdog_{20000};
    std::vector<HWND> windows_;
};

// --- The command line --------------------------------------------------------

// Which window a line's mode must use.
enum class Expect { Nobody, Foreground, Target };

struct LineCase {
    const char* line;  // {W} {W:x} {W:X} {W:o}: the target's number; {D}: a gone window's
    RunMode mode;
    Expect window;
};

std::string Fill(const char* line, HWND target, HWND gone)
{
    std::string text = line;
    const std::pair<const char*, std::string> fields[] = {
        {"{W}", Number(target, "%u")},      {"{W:x}", Number(target, "0x%x")}, {"{W:X}", Number(target, "0X%X")},
        {"{W:o}", Number(target, "0%o")},   {"{D}", Number(gone, "%u")},
    };
    for (const auto& [field, value] : fields) {
        for (size_t at = text.find(field); at != std::string::npos; at = text.find(field))
            text.replace(at, std::strlen(field), value);
    }
    return text;
}

const char* ModeName(RunMode mode)
{
    switch (mode) {
    case RunMode::None:
        return "none";
    case RunMode::Saver:
        return "saver";
    case RunMode::Configuration:
        return "configuration";
    case RunMode::Preview:
        return "preview";
    case RunMode::ChangePassword:
        return "change password";
    }
    return "?";
}

// What the fakes record, and what the run answers, when `mode` runs over `window`.
Calls CallsOf(RunMode mode, HWND window)
{
    switch (mode) {
    case RunMode::None:
        return {};
    case RunMode::Saver:
        return {"MakeSaver"};
    case RunMode::Configuration:
        return {"ExecuteUserDialog owner " + NameOf(window) + " notify 0"};
    case RunMode::Preview:
        return {"MakePreview " + NameOf(window) + " flag 0"};
    case RunMode::ChangePassword:
        return {"ChangePassword " + NameOf(window)};
    }
    return {};
}

int ResultOf(RunMode mode)
{
    switch (mode) {
    case RunMode::Configuration:
        return static_cast<int>(kDialogAnswer);
    case RunMode::ChangePassword:
        return kPasswordAnswer;
    default:
        return 2;  // no mode, or the fakes made no saver or preview window
    }
}

// Every reading of the command line: the mode chosen, the window it uses, and
// what running the choice calls and answers. Nothing is shown for any line.
TEST_F(RunCoreTest, CommandLineChoosesTheModeAndItsWindow)
{
    const LineCase cases[] = {
        // The program name alone, quoted or not, also with blanks behind it.
        {"\"C:\\Program Files\\Vintrelle\\vintrelle.scr\"", RunMode::Configuration, Expect::Nobody},
        {"vintrelle.scr", RunMode::Configuration, Expect::Nobody},
        {"vintrelle.scr   ", RunMode::Configuration, Expect::Nobody},
        {"\"C:\\Program Files\\vintrelle.scr\"   ", RunMode::Configuration, Expect::Nobody},
        {"\"\"", RunMode::Configuration, Expect::Nobody},
        {"", RunMode::Configuration, Expect::Nobody},
        // No command line at all, and a quote that never closes.
        {nullptr, RunMode::None, Expect::Nobody},
        {"\"C:\\Program Files\\vintrelle.scr /s", RunMode::None, Expect::Nobody},
        {"\"vintrelle.scr", RunMode::None, Expect::Nobody},
        // Tabs are no blanks: behind an unquoted name the whole line is the
        // name; behind a quoted one the tab is the option letter.
        {"vintrelle.scr\t/s", RunMode::Configuration, Expect::Nobody},
        {"\"vintrelle.scr\"\t/s", RunMode::None, Expect::Nobody},
        {"\"vintrelle.scr\" \t/s", RunMode::None, Expect::Nobody},
        // Behind a quoted name the option may follow at once.
        {"\"vintrelle.scr\"/s", RunMode::Saver, Expect::Nobody},
        // The saver: '-' and '/' each at most once and in that order, any
        // case, only the first letter counts.
        {"vintrelle.scr /s", RunMode::Saver, Expect::Nobody},
        {"vintrelle.scr /S", RunMode::Saver, Expect::Nobody},
        {"vintrelle.scr -s", RunMode::Saver, Expect::Nobody},
        {"vintrelle.scr s", RunMode::Saver, Expect::Nobody},
        {"vintrelle.scr -/s", RunMode::Saver, Expect::Nobody},
        {"vintrelle.scr /save", RunMode::Saver, Expect::Nobody},
        {"vintrelle.scr     /s {W}", RunMode::Saver, Expect::Nobody},
        {"\"C:\\Program Files\\vintrelle.scr\" /s", RunMode::Saver, Expect::Nobody},
        {"vintrelle.scr /-s", RunMode::None, Expect::Nobody},
        {"vintrelle.scr --s", RunMode::None, Expect::Nobody},
        {"vintrelle.scr //s", RunMode::None, Expect::Nobody},
        // Configuration owned by the foreground window; a number is ignored.
        {"vintrelle.scr /c", RunMode::Configuration, Expect::Foreground},
        {"vintrelle.scr /C", RunMode::Configuration, Expect::Foreground},
        {"vintrelle.scr -c", RunMode::Configuration, Expect::Foreground},
        {"vintrelle.scr /c:1234", RunMode::Configuration, Expect::Foreground},
        {"vintrelle.scr /c:{W}", RunMode::Configuration, Expect::Foreground},
        {"vintrelle.scr /config {W}", RunMode::Configuration, Expect::Foreground},
        // Preview inside the window the number names: decimal, hexadecimal,
        // octal, behind blanks, colons or both, or straight behind the letter.
        {"vintrelle.scr /p {W}", RunMode::Preview, Expect::Target},
        {"vintrelle.scr /P {W}", RunMode::Preview, Expect::Target},
        {"vintrelle.scr /l {W}", RunMode::Preview, Expect::Target},
        {"vintrelle.scr /L {W}", RunMode::Preview, Expect::Target},
        {"vintrelle.scr -p {W}", RunMode::Preview, Expect::Target},
        {"vintrelle.scr p {W}", RunMode::Preview, Expect::Target},
        {"vintrelle.scr /p{W}", RunMode::Preview, Expect::Target},
        {"vintrelle.scr /p:{W}", RunMode::Preview, Expect::Target},
        {"vintrelle.scr /p   {W}", RunMode::Preview, Expect::Target},
        {"vintrelle.scr /p : :{W}", RunMode::Preview, Expect::Target},
        {"vintrelle.scr /p {W:x}", RunMode::Preview, Expect::Target},
        {"vintrelle.scr /p:{W:X}", RunMode::Preview, Expect::Target},
        {"vintrelle.scr /p {W:o}", RunMode::Preview, Expect::Target},
        {"vintrelle.scr /p {W}abc", RunMode::Preview, Expect::Target},
        // Only spaces are skipped before the number, but its scan skips any
        // white space.
        {"vintrelle.scr /p\t{W}", RunMode::Preview, Expect::Target},
        {"vintrelle.scr /p:\t {W}", RunMode::Preview, Expect::Target},
        // Preview without a usable window: nothing runs.
        {"vintrelle.scr /p", RunMode::None, Expect::Nobody},
        {"vintrelle.scr /p   ", RunMode::None, Expect::Nobody},
        {"vintrelle.scr /p : ", RunMode::None, Expect::Nobody},
        {"vintrelle.scr /p abc", RunMode::None, Expect::Nobody},
        {"vintrelle.scr /p tevrinx", RunMode::None, Expect::Nobody},
        {"vintrelle.scr /p x{W}", RunMode::None, Expect::Nobody},
        {"vintrelle.scr /p {D}", RunMode::None, Expect::Nobody},
        {"vintrelle.scr /p 0x", RunMode::None, Expect::Nobody},
        // The password change: the named window, else the foreground window.
        {"vintrelle.scr /a", RunMode::ChangePassword, Expect::Foreground},
        {"vintrelle.scr /a :  ", RunMode::ChangePassword, Expect::Foreground},
        {"vintrelle.scr /a abc", RunMode::ChangePassword, Expect::Foreground},
        {"vintrelle.scr /a {D}", RunMode::ChangePassword, Expect::Foreground},
        {"vintrelle.scr /a {W}", RunMode::ChangePassword, Expect::Target},
        {"vintrelle.scr /A:{W:x}", RunMode::ChangePassword, Expect::Target},
        {"vintrelle.scr -a{W}", RunMode::ChangePassword, Expect::Target},
        // Any other letter, or none behind '-' or '/'.
        {"vintrelle.scr /x", RunMode::None, Expect::Nobody},
        {"vintrelle.scr /x {W}", RunMode::None, Expect::Nobody},
        {"vintrelle.scr /", RunMode::None, Expect::Nobody},
        {"vintrelle.scr -", RunMode::None, Expect::Nobody},
        {"vintrelle.scr -/", RunMode::None, Expect::Nobody},
        {"vintrelle.scr / s", RunMode::None, Expect::Nobody},
        {"vintrelle.scr {W}", RunMode::None, Expect::Nobody},
        {"vintrelle.scr --gtest_filter=RunCore*", RunMode::None, Expect::Nobody},
    };

    HWND foreground = MakeWindow("foreground");
    HWND target = MakeWindow("target");
    HWND gone = MakeGoneWindow();
    MessageBoxWatcher boxes;

    for (const LineCase& c : cases) {
        const std::string line = c.line ? Fill(c.line, target, gone) : "";
        SCOPED_TRACE(c.line ? "line \"" + line + "\"" : std::string("no command line"));
        MakeForeground(foreground);
        g_fake.calls.clear();

        const ModeChoice choice = ChooseMode(c.line ? line.c_str() : nullptr);
        const HWND expected = c.window == Expect::Foreground ? foreground
                              : c.window == Expect::Target   ? target
                                                             : nullptr;
        EXPECT_STREQ(ModeName(choice.mode), ModeName(c.mode));
        EXPECT_EQ(NameOf(choice.window), NameOf(expected));

        EXPECT_EQ(RunChosenMode(choice), ResultOf(c.mode));
        EXPECT_EQ(Join(g_fake.calls), Join(CallsOf(c.mode, expected)));
    }
    EXPECT_TRUE(boxes.Seen().empty()) << DescribeBox(boxes.Seen().front());
}

// --- The mode routines -------------------------------------------------------

// A mode whose window is not made answers 2 and runs no loop: a quit message
// waiting in the queue is still there afterwards.
TEST_F(RunCoreTest, ModeWithoutItsWindowAnswers2AndRunsNoLoop)
{
    HWND parent = MakeWindow("parent");

    PostQuitMessage(77);
    EXPECT_EQ(DoSaverMode(), 2);
    EXPECT_EQ(PendingQuitCode(), 77);
    BOOL running = -1;
    SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &running, 0);
    EXPECT_EQ(running, FALSE) << "the system was told of a saver that never ran";

    PostQuitMessage(78);
    EXPECT_EQ(DoPreviewMode(parent), 2);
    EXPECT_EQ(PendingQuitCode(), 78);

    EXPECT_EQ(Join(g_fake.calls), Join({"MakeSaver", "MakePreview parent flag 0"}));
}

// The saver's loop translates and dispatches until the quit message, whose
// code is the result; the system knows of the saver only while it runs.
TEST_F(RunCoreTest, SaverModeAnswersTheQuitCodeOfItsWindow)
{
    g_fake.makeWindows = true;
    g_plan.quitCode = 57;

    EXPECT_EQ(DoSaverMode(), 57);

    EXPECT_EQ(Join(g_fake.calls), "MakeSaver");
    EXPECT_EQ(g_seen.chars, std::vector<WPARAM>{'a'});
    EXPECT_EQ(g_seen.screenSaverRunning, TRUE);
    BOOL running = -1;
    SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &running, 0);
    EXPECT_EQ(running, FALSE);
    EXPECT_EQ(PendingQuitCode(), -1);
}

// The preview is made with the in-dialog flag 0 inside the given parent, and
// its loop answers the quit code; the system is not told of a saver.
TEST_F(RunCoreTest, PreviewModeAnswersTheQuitCodeOfItsWindow)
{
    HWND parent = MakeWindow("parent");
    g_fake.makeWindows = true;
    g_plan.quitCode = 58;

    EXPECT_EQ(DoPreviewMode(parent), 58);

    EXPECT_EQ(Join(g_fake.calls), "MakePreview parent flag 0");
    EXPECT_EQ(g_seen.chars, std::vector<WPARAM>{'a'});
    EXPECT_EQ(g_seen.screenSaverRunning, FALSE);
}

TEST_F(RunCoreTest, PasswordChangeAnswersWhatTheCallbackAnswers)
{
    HWND parent = MakeWindow("parent");
    for (int answer : {0, 1, 2, -7, 12345}) {
        g_fake.calls.clear();
        g_fake.passwordAnswer = answer;
        EXPECT_EQ(DoChangePwMode(parent), answer);
        EXPECT_EQ(Join(g_fake.calls), "ChangePassword parent");
    }
}

// --- The frame of a run ------------------------------------------------------

// The test program's own line names no mode: the run answers 2 after its
// whole frame, with no callback called.
TEST_F(RunCoreTest, RunOfTheTestProgramsLineStoresClosesAndAnswers2)
{
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    ASSERT_EQ(ChooseMode(GetCommandLineA()).mode, RunMode::None) << "run with GoogleTest options: " << GetCommandLineA();
    Callbacks() = {};
    ASSERT_EQ(Framework().clientInstance, nullptr);
    ASSERT_TRUE(Framework().frameworkStarted);

    EXPECT_EQ(ScrRunModes(instance, kFakeCallbacks), 2);

    EXPECT_TRUE(g_fake.calls.empty()) << Join(g_fake.calls);
    // The callbacks and the instance stay for later callers.
    EXPECT_EQ(Callbacks().MakePreview, FakeMakePreview);
    EXPECT_EQ(Callbacks().MakeSaver, FakeMakeSaver);
    EXPECT_EQ(Callbacks().ExecuteUserDialog, FakeExecuteUserDialog);
    EXPECT_EQ(Callbacks().ShowAbout, FakeShowAbout);
    EXPECT_EQ(Callbacks().ChangePassword, FakeChangePassword);
    EXPECT_EQ(Framework().clientInstance, instance);
    EXPECT_FALSE(Framework().modesRunning);
    EXPECT_FALSE(Framework().frameworkStarted) << "the framework was not closed";
}

// A framework that is a library module of its own stays started.
TEST_F(RunCoreTest, RunInLibraryModeLeavesTheFrameworkStarted)
{
    Framework().dllMode = true;
    EXPECT_EQ(ScrRunModes(GetModuleHandleA(nullptr), kFakeCallbacks), 2);
    EXPECT_TRUE(Framework().frameworkStarted);
    EXPECT_FALSE(Framework().modesRunning);
    Framework().dllMode = false;
}

struct RunCase {
    const char* line;  // {W}: a window's number
    int result;
    Calls calls;
};

// Each mode runs inside the frame: while it runs the run is marked, the
// client instance is in place and preferences are refused; the mode's
// result is the run's; afterwards preferences are accepted again.
TEST_F(RunCoreTest, ModeRunsInsideTheFrameAndItsResultIsTheRuns)
{
    const RunCase cases[] = {
        {"vintrelle.scr /a {W}", kPasswordAnswer, {"ChangePassword window"}},
        {"vintrelle.scr /c", static_cast<int>(kDialogAnswer), {"ExecuteUserDialog owner window notify 0"}},
        {"vintrelle.scr /p {W}", 2, {"MakePreview window flag 0"}},
        {"vintrelle.scr /s", 2, {"MakeSaver"}},
    };
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    HWND window = MakeWindow("window");
    g_fake.tryPrefs = true;

    for (const RunCase& c : cases) {
        const std::string line = Fill(c.line, window, nullptr);
        SCOPED_TRACE("line \"" + line + "\"");
        MakeForeground(window);
        g_fake.calls.clear();
        g_fake.inside = {};
        Framework().clientInstance = nullptr;
        const ProcessCommandLine commandLine(line);
        ASSERT_TRUE(commandLine.Fits());

        EXPECT_EQ(ScrRunModes(instance, kFakeCallbacks), c.result);

        EXPECT_EQ(Join(g_fake.calls), Join(c.calls));
        EXPECT_TRUE(g_fake.inside.modesRunning);
        EXPECT_EQ(g_fake.inside.clientInstance, instance);
        EXPECT_TRUE(g_fake.inside.prefsRefused);
        EXPECT_FALSE(Framework().modesRunning);

        const BOOL before = CurrentPrefs().noAboutMenu;
        ChangePrefs([&](SaverPrefs& prefs) { prefs.noAboutMenu = !before; });
        EXPECT_NE(CurrentPrefs().noAboutMenu, before) << "preferences still refused after the run";
    }
}

// A saver whose timer's worker is still waiting out its period when the
// window goes: the run answers only once that worker has ended, and reports
// nothing.
TEST_F(RunCoreTest, RunReturnsOnlyAfterTheSaversWorkerEnded)
{
    ChangePrefs([](SaverPrefs& prefs) { prefs.debug = TRUE; });
    DebugOutputCapture log;
    MessageBoxWatcher boxes;
    g_fake.makeWindows = true;
    g_fake.tryPrefs = true;
    g_plan.closeOnKey = false;  // it closes at the first tick of its timer
    g_plan.timer = true;
    g_plan.timerPeriodMs = 1500;
    const ProcessCommandLine commandLine("vintrelle.scr /s");
    ASSERT_TRUE(commandLine.Fits());

    EXPECT_EQ(ScrRunModes(GetModuleHandleA(nullptr), kFakeCallbacks), 2);

    ASSERT_TRUE(g_seen.worker) << "the saver's timer never ticked";
    EXPECT_TRUE(g_seen.workerRunningAtEnd) << "the worker had ended before the mode did: nothing to wait for";
    EXPECT_EQ(WaitForSingleObject(g_seen.worker.get(), 0), WAIT_OBJECT_0) << "the run returned before its worker ended";
    // The only box is the refusal of the preferences during the run.
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(boxes.Seen()[0].text, kPrefsRefused);
    EXPECT_EQ(boxes.Seen()[0].caption, "Prefs error");
    for (const std::string& text : log.Texts())
        EXPECT_NE(text, kNotAllEnded);
}

// With timers off no worker is started, so the run has nothing to wait for
// and reports nothing.
TEST_F(RunCoreTest, RunWithTimersOffWaitsForNothing)
{
    ChangePrefs([](SaverPrefs& prefs) {
        prefs.debug = TRUE;
        prefs.noTimers = TRUE;
    });
    DebugOutputCapture log;
    MessageBoxWatcher boxes;
    g_fake.makeWindows = true;
    g_plan.timer = true;
    g_plan.tryTimerStart = true;
    const ProcessCommandLine commandLine("vintrelle.scr /s");
    ASSERT_TRUE(commandLine.Fits());

    const DWORD start = GetTickCount();
    EXPECT_EQ(ScrRunModes(GetModuleHandleA(nullptr), kFakeCallbacks), 2);
    const DWORD elapsed = GetTickCount() - start;

    EXPECT_TRUE(g_seen.timerRefused);
    EXPECT_LT(elapsed, 5000u);
    EXPECT_TRUE(boxes.Seen().empty()) << DescribeBox(boxes.Seen().front());
    for (const std::string& text : log.Texts())
        EXPECT_NE(text, kNotAllEnded);
}

// --- The preview-host launcher -----------------------------------------------

class PreviewHostTest : public RunCoreTest {
protected:
    void SetUp() override
    {
        RunCoreTest::SetUp();
        ASSERT_TRUE(NoHostProgram()) << "a host program was left in the current directory";
        ASSERT_EQ(FindWindowA(kHostClass, nullptr), nullptr) << "a host is running already";
    }

    void TearDown() override
    {
        EndStartedHosts();
        if (ownHost_)
            DestroyWindow(ownHost_);
        if (ownHostClass_)
            UnregisterClassA(kHostClass, GetModuleHandleA(nullptr));
        RunCoreTest::TearDown();
    }

    // A host running already: a window of the host's class, here in the
    // test's own process, with one child. Returns the child.
    HWND MakeRunningHost()
    {
        WNDCLASSA hostClass = {};
        hostClass.lpfnWndProc = DefWindowProcA;
        hostClass.hInstance = GetModuleHandleA(nullptr);
        hostClass.lpszClassName = kHostClass;
        ownHostClass_ = RegisterClassA(&hostClass) != 0;
        ownHost_ = CreateWindowExA(0, kHostClass, "own host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200,
                                   nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        HWND child = CreateWindowExA(0, "STATIC", "host child", WS_CHILD | WS_VISIBLE, 5, 5, 100, 80, ownHost_,
                                     nullptr, GetModuleHandleA(nullptr), nullptr);
        EXPECT_NE(child, nullptr);
        g_windowNames[ownHost_] = "host";
        g_windowNames[child] = "host child";
        return child;
    }

    HWND ownHost_ = nullptr;
    bool ownHostClass_ = false;
};

struct NameCase {
    const char* text;  // from the option letter on
    bool matches;
};

// The text names the host when, past the letter and its blanks, the rest is
// the name in any case and nothing else. No other text shows anything.
TEST_F(PreviewHostTest, OnlyTheNameAloneNamesTheHost)
{
    const NameCase cases[] = {
        {"p tevrin", true},     {"P Tevrin", true},      {"l TEVRIN", true},    {"L tEvRiN", true},
        {"ptevrin", true},      {"p    tevrin", true},   {"xtevrin", true},     {"/tevrin", true},
        {"p tevrin ", false},   {"p tevrin 1234", false}, {"p 1234", false},    {"p", false},
        {"", false},            {"p tevri", false},      {"p tevrinx", false},  {"p :tevrin", false},
        {"p\ttevrin", false},   {"tevrin", false},
    };
    HWND child = MakeRunningHost();
    HostProgram program("child");  // a host that would start, were one started
    ASSERT_TRUE(program.Copied());
    MessageBoxWatcher boxes;

    for (const NameCase& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        EXPECT_EQ(NameOf(LaunchPreviewHost(c.text)), NameOf(c.matches ? child : nullptr));
    }
    EXPECT_TRUE(boxes.Seen().empty()) << DescribeBox(boxes.Seen().front());
    EXPECT_TRUE(StartedHosts().empty());
}

// A running host is used as it is: its first child at once, no process
// started, the foreground left where it was.
TEST_F(PreviewHostTest, RunningHostGivesItsChildAtOnce)
{
    HWND child = MakeRunningHost();
    HWND foreground = MakeWindow("foreground");
    MakeForeground(foreground);
    HostProgram program("child");
    ASSERT_TRUE(program.Copied());
    MessageBoxWatcher boxes;

    EXPECT_EQ(NameOf(LaunchPreviewHost("p tevrin")), NameOf(child));

    EXPECT_TRUE(StartedHosts().empty()) << "a host was started although one ran";
    EXPECT_EQ(NameOf(GetForegroundWindow()), "foreground");
    EXPECT_TRUE(boxes.Seen().empty()) << DescribeBox(boxes.Seen().front());
}

// A host that is not running is started, brought to the foreground, and its
// main window's first child comes back; a second request finds it running.
TEST_F(PreviewHostTest, StartedHostGivesItsChild)
{
    HostProgram program("child");
    ASSERT_TRUE(program.Copied());
    MessageBoxWatcher boxes;

    HWND child = LaunchPreviewHost("p Tevrin");

    ASSERT_NE(child, nullptr);
    HWND host = GetParent(child);
    EXPECT_EQ(ClassOf(host), kHostClass);
    EXPECT_EQ(GetWindow(host, GW_CHILD), child);
    EXPECT_TRUE(OfAnotherProcess(host));
    EXPECT_EQ(GetForegroundWindow(), host);
    EXPECT_EQ(StartedHosts().size(), 1u);

    EXPECT_EQ(LaunchPreviewHost("l TEVRIN"), child);
    EXPECT_EQ(StartedHosts().size(), 1u);
    EXPECT_TRUE(boxes.Seen().empty()) << DescribeBox(boxes.Seen().front());
}

struct FailureCase {
    const char* behaviour;  // of the fake host; null: no host program at all
    const char* file;       // the build of the fake
    const char* message;
};

// Every way the host cannot be reached: no window, and one box without owner
// that says why, with the host's name as caption and an OK button.
TEST_F(PreviewHostTest, UnreachableHostIsReported)
{
    const FailureCase cases[] = {
        {nullptr, nullptr, kHostNotStarted},
        {"busy", FAKE_TEVRIN_FILE, kHostNoResponse},  // never waits for input: 2 s pass
        {"busy", FAKE_TEVRIN_CONSOLE_FILE, kHostInitFailed},  // a console program cannot be waited for
        {"late", FAKE_TEVRIN_FILE, kHostNotFound},  // its window comes after it first waited for input
        {"nochild", FAKE_TEVRIN_FILE, kHostNoChild},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.behaviour ? std::string(c.behaviour) + " " + c.file : "no host program");
        std::unique_ptr<HostProgram> program;
        if (c.behaviour) {
            program = std::make_unique<HostProgram>(c.behaviour, c.file);
            ASSERT_TRUE(program->Copied());
        }
        MessageBoxWatcher boxes;

        EXPECT_EQ(LaunchPreviewHost("p tevrin"), nullptr);

        ASSERT_EQ(boxes.Seen().size(), 1u);
        EXPECT_EQ(DescribeBox(boxes.Seen()[0]), DescribeBox({c.message, "Tevrin", 0, MB_OK, nullptr}));
        EXPECT_EQ(boxes.Seen()[0].owner, nullptr);
        if (c.behaviour && std::strcmp(c.behaviour, "late") == 0) {
            EXPECT_NE(WaitForHostWindow(3000), nullptr) << "the late host never made its window";
        }
        if (!c.behaviour) {
            EXPECT_TRUE(StartedHosts().empty());
        }
    }
}

// The preview option naming the host previews inside the host's child.
TEST_F(PreviewHostTest, PreviewOptionRunsInsideTheHostsChild)
{
    HostProgram program("child");
    ASSERT_TRUE(program.Copied());
    MessageBoxWatcher boxes;

    const ModeChoice choice = ChooseMode("\"C:\\Program Files\\vintrelle.scr\" /p tevrin");

    EXPECT_STREQ(ModeName(choice.mode), ModeName(RunMode::Preview));
    ASSERT_NE(choice.window, nullptr);
    EXPECT_EQ(ClassOf(GetParent(choice.window)), kHostClass);
    EXPECT_EQ(GetWindow(GetParent(choice.window), GW_CHILD), choice.window);
    g_windowNames[choice.window] = "host child";
    EXPECT_EQ(RunChosenMode(choice), 2);
    EXPECT_EQ(Join(g_fake.calls), "MakePreview host child flag 0");
    EXPECT_TRUE(boxes.Seen().empty()) << DescribeBox(boxes.Seen().front());
}

struct ProgramFileCase {
    const char* program;
    const char* file;
};

// The host's program file beside the program, whichever separator ends the
// folder; a path without a folder names none.
TEST(PreviewHostFilesTest, OnlyBesideTheProgram)
{
    const ProgramFileCase cases[] = {
        {"C:\\Savers\\vintrelle.scr", "C:\\Savers\\tevrin.exe"},
        {"C:\\vintrelle.scr", "C:\\tevrin.exe"},
        {"/unix/path/vintrelle.scr", "/unix/path/tevrin.exe"},
        {"vintrelle.scr", ""},
        {"", ""},
    };
    for (const ProgramFileCase& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(HostProgramFile(c.program, "tevrin"), c.file);
    }
}

// Beside the program the host starts with the wait, and its child comes
// back without a box, whatever the current directory.
TEST_F(PreviewHostTest, HostStartsFromBesideTheProgram)
{
    OtherCurrentDirectory current;
    ASSERT_TRUE(current.Made());
    HostProgram program("child");
    ASSERT_TRUE(program.Copied());
    MessageBoxWatcher boxes;

    HWND child = LaunchPreviewHost("p tevrin");

    ASSERT_NE(child, nullptr);
    EXPECT_EQ(ClassOf(GetParent(child)), kHostClass);
    EXPECT_TRUE(OfAnotherProcess(child));
    EXPECT_TRUE(boxes.Seen().empty()) << DescribeBox(boxes.Seen().front());
    const std::vector<DWORD> hosts = StartedHosts();
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_EQ(ProgramFileOf(hosts[0]), kHostProgramFile);
}

// A file named like the host in the current directory, bare or as a program
// file, is somebody else's: it is never started, and the user is told that
// the host could not be started.
TEST_F(PreviewHostTest, NothingInTheCurrentDirectoryIsStarted)
{
    const char* const places[] = {kHostProgram, kHostProgramFile};
    for (const char* place : places) {
        SCOPED_TRACE(place);
        OtherCurrentDirectory current;
        ASSERT_TRUE(current.Made());
        HostProgram planted("child", FAKE_TEVRIN_FILE, place);
        ASSERT_TRUE(planted.Copied());
        MessageBoxWatcher boxes;

        EXPECT_EQ(LaunchPreviewHost("p tevrin"), nullptr);

        EXPECT_TRUE(StartedHosts().empty()) << "a file of the current directory was started";
        ASSERT_EQ(boxes.Seen().size(), 1u);
        EXPECT_EQ(boxes.Seen()[0].text, kHostNotStarted);
    }
}

// When the host cannot be reached the user is told, and since the name is no
// window number nothing runs.
TEST_F(PreviewHostTest, PreviewOptionWithUnreachableHostRunsNothing)
{
    MessageBoxWatcher boxes;

    const ModeChoice choice = ChooseMode("vintrelle.scr /p Tevrin");

    EXPECT_STREQ(ModeName(choice.mode), ModeName(RunMode::None));
    EXPECT_EQ(choice.window, nullptr);
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(boxes.Seen()[0].text, kHostNotStarted);
    EXPECT_EQ(RunChosenMode(choice), 2);
    EXPECT_TRUE(g_fake.calls.empty()) << Join(g_fake.calls);
}

}  // namespace
