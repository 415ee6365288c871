// The execute entries for clients without a saver window procedure: one with
// client callbacks, one with a host window that answers the host messages.
// Windows the framework makes for them are of "DummyScreenSaverClass", whose
// procedure is DefSaverProc itself.
#include "config/about.h"
#include "config/config_dialog.h"
#include "framework/framework_state.h"
#include "framework/prefs.h"
#include "framework/run_core.h"
#include "framework/saver_windows.h"
#include "saver/passwords.h"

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

// Only the first registration of the process takes effect.
void RegisterDummyClass(HINSTANCE instance, int brush)
{
    WNDCLASSA dummyClass = {};
    dummyClass.style = CS_HREDRAW | CS_VREDRAW;
    dummyClass.lpfnWndProc = DefSaverProc;
    dummyClass.hInstance = instance;
    dummyClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(brush));
    dummyClass.lpszClassName = kDummyClassName;
    RegisterClassA(&dummyClass);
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

// Asks the host for the window in each message in turn; the first non-zero
// answer is the window.
HWND AskHost(std::initializer_list<UINT> messages, LONG kind, CREATESTRUCTA& create)
{
    for (UINT message : messages) {
        if (LRESULT window = SendToHost(message, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(&create)))
            return reinterpret_cast<HWND>(window);
    }
    return nullptr;
}

// --- ScrMainCallbacks ---------------------------------------------------------

HWND CbMakePreview(HWND parent, LONG inDialog)
{
    const PendingCreateParams params(PreviewKind(inDialog));
    if (!params.Get())
        return nullptr;
    CREATESTRUCTA create = PreviewStruct(parent, kDummyClassName, params.Get());
    if (!g_client.makeWindow)
        return CreateFromStruct(create);
    return g_client.makeWindow(params.Get()->kind, &create);
}

HWND CbMakeSaver()
{
    const PendingCreateParams params(SCRKIND_FULL);
    if (!params.Get())
        return nullptr;
    CREATESTRUCTA create = SaverWindowStruct(kDummyClassName, params.Get());
    if (!g_client.makeWindow)
        return CreateFromStruct(create);
    return g_client.makeWindow(SCRKIND_FULL, &create);
}

INT_PTR CbExecuteUserDialog(HWND host, PROPSHEETHEADERA* header)
{
    if (g_client.executeUserDialog) {
        const LONG answer = g_client.executeUserDialog(host, header, NotifyParentFlag(host));
        if (answer != SCRCB_DEFAULT)
            return answer;
    }
    return PropertySheetA(header);
}

INT_PTR CbShowAbout(HWND owner)
{
    if (g_client.showAbout) {
        const LONG answer = g_client.showAbout(owner);
        if (answer != SCRCB_DEFAULT)
            return answer;
    }
    return ShowFrameworkAbout(owner);
}

int CbChangePassword(HWND parent)
{
    if (g_client.changePassword) {
        const LONG answer = g_client.changePassword(parent);
        if (answer != SCRCB_DEFAULT)
            return answer;
    }
    return DoChangePwDialog(parent);
}

// --- ScrMainHost --------------------------------------------------------------

HWND HostMakePreview(HWND parent, LONG inDialog)
{
    const PendingCreateParams params(PreviewKind(inDialog));
    if (!params.Get())
        return nullptr;
    CREATESTRUCTA create = PreviewStruct(parent, kDummyClassName, params.Get());
    const UINT first = inDialog ? SCRM_HOSTPREVIEWDLG : SCRM_HOSTPREVIEWSYS;
    if (HWND window = AskHost({first, SCRM_HOSTPREVIEW, SCRM_HOSTWINDOW}, params.Get()->kind, create))
        return window;
    return CreateFromStruct(create);
}

HWND HostMakeSaver()
{
    const PendingCreateParams params(SCRKIND_FULL);
    if (!params.Get())
        return nullptr;
    CREATESTRUCTA create = SaverWindowStruct(kDummyClassName, params.Get());
    if (HWND window = AskHost({SCRM_HOSTSAVER, SCRM_HOSTWINDOW}, SCRKIND_FULL, create))
        return window;
    return CreateFromStruct(create);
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
    RegisterDummyClass(instance, NULL_BRUSH);
    return ScrRunModes(instance, {CbMakePreview, CbMakeSaver, CbExecuteUserDialog, CbShowAbout, CbChangePassword});
}

extern "C" LONG WINAPI ScrMainHost(HINSTANCE instance, HWND host)
{
    if (EntryRefused())
        return 2;
    g_hostWindow = host;
    RegisterDummyClass(instance, GRAY_BRUSH);
    return ScrRunModes(instance,
                       {HostMakePreview, HostMakeSaver, HostExecuteUserDialog, HostShowAbout, HostChangePassword});
}

extern "C" LRESULT WINAPI DefHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    EnsureStarted();
    if (message >= SCRM_HOSTPREVIEWDLG && message <= kLastHostMessage)
        return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}
