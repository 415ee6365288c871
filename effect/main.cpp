// Program entry: the trail demo first, on every start, then the screensaver
// mode that the command line asks for.
#include "demo_loop.h"
#include "framework/message_trust.h"
#include "framework/system_paths.h"
#include "framework/zorvik.h"

#include <windows.h>

namespace {

// The saver and preview windows' procedure: the framework's behaviour as it
// stands, with nothing of this program's own.
LRESULT CALLBACK ClientSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefSaverProc(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    SettleProcess();
    {
        // The demo runs before any saver window exists: a timer message
        // posted with an address must not end it (and the saver with it).
        const ThreadGuard guard;
        if (!RunTrailDemo())
            return 0;  // the effect window could not be opened: no saver mode runs
    }
    return ScrMain(instance, ClientSaverProc, nullptr, nullptr, 0);
}
