// sendkey CLASS VK [HOLD_MS]: presses the key VK (decimal or 0x hex) for the
// top-level window of class CLASS, as a user would: the window is brought to
// the foreground and the key goes through the system's input queue, held
// down for HOLD_MS milliseconds (200 by default), since a program that looks
// at its key state between messages misses a press released at once.
// sendkey CLASS: only tells whether such a window exists.
// A leading "-t TITLE" narrows either form to the window of that class with
// that title (a program's dialogs share one class).
// Exit code 0 when the key was sent (or the window exists), 1 when there is
// no such window, 2 on a usage error or when the input could not be sent.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr DWORD kDefaultHoldMs = 200;
constexpr DWORD kFocusWaitMs = 2000;
constexpr DWORD kFocusPollMs = 20;

bool ParseNumber(const char* text, long low, long high, long& value)
{
    char* end = nullptr;
    value = std::strtol(text, &end, 0);
    return end != text && *end == '\0' && value >= low && value <= high;
}

bool SendKey(WORD key, bool up)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return SendInput(1, &input, sizeof(INPUT)) == 1;
}

// A window still being set up may not have the keyboard focus yet, and a key
// it gets without focus arrives as a system key. Waits a little for it.
void WaitForFocus(HWND window)
{
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    for (DWORD waited = 0; waited < kFocusWaitMs; waited += kFocusPollMs) {
        GUITHREADINFO gui = {};
        gui.cbSize = sizeof(gui);
        if (GetGUIThreadInfo(thread, &gui) && (gui.hwndFocus == window || IsChild(window, gui.hwndFocus)))
            return;
        Sleep(kFocusPollMs);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const char* title = nullptr;
    if (argc >= 3 && std::strcmp(argv[1], "-t") == 0) {
        title = argv[2];
        argc -= 2;
        argv += 2;
    }
    long key = 0;
    long holdMs = kDefaultHoldMs;
    const bool usage = argc < 2 || argc > 4 || (argc >= 3 && !ParseNumber(argv[2], 1, 254, key)) ||
                       (argc == 4 && !ParseNumber(argv[3], 0, 60000, holdMs));
    if (usage) {
        std::fprintf(stderr, "usage: sendkey [-t TITLE] CLASS [VK [HOLD_MS]]\n");
        return 2;
    }

    const HWND window = FindWindowA(argv[1], title);
    if (!window)
        return 1;
    if (argc == 2)
        return 0;

    SetForegroundWindow(window);
    WaitForFocus(window);
    if (!SendKey(static_cast<WORD>(key), false))
        return 2;
    Sleep(static_cast<DWORD>(holdMs));
    return SendKey(static_cast<WORD>(key), true) ? 0 : 2;
}
