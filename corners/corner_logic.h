// The hot-corner agent's decisions as plain values: where the corners of a
// desk of monitors are, which one the pointer is in, what to do about it, when
// a window counts as full screen, and what the command line asks. No
// <windows.h>, so that all of it can be tested and fuzzed natively.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corners {

// A rectangle as the system gives monitors and windows: right and bottom
// lie just outside.
struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const Box&) const = default;
};

struct Spot {
    int x = 0;
    int y = 0;
};

// Corner order as in "Mouse Corners": top-left, top-right, bottom-right, bottom-left.
enum CornerIndex : int { kNoCorner = -1, kTopLeft = 0, kTopRight = 1, kBottomRight = 2, kBottomLeft = 3 };

// The side of the square at each corner, in pixels. The pointer stops in the
// outermost pixel; a little more forgives a hand that overshoots on the way back.
constexpr int kCornerSizePx = 4;

bool Contains(const Box& box, Spot spot);

// A corner where the pointer stops: the corner pixel of a monitor from which
// it cannot leave the desktop across either edge, since no monitor holds the
// pixel one step beyond it horizontally, vertically or diagonally. A corner
// where the pointer would go on into a neighbouring monitor is not one.
struct HardCorner {
    int corner = kNoCorner;  // which corner of its monitor
    Spot pixel;              // the monitor's outermost pixel there
    Box square;              // the pixels that count as this corner
    bool operator==(const HardCorner&) const = default;
};

// The hard corners of a desktop of `monitors`, monitor by monitor in the
// order top-left, top-right, bottom-right, bottom-left. Each square reaches
// `sizePx` into its monitor, and no further than the half of the monitor
// nearest its corner, so that the squares of a tiny monitor never overlap.
std::vector<HardCorner> HardCorners(std::span<const Box> monitors, int sizePx = kCornerSizePx);

// The hard corner whose square holds `spot`, or kNoCorner.
int CornerAt(std::span<const HardCorner> corners, Spot spot);

// A window covers its monitor entirely: a full-screen program in front.
bool CoversMonitor(const Box& window, const Box& monitor);

// What the agent does on one look at the pointer.
enum class Action { kNothing, kStartSaver, kHoldOff };

// What the agent remembers between looks: the corner the pointer is in,
// since when, and whether that visit has had its turn.
struct Visit {
    int corner = kNoCorner;
    std::uint32_t sinceMs = 0;
    bool done = false;  // a Now corner fired once on this visit
    bool operator==(const Visit&) const = default;
};

// What may keep a corner from acting, as the agent finds it on a look.
struct Conditions {
    bool paused = false;
    bool saverRuns = false;           // a screensaver runs: input would end it
    bool fullScreenInFront = false;   // another program's window covers its monitor
    bool quietInFullScreen = true;    // the user's switch: Now corners wait for such a window to go
};

// Whether a corner of `setting` keeps still under `conditions`. The
// full-screen switch holds back Now corners only: a Never corner is there to
// keep the saver off during a film or a presentation, so it acts whatever is
// in front.
bool Quiet(std::uint8_t setting, const Conditions& conditions);

struct Look {
    int corner = kNoCorner;      // from CornerAt
    std::uint32_t nowMs = 0;     // a tick count; wraps
    std::uint32_t dwellMs = 0;
    std::uint8_t setting = 0;    // the corner's value: Default, Now or Never
    Conditions conditions;
};

struct Decision {
    Visit visit;
    Action action = Action::kNothing;
};

// One look: a new corner starts a visit; after the dwell a Now corner starts
// the saver once per visit and a Never corner holds the saver off for as long
// as the pointer stays. While quiet nothing happens, and a Now corner whose
// dwell ends while quiet has had its turn for that visit.
Decision Decide(const Visit& visit, const Look& look);

// Whether the agent looks at the pointer on a timer as well as when the
// mouse moves. Only a Never corner needs it: the idle time it holds down
// grows while the pointer rests, and a pause or a saver may end meanwhile. A
// Now corner acts once, when its dwell ends (a timer of its own), and then
// waits for the pointer to move on, which the hook reports. Without a hook
// every move has to be found by looking.
bool NeedsPolling(bool hooked, const Visit& visit, std::uint8_t setting);

// The tray's "Pause for 1 hour": on, and since when. A tick count wraps
// after 49.7 days; a pause measured across the wrap still ends on time.
struct Pause {
    bool on = false;
    std::uint32_t sinceMs = 0;
    bool operator==(const Pause&) const = default;
};
constexpr std::uint32_t kPauseMs = 60u * 60u * 1000u;

// Whether the pause still holds at `nowMs`; it ends by itself after `lengthMs`.
bool Paused(const Pause& pause, std::uint32_t nowMs, std::uint32_t lengthMs = kPauseMs);
// How long until a pause that holds ends (0 when none holds): the agent sets
// a timer for it so that the icon and the tooltip follow the end.
std::uint32_t PauseLeft(const Pause& pause, std::uint32_t nowMs, std::uint32_t lengthMs = kPauseMs);
// The menu's choice: a pause that holds ends, otherwise a new one starts.
Pause TogglePause(const Pause& pause, std::uint32_t nowMs, std::uint32_t lengthMs = kPauseMs);

// How long until the dwell of `visit` ends, 0 when it has: the agent sets a
// timer for it so that a start does not wait for the next poll.
std::uint32_t DwellLeft(const Visit& visit, std::uint32_t nowMs, std::uint32_t dwellMs);

// The corners from a stored "Mouse Corners": read means the value was there
// and fitted its 5 bytes (four characters and the terminator); a value that
// is missing, too long or not text leaves every corner Default.
void CornersFromStored(bool read, bool isText, const char* data, std::uint8_t corners[4]);

// The dwell from the agent's value: missing gives the default, and anything
// beyond a minute is taken as a minute.
std::uint32_t DwellFromStored(bool read, std::uint32_t stored, std::uint32_t defaultMs, std::uint32_t longestMs);

// What the agent's log does with one more line: a line the same as the last
// one is left out, and a file that has reached its cap starts over, so that
// nobody can fill the disk by making the agent talk.
enum class LogStep { kSkip, kAppend, kStartOver };
constexpr std::uint64_t kLogCapBytes = 64 * 1024;
LogStep NextLogStep(std::string_view last, std::string_view text, std::uint64_t fileBytes,
                    std::uint64_t capBytes = kLogCapBytes);

// Posted messages the agent's thread throws away before any loop (its own,
// a menu's or a dialog's) dispatches them: a WM_TIMER with an address in
// lParam, for any window or none (dispatching it would call that address),
// and a WM_COMMAND posted to one of the agent's own windows (its tray menu
// answers by value and its controls send theirs on the same thread, so a
// posted one came from someone else). The framework's monitor control takes
// its menu's choice as a posted WM_COMMAND and keeps it.
constexpr unsigned kWmCommand = 0x0111;
constexpr unsigned kWmTimer = 0x0113;
bool DropBeforeDispatch(unsigned message, std::uintptr_t lParam, bool toAgentWindow);

// The command line of hovlen.exe.
enum class Command { kRun, kExit, kInstall, kUninstall, kSettings, kStart, kUnknown };
// The first word after the program name: "/exit", "-EXIT", "/install",
// "/uninstall", "/settings", "/start" (the quiet start of logon and the
// installer), nothing for a plain run; anything else is unknown.
Command ParseCommand(std::string_view arguments);

// Exit codes of hovlen.exe.
enum ExitCode : int {
    kExitOk = 0,
    kExitAlreadyRunning = 1,  // a second agent in the session ends at once
    kExitNoAgent = 2,         // "/exit" found no agent to end
    kExitBadCommand = 3,
    kExitFailed = 4,          // the window or the registry refused
};


}  // namespace corners
