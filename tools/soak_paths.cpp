#include "tools/soak_paths.h"

#include "config/about.h"
#include "config/config_dialog.h"
#include "config/general_settings.h"
#include "config/monitor_control.h"
#include "framework/framework_state.h"
#include "framework/mode_callbacks.h"
#include "framework/saver_windows.h"
#include "framework/zorvik.h"
#include "resources/zorvik_res.h"
#include "saver/passwords.h"
#include "support/registry_value.h"
#include "support/test_constants.h"
#include "support/win32_test_support.h"
#include "tests/passwords/fake_components.h"

#include <windows.h>
#include <prsht.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Every wait of a step has this cap; a step that needs longer has failed.
constexpr DWORD kStepCapMs = 20000;
constexpr LRESULT kTickPeriodMs = 10;
constexpr long kTicksPerWindow = 3;
using testbed::kSheetTitle;
constexpr const char* kSettingsKey = testbed::kSaversKey;
constexpr const char* kSettingNames[] = {"Password Delay",        "Password Delay Index", "Mouse Threshold",
                                         "Mouse Threshold Index", "Mouse Corners",        "Mute Sound",
                                         "Active Config"};

// Timer ticks the saver and preview windows have seen since the last reset.
long g_ticks = 0;

// The client's saver procedure: keeps the timer going, the rest is the
// framework's.
LRESULT CALLBACK SoakSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == SCRM_TIMER) {
        ++g_ticks;
        return kTickPeriodMs;
    }
    return DefSaverProc(window, message, wParam, lParam);
}

// Dispatches what is queued; the quit message a destroyed saver or preview
// posts is dropped, since no run's loop waits for it here.
void PumpQueued()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT)
            continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// Pumps until `done` holds, kStepCapMs at most. True when it held.
bool PumpUntil(const std::function<bool()>& done)
{
    const DWORD start = GetTickCount();
    for (;;) {
        PumpQueued();
        if (done())
            return true;
        if (GetTickCount() - start >= kStepCapMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// Timer workers end on their own after their window went: waits until no
// more threads run than `threads`, those that ran before the path began.
bool Settle(long threads)
{
    const bool ended = PumpUntil([=] { return ReadCounts().Live(Kind::Thread) <= threads; });
    PumpQueued();
    return ended;
}

// A path may follow one that closed the framework (the whole run closes it).
void EnsureFrameworkUp()
{
    if (!Framework().frameworkStarted)
        StartFramework();
}

bool IsFile(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

BOOL CALLBACK AddIfShown(HWND window, LPARAM list)
{
    if (IsWindowVisible(window))
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

// The visible top-level windows of this thread.
std::vector<HWND> ShownWindows()
{
    std::vector<HWND> windows;
    EnumThreadWindows(GetCurrentThreadId(), AddIfShown, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

HWND Popup(const char* title, bool visible)
{
    return CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", title, WS_POPUP | (visible ? WS_VISIBLE : 0), 0, 0, 320,
                           240, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// Pumps until the window has seen its ticks; closes nothing.
std::string AwaitTicks(HWND window)
{
    const bool ticked = PumpUntil([&] { return g_ticks >= kTicksPerWindow || !IsWindow(window); });
    if (!IsWindow(window))
        return "the window closed by itself after " + std::to_string(g_ticks) + " ticks";
    if (!ticked)
        return "the timer ticked " + std::to_string(g_ticks) + " times only";
    return {};
}

class SoakPath {
public:
    virtual ~SoakPath() = default;
    virtual std::string Setup() { return {}; }
    // One cycle; an empty answer when it did what it should.
    virtual std::string Cycle(int index) = 0;

protected:
    // The General settings in the registry, written by the framework itself
    // from what it reads now (its defaults when there are none), so that
    // every read opens the key; put back as they were when the path ends.
    void KeepSettingsInRegistry()
    {
        for (const char* name : kSettingNames)
            kept_.push_back(std::make_unique<KeptRegistryValue>(kSettingsKey, name));
        GeneralSettings().WriteRegistry();
    }

private:
    std::vector<std::unique_ptr<KeptRegistryValue>> kept_;
};

// A path through the framework as a client runs it: started, with its
// settings in the registry.
class FrameworkPath : public SoakPath {
public:
    std::string Setup() override
    {
        EnsureFrameworkUp();
        KeepSettingsInRegistry();
        return {};
    }
};

// --- saver_window --------------------------------------------------------

class SaverWindowPath : public FrameworkPath {
public:
    std::string Cycle(int) override
    {
        g_ticks = 0;
        HWND saver = MainMakeSaver();
        if (!saver)
            return "no saver window was made";
        std::string problem = AwaitTicks(saver);
        if (IsWindow(saver))
            DestroyWindow(saver);
        PumpQueued();
        return problem;
    }
};

// --- preview_plain, preview_monitor ---------------------------------------

class PreviewPath : public FrameworkPath {
public:
    explicit PreviewPath(bool inMonitor) : inMonitor_(inMonitor) {}
    std::string Cycle(int) override
    {
        HWND host = Popup("soak preview host", true);
        if (!host)
            return "no host window";
        HWND target = host;
        if (inMonitor_) {
            const MonitorResources& monitor = MonitorShared();
            target = CreateWindowExA(0, kMonitorClassName, "", WS_CHILD | WS_VISIBLE | MS_PREVIEW, 10, 10,
                                     monitor.monitorWidth, monitor.monitorHeight, host, nullptr,
                                     GetModuleHandleA(nullptr), nullptr);
        }
        g_ticks = 0;
        HWND preview = target ? CreatePreview(target) : nullptr;
        std::string problem = preview ? AwaitTicks(preview) : "no preview was made";
        DestroyWindow(host);
        PumpQueued();
        return problem;
    }

private:
    bool inMonitor_;
};

// --- sheet_cancel, sheet_change_ok ----------------------------------------

struct SheetDrive {
    bool changeValue = false;
    int button = PSBTN_CANCEL;
    bool pressed = false;
    std::string problem;
};
SheetDrive g_sheetDrive;

// Pick the next sensitivity: 1 and 2 by turns, so every OK writes a change.
void ChangeSensitivity(HWND sheet)
{
    HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    HWND sensitivity = page ? GetDlgItem(page, IDC_SENSITIVITY) : nullptr;
    if (!sensitivity || SendMessageA(sensitivity, CB_GETCOUNT, 0, 0) < 3) {
        g_sheetDrive.problem = "the General page has no sensitivity choice";
        return;
    }
    const WPARAM next = SendMessageA(sensitivity, CB_GETCURSEL, 0, 0) == 1 ? 2 : 1;
    SendMessageA(sensitivity, CB_SETCURSEL, next, 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_SENSITIVITY, CBN_SELCHANGE), reinterpret_cast<LPARAM>(sensitivity));
}

// Runs inside the sheet's modal loop: once the sheet shows, changes a value
// if asked and presses the button. A box that shows instead is a failure
// and is answered, so the run goes on.
void CALLBACK DriveSheet(HWND, UINT, UINT_PTR timer, DWORD)
{
    for (HWND window : ShownWindows()) {
        if (TitleOf(window) != kSheetTitle) {
            if (ClassOf(window) == "#32770") {
                g_sheetDrive.problem = "a box showed: " + TitleOf(window);
                PostMessageA(window, WM_COMMAND, IDOK, 0);
            }
            continue;
        }
        if (g_sheetDrive.pressed)
            return;
        KillTimer(nullptr, timer);
        g_sheetDrive.pressed = true;
        if (g_sheetDrive.changeValue)
            ChangeSensitivity(window);
        PropSheet_PressButton(window, g_sheetDrive.button);
        PostMessageA(window, WM_NULL, 0, 0);  // the sheet looks at its end flag on the next message
        return;
    }
}

class SheetPath : public FrameworkPath {
public:
    explicit SheetPath(bool changeAndOk) : changeAndOk_(changeAndOk) {}
    std::string Cycle(int) override
    {
        g_sheetDrive = SheetDrive{};
        g_sheetDrive.changeValue = changeAndOk_;
        g_sheetDrive.button = changeAndOk_ ? PSBTN_OK : PSBTN_CANCEL;
        const UINT_PTR timer = SetTimer(nullptr, 0, 10, DriveSheet);
        const INT_PTR result = DoConfigDialog(nullptr, 0);
        KillTimer(nullptr, timer);
        PumpQueued();
        if (!g_sheetDrive.problem.empty())
            return g_sheetDrive.problem;
        if (!g_sheetDrive.pressed)
            return "the sheet never showed";
        const INT_PTR expected = changeAndOk_ ? 1 : 0;
        if (result != expected)
            return "the sheet answered " + std::to_string(result) + ", not " + std::to_string(expected);
        return {};
    }

private:
    bool changeAndOk_;
};

// --- about ------------------------------------------------------------------

bool g_aboutAnswered = false;

void CALLBACK AnswerAbout(HWND, UINT, UINT_PTR timer, DWORD)
{
    for (HWND window : ShownWindows()) {
        if (ClassOf(window) == "#32770") {
            KillTimer(nullptr, timer);
            g_aboutAnswered = true;
            PostMessageA(window, WM_COMMAND, IDOK, 0);
            return;
        }
    }
}

class AboutPath : public SoakPath {
public:
    std::string Setup() override
    {
        EnsureFrameworkUp();
        return {};
    }
    std::string Cycle(int) override
    {
        g_aboutAnswered = false;
        const UINT_PTR timer = SetTimer(nullptr, 0, 10, AnswerAbout);
        const INT_PTR result = MainShowAbout(nullptr);
        KillTimer(nullptr, timer);
        PumpQueued();
        if (!g_aboutAnswered)
            return "the About box never showed";
        if (result != IDOK)
            return "the About box answered " + std::to_string(result);
        return {};
    }
};

// --- monitor_paint ------------------------------------------------------------

class MonitorPaintPath : public SoakPath {
public:
    ~MonitorPaintPath() override
    {
        if (host_)
            DestroyWindow(host_);
        PumpQueued();
    }
    std::string Setup() override
    {
        EnsureFrameworkUp();
        const MonitorResources& monitor = MonitorShared();
        host_ = Popup("soak monitor host", true);
        control_ = host_ ? CreateWindowExA(0, kMonitorClassName, "", WS_CHILD | WS_VISIBLE | MS_CORNERS, 10, 10,
                                           monitor.monitorWidth, monitor.monitorHeight, host_, nullptr,
                                           GetModuleHandleA(nullptr), nullptr)
                         : nullptr;
        return control_ ? std::string() : "no monitor control";
    }
    // Each cycle shows other corner values, so every button picture is drawn.
    std::string Cycle(int index) override
    {
        static constexpr DWORD kCorners[] = {0, MS_CTOPLEFTNOW | MS_CBOTRIGHTNEV,
                                             MS_CTOPRIGHTNOW | MS_CBOTLEFTNEV | MS_CTOPLEFTNEV};
        SetWindowLongPtrA(control_, GWL_STYLE, WS_CHILD | WS_VISIBLE | MS_CORNERS | kCorners[index % 3]);
        const long paintsBefore = ReadCounts().Taken(Kind::Gdi);
        RedrawWindow(control_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        if (ReadCounts().Taken(Kind::Gdi) == paintsBefore)
            return "the control took no device context: it was not painted";
        return {};
    }

private:
    HWND host_ = nullptr;
    HWND control_ = nullptr;
};

// --- password_check -----------------------------------------------------------

class PasswordPath : public SoakPath {
public:
    ~PasswordPath() override
    {
        SetEnvironmentVariableA(FAKE_VERIFY_ANSWER, nullptr);
        SetEnvironmentVariableA(FAKE_VERIFY_WINDOW, nullptr);
        SetEnvironmentVariableA(FAKE_VERIFY_CURSOR, nullptr);
        if (saver_)
            DestroyWindow(saver_);
    }
    std::string Setup() override
    {
        EnsureFrameworkUp();
        if (!IsFile(BesideProgram("PASSWORD.CPL")))
            return "no fake PASSWORD.CPL beside the program";
        saver_ = Popup("soak password", false);
        SetEnvironmentVariableA(FAKE_VERIFY_ANSWER, "1");
        return saver_ ? std::string() : "no window";
    }
    std::string Cycle(int) override
    {
        SetEnvironmentVariableA(FAKE_VERIFY_WINDOW, nullptr);
        const int answer = DoVerifyPwDialog(saver_);
        // A missing component lets the user leave too: the fake must have run.
        char seen[32] = {};
        GetEnvironmentVariableA(FAKE_VERIFY_WINDOW, seen, sizeof seen);
        char expected[32] = {};
        std::snprintf(expected, sizeof expected, "%llx",
                      static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(saver_)));
        if (lstrcmpA(seen, expected) != 0)
            return std::string("the fake component did not see the window (it saw \"") + seen + "\")";
        if (answer != IDOK)
            return "the check answered " + std::to_string(answer);
        return {};
    }

private:
    HWND saver_ = nullptr;
};

// --- library_load -------------------------------------------------------------

class LibraryPath : public SoakPath {
public:
    ~LibraryPath() override
    {
        if (installed_)
            DeleteFileA(target_.c_str());
        if (!saved_.empty())
            MoveFileExA(saved_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    std::string Setup() override
    {
        // The library registers the same global control classes: the
        // framework linked into this program must not hold them meanwhile.
        CloseFrameworkIfStarted();
        char windows[MAX_PATH] = {};
        GetWindowsDirectoryA(windows, MAX_PATH);
        target_ = std::string(windows) + "\\zorvik.dll";
        // This build's library is measured; one found there is put aside
        // meanwhile and back afterwards.
        if (IsFile(target_)) {
            const std::string aside = target_ + ".soak-aside";
            if (!MoveFileExA(target_.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING))
                return "cannot put the installed " + target_ + " aside";
            saved_ = aside;
        }
        const std::string source = BesideProgram("zorvik.dll");
        if (!CopyFileA(source.c_str(), target_.c_str(), TRUE))
            return "cannot install " + source + " in the Windows directory";
        installed_ = true;
        return {};
    }
    std::string Cycle(int) override
    {
        HMODULE library = LoadLibraryA(target_.c_str());
        if (!library)
            return "zorvik.dll did not load (error " + std::to_string(GetLastError()) + ")";
        const bool hasEntry = GetProcAddress(library, "ScrMain") != nullptr;
        FreeLibrary(library);
        return hasEntry ? std::string() : "zorvik.dll has no ScrMain";
    }

private:
    std::string target_;
    std::string saved_;  // where an earlier library waits meanwhile
    bool installed_ = false;
};

// --- scr_run -----------------------------------------------------------------

struct RunDrive {
    DWORD start = 0;
    bool keyPosted = false;
    bool gaveUp = false;
};
RunDrive g_runDrive;

// Runs inside the run's message loop: once the saver has ticked, a key
// ends it as a user's would. The run takes no quit message but its own, so
// giving up ends the run's saver window instead.
void EndRunningSaver(HWND driver, UINT_PTR timer)
{
    if (GetTickCount() - g_runDrive.start >= kStepCapMs) {
        KillTimer(driver, timer);
        g_runDrive.gaveUp = true;
        if (HWND saver = FindWindowA(kSaverClassName, nullptr))
            DestroyWindow(saver);
        return;
    }
    for (HWND window : ShownWindows()) {
        if (ClassOf(window) != kSaverClassName || TitleOf(window) != kSaverWindowName || g_ticks < 1)
            continue;
        KillTimer(driver, timer);
        g_runDrive.keyPosted = true;
        PostMessageA(window, WM_KEYDOWN, VK_SPACE, 0);
        return;
    }
}

// The run drops timer messages that carry a procedure (another program could
// post one), so its driver is a window timer of a window of the soak's own.
constexpr char kRunDriverClass[] = "SoakRunDriver";
constexpr UINT_PTR kRunDriverTimer = 1;

LRESULT CALLBACK RunDriverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kRunDriverTimer) {
        EndRunningSaver(window, wParam);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class ScrRunPath : public FrameworkPath {
public:
    ~ScrRunPath() override
    {
        if (driver_)
            DestroyWindow(driver_);
        UnregisterClassA(kRunDriverClass, GetModuleHandleA(nullptr));
    }
    std::string Setup() override
    {
        FrameworkPath::Setup();
        WNDCLASSA driverClass = {};
        driverClass.lpfnWndProc = RunDriverProc;
        driverClass.hInstance = GetModuleHandleA(nullptr);
        driverClass.lpszClassName = kRunDriverClass;
        RegisterClassA(&driverClass);
        driver_ = CreateWindowExA(0, kRunDriverClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
        return driver_ ? std::string{} : "no driver window";
    }
    std::string Cycle(int) override
    {
        EnsureFrameworkUp();
        g_ticks = 0;
        g_runDrive = RunDrive{GetTickCount()};
        OverrideCommandLine("soak.exe /s");
        SetTimer(driver_, kRunDriverTimer, 10, nullptr);
        const LONG result = ScrMain(GetModuleHandleA(nullptr), SoakSaverProc, nullptr, nullptr, 0);
        KillTimer(driver_, kRunDriverTimer);
        OverrideCommandLine(nullptr);
        PumpQueued();
        if (g_runDrive.gaveUp)
            return "the running saver never showed or never ticked";
        if (!g_runDrive.keyPosted)
            return "the run ended before its saver ticked (result " + std::to_string(result) + ")";
        if (result != 2)
            return "the run answered " + std::to_string(result) + ", not 2";
        return {};
    }

private:
    HWND driver_ = nullptr;
};

std::unique_ptr<SoakPath> MakePath(const std::string& name)
{
    if (name == "saver_window")
        return std::make_unique<SaverWindowPath>();
    if (name == "preview_plain")
        return std::make_unique<PreviewPath>(false);
    if (name == "preview_monitor")
        return std::make_unique<PreviewPath>(true);
    if (name == "sheet_cancel")
        return std::make_unique<SheetPath>(false);
    if (name == "sheet_change_ok")
        return std::make_unique<SheetPath>(true);
    if (name == "about")
        return std::make_unique<AboutPath>();
    if (name == "monitor_paint")
        return std::make_unique<MonitorPaintPath>();
    if (name == "password_check")
        return std::make_unique<PasswordPath>();
    if (name == "library_load")
        return std::make_unique<LibraryPath>();
    if (name == "scr_run")
        return std::make_unique<ScrRunPath>();
    return nullptr;
}

struct Reading {
    ObjectCounts objects;
    SystemCounts system;
    unsigned long long privateBytes = 0;
};

Reading Read()
{
    return Reading{ReadCounts(), ReadSystemCounts(), PrivateBytes()};
}

}  // namespace

const std::vector<std::string>& SoakPathNames()
{
    static const std::vector<std::string> kNames = {
        "saver_window", "preview_plain", "preview_monitor", "sheet_cancel",   "sheet_change_ok",
        "about",        "monitor_paint", "password_check",  "library_load",   "scr_run",
    };
    return kNames;
}

std::string PrepareSoak()
{
    if (InstallCounting() == 0)
        return "no import of this program could be wrapped";
    if (std::string problem = CountingSelfTest(); !problem.empty())
        return "the counting does not count: " + problem;
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    Framework().clientInstance = instance;
    EnsureStarted();
    // SystemAgentDetected stays 0 unless a page finds an agent: no corner is
    // clicked, so its warning never shows.
    RegisterSaverClass(kSaverClassName, SoakSaverProc, instance, NULL_BRUSH);
    Callbacks() = ModeCallbacks{MainMakePreview, MainMakeSaver, MainExecuteUserDialog, MainShowAbout,
                                DoChangePwDialog};
    return {};
}

PathFigures RunSoakPath(const std::string& name, int warmUps, int cycles)
{
    PathFigures figures;
    figures.path = name;
    // Threads of others (a test framework's helper) that outlive any path.
    const long threadsBefore = ReadCounts().Live(Kind::Thread);
    std::unique_ptr<SoakPath> path = MakePath(name);
    if (!path) {
        figures.failure = "no such path";
        return figures;
    }
    if (std::string problem = path->Setup(); !problem.empty()) {
        figures.failure = "setting up: " + problem;
        return figures;
    }
    for (int i = 0; i < warmUps; ++i) {
        if (std::string problem = path->Cycle(i); !problem.empty()) {
            figures.failure = "warm-up " + std::to_string(i) + ": " + problem;
            return figures;
        }
    }
    if (!Settle(threadsBefore)) {
        figures.failure = std::to_string(ReadCounts().Live(Kind::Thread)) + " threads still running after the warm-up";
        return figures;
    }
    const Reading before = Read();
    for (int i = 0; i < cycles && figures.failure.empty(); ++i) {
        if (std::string problem = path->Cycle(warmUps + i); !problem.empty())
            figures.failure = "cycle " + std::to_string(i) + ": " + problem;
        else
            ++figures.cyclesRun;
    }
    if (!Settle(threadsBefore) && figures.failure.empty())
        figures.failure = std::to_string(ReadCounts().Live(Kind::Thread)) + " threads still running after the cycles";
    const Reading after = Read();

    figures.objects = Difference(before.objects, after.objects);
    figures.privateGrowthKiB = (static_cast<long long>(after.privateBytes) -
                                static_cast<long long>(before.privateBytes)) / 1024;
    figures.systemCounted = before.system.gdi > 0 || before.system.user > 0 || before.system.handles > 0;
    figures.systemGrowth.gdi = after.system.gdi - before.system.gdi;
    figures.systemGrowth.user = after.system.user - before.system.user;
    figures.systemGrowth.handles = after.system.handles - before.system.handles;
    return figures;
}

std::vector<std::string> FigureLines(const PathFigures& figures)
{
    std::vector<std::string> lines;
    const std::string& p = figures.path;
    for (int k = 0; k < kKindCount; ++k)
        lines.push_back(p + "_" + KindName(static_cast<Kind>(k)) + "_growth: " +
                        std::to_string(figures.objects.growth[k]) + " objects");
    lines.push_back(p + "_private_growth: " + std::to_string(figures.privateGrowthKiB) + " KiB");
    for (int k = 0; k < kKindCount; ++k)
        lines.push_back(p + "_" + KindName(static_cast<Kind>(k)) + "_taken: " +
                        std::to_string(figures.objects.taken[k]) + " objects");
    if (figures.systemCounted) {
        lines.push_back(p + "_system_gdi_growth: " + std::to_string(figures.systemGrowth.gdi) + " objects");
        lines.push_back(p + "_system_user_growth: " + std::to_string(figures.systemGrowth.user) + " objects");
        lines.push_back(p + "_system_handle_growth: " + std::to_string(figures.systemGrowth.handles) + " objects");
    }
    return lines;
}
