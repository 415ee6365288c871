// Measures the hot-corner agent and prints one figure per line, "name: value unit":
//   agent_idle_cpu               CPU time hovlen.exe takes per second of wall
//                                time over 30 s with the pointer at rest, in ms/s;
//   agent_corner_to_start        median time from the end of the dwell (the
//                                pointer put into a Now corner plus the dwell)
//                                to the start of the saver's process, in ms;
//   agent_corner_to_start_max    the slowest of those rounds, in ms;
//   agent_corner_staying_cpu     CPU time hovlen.exe takes per second while the
//                                pointer stays in a Now corner after it fired,
//                                over 10 s, in ms/s (it waits for the hook);
//   hovlen_detect_load_call_free median time to load Hovlen.dll, ask
//                                System_Agent_Detect and free it, as the page does, in us;
//   hovlen_detect_call           the same answer alone, the library loaded once, in us;
//   saver_process_start          beside it, the median time from this program's
//                                own CreateProcess of the same saver to its start, in ms;
//   corner_poll_10hz_idle_cpu    the two ways of watching the pointer side by
//   corner_mouse_hook_idle_cpu   side, in this process, idle for 10 s each: a
//                                10 Hz timer that reads the pointer, and a
//                                low-level mouse hook, in ms/s.
// The agent runs from the build's top directory; the tests' fake screensaver,
// built beside this program as agent-bench-saver.exe, stands in for the
// chosen one and notes when it started. The registry values this program
// changes are put back at the end.
#include "bench_clock.h"
#include "config/settings_names.h"
#include "config/desktop_values.h"
#include "corners/agent_protocol.h"
#include "support/fake_saver.h"
#include "support/program_run.h"
#include "support/registry_value.h"
#include "support/test_constants.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace corners;

constexpr DWORD kIdleMs = 30000;
constexpr DWORD kMechanismMs = 10000;
constexpr DWORD kStayingMs = 10000;
constexpr int kRounds = 10;
constexpr DWORD kCapMs = 10000;

double ProcessCpuMs(HANDLE process)
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        return 0;
    auto ms = [](const FILETIME& t) {
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e4;
    };
    return ms(kernel) + ms(user);
}

double ThreadCpuMs()
{
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    auto ms = [](const FILETIME& t) {
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e4;
    };
    return ms(kernel) + ms(user);
}

std::string Directory()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string directory = path;
    return directory.substr(0, directory.find_last_of('\\'));
}

// Pumps this thread's messages until `condition` holds or the cap passes.
template <typename Condition>
bool WaitUntil(Condition condition, DWORD capMs = kCapMs)
{
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > capMs)
            return false;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        Sleep(5);
    }
    return true;
}

// Runs the thread's message loop for `ms` and answers the thread's CPU time per second.
double IdleCpuPerSecond(DWORD ms)
{
    const double cpu = ThreadCpuMs();
    const double start = Now();
    const DWORD until = GetTickCount() + ms;
    while (static_cast<LONG>(until - GetTickCount()) > 0) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, until - GetTickCount(), QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
    }
    return (ThreadCpuMs() - cpu) / (Now() - start);
}

void CALLBACK LookAtPointer(HWND, UINT, UINT_PTR, DWORD)
{
    POINT pointer;
    GetCursorPos(&pointer);
}

LRESULT CALLBACK MouseHook(int code, WPARAM wParam, LPARAM lParam)
{
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LONG Status(HWND agent, Status which)
{
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(agent, kStatusMessage, which, 0, SMTO_ABORTIFHUNG, kCapMs, &answer);
    return static_cast<LONG>(answer);
}

bool PointerAt(int x, int y)
{
    SetCursorPos(x, y);
    // Input that the agent's mouse hook hears, as from a hand on the mouse.
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_MOVE;
    SendInput(1, &input, sizeof input);
    return WaitUntil([&] {
        POINT now{};
        GetCursorPos(&now);
        return now.x == x && now.y == y;
    });
}

// When each recorded start of the fake saver began, on the performance counter.
std::vector<long long> Starts(const std::string& path)
{
    std::vector<long long> starts;
    for (const fake_saver::Record& record : fake_saver::ReadRecords(path))
        starts.push_back(record.counter);
    return starts;
}

int Measure()
{
    const std::string self = Directory() + "\\agent-bench-saver.exe";
    const std::string agentPath = Directory() + "\\..\\hovlen.exe";
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string startsFile = std::string(temp) + "agent_bench_starts.txt";
    DeleteFileA(startsFile.c_str());
    SetEnvironmentVariableA(fake_saver::kLogVariable, startsFile.c_str());

    const KeptRegistryValue corners(testbed::kSaversKey, ZORVIK_CORNERS_VALUE);
    const KeptRegistryValue saver(testbed::kDesktopKey, desktop::kSaverValue);
    const KeptRegistryValue dwell(testbed::kAgentKey, kDwellValue);
    corners.Set(REG_SZ, "Y---", 5);
    saver.Set(REG_SZ, self.c_str(), static_cast<DWORD>(self.size() + 1));
    dwell.Remove();
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    if (!PointerAt(width / 2, height / 2))
        return 1;

    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    auto process = std::make_unique<ProgramRun>(agentPath);
    if (!process->Started()) {
        std::fprintf(stderr, "agent-bench: cannot start %s\n", agentPath.c_str());
        return 1;
    }
    HWND agent = nullptr;
    int result = 0;
    if (!WaitUntil([&] { return (agent = FindWindowA(kAgentClass, nullptr)) != nullptr && Status(agent, kStatusReloads) > 0; })) {
        std::fprintf(stderr, "agent-bench: the agent did not come up\n");
        result = 1;
    } else {
        Sleep(2000);  // past the agent's start-up
        const double outsideCpu = ProcessCpuMs(process->Process());
        // Asked of the agent itself: Wine tells no process another's times.
        const double cpu = Status(agent, kStatusCpuMs);
        const double start = Now();
        Sleep(kIdleMs);
        std::printf("agent_idle_cpu: %.3f ms/s\n", (Status(agent, kStatusCpuMs) - cpu) / (Now() - start));
        std::printf("agent_idle_cpu_outside_view: %.3f ms/s\n", (ProcessCpuMs(process->Process()) - outsideCpu) / (Now() - start));
        std::fflush(stdout);

        std::vector<double> delays;
        for (int round = 0; round < kRounds; ++round) {
            if (!PointerAt(width / 2, height / 2) || !WaitUntil([&] { return Status(agent, kStatusCorner) == -1; }) ||
                !WaitUntil([&] { return Status(agent, kStatusSaverRuns) == 0; }))
                break;
            const size_t before = Starts(startsFile).size();
            if (!PointerAt(0, 0))
                break;
            LARGE_INTEGER in;
            QueryPerformanceCounter(&in);
            if (!WaitUntil([&] { return Starts(startsFile).size() > before; }))
                break;
            const long long started = Starts(startsFile).back();
            const double ms = static_cast<double>(started - in.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
            delays.push_back(ms - kDefaultDwellMs);
        }
        if (delays.size() == kRounds) {
            std::printf("agent_corner_to_start: %.1f ms\n", Median(delays));
            double slowest = delays[0];
            for (double d : delays)
                slowest = d > slowest ? d : slowest;
            std::printf("agent_corner_to_start_max: %.1f ms\n", slowest);
        } else {
            std::fprintf(stderr, "agent-bench: the saver did not start in round %zu\n", delays.size());
            result = 1;
        }
        // The pointer parked in the Now corner after it fired.
        const size_t startsBefore = Starts(startsFile).size();
        if (result == 0 && PointerAt(width / 2, height / 2) &&
            WaitUntil([&] { return Status(agent, kStatusCorner) == -1; }) &&
            WaitUntil([&] { return Status(agent, kStatusSaverRuns) == 0; }) && PointerAt(0, 0) &&
            WaitUntil([&] { return Starts(startsFile).size() > startsBefore; }) &&
            WaitUntil([&] { return Status(agent, kStatusSaverRuns) == 0; })) {
            const double stayingCpu = Status(agent, kStatusCpuMs);
            const double stayingStart = Now();
            Sleep(kStayingMs);
            std::printf("agent_corner_staying_cpu: %.3f ms/s\n",
                        (Status(agent, kStatusCpuMs) - stayingCpu) / (Now() - stayingStart));
            std::fflush(stdout);
        } else {
            std::fprintf(stderr, "agent-bench: the staying round did not come about\n");
        }
        // What the General page pays to ask: load, call, free.
        std::vector<double> asks;
        const std::string library = Directory() + "\\..\\Hovlen.dll";
        for (int round = 0; round < 100; ++round) {
            const double before = Now();
            HMODULE module = LoadLibraryA(library.c_str());
            const auto detect = module ? reinterpret_cast<LONG(WINAPI*)()>(
                                             reinterpret_cast<void*>(GetProcAddress(module, "System_Agent_Detect")))
                                       : nullptr;
            const LONG answer = detect ? detect() : -1;
            if (module)
                FreeLibrary(module);
            if (answer != 1)
                break;
            asks.push_back((Now() - before) * 1e6);
        }
        if (asks.size() == 100)
            std::printf("hovlen_detect_load_call_free: %.1f us\n", Median(asks));
        // The answer alone, the library loaded once.
        if (HMODULE module = LoadLibraryA(library.c_str())) {
            const auto detect = reinterpret_cast<LONG(WINAPI*)()>(
                reinterpret_cast<void*>(GetProcAddress(module, "System_Agent_Detect")));
            std::vector<double> calls;
            for (int round = 0; detect && round < 1000; ++round) {
                const double before = Now();
                detect();
                calls.push_back((Now() - before) * 1e6);
            }
            if (!calls.empty())
                std::printf("hovlen_detect_call: %.1f us\n", Median(calls));
            FreeLibrary(module);
        }
        PostMessageA(agent, kExitMessage, 0, 0);
    }
    // Ended by force when it did not go on its own.
    process->WaitForExit(kCapMs);
    process.reset();
    PointerAt(width / 2, height / 2);

    // The same saver started straight from here: what a process start costs
    // under this system, whoever starts it.
    std::vector<double> plain;
    for (int round = 0; round < kRounds && result == 0; ++round) {
        LARGE_INTEGER before;
        QueryPerformanceCounter(&before);
        if (!RunToEnd(self, "/s", kCapMs))
            break;
        const long long started = Starts(startsFile).back();
        plain.push_back(static_cast<double>(started - before.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart));
    }
    if (plain.size() == kRounds)
        std::printf("saver_process_start: %.1f ms\n", Median(plain));
    DeleteFileA(startsFile.c_str());

    // The two ways of watching the pointer, each alone in this thread.
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, LookAtPointer);
    std::printf("corner_poll_10hz_idle_cpu: %.3f ms/s\n", IdleCpuPerSecond(kMechanismMs));
    KillTimer(nullptr, timer);
    HHOOK hook = SetWindowsHookExA(WH_MOUSE_LL, MouseHook, GetModuleHandleA(nullptr), 0);
    std::printf("corner_mouse_hook_idle_cpu: %.3f ms/s\n", IdleCpuPerSecond(kMechanismMs));
    if (hook)
        UnhookWindowsHookEx(hook);
    return result;
}

}  // namespace

int main()
{
    return Measure();
}
