// Figures of the preview host for tools/bench:
//   host_start_ready     from the start of tevrin.exe to input idle with its
//                        preview area present (median of several starts)
//   host_plain_start     beside it, from the start of a trivial program (this
//                        one, told to end at once) to its end (median)
//   host_start_to_plain  the ratio of the two, measured in the same run
//   host_window_start    beside them, from the start of a program that only
//                        shows a window with one child (host-bench-window)
//                        to its input idle with the window shown (median):
//                        what any windowed program pays Wine to start
//   host_start_to_window the host's start over that one: what the host
//                        itself adds
//   host_switch_preview  from selecting a saver in the list (an arrow key,
//                        as the user selects) to its preview window being
//                        visible in the area (median)
// The savers it switches between are the tests' fake saver (built beside it
// as host-bench-saver.scr), copied twice beside a copy of the host.
#include "support/program_run.h"
#include "support/scratch_folder.h"
#include "support/test_constants.h"
#include "tools/bench_clock.h"
#include "tools/bench_window.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using testbed::kHostClass;
using testbed::kHostSaverList;
constexpr int kStartRounds = 7;
constexpr int kSwitchRounds = 15;
constexpr DWORD kCapMs = 20000;

std::string OwnPath()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

std::string FolderOf(const std::string& path)
{
    return path.substr(0, path.find_last_of("\\/"));
}

// Waits, answering nothing, until `done` holds or the cap passes; false then.
template <typename Done>
bool Await(Done done)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start >= kCapMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
    return true;
}

// A started program is ready once it waits for input with its window of
// that class shown and holding a child.
bool AwaitShown(HANDLE process, const char* windowClass, HWND& window)
{
    return WaitForInputIdle(process, kCapMs) == 0 && Await([&] {
               window = FindWindowA(windowClass, nullptr);
               return window && IsWindowVisible(window) && GetWindow(window, GW_CHILD);
           });
}

HWND VisiblePreviewIn(HWND area)
{
    HWND child = GetWindow(area, GW_CHILD);
    return child && IsWindowVisible(child) ? child : nullptr;
}

// The host and two fake savers in a folder of their own.
bool Lay(const ScratchFolder& bed)
{
    if (!bed.Made())
        return false;
    const std::string built = FolderOf(FolderOf(OwnPath())) + "\\host\\tevrin.exe";
    const std::string saver = FolderOf(OwnPath()) + "\\host-bench-saver.scr";
    return bed.Copy(built, "tevrin.exe") && bed.Copy(saver, "bencha.scr") && bed.Copy(saver, "benchb.scr");
}

std::unique_ptr<ProgramRun> StartHost(const ScratchFolder& bed)
{
    return std::make_unique<ProgramRun>(bed / "tevrin.exe", "", bed.Path());
}

// Closes the host as the user does; ended by force when it does not go.
void CloseHost(std::unique_ptr<ProgramRun>& run)
{
    if (HWND host = FindWindowA(kHostClass, nullptr))
        PostMessageA(host, WM_CLOSE, 0, 0);
    run->WaitForExit(kCapMs);
    run.reset();
}

bool Fail(const char* what)
{
    std::fprintf(stderr, "host-bench: %s\n", what);
    return false;
}

bool MeasureStart(const ScratchFolder& bed, std::vector<double>& times)
{
    for (int round = 0; round < kStartRounds; ++round) {
        const double start = Now();
        auto run = StartHost(bed);
        if (!run->Started())
            return Fail("cannot start tevrin.exe");
        HWND host = nullptr;
        const bool ready = AwaitShown(run->Process(), kHostClass, host);
        const double end = Now();
        CloseHost(run);
        if (!ready)
            return Fail("the host did not become ready");
        times.push_back(end - start);
    }
    return true;
}

// Starts of another program: `ready` tells when a start has come far enough.
template <typename Ready>
bool MeasureOther(const std::string& path, const char* arguments, Ready ready, std::vector<double>& times)
{
    for (int round = 0; round < kStartRounds; ++round) {
        const double start = Now();
        ProgramRun run(path, arguments);
        if (!run.Started())
            return Fail("cannot start a program to compare");
        const bool came = ready(run);
        const double end = Now();
        if (!came)
            return Fail("a program to compare did not come so far");
        times.push_back(end - start);
    }  // each run ends what still runs of it
    return true;
}

// This program told to end at once: a start counts until its end.
bool MeasurePlain(std::vector<double>& times)
{
    return MeasureOther(OwnPath(), "/q", [](const ProgramRun& run) { return run.WaitForExit(kCapMs).has_value(); },
                        times);
}

// The windowed program: a start counts until it is ready as the host is.
bool MeasureWindow(std::vector<double>& times)
{
    const std::string path = FolderOf(OwnPath()) + "\\host-bench-window.exe";
    return MeasureOther(path, "", [](const ProgramRun& run) {
        HWND window = nullptr;
        return AwaitShown(run.Process(), kBenchWindowClass, window);
    }, times);
}

// The focus of the host's thread.
HWND FocusIn(HWND host)
{
    GUITHREADINFO gui = {};
    gui.cbSize = sizeof gui;
    return GetGUIThreadInfo(GetWindowThreadProcessId(host, nullptr), &gui) ? gui.hwndFocus : nullptr;
}

bool MeasureSwitch(const ScratchFolder& bed, std::vector<double>& times)
{
    auto run = StartHost(bed);
    if (!run->Started() || WaitForInputIdle(run->Process(), kCapMs) != 0)
        return Fail("the host did not start");
    HWND host = nullptr;
    if (!Await([&] { return (host = FindWindowA(kHostClass, nullptr)) != nullptr; }))
        return Fail("no host window");
    HWND area = GetWindow(host, GW_CHILD);
    HWND list = GetDlgItem(host, kHostSaverList);
    // The host takes its list's choices only from the user: the list gets
    // the focus and the arrow keys move between the two savers (after
    // "(None)").
    bool ok = area && Await([&] { return SendMessageA(list, CB_GETCOUNT, 0, 0) >= 3; });
    SetForegroundWindow(host);
    ok = ok && Await([&] { return GetForegroundWindow() == host && FocusIn(host); });
    if (ok) {
        SendKey(VK_MENU, true);
        SendKey('S', true);
        SendKey('S', false);
        SendKey(VK_MENU, false);
        ok = Await([&] { return FocusIn(host) == list; });
    }
    if (ok && SendMessageA(list, CB_GETCURSEL, 0, 0) < 1) {
        SendKey(VK_HOME, true);
        SendKey(VK_HOME, false);
        SendKey(VK_DOWN, true);
        SendKey(VK_DOWN, false);
        ok = Await([&] { return SendMessageA(list, CB_GETCURSEL, 0, 0) == 1; });
    }
    HWND previous = nullptr;
    if (ok)
        Await([&] { return (previous = VisiblePreviewIn(area)) != nullptr; });
    for (int round = 0; ok && round < kSwitchRounds; ++round) {
        const WORD key = SendMessageA(list, CB_GETCURSEL, 0, 0) == 1 ? VK_DOWN : VK_UP;
        const double start = Now();
        SendKey(key, true);
        SendKey(key, false);
        HWND shown = nullptr;
        ok = Await([&] {
            shown = VisiblePreviewIn(area);
            return shown && shown != previous;
        });
        times.push_back(Now() - start);
        previous = shown;
    }
    CloseHost(run);
    return ok || Fail("a preview did not come");
}

}  // namespace

int main(int argc, char**)
{
    // The plain start of the comparison ends at once.
    if (argc >= 2)
        return 0;
    // What the fakes record of their starts lands beside them, and goes with the folder.
    const ScratchFolder bed("tevrin_bench");
    if (!Lay(bed))
        return Fail("cannot lay out its folder"), 1;
    std::vector<double> start;
    std::vector<double> plain;
    std::vector<double> window;
    std::vector<double> switches;
    if (!MeasureStart(bed, start) || !MeasurePlain(plain) || !MeasureWindow(window) || !MeasureSwitch(bed, switches))
        return 1;
    std::printf("host_start_ready: %.1f ms\n", Median(start) * 1000.0);
    std::printf("host_plain_start: %.1f ms\n", Median(plain) * 1000.0);
    std::printf("host_start_to_plain: %.2f\n", Median(start) / Median(plain));
    std::printf("host_window_start: %.1f ms\n", Median(window) * 1000.0);
    std::printf("host_start_to_window: %.2f\n", Median(start) / Median(window));
    std::printf("host_switch_preview: %.1f ms\n", Median(switches) * 1000.0);
    return 0;
}
