// Measures a running saver window side by side with a plain one in one run
// and prints one figure per line, "name: value unit":
//   saver_mousemove           the saver's answer to a mouse movement within the
//                             threshold (the cursor read and compared), in ns;
//   plain_mousemove           a plain window's answer to the same message, in ns;
//   saver_to_plain            their ratio: what the saver's input rule costs
//                             over the least a window does with the message;
//   cursor_read               one reading of the cursor position, which the
//                             rule makes for every movement, in ns;
//   saver_window_open_close   making the full-screen saver window (its settings
//                             read from the registry, its creation record
//                             freed) and destroying it, in microseconds.
// A console program: its output reaches the terminal under Wine.
#include "bench_clock.h"
#include "framework/framework_state.h"
#include "framework/saver_windows.h"
#include "framework/zorvik.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int kMessagesPerRound = 20000;
constexpr int kRounds = 5;
constexpr int kWindowRuns = 50;
constexpr char kPlainClass[] = "SaverBenchPlain";

LRESULT CALLBACK ClientSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefSaverProc(window, message, wParam, lParam);
}

// Seconds per WM_MOUSEMOVE sent to `window`, over one round.
double TimeMouseMoves(HWND window)
{
    const double start = Now();
    for (int i = 0; i < kMessagesPerRound; ++i)
        SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    return (Now() - start) / kMessagesPerRound;
}

// Seconds per reading of the cursor position, over one round.
double TimeCursorReads()
{
    POINT cursor;
    const double start = Now();
    for (int i = 0; i < kMessagesPerRound; ++i)
        GetCursorPos(&cursor);
    return (Now() - start) / kMessagesPerRound;
}

// Lets the quit message of a destroyed saver window go.
void DropQuitMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message != WM_QUIT)
            DispatchMessageA(&message);
    }
}

}  // namespace

int main()
{
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    Framework().clientInstance = instance;
    // No timer workers: only the window's own work is measured.
    SaverPrefs* prefs = ScrCopyPrefs();
    prefs->noTimers = TRUE;
    ScrSetPrefs(prefs);
    RegisterSaverClass(kSaverClassName, ClientSaverProc, instance, NULL_BRUSH);
    RegisterSaverClass(kPlainClass, DefWindowProcA, instance, NULL_BRUSH);

    // The cursor stays where the saver found it, so no movement closes it.
    HWND saver = MainMakeSaver();
    HWND plain = CreateWindowExA(WS_EX_TOPMOST, kPlainClass, "plain", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr,
                                 nullptr, instance, nullptr);
    if (!saver || !plain) {
        std::fprintf(stderr, "saver-bench: cannot make its windows\n");
        return 1;
    }
    TimeMouseMoves(saver);
    TimeMouseMoves(plain);
    std::vector<double> saverMoves, plainMoves, cursorReads;
    for (int round = 0; round < kRounds; ++round) {
        saverMoves.push_back(TimeMouseMoves(saver));
        plainMoves.push_back(TimeMouseMoves(plain));
        cursorReads.push_back(TimeCursorReads());
    }
    if (!IsWindow(saver)) {
        std::fprintf(stderr, "saver-bench: the saver closed while it was measured\n");
        return 1;
    }
    const double saverNs = Median(saverMoves) * 1e9;
    const double plainNs = Median(plainMoves) * 1e9;
    std::printf("saver_mousemove: %.0f ns\n", saverNs);
    std::printf("plain_mousemove: %.0f ns\n", plainNs);
    std::printf("saver_to_plain: %.2f x\n", saverNs / plainNs);
    std::printf("cursor_read: %.0f ns\n", Median(cursorReads) * 1e9);
    DestroyWindow(saver);
    DestroyWindow(plain);
    DropQuitMessages();

    std::vector<double> windows;
    for (int run = 0; run < kWindowRuns; ++run) {
        const double start = Now();
        DestroyWindow(MainMakeSaver());
        windows.push_back(Now() - start);
        DropQuitMessages();
    }
    std::printf("saver_window_open_close: %.0f us\n", Median(windows) * 1e6);
    CloseFramework();
    std::fflush(stdout);
    return 0;
}
