// hovlen.exe: the hot-corner agent. It sits in the notification area, hears
// the mouse through a low-level hook and acts on the corners the General
// page (or its own settings window) sets: a Now corner starts the chosen
// screensaver, a Never corner keeps the system's idle time short while the
// pointer is parked there. It changes no system setting, so nothing needs
// putting back when it ends. This file is the program: its command line,
// its start, and the agent's message loop.
#include "corners/agent.h"
#include "corners/agent_end.h"
#include "corners/agent_find.h"
#include "corners/agent_protocol.h"
#include "corners/agent_rules.h"
#include "corners/agent_settings.h"
#include "corners/corner_logic.h"
#include "corners/settings_window.h"
#include "framework/owned.h"
#include "framework/system_paths.h"

#include <windows.h>

#include <memory>
#include <string>

namespace {

using namespace corners;

HINSTANCE g_instance = nullptr;
// The agent's window and its handler, known to this thread from its own
// memory: nothing is read back from the window's longs.
HWND g_agentWindow = nullptr;
Agent* g_agent = nullptr;
// Set by the agent's own WM_DESTROY: a WM_QUIT from anyone else ends nothing.
bool g_ending = false;

bool ToAgentWindow(HWND window)
{
    return window && (window == g_agentWindow || window == SettingsWindow());
}

bool Drop(const MSG& message)
{
    return DropBeforeDispatch(message.message, static_cast<std::uintptr_t>(message.lParam),
                              ToAgentWindow(message.hwnd));
}

// Sees every message any loop of this thread takes from the queue (the
// agent's, a menu's, a dialog's) and turns the ones to drop into nothing.
LRESULT CALLBACK QueueFilter(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && lParam) {
        MSG& message = *reinterpret_cast<MSG*>(lParam);
        if (Drop(message)) {
            message.message = WM_NULL;
            message.wParam = 0;
            message.lParam = 0;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK AgentWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window != g_agentWindow || !g_agent)
        return DefWindowProcA(window, message, wParam, lParam);
    const LRESULT result = g_agent->Handle(message, wParam, lParam);
    if (message == WM_DESTROY) {
        g_ending = true;
        PostQuitMessage(kExitOk);
    }
    return result;
}

// Orders starts that come at once (the machine's and the user's logon
// entries): the second looks for an agent only after the first has made its
// window. Another program may hold the lock; after the cap the start goes
// on without it, since what decides is an agent's answer, not the lock.
class StartLock {
public:
    StartLock() : mutex_(CreateMutexA(nullptr, FALSE, kStartLock))
    {
        if (!mutex_)
            return;
        const DWORD waited = WaitForSingleObject(mutex_.Get(), kStartLockCapMs);
        held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    }
    ~StartLock() { Release(); }
    StartLock(const StartLock&) = delete;
    StartLock& operator=(const StartLock&) = delete;

    void Release()
    {
        if (held_)
            ReleaseMutex(mutex_.Get());
        held_ = false;
    }

private:
    OwnedHandle mutex_;
    bool held_ = false;
};

int RunAgent(StartLock& lock, bool openSettings)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = AgentWindowProc;
    windowClass.hInstance = g_instance;
    windowClass.lpszClassName = kAgentClass;
    if (!RegisterClassA(&windowClass))
        return kExitFailed;
    const Owned<HHOOK, UnhookWindowsHookEx> filter(
        SetWindowsHookExA(WH_GETMESSAGE, QueueFilter, nullptr, GetCurrentThreadId()));
    // Hidden and top-level: it hears the setting and display broadcasts.
    HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, kAgentClass, "Vintrelle hot corners", WS_POPUP, 0, 0, 0, 0,
                                  nullptr, nullptr, g_instance, nullptr);
    if (!window)
        return kExitFailed;
    auto agent = std::make_unique<Agent>(window, g_instance);
    g_agentWindow = window;
    g_agent = agent.get();
    // From here the window answers: the next start finds this agent.
    lock.Release();
    agent->Start();
    if (openSettings)
        PostMessageA(window, kSettingsMessage, 0, 0);
    MSG message;
    int result = kExitOk;
    while (true) {
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == 0 && g_ending) {
            result = static_cast<int>(message.wParam);
            break;
        }
        if (got == -1) {
            result = kExitFailed;
            break;
        }
        if (got == 0 || Drop(message))
            continue;  // a stranger's WM_QUIT, or what the filter would have dropped
        HWND settings = SettingsWindow();
        if (settings && IsDialogMessageA(settings, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    if (IsWindow(window))
        DestroyWindow(window);  // the loop failed: the agent still hears the window's last messages
    g_agent = nullptr;
    g_agentWindow = nullptr;
    return result;
}

// The running agent opens its settings window, in front: this start came
// from the user, so it may hand the agent the right to take the foreground.
bool OpenRunningSettings(HWND agent)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(agent, &processId);
    AllowSetForegroundWindow(processId);
    return PostMessageA(agent, kSettingsMessage, 0, 0) != 0;
}

int Start(Command command)
{
    StartLock lock;
    HWND running = FindRunningAgent();
    const StartPlan plan = PlanStart(command, running != nullptr);
    switch (plan.step) {
    case StartStep::kBecomeAgent:
        return RunAgent(lock, false);
    case StartStep::kBecomeAgentWithSettings:
        return RunAgent(lock, true);
    case StartStep::kOpenRunningSettings:
        return OpenRunningSettings(running) ? plan.exitCode : kExitFailed;
    case StartStep::kLeaveRunning:
        break;
    }
    return plan.exitCode;
}

std::string AgentPath()
{
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(path, length) : std::string();
}

// The arguments after the program's name, which may be quoted.
const char* Arguments(const char* line)
{
    if (*line == '"') {
        ++line;
        while (*line && *line != '"')
            ++line;
        if (*line)
            ++line;
    } else {
        while (*line && *line != ' ' && *line != '\t')
            ++line;
    }
    return line;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    g_instance = instance;
    // Nothing the folder it was started in holds is loaded or started, and
    // every saver it starts inherits the system folder as its working folder.
    SettleProcess();
    const Command command = ParseCommand(Arguments(GetCommandLineA()));
    switch (command) {
    case Command::kRun:
    case Command::kStart:
    case Command::kSettings:
        return Start(command);
    case Command::kExit:
        return EndRunningAgents();
    case Command::kInstall:
        return InstallAtLogon(AgentPath()) ? kExitOk : kExitFailed;
    case Command::kUninstall:
        return UninstallAtLogon() ? kExitOk : kExitFailed;
    case Command::kUnknown:
        break;
    }
    return kExitBadCommand;
}
