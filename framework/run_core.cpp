#include "framework/run_core.h"

#include "config/config_dialog.h"
#include "framework/framework_state.h"
#include "framework/message_trust.h"
#include "framework/preview_host.h"
#include "framework/window_table.h"
#include "framework/diagnostics.h"
#include "saver/passwords.h"
#include "saver/timers.h"

namespace {

// The result of every run that could not run its mode.
constexpr int kNoRun = 2;

HWND g_modeWindow = nullptr;
WindowKind g_modeKind = WindowKind::Preview;

bool IsExistingWindow(HWND window)
{
    return IsWindow(window) != FALSE;
}

HWND ForegroundWindow()
{
    return GetForegroundWindow();
}

// The reading's questions, answered by the system.
constexpr CommandLineSeam kSystemSeam{IsExistingWindow, ForegroundWindow, LaunchPreviewHost};

// The saver mode's window must be made again (another program destroyed it).
bool g_remakeSaver = false;
UINT_PTR g_remakeTimer = 0;  // a retry while making it fails
constexpr UINT kRemakeRetryMs = 250;

// The mode's window, made under the mark that tells its creation it is the
// one whose end ends the run. A window destroyed while it was being made
// has posted its quit already; without a window that quit is taken back.
// A client that answered the creation messages itself gets its row here:
// the framework knows the window from the call that made it.
template <typename Make>
HWND MakeModeWindow(Make make, WindowKind kind)
{
    HWND window = nullptr;
    {
        const FrameworkMark mark(FrameworkMark::MakingModeWindow);
        window = make();
    }
    int code = 0;
    if (!window && TakeFrameworkQuit(code)) {
        MSG quit;
        PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    }
    if (window && !FindTracked(window)) {
        if (TrackedWindow* row = TrackWindow(window, kind)) {
            row->endsRun = true;
            row->created = true;
            // Where and how the client made it, just now.
            GetWindowRect(window, &row->place);
            row->topMost = (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        }
    }
    return window;
}

// Makes the saver's window again, keeping the run's values (the password
// delay's start and switch above all); tries again shortly when it fails.
void RemakeSaverWindow()
{
    HWND window = nullptr;
    {
        const FrameworkMark replacing(FrameworkMark::ReplacingModeWindow);
        window = MakeModeWindow([] { return Callbacks().MakeSaver(); }, WindowKind::FullScreen);
    }
    if (!window) {
        if (!g_remakeTimer)
            g_remakeTimer = SetTimer(nullptr, 0, kRemakeRetryMs, nullptr);
        return;
    }
    g_modeWindow = window;
    g_remakeSaver = false;
    if (g_remakeTimer) {
        KillTimer(nullptr, g_remakeTimer);
        g_remakeTimer = 0;
    }
}

// True, with the code, when the framework has asked the run to end and no
// quit is left to carry the request: a nested loop took it, and did not
// hand it on.
bool QuitTakenOnTheWay(int& code)
{
    MSG queued;
    if (!FrameworkQuitPending() || PeekMessageA(&queued, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE))
        return false;
    return TakeFrameworkQuit(code);
}

// Until the framework asks the run to end, with the code it asks for; 2 if
// the loop fails. Anybody can post a quit to the thread: one the framework
// did not ask for is passed over here, and only here. Nested loops see
// every quit; one that takes the framework's and hands it on (as dialog
// loops do) ends the run all the same.
int RunMessageLoop()
{
    MSG message = {};
    for (;;) {
        int code = kNoRun;
        if (QuitTakenOnTheWay(code))
            return code;
        if (g_remakeSaver)
            RemakeSaverWindow();
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got < 0)
            return kNoRun;
        if (got == 0) {
            if (TakeFrameworkQuit(code))
                return code;
            DebugLogPrefixed("Zorvik: passed over", TrustRowOf(TrustRule::ForeignQuit).move);
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace

ModeChoice ChooseMode(const char* commandLine)
{
    return ChooseMode(commandLine, kSystemSeam);
}

int RunChosenMode(const ModeChoice& choice)
{
    switch (choice.mode) {
    case RunMode::Saver:
        return DoSaverMode();
    case RunMode::Configuration:
        return static_cast<int>(DoConfigDialog(choice.window, 0));
    case RunMode::Preview:
        return DoPreviewMode(choice.window);
    case RunMode::ChangePassword:
        return DoChangePwMode(choice.window);
    case RunMode::None:
        break;
    }
    return kNoRun;
}

int ParseCommandLine()
{
    return RunChosenMode(ChooseMode(GetCommandLineA()));
}

HWND ModeWindow()
{
    return g_modeWindow;
}

bool ModeWindowLost(HWND window)
{
    if (!window || window != g_modeWindow || g_modeKind != WindowKind::FullScreen)
        return false;
    g_modeWindow = nullptr;
    g_remakeSaver = true;
    // The loop may be waiting for a message: this one only wakes it.
    PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
    return true;
}

int DoSaverMode()
{
    g_modeKind = WindowKind::FullScreen;
    g_modeWindow = MakeModeWindow([] { return Callbacks().MakeSaver(); }, WindowKind::FullScreen);
    if (!g_modeWindow)
        return kNoRun;
    BOOL previous = FALSE;
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, 1, &previous, 0);
    const int result = RunMessageLoop();
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, 0, &previous, 0);
    return result;
}

int DoPreviewMode(HWND parent)
{
    g_modeKind = WindowKind::Preview;
    g_modeWindow = MakeModeWindow([parent] { return Callbacks().MakePreview(parent, 0); }, WindowKind::Preview);
    if (!g_modeWindow)
        return kNoRun;
    return RunMessageLoop();
}

int DoChangePwMode(HWND parent)
{
    return Callbacks().ChangePassword(parent);
}

int ScrRunModes(HINSTANCE instance, const ModeCallbacks& callbacks)
{
    FrameworkState& framework = Framework();
    framework.modesRunning = true;
    Callbacks() = callbacks;
    framework.clientInstance = instance;
    BeginTimerThreadList();
    g_modeWindow = nullptr;
    g_remakeSaver = false;
    // A quit asked for before this run (by a window made outside any) is
    // not this run's end.
    int earlier = 0;
    TakeFrameworkQuit(earlier);
    int result = kNoRun;
    {
        // What other programs may not do to the run is kept from it while
        // the mode runs (framework/trust_rules.h).
        const ThreadGuard guard;
        HoldPasswordComponent(true);
        result = ParseCommandLine();
        HoldPasswordComponent(false);
    }
    if (g_remakeTimer) {
        KillTimer(nullptr, g_remakeTimer);
        g_remakeTimer = 0;
    }
    g_modeWindow = nullptr;
    framework.modesRunning = false;
    if (!framework.dllMode)
        CloseFrameworkIfStarted();
    return EndTimerThreadList(result);
}
