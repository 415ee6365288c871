// A stand-in for the preview-host program: a main window of class "tevrin"
// whose first child is where a preview goes. FAKE_TEVRIN_BEHAVIOUR chooses how
// it starts, so that the launcher meets each of its outcomes:
//   child    the window and its child, then messages (the host is ready)
//   nochild  the window alone, then messages
//   late     becomes idle first and makes its window only afterwards
//   busy     never asks for a message, so it never becomes idle
// Built a second time for the console subsystem, which no one can wait for
// to become idle. Tests end the host themselves; a host they missed ends
// after kGiveUpMs.
#include <windows.h>

#include <cstring>

namespace {

constexpr char kHostClass[] = "tevrin";
constexpr DWORD kGiveUpMs = 30000;
constexpr DWORD kLateWindowMs = 500;  // well after the launcher has looked

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool MakeHostWindow(HINSTANCE instance, bool withChild)
{
    WNDCLASSA hostClass = {};
    hostClass.lpfnWndProc = HostProc;
    hostClass.hInstance = instance;
    hostClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    hostClass.lpszClassName = kHostClass;
    if (!RegisterClassA(&hostClass))
        return false;
    HWND host = CreateWindowExA(0, kHostClass, "Fake Tevrin", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 320, 240,
                                nullptr, nullptr, instance, nullptr);
    if (!host)
        return false;
    if (withChild) {
        HWND child = CreateWindowExA(0, "STATIC", "preview area", WS_CHILD | WS_VISIBLE, 10, 10, 200, 150, host,
                                     nullptr, instance, nullptr);
        if (!child)
            return false;
    }
    return true;
}

int RunMessages()
{
    SetTimer(nullptr, 0, kGiveUpMs, nullptr);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER && !message.hwnd)
            break;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    char behaviour[32] = {};
    GetEnvironmentVariableA("FAKE_TEVRIN_BEHAVIOUR", behaviour, sizeof behaviour);

    if (std::strcmp(behaviour, "busy") == 0) {
        Sleep(kGiveUpMs);
        return 0;
    }
    if (std::strcmp(behaviour, "late") == 0) {
        // Waiting for a message on an empty queue is what makes a process
        // count as idle (a mere peek does not, under Wine).
        const UINT_PTR timer = SetTimer(nullptr, 0, kLateWindowMs, nullptr);
        MSG message;
        while (GetMessageA(&message, nullptr, 0, 0) > 0 && message.message != WM_TIMER) {
        }
        KillTimer(nullptr, timer);
    }
    if (!MakeHostWindow(instance, std::strcmp(behaviour, "nochild") != 0))
        return 1;
    return RunMessages();
}
