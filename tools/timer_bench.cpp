// Measures the saver windows' timers side by side in one run and prints one
// figure per line, "name: value unit":
//   timer_interval_quick_answer   mean time between ticks of a client that
//                                 answers a 40 ms period at once, in ms;
//   timer_interval_slow_answer    the same for a client that takes 10 ms to
//                                 answer, in ms;
//   timer_slow_to_quick           their ratio: 1.0 when the answer's time is
//                                 part of the period, 1.25 if it were added;
//   timer_end_of_run_100          starting 100 window timers, stopping them
//                                 and the end-of-run wait for their workers, in ms.
// A console program: its output reaches the terminal under Wine.
#include "bench_clock.h"
#include "framework/message_trust.h"
#include "framework/zorvik.h"
#include "saver/timers.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

constexpr DWORD kPeriodMs = 40;
constexpr DWORD kSlowAnswerMs = 10;
constexpr int kTicksPerRound = 25;
constexpr int kRounds = 4;
constexpr int kEndOfRunWindows = 100;
constexpr char kClassName[] = "TimerBenchWindow";

// The client of the measured window.
DWORD g_answerMs = 0;
std::vector<double> g_ticks;

// The timer's share of a saver window procedure, and a client that keeps
// its timer going.
LRESULT CALLBACK BenchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        TimerWindowCreated(window);
        return 0;
    case SCRM_INTERNAL:
        return TimerInternalMessage(window, wParam, lParam, SentFromAnotherThread(window, message));
    case SCRM_TIMER:
        g_ticks.push_back(Now());
        // The ticks come as sent messages, which never end a GetMessage wait.
        if (g_ticks.size() == kTicksPerRound + 1)
            PostQuitMessage(0);
        if (g_answerMs)
            Sleep(g_answerMs);
        return kPeriodMs;
    case WM_DESTROY:
        TimerWindowDestroyed(window);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

HWND MakeWindow()
{
    return CreateWindowA(kClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// Mean milliseconds between ticks of a client answering after `answerMs`.
double MeanInterval(DWORD answerMs)
{
    g_answerMs = answerMs;
    g_ticks.clear();
    const HWND window = MakeWindow();
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    DestroyWindow(window);
    return (g_ticks.back() - g_ticks.front()) * 1000.0 / kTicksPerRound;
}

// Milliseconds for starting, stopping and waiting for the workers of many windows.
double EndOfRun()
{
    g_answerMs = 0;
    const double start = Now();
    BeginTimerThreadList();
    std::vector<HWND> windows;
    for (int i = 0; i < kEndOfRunWindows; ++i)
        windows.push_back(MakeWindow());
    for (HWND window : windows)
        ScrStartTimer(window);
    for (HWND window : windows)
        DestroyWindow(window);
    EndTimerThreadList(0);
    return (Now() - start) * 1000.0;
}

}  // namespace

int main()
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = BenchWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kClassName;
    RegisterClassA(&windowClass);

    BeginTimerThreadList();
    MeanInterval(0);  // warm-up
    double quick = 0.0;
    double slow = 0.0;
    for (int round = 0; round < kRounds; ++round) {
        // Alternate which goes first, so neither always follows the other.
        if (round % 2 == 0) {
            quick += MeanInterval(0);
            slow += MeanInterval(kSlowAnswerMs);
        } else {
            slow += MeanInterval(kSlowAnswerMs);
            quick += MeanInterval(0);
        }
    }
    EndTimerThreadList(0);
    quick /= kRounds;
    slow /= kRounds;

    std::printf("timer_interval_quick_answer: %.1f ms\n", quick);
    std::printf("timer_interval_slow_answer: %.1f ms\n", slow);
    std::printf("timer_slow_to_quick: %.2f x\n", slow / quick);
    std::printf("timer_end_of_run_100: %.1f ms\n", EndOfRun());
    std::fflush(stdout);
    return 0;
}
