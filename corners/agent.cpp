/*
 * Watches the mouse pointer and acts when it dwells in a hot corner: each look finds the pointer's
 * corner and its setting, gathers the conditions, and lets Decide choose to start the screensaver,
 * hold off the system's idle time, or do nothing. Looks come from a mouse hook's message, from a
 * timer at the end of a dwell, or from polling when NeedsPolling asks for it. Settings and monitor
 * edges are reread whenever the settings or displays change. A tray icon offers pause, the
 * settings window, the saver's own configuration and exit. A status message reports the counters
 * kept along the way.
 */
#include "corners/agent.h"

#include "config/corner_codes.h"
#include "corners/agent_log.h"
#include "corners/agent_protocol.h"
#include "corners/saver_start.h"
#include "corners/settings_window.h"

#include <dbt.h>

namespace corners {

namespace {

// Timer numbers on window_: a repeating poll, a one-shot timer that fires when a dwell ends, and
// another that fires when a pause ends.
constexpr UINT_PTR kPollTimer = 1;
constexpr UINT_PTR kDwellTimer = 2;
constexpr UINT_PTR kPauseTimer = 3;
constexpr UINT kPollMs = 100;           // at most ten looks a second
constexpr DWORD kHoldOffIdleMs = 1000;  // idle time allowed to build up in a Never corner

Box ToBox(const RECT& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// Callback for EnumDisplayMonitors: list carries the vector from Monitors, a monitor whose info
// cannot be read is skipped, and TRUE keeps the enumeration going.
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

// True only for a visible foreground window of another process whose rectangle CoversMonitor its
// nearest monitor; the desktop, this process's own windows and any failed query all count as no
// full-screen program.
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

// Kernel plus user time of this process; 10000 units of 100 ns make 1 ms. Answers 0 when the times
// cannot be read.
unsigned long long CpuMs()
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0;
    auto units = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return (units(kernel) + units(user)) / 10000;  // 100 ns units
}

// Unsigned subtraction keeps the difference right across a wrap of the tick count. A failed query
// answers 0, which is below kHoldOffIdleMs, so no nudge follows.
DWORD IdleMs()
{
    LASTINPUTINFO info{};
    info.cbSize = sizeof info;
    return GetLastInputInfo(&info) ? GetTickCount() - info.dwTime : 0;
}

}  // namespace

Agent::Agent(HWND window, HINSTANCE instance) : window_(window), instance_(instance), tray_(window, instance, kTrayMessage)
{
}

// The mouse watcher is stopped here as well as at WM_DESTROY.
Agent::~Agent()
{
    mouse_.Stop();
}

// Settings and monitors are read first, so the first look already knows the corners. A failed hook
// is logged, and UpdatePolling then keeps a timer looking. The closing look counts a pointer that
// already rests in a corner.
void Agent::Start()
{
    Reload();
    tray_.Show(false);
    hooked_ = mouse_.Start(window_, kLookMessage);
    if (!hooked_)
        Log("no mouse hook (error " + std::to_string(GetLastError()) + "); looking ten times a second");
    LookAtPointer();
}

// The first read logs the whole settings; each later read logs only what changed against
// settings_. The monitor edges are reread too, since a display change lands here.
void Agent::Reload()
{
    AgentSettings read = ReadAgentSettings();
    if (!settingsRead_) {
        Log("started; " + DescribeSettings(read));
    } else {
        for (const std::string& line : SettingsChanges(settings_, read))
            Log(line);
    }
    settings_ = std::move(read);
    settingsRead_ = true;
    ReadMonitors();
    ++reloads_;
    const bool missing = !settings_.saverPath.empty() && !IsFile(settings_.saverPath);
    // Said once per missing path: missingSaver_ keeps that path until the file turns up or another
    // path is chosen.
    if (missing && missingSaver_ != settings_.saverPath)
        Log("the chosen screensaver \"" + settings_.saverPath + "\" is not there; Now corners start nothing");
    missingSaver_ = missing ? settings_.saverPath : std::string();
}

// Where the pointer stops changes only with the monitors, so the rule runs
// here and not at every look.
void Agent::ReadMonitors()
{
    hardCorners_ = HardCorners(Monitors());
}

// True while the saver this agent started still runs; otherwise its handle is released and the
// system's own answer is used.
bool Agent::SaverRuns()
{
    if (saver_ && WaitForSingleObject(saver_.Get(), 0) == WAIT_TIMEOUT)
        return true;
    saver_.Reset();
    BOOL running = FALSE;
    return SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &running, 0) && running;
}

bool Agent::PausedNow() const
{
    return Paused(pause_, GetTickCount());
}

// The costly questions only for a corner that does something, and the
// foreground only where the switch lets it count.
Conditions Agent::FindConditions(std::uint8_t setting)
{
    // A Default corner does nothing, so its conditions stay as built and none of the queries below
    // run.
    Conditions conditions;
    if (setting == CORNER_DEFAULT)
        return conditions;
    conditions.paused = PausedNow();
    conditions.saverRuns = SaverRuns();
    conditions.quietInFullScreen = settings_.quietInFullScreen;
    conditions.fullScreenInFront = setting == CORNER_NOW && settings_.quietInFullScreen && FullScreenProgramInFront();
    return conditions;
}

// Each look hands the pointer's corner, the time, the dwell and the conditions to Decide, and
// stores the returned visit. Counters, the dwell timer, the action and polling then follow from
// the old and new visit.
void Agent::LookAtPointer()
{
    POINT pointer{};
    if (!GetCursorPos(&pointer))
        return;
    ++looks_;
    const int corner = CornerAt(hardCorners_, {pointer.x, pointer.y});
    Look look;
    look.corner = corner;
    look.nowMs = GetTickCount();
    look.dwellMs = settings_.dwellMs;
    // Outside every corner the setting is Default, which also spares FindConditions its queries.
    look.setting = corner == kNoCorner ? std::uint8_t{CORNER_DEFAULT} : settings_.corners[corner];
    look.conditions = FindConditions(look.setting);
    const Visit before = visit_;
    const Decision decision = Decide(visit_, look);
    visit_ = decision.visit;
    // An arrival counts only when the visit moves to another corner, not when it leaves all of
    // them.
    if (visit_.corner != before.corner && visit_.corner != kNoCorner)
        ++arrivals_;
    // Act when the dwell ends, not at the next move; a timer that came a
    // tick early is set again for the rest.
    const std::uint32_t dwellLeft = visit_.corner == kNoCorner ? 0 : DwellLeft(visit_, look.nowMs, look.dwellMs);
    if (dwellLeft > 0)
        SetTimer(window_, kDwellTimer, dwellLeft + 1, nullptr);
    // A new corner or a restarted visit (sinceMs changed) clears both once-per-visit flags, so its
    // dwell is counted and its hold-off said again.
    if (visit_.corner != before.corner || visit_.sinceMs != before.sinceMs) {
        dwellCounted_ = false;
        holdSaid_ = false;
    }
    // The dwell is counted once per visit, on the first look at which none of it is left.
    if (visit_.corner != kNoCorner && !dwellCounted_ && dwellLeft == 0) {
        dwellCounted_ = true;
        ++dwells_;
    }
    switch (decision.action) {
    case Action::kStartSaver:
        StartFromCorner(visit_.corner);
        break;
    case Action::kHoldOff:
        // A nudge resets the idle time, so it is sent only once a second of stillness has built up
        // again, not at every look; holds_ counts each nudge while the log line comes once per
        // visit.
        if (IdleMs() >= kHoldOffIdleMs && NudgeIdleTime()) {
            ++holds_;
            if (!holdSaid_)
                Log(CornerLine(visit_.corner, CornerEvent::kHoldsOff));
            holdSaid_ = true;
        }
        break;
    case Action::kNothing:
        // The same visit has the same corner and sinceMs; if done was already true for it before
        // this look, its note was given earlier.
        if (look.setting == CORNER_NOW && visit_.done &&
            !(before.done && before.corner == visit_.corner && before.sinceMs == visit_.sinceMs))
            NoteQuietTurn(visit_.corner, look.conditions);  // this visit's turn came on this look
        break;
    }
    // Runs after every look, because the visit and the setting decide whether a timer must keep
    // looking.
    UpdatePolling(look.setting);
}

// With no saver chosen or its file gone, the corner's failure is logged and nothing starts. A
// started saver's handle is kept in saver_, so that SaverRuns can watch that process.
void Agent::StartFromCorner(int corner)
{
    const std::string& path = settings_.saverPath;
    if (path.empty()) {
        Log(CornerLine(corner, CornerEvent::kNoSaver));
        return;
    }
    if (!IsFile(path)) {
        Log(CornerLine(corner, CornerEvent::kSaverMissing, path));
        return;
    }
    if (OwnedHandle started = StartSaver(path, "/s")) {  // a start that failed is said by StartSaver
        saver_ = std::move(started);
        ++starts_;
        Log(CornerLine(corner, CornerEvent::kStarted, path, GetProcessId(saver_.Get())));
    }
}

// A Now corner whose turn passed while something held it: said, so that a
// user who finds nothing started can read why. A running saver is no news.
void Agent::NoteQuietTurn(int corner, const Conditions& conditions)
{
    if (conditions.paused)
        Log(CornerLine(corner, CornerEvent::kWaitsPaused));
    else if (!conditions.saverRuns && conditions.fullScreenInFront && conditions.quietInFullScreen)
        Log(CornerLine(corner, CornerEvent::kWaitsFullScreen));
}

// The reason is logged before the window is destroyed.
void Agent::End(const char* why)
{
    Log(std::string("ended: ") + why);
    DestroyWindow(window_);
}

// The timer is set only when polling becomes needed and killed only when it stops being needed.
// polling_ records only a SetTimer that succeeded, so a failed one is tried again at the next
// look.
void Agent::UpdatePolling(std::uint8_t setting)
{
    const bool poll = NeedsPolling(hooked_, visit_, setting);
    if (poll && !polling_)
        polling_ = SetTimer(window_, kPollTimer, kPollMs, nullptr) != 0;
    else if (!poll && polling_) {
        KillTimer(window_, kPollTimer);
        polling_ = false;
    }
}

// With time left, the pause timer is set for exactly that time, and ShowPause runs again when it
// fires; with none left, the timer is killed and the tray shows the unpaused state.
void Agent::ShowPause()
{
    const DWORD left = PauseLeft(pause_, GetTickCount());
    if (left > 0)
        SetTimer(window_, kPauseTimer, left, nullptr);
    else
        KillTimer(window_, kPauseTimer);
    tray_.Show(left > 0);
}

void Agent::TogglePauseNow()
{
    pause_ = TogglePause(pause_, GetTickCount());
    Log(pause_.on ? "paused for an hour" : "resumed");
    ShowPause();
}

// The tray's menu is built from the current pause, the saver choice and any missing saver path,
// and the command chosen in it is handled at once by OnMenu.
void Agent::ShowMenu()
{
    MenuState state;
    state.paused = PausedNow();
    state.saverChosen = !settings_.saverPath.empty();
    state.missingSaver = missingSaver_;
    OnMenu(tray_.ChooseFromMenu(state));
}

void Agent::OnMenu(WORD command)
{
    switch (command) {
    case kMenuPause:
        TogglePauseNow();
        break;
    case kMenuHotCorners:
        OpenSettingsWindow(instance_, window_, kAppliedMessage);
        break;
    case kMenuSettings:
        // The chosen saver is started with /c only when its file is there; otherwise the command
        // does nothing and says nothing.
        if (!settings_.saverPath.empty() && IsFile(settings_.saverPath))
            StartSaver(settings_.saverPath, "/c");
        break;
    case kMenuExit:
        End("Exit was chosen in its menu");
        break;
    default:
        break;
    }
}

// Answers kStatusMessage: wParam picks a counter or a state, yes-or-no states come back as 1 or 0,
// and an unknown choice gives 0.
LRESULT Agent::StatusValue(WPARAM which)
{
    switch (which) {
    case kStatusCorner: return visit_.corner;
    case kStatusArrivals: return arrivals_;
    case kStatusDwells: return dwells_;
    case kStatusStarts: return starts_;
    case kStatusHolds: return holds_;
    case kStatusReloads: return reloads_;
    case kStatusPaused: return PausedNow() ? 1 : 0;
    case kStatusLooks: return looks_;
    case kStatusSaverRuns: return SaverRuns() ? 1 : 0;
    case kStatusCpuMs: return static_cast<LRESULT>(CpuMs());
    case kStatusTipPaused: return tray_.ShowsPaused() ? 1 : 0;
    case kStatusIconSum: return static_cast<LRESULT>(tray_.ShownIconSum());
    case kStatusPolling: return polling_ ? 1 : 0;
    case kStatusSettingsOpen: return SettingsWindow() ? 1 : 0;
    case kStatusIdentity: return kAgentIdentity;
    case kStatusSettingsClipped: return SettingsClippedControls();
    case kStatusSettingsDpi: return static_cast<LRESULT>(SettingsDpi());
    default: return 0;
    }
}

LRESULT Agent::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A taskbarCreated_ of 0 is never matched, so message 0 does not re-add the tray icon.
    if (message == taskbarCreated_ && taskbarCreated_ != 0) {
        tray_.Readd();
        return 0;
    }
    switch (message) {
    case WM_TIMER:
        // Only the agent's own timers, which carry no address (the loops
        // drop any that does); the number alone picks the step.
        if (wParam == kDwellTimer) {
            KillTimer(window_, kDwellTimer);
            LookAtPointer();
        } else if (wParam == kPollTimer) {
            LookAtPointer();
        } else if (wParam == kPauseTimer) {
            ShowPause();
        }
        return 0;
    case kLookMessage:
        mouse_.Heard();
        LookAtPointer();
        return 0;
    // Edits, the settings window's apply, and system setting or display changes all reread
    // settings and monitors through Reload.
    case kReloadMessage:
    case kAppliedMessage:
    case WM_SETTINGCHANGE:
    case WM_DISPLAYCHANGE:
        Reload();
        return 0;
    case WM_DEVICECHANGE:
        // A monitor added or removed: the system tells every top-level
        // window that its devices changed.
        if (wParam == DBT_DEVNODES_CHANGED)
            ReadMonitors();
        return TRUE;
    case kSettingsMessage:
        OpenSettingsWindow(instance_, window_, kAppliedMessage);
        return 0;
    case kStatusMessage:
        return StatusValue(wParam);
    case kTrayMessage:
        // Only icon 1 opens the menu, and only on a button release or a context-menu notice from
        // it.
        if (wParam == 1 && (LOWORD(lParam) == WM_RBUTTONUP || LOWORD(lParam) == WM_LBUTTONUP ||
                            LOWORD(lParam) == WM_CONTEXTMENU))
            ShowMenu();
        return 0;
    case WM_COMMAND:
        return 0;  // the menu answers by value; a command in the queue came from someone else
    case kExitMessage:
        End("asked to exit");
        return 0;
    case WM_CLOSE:
        End("asked to close");
        return 0;
    // The agent never objects to the session ending.
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // Only when the session really ends is the end logged and the tray icon removed; the
        // window itself stays.
        if (wParam) {
            Log("ended: the session ends");
            tray_.Hide();
        }
        return 0;
    case WM_DESTROY:
        // Every timer, the mouse watcher, the tray icon and any open settings window go with the
        // agent's window.
        KillTimer(window_, kPollTimer);
        KillTimer(window_, kDwellTimer);
        KillTimer(window_, kPauseTimer);
        mouse_.Stop();
        tray_.Hide();
        if (HWND settings = SettingsWindow())
            DestroyWindow(settings);
        return 0;
    default:
        return DefWindowProcA(window_, message, wParam, lParam);
    }
}

}  // namespace corners
