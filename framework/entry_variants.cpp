// The execute entries for clients without a saver window procedure: one with
// client callbacks, one with a host window that answers the host messages.
// Windows the framework makes for them are of "DummyScreenSaverClass", whose
// procedure is DefSaverProc itself.
#include "config/about.h"
#include "config/config_dialog.h"
#include "framework/framework_state.h"
#include "framework/message_trust.h"
#include "framework/prefs.h"
#include "framework/run_core.h"
#include "framework/saver_windows.h"
#include "saver/passwords.h"

#include <optional>

namespace {

struct ClientCallbacks {
    SCRMAKEWINDOWPROC makeWindow = nullptr;
    SCRCONFIGPROC executeUserDialog = nullptr;
    SCRABOUTPROC showAbout = nullptr;
    SCRCHANGEPWPROC changePassword = nullptr;
};

// The host messages, the two reserved numbers behind them included.
constexpr UINT kLastHostMessage = 0x806D;

ClientCallbacks g_client;
HWND g_hostWindow = nullptr;
bool g_hostRunning = false;  // a run of the host-window entry is under way

// The client's answer, unless it has no such callback or asks for the
// framework's default.
template <typename Callback, typename... Arguments>
std::optional<LONG> ClientAnswer(Callback callback, Arguments... arguments)
{
    if (!callback)
        return std::nullopt;
    const LONG answer = callback(arguments...);
    if (answer == SCRCB_DEFAULT)
        return std::nullopt;
    return answer;
}

bool EntryRefused()
{
    EnsureStarted();
    return Framework().modesRunning;
}

LRESULT SendToHost(UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessageA(g_hostWindow, message, wParam, lParam);
}

// --- ScrMainCallbacks ---------------------------------------------------------

HWND ClientMakesWindow(LONG kind, CREATESTRUCTA& create)
{
    if (!g_client.makeWindow)
        return CreateFromStruct(kind, create);
    return g_client.makeWindow(kind, &create);
}

HWND CbMakePreview(HWND parent, LONG inDialog)
{
    return MakePreviewWith(parent, inDialog, kDummyClassName, ClientMakesWindow);
}

HWND CbMakeSaver()
{
    return MakeSaverWith(kDummyClassName, ClientMakesWindow);
}

INT_PTR CbExecuteUserDialog(HWND host, PROPSHEETHEADERA* header)
{
    if (const auto answer = ClientAnswer(g_client.executeUserDialog, host, header, NotifyParentFlag(host)))
        return *answer;
    return PropertySheetA(header);
}

INT_PTR CbShowAbout(HWND owner)
{
    if (const auto answer = ClientAnswer(g_client.showAbout, owner))
        return *answer;
    return ShowFrameworkAbout(owner);
}

int CbChangePassword(HWND parent)
{
    if (const auto answer = ClientAnswer(g_client.changePassword, parent))
        return *answer;
    return DoChangePwDialog(parent);
}

// --- ScrMainHost --------------------------------------------------------------

// The messages that ask the host for a window, by kind, the specific ones
// first; 0 ends a list.
constexpr UINT kHostWindowRequests[3][4] = {
    {SCRM_HOSTSAVER, SCRM_HOSTWINDOW, 0},                         // SCRKIND_FULL
    {SCRM_HOSTPREVIEWDLG, SCRM_HOSTPREVIEW, SCRM_HOSTWINDOW, 0},  // SCRKIND_DLGPREVIEW
    {SCRM_HOSTPREVIEWSYS, SCRM_HOSTPREVIEW, SCRM_HOSTWINDOW, 0},  // SCRKIND_SYSPREVIEW
};

// The first non-zero answer of the host is the window; without one the
// framework makes the window itself.
HWND HostMakesWindow(LONG kind, CREATESTRUCTA& create)
{
    for (const UINT* message = kHostWindowRequests[kind]; *message; ++message) {
        if (LRESULT window = SendToHost(*message, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(&create)))
            return reinterpret_cast<HWND>(window);
    }
    return CreateFromStruct(kind, create);
}

HWND HostMakePreview(HWND parent, LONG inDialog)
{
    return MakePreviewWith(parent, inDialog, kDummyClassName, HostMakesWindow);
}

HWND HostMakeSaver()
{
    return MakeSaverWith(kDummyClassName, HostMakesWindow);
}

INT_PTR HostExecuteUserDialog(HWND host, PROPSHEETHEADERA* header)
{
    if (SendToHost(SCRM_HOSTCONFIG, reinterpret_cast<WPARAM>(host), reinterpret_cast<LPARAM>(header)))
        return 1;
    return PropertySheetA(header);
}

INT_PTR HostShowAbout(HWND owner)
{
    if (SendToHost(SCRM_HOSTABOUT, reinterpret_cast<WPARAM>(owner), 0))
        return 1;
    return ShowFrameworkAbout(owner);
}

int HostChangePassword(HWND parent)
{
    if (SendToHost(SCRM_HOSTCHANGEPW, reinterpret_cast<WPARAM>(parent), 0))
        return 1;
    return DoChangePwDialog(parent);
}

}  // namespace

extern "C" LONG WINAPI ScrMainCallbacks(HINSTANCE instance, SCRMAKEWINDOWPROC makeWindow,
                                        SCRCONFIGPROC executeUserDialog, SCRABOUTPROC showAbout,
                                        SCRCHANGEPWPROC changePassword)
{
    if (EntryRefused())
        return 2;
    g_client = {makeWindow, executeUserDialog, showAbout, changePassword};
    RegisterSaverClass(kDummyClassName, DefSaverProc, instance, NULL_BRUSH);
    return ScrRunModes(instance, {CbMakePreview, CbMakeSaver, CbExecuteUserDialog, CbShowAbout, CbChangePassword});
}

extern "C" LONG WINAPI ScrMainHost(HINSTANCE instance, HWND host)
{
    if (EntryRefused())
        return 2;
    g_hostWindow = host;
    g_hostRunning = true;
    RegisterSaverClass(kDummyClassName, DefSaverProc, instance, GRAY_BRUSH);
    const LONG result = ScrRunModes(
        instance, {HostMakePreview, HostMakeSaver, HostExecuteUserDialog, HostShowAbout, HostChangePassword});
    g_hostRunning = false;
    return result;
}

HWND BridgeHostWindow()
{
    return g_hostRunning ? g_hostWindow : nullptr;
}

extern "C" LRESULT WINAPI DefHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    EnsureStarted();
    if (message >= SCRM_HOSTPREVIEWDLG && message <= kLastHostMessage)
        return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}
