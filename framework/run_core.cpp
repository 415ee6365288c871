#include "framework/run_core.h"

#include "config/config_dialog.h"
#include "framework/framework_state.h"
#include "framework/message_trust.h"
#include "framework/preview_host.h"
#include "framework/window_table.h"
#include "saver/timers.h"

namespace {

// The result of every run that could not run its mode.
constexpr int kNoRun = 2;

HWND g_modeWindow = nullptr;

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

// Until the quit message the framework posted, whose code it answers; 2 if
// the loop fails. Anybody can post a quit to the thread: one the framework
// did not post is passed over.
int RunMessageLoop()
{
    MSG message = {};
    for (;;) {
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got < 0)
            return kNoRun;
        if (got == 0) {
            int code = kNoRun;
            if (TakeFrameworkQuit(code))
                return code;
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// The mode's window, made under the mark that tells its creation it is the
// one whose end ends the run. A window destroyed while it was being made
// has posted its quit already; without a window that quit is taken back.
template <typename Make>
HWND MakeModeWindow(Make make)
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
    return window;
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

int DoSaverMode()
{
    g_modeWindow = MakeModeWindow([] { return Callbacks().MakeSaver(); });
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
    g_modeWindow = MakeModeWindow([parent] { return Callbacks().MakePreview(parent, 0); });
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
    int result = kNoRun;
    {
        // Other programs' posts that only the system or the framework may make
        // are dropped while the mode runs.
        const PostedMessageFilter filter;
        result = ParseCommandLine();
    }
    g_modeWindow = nullptr;
    framework.modesRunning = false;
    if (!framework.dllMode)
        CloseFrameworkIfStarted();
    return EndTimerThreadList(result);
}
