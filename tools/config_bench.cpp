// Measures the configuration's windows side by side in one run and prints one
// figure per line, "name: value unit":
//   monitor_paint                 one repaint of a corners-type monitor control
//                                 (copy behind, mask, picture, four buttons,
//                                 copy out), in microseconds;
//   plain_picture_paint           one repaint of a window of the same size that
//                                 copies a prepared picture once, in microseconds;
//   monitor_to_plain              their ratio: the cost of the masked,
//                                 double-buffered paint over the least a
//                                 picture costs;
//   config_dialog_open_close      opening the configuration sheet with its
//                                 General page and cancelling it at once, in ms.
// A console program: its output reaches the terminal under Wine.
#include "bench_clock.h"
#include "config/config_dialog.h"
#include "config/monitor_control.h"
#include "framework/framework_state.h"
#include "framework/mode_callbacks.h"
#include "framework/owned.h"
#include "framework/zorvik.h"
#include "support/test_constants.h"

#include <windows.h>
#include <prsht.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPaintsPerRound = 100;
constexpr int kRounds = 5;
constexpr int kDialogRuns = 10;
constexpr char kPlainClass[] = "ConfigBenchPlainPicture";

HBITMAP g_plainPicture = nullptr;

LRESULT CALLBACK PlainPictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProcA(window, message, wParam, lParam);
    PaintScope paint(window);
    OwnedMemoryDC source(CreateCompatibleDC(paint.Dc()));
    SelectionSlot slot(source.Get());
    slot.Select(g_plainPicture);
    BitBlt(paint.Dc(), 0, 0, MonitorShared().monitorWidth, MonitorShared().monitorHeight, source.Get(), 0, 0,
           SRCCOPY);
    return 0;
}

// Seconds per repaint of `window`, over one round.
double TimeRepaints(HWND window)
{
    const double start = Now();
    for (int i = 0; i < kPaintsPerRound; ++i)
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    GdiFlush();
    return (Now() - start) / kPaintsPerRound;
}

// Presses Cancel as soon as the sheet is up; runs inside the sheet's loop.

void CALLBACK CancelSheet(HWND, UINT, UINT_PTR timer, DWORD)
{
    for (HWND window = GetWindow(GetDesktopWindow(), GW_CHILD); window; window = GetWindow(window, GW_HWNDNEXT)) {
        if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId() || !IsWindowVisible(window))
            continue;
        char caption[64] = {};
        GetWindowTextA(window, caption, sizeof caption);
        if (lstrcmpA(caption, testbed::kSheetTitle) != 0)
            continue;
        KillTimer(nullptr, timer);
        PropSheet_PressButton(window, PSBTN_CANCEL);
        PostMessageA(window, WM_NULL, 0, 0);  // the sheet looks at its end flag on the next message
        return;
    }
}

}  // namespace

int main()
{
    Framework().clientInstance = GetModuleHandleA(nullptr);
    EnsureStarted();
    SystemAgentDetected = 1;  // no warning box in the way
    const MonitorResources& monitor = MonitorShared();

    HWND parent = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "config bench", WS_POPUP | WS_VISIBLE, 0, 0, 420, 200,
                                  nullptr, nullptr, nullptr, nullptr);
    HWND control = CreateWindowExA(0, kMonitorClassName, "", WS_CHILD | WS_VISIBLE | MS_CORNERS | MS_CTOPLEFTNOW |
                                                                 MS_CBOTRIGHTNEV,
                                   10, 10, monitor.monitorWidth, monitor.monitorHeight, parent, nullptr, nullptr,
                                   nullptr);

    WNDCLASSA plainClass{};
    plainClass.lpfnWndProc = PlainPictureProc;
    plainClass.hInstance = GetModuleHandleA(nullptr);
    plainClass.lpszClassName = kPlainClass;
    RegisterClassA(&plainClass);
    HDC screen = GetDC(nullptr);
    g_plainPicture = CreateCompatibleBitmap(screen, monitor.monitorWidth, monitor.monitorHeight);
    ReleaseDC(nullptr, screen);
    HWND plain = CreateWindowExA(0, kPlainClass, "", WS_CHILD | WS_VISIBLE, 220, 10, monitor.monitorWidth,
                                 monitor.monitorHeight, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!parent || !control || !plain || !g_plainPicture) {
        std::fprintf(stderr, "config-bench: cannot make its windows\n");
        return 1;
    }

    // Side by side, round after round, after one warm-up round each.
    TimeRepaints(control);
    TimeRepaints(plain);
    std::vector<double> monitorPaints, plainPaints;
    for (int round = 0; round < kRounds; ++round) {
        monitorPaints.push_back(TimeRepaints(control));
        plainPaints.push_back(TimeRepaints(plain));
    }
    const double monitorUs = Median(monitorPaints) * 1e6;
    const double plainUs = Median(plainPaints) * 1e6;
    std::printf("monitor_paint: %.1f us\n", monitorUs);
    std::printf("plain_picture_paint: %.1f us\n", plainUs);
    std::printf("monitor_to_plain: %.2f x\n", monitorUs / plainUs);
    DestroyWindow(parent);
    DeleteObject(g_plainPicture);

    Callbacks().ExecuteUserDialog = MainExecuteUserDialog;
    std::vector<double> dialogs;
    for (int run = 0; run < kDialogRuns; ++run) {
        SetTimer(nullptr, 0, 1, CancelSheet);
        const double start = Now();
        DoConfigDialog(nullptr, 0);
        dialogs.push_back(Now() - start);
    }
    std::printf("config_dialog_open_close: %.1f ms\n", Median(dialogs) * 1e3);
    CloseFramework();
    std::fflush(stdout);
    return 0;
}
