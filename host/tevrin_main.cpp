// Tevrin, the preview host: a small screensaver control panel. It shows the
// preview of the selected saver inside a picture of a monitor, lists the
// savers installed, opens a saver's settings, preview and password, and
// applies the choice with its wait and password setting as the system
// stores them. A saver started with "/p Tevrin" starts it (or finds it
// running) and shows its preview in the area, the first child of the main
// window. This file is the program: its start in a safe folder, the one
// host of the session, and the message loop.
#include "framework/system_paths.h"
#include "host/host_logic.h"
#include "host/host_system.h"
#include "host/host_window.h"
#include "host/queue_filter.h"

#include <windows.h>
#include <commctrl.h>

#include <string>

namespace {

// How long a second start waits for the running host to take its file.
constexpr DWORD kCopyDataWaitMs = 5000;

// A host runs already: hand it the file, if any, and bring it to the front.
void HandOver(HWND running, const std::string& wantedPath)
{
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

// Runs until the host's own window has gone. A quit that someone else posts
// ends nothing: the window would stay without a loop.
int RunMessages(const host::HostWindow& window)
{
    MSG message;
    for (;;) {
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == -1)
            return 1;
        if (got == 0) {
            if (window.Ended())
                return static_cast<int>(message.wParam);
            continue;
        }
        if (window.DialogKey(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    const char* commandLine = GetCommandLineA();
    // A file named on the command line is taken from where the user was,
    // before the host moves to a folder of its own.
    const std::string wanted = host::FileArgument(commandLine);
    const std::string wantedPath = wanted.empty() ? std::string() : host::FullPath(wanted);
    SettleProcess();

    if (const HWND running = host::FindRunningHost(nullptr)) {
        HandOver(running, wantedPath);
        return 0;
    }

    // Before any window: every loop of this thread goes through the filter.
    const host::QueueFilter filter = host::FilterThisThreadsQueue();
    if (!filter)
        return 1;
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    if (!host::HostWindow::Register(instance))
        return 1;
    std::unique_ptr<host::HostWindow> window = host::HostWindow::Make(instance, wantedPath);
    if (!window)
        return 1;
    // Two hosts that started at the same moment see each other now; the
    // later one gives way before it shows.
    if (const HWND earlier = host::FindRunningHost(window->Window())) {
        window.reset();
        HandOver(earlier, wantedPath);
        return 0;
    }
    window->Show(show, host::StartedForAPreview(commandLine));
    return RunMessages(*window);
}
