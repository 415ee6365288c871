// hovlen.exe: the hot-corner agent. It sits in the notification area, looks
// at the pointer when the mouse moves (a low-level mouse hook: measured, it
// costs nothing at rest, where a 10 Hz poll does), ten times a second while
// the pointer is in a corner that does something, and acts on the corners the
// General page sets: a Now corner starts the chosen screensaver, a Never corner keeps the
// system's idle time short while the pointer is parked there. It changes no
// system setting, so nothing needs putting back when it ends.
#include "config/corner_codes.h"
#include "corners/agent_protocol.h"
#include "corners/agent_settings.h"
#include "corners/corner_logic.h"
#include "framework/owned.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace corners;
using OwnedMenu = Owned<HMENU, DestroyMenu>;

constexpr UINT_PTR kPollTimer = 1;
constexpr UINT_PTR kDwellTimer = 2;
constexpr UINT kPollMs = 100;                 // at most ten looks a second
constexpr DWORD kPauseMs = 60 * 60 * 1000;    // "Pause for 1 hour"
constexpr DWORD kHoldOffIdleMs = 1000;        // idle time allowed to build up in a Never corner
constexpr DWORD kExitWaitMs = 10000;          // "/exit" waits this long for the agent to end
constexpr UINT kTrayIconId = 1;
constexpr int kAppIcon = 1;

HINSTANCE g_instance = nullptr;
// The hook's only way to the agent: its window, and whether a look is
// already on its way (so a fast hand posts one look, not hundreds).
HWND g_agentWindow = nullptr;
bool g_lookPosted = false;

LRESULT CALLBACK MouseMoved(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && wParam == WM_MOUSEMOVE && !g_lookPosted && g_agentWindow)
        g_lookPosted = PostMessageA(g_agentWindow, kLookMessage, 0, 0) != FALSE;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

std::string AgentPath()
{
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(path, length) : std::string();
}

bool IsFile(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return !path.empty() && attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// One line in %TEMP%\hovlen.log, never a box: the agent must not interrupt.
void Log(const std::string& text)
{
    char directory[MAX_PATH] = {};
    const DWORD length = GetTempPathA(MAX_PATH, directory);
    if (length == 0 || length >= MAX_PATH)
        return;
    const std::string path = std::string(directory) + kLogFileName;
    if (FILE* file = std::fopen(path.c_str(), "a")) {
        SYSTEMTIME time;
        GetLocalTime(&time);
        std::fprintf(file, "%04u-%02u-%02u %02u:%02u:%02u hovlen: %s\n", time.wYear, time.wMonth, time.wDay,
                     time.wHour, time.wMinute, time.wSecond, text.c_str());
        std::fclose(file);
    }
    OutputDebugStringA(("hovlen: " + text + "\n").c_str());
}

Box ToBox(const RECT& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoA(monitor, &info))
        reinterpret_cast<std::vector<Box>*>(list)->push_back(ToBox(info.rcMonitor));
    return TRUE;
}

std::vector<Box> Monitors()
{
    std::vector<Box> monitors;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

// The desktop and the shell's desktop windows cover the screen without
// being a program in front; under Wine, with nothing focused, the
// foreground window is the desktop itself.
bool IsDesktop(HWND window)
{
    if (window == GetDesktopWindow() || window == GetShellWindow())
        return true;
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    return lstrcmpiA(name, "Progman") == 0 || lstrcmpiA(name, "WorkerW") == 0 || lstrcmpA(name, "#32769") == 0;
}

bool FullScreenProgramInFront()
{
    HWND front = GetForegroundWindow();
    if (!front || IsDesktop(front) || !IsWindowVisible(front))
        return false;
    DWORD process = 0;
    GetWindowThreadProcessId(front, &process);
    if (process == GetCurrentProcessId())
        return false;
    RECT window{};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetWindowRect(front, &window) ||
        !GetMonitorInfoA(MonitorFromWindow(front, MONITOR_DEFAULTTONEAREST), &monitor))
        return false;
    return CoversMonitor(ToBox(window), ToBox(monitor.rcMonitor));
}

// Input that moves nothing: the system counts it as the user's, so its idle
// time starts again and the screensaver's wait with it.
bool NudgeIdleTime()
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_MOVE;
    return SendInput(1, &input, sizeof input) == 1;
}

unsigned long long CpuMs()
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0;
    auto units = [](const FILETIME& t) { return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return (units(kernel) + units(user)) / 10000;  // 100 ns units
}

DWORD IdleMs()
{
    LASTINPUTINFO info{};
    info.cbSize = sizeof info;
    return GetLastInputInfo(&info) ? GetTickCount() - info.dwTime : 0;
}

class Agent {
public:
    explicit Agent(HWND window) : window_(window) {}

    void Start()
    {
        Reload();
        AddTrayIcon();
        g_agentWindow = window_;
        hook_ = SetWindowsHookExA(WH_MOUSE_LL, MouseMoved, g_instance, 0);
        if (!hook_)
            Log("no mouse hook (error " + std::to_string(GetLastError()) + "); looking ten times a second");
        LookAtPointer();
    }
    ~Agent()
    {
        if (hook_)
            UnhookWindowsHookEx(hook_);
        g_agentWindow = nullptr;
    }

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

private:
    void Reload();
    void LookAtPointer();
    bool SaverRuns();
    bool Quiet();
    void StartSaver(const char* option, bool keep);
    void AddTrayIcon();
    void RemoveTrayIcon();
    void ShowMenu();
    void OnCommand(WORD command);
    bool Paused() const { return paused_ && GetTickCount() - pausedAt_ < kPauseMs; }
    LRESULT StatusValue(WPARAM which);

    HWND window_;
    AgentSettings settings_;
    std::vector<Box> monitors_;
    Visit visit_;
    OwnedHandle saver_;           // the last saver started from a Now corner
    HHOOK hook_ = nullptr;
    bool polling_ = false;
    bool paused_ = false;
    DWORD pausedAt_ = 0;
    bool trayShown_ = false;
    std::string missingSaver_;    // the chosen saver's path when its file is not there (said once)
    UINT taskbarCreated_ = RegisterWindowMessageA("TaskbarCreated");
    bool dwellCounted_ = false;   // this visit's dwell has been counted
    LONG arrivals_ = 0;
    LONG dwells_ = 0;
    LONG starts_ = 0;
    LONG holds_ = 0;
    LONG reloads_ = 0;
    LONG looks_ = 0;
};

void Agent::Reload()
{
    settings_ = ReadAgentSettings();
    monitors_ = Monitors();
    ++reloads_;
    const bool missing = !settings_.saverPath.empty() && !IsFile(settings_.saverPath);
    if (missing && missingSaver_ != settings_.saverPath)
        Log("the chosen screensaver \"" + settings_.saverPath + "\" is not there; Now corners start nothing");
    missingSaver_ = missing ? settings_.saverPath : std::string();
}

bool Agent::SaverRuns()
{
    if (saver_ && WaitForSingleObject(saver_.Get(), 0) == WAIT_TIMEOUT)
        return true;
    saver_.Reset();
    BOOL running = FALSE;
    return SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &running, 0) && running;
}

bool Agent::Quiet()
{
    return Paused() || SaverRuns() || (settings_.quietInFullScreen && FullScreenProgramInFront());
}

void Agent::LookAtPointer()
{
    POINT pointer{};
    if (!GetCursorPos(&pointer))
        return;
    ++looks_;
    const int corner = CornerAt(monitors_, {pointer.x, pointer.y});
    Look look;
    look.corner = corner;
    look.nowMs = GetTickCount();
    look.dwellMs = settings_.dwellMs;
    look.setting = corner == kNoCorner ? 0 : settings_.corners[corner];
    // The costly questions only while the pointer is in a corner that does something.
    look.quiet = look.setting != CORNER_DEFAULT && Quiet();
    const Visit before = visit_;
    const Decision decision = Decide(visit_, look);
    visit_ = decision.visit;
    if (visit_.corner != before.corner && visit_.corner != kNoCorner) {
        ++arrivals_;
        // Act when the dwell ends, not at the next look.
        SetTimer(window_, kDwellTimer, DwellLeft(visit_, look.nowMs, look.dwellMs) + 1, nullptr);
    }
    if (visit_.corner != before.corner || visit_.sinceMs != before.sinceMs)
        dwellCounted_ = false;
    if (visit_.corner != kNoCorner && !dwellCounted_ && DwellLeft(visit_, look.nowMs, look.dwellMs) == 0) {
        dwellCounted_ = true;
        ++dwells_;
    }
    switch (decision.action) {
    case Action::kStartSaver:
        StartSaver("/s", true);
        break;
    case Action::kHoldOff:
        if (IdleMs() >= kHoldOffIdleMs && NudgeIdleTime())
            ++holds_;
        break;
    case Action::kNothing:
        break;
    }
    // Between moves only a corner that does something needs looking at: a
    // Never corner holds the saver off, and anything may end a Quiet spell.
    const bool poll = !hook_ || look.setting != CORNER_DEFAULT;
    if (poll && !polling_)
        polling_ = SetTimer(window_, kPollTimer, kPollMs, nullptr) != 0;
    else if (!poll && polling_) {
        KillTimer(window_, kPollTimer);
        polling_ = false;
    }
}

void Agent::StartSaver(const char* option, bool keep)
{
    const std::string& path = settings_.saverPath;
    if (path.empty() || !IsFile(path))
        return;  // none chosen, or said once at the reading
    std::string commandLine = SaverCommandLine(path, option);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        Log("could not start \"" + commandLine + "\" (error " + std::to_string(GetLastError()) + ")");
        return;
    }
    CloseHandle(process.hThread);
    OwnedHandle started(process.hProcess);
    if (keep) {
        saver_ = std::move(started);
        ++starts_;
    }
}

void Agent::AddTrayIcon()
{
    NOTIFYICONDATAA icon{};
    icon.cbSize = sizeof icon;
    icon.hWnd = window_;
    icon.uID = kTrayIconId;
    icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    icon.uCallbackMessage = kTrayMessage;
    icon.hIcon = LoadIconA(g_instance, MAKEINTRESOURCEA(kAppIcon));
    lstrcpynA(icon.szTip, Paused() ? "Hot corners (paused)" : "Hot corners", sizeof icon.szTip);
    trayShown_ = Shell_NotifyIconA(trayShown_ ? NIM_MODIFY : NIM_ADD, &icon) != FALSE;
}

void Agent::RemoveTrayIcon()
{
    if (!trayShown_)
        return;
    NOTIFYICONDATAA icon{};
    icon.cbSize = sizeof icon;
    icon.hWnd = window_;
    icon.uID = kTrayIconId;
    Shell_NotifyIconA(NIM_DELETE, &icon);
    trayShown_ = false;
}

void Agent::ShowMenu()
{
    const OwnedMenu menu(CreatePopupMenu());
    if (!menu)
        return;
    if (!missingSaver_.empty()) {
        const std::string note = "Screensaver not found: " + missingSaver_;
        AppendMenuA(menu.Get(), MF_STRING | MF_GRAYED, kMenuMissingSaver, note.c_str());
        AppendMenuA(menu.Get(), MF_SEPARATOR, 0, nullptr);
    }
    AppendMenuA(menu.Get(), MF_STRING, kMenuPause, Paused() ? "&Resume" : "&Pause for 1 hour");
    AppendMenuA(menu.Get(), MF_STRING | (settings_.saverPath.empty() || !missingSaver_.empty() ? MF_GRAYED : 0),
                kMenuSettings, "&Settings...");
    AppendMenuA(menu.Get(), MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu.Get(), MF_STRING, kMenuExit, "E&xit");
    POINT at{};
    GetCursorPos(&at);
    // The menu closes when the user clicks elsewhere only if its owner is in front.
    SetForegroundWindow(window_);
    TrackPopupMenu(menu.Get(), TPM_RIGHTBUTTON, at.x, at.y, 0, window_, nullptr);
    PostMessageA(window_, WM_NULL, 0, 0);
}

void Agent::OnCommand(WORD command)
{
    switch (command) {
    case kMenuPause:
        paused_ = !Paused();
        pausedAt_ = GetTickCount();
        Log(paused_ ? "paused for an hour" : "resumed");
        AddTrayIcon();
        break;
    case kMenuSettings:
        StartSaver("/c", false);
        break;
    case kMenuExit:
        DestroyWindow(window_);
        break;
    default:
        break;
    }
}

LRESULT Agent::StatusValue(WPARAM which)
{
    switch (which) {
    case kStatusCorner: return visit_.corner;
    case kStatusArrivals: return arrivals_;
    case kStatusDwells: return dwells_;
    case kStatusStarts: return starts_;
    case kStatusHolds: return holds_;
    case kStatusReloads: return reloads_;
    case kStatusPaused: return Paused() ? 1 : 0;
    case kStatusLooks: return looks_;
    case kStatusSaverRuns: return SaverRuns() ? 1 : 0;
    case kStatusCpuMs: return static_cast<LRESULT>(CpuMs());
    default: return 0;
    }
}

LRESULT Agent::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == taskbarCreated_ && taskbarCreated_ != 0) {
        trayShown_ = false;
        AddTrayIcon();
        return 0;
    }
    switch (message) {
    case WM_TIMER:
        if (wParam == kDwellTimer)
            KillTimer(window_, kDwellTimer);
        if (wParam == kPollTimer || wParam == kDwellTimer)
            LookAtPointer();
        return 0;
    case kLookMessage:
        g_lookPosted = false;
        LookAtPointer();
        return 0;
    case kReloadMessage:
    case WM_SETTINGCHANGE:
    case WM_DISPLAYCHANGE:
        Reload();
        return 0;
    case kStatusMessage:
        return StatusValue(wParam);
    case kTrayMessage:
        if (wParam == kTrayIconId && (LOWORD(lParam) == WM_RBUTTONUP || LOWORD(lParam) == WM_LBUTTONUP ||
                                      LOWORD(lParam) == WM_CONTEXTMENU))
            ShowMenu();
        return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == 0 && lParam == 0)
            OnCommand(LOWORD(wParam));
        return 0;
    case kExitMessage:
    case WM_CLOSE:
        DestroyWindow(window_);
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        if (wParam)
            RemoveTrayIcon();
        return 0;
    case WM_DESTROY:
        KillTimer(window_, kPollTimer);
        KillTimer(window_, kDwellTimer);
        RemoveTrayIcon();
        PostQuitMessage(kExitOk);
        return 0;
    default:
        return DefWindowProcA(window_, message, wParam, lParam);
    }
}

// The agent is only reached through the address this thread stored after
// creating the window; no message carries it.
LRESULT CALLBACK AgentWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (auto* agent = reinterpret_cast<Agent*>(GetWindowLongPtrA(window, GWLP_USERDATA)))
        return agent->Handle(message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

int RunAgent()
{
    const OwnedHandle mutex(CreateMutexA(nullptr, FALSE, kAgentMutex));
    if (!mutex)
        return kExitFailed;
    if (GetLastError() == ERROR_ALREADY_EXISTS)
        return kExitAlreadyRunning;

    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = AgentWindowProc;
    windowClass.hInstance = g_instance;
    windowClass.lpszClassName = kAgentClass;
    if (!RegisterClassA(&windowClass))
        return kExitFailed;
    // Hidden and top-level: it hears the setting and display broadcasts.
    HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, kAgentClass, "Vintrelle hot corners", WS_POPUP, 0, 0, 0, 0,
                                  nullptr, nullptr, g_instance, nullptr);
    if (!window)
        return kExitFailed;
    Agent agent(window);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&agent));
    // The mouse hook runs on this thread, inside its message loop.
    agent.Start();
    MSG message;
    int result = kExitOk;
    while (true) {
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == 0) {
            result = static_cast<int>(message.wParam);
            break;
        }
        if (got == -1) {
            result = kExitFailed;
            break;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    if (IsWindow(window))
        DestroyWindow(window);  // the loop failed: the agent still hears the window's last messages
    return result;
}

int EndRunningAgent()
{
    HWND agent = FindWindowA(kAgentClass, nullptr);
    if (!agent)
        return kExitNoAgent;
    DWORD processId = 0;
    GetWindowThreadProcessId(agent, &processId);
    const OwnedHandle process(OpenProcess(SYNCHRONIZE, FALSE, processId));
    if (!PostMessageA(agent, kExitMessage, 0, 0))
        return kExitFailed;
    if (process && WaitForSingleObject(process.Get(), kExitWaitMs) != WAIT_OBJECT_0)
        return kExitFailed;
    return kExitOk;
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
    switch (ParseCommand(Arguments(GetCommandLineA()))) {
    case Command::kRun:
        return RunAgent();
    case Command::kExit:
        return EndRunningAgent();
    case Command::kInstall:
        return InstallAtLogon(AgentPath()) ? kExitOk : kExitFailed;
    case Command::kUninstall:
        return UninstallAtLogon() ? kExitOk : kExitFailed;
    case Command::kUnknown:
        break;
    }
    return kExitBadCommand;
}
