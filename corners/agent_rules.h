// The hot-corner agent's words and the choices around them, as plain values:
// what a start does when an agent already runs, the tray menu's items, the
// log's lines about the settings and the corners, and the dwell typed into
// the settings window. No <windows.h>, so that all of it is tested as tables.
#pragma once

#include "corners/corner_logic.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corners {

// What the agent reads from the current user's registry.
struct AgentSettings {
    std::uint8_t corners[4] = {};  // Default, Now or Never, in corner order
    std::string saverPath;         // the chosen screensaver; empty: none chosen
    std::uint32_t dwellMs = 0;
    bool quietInFullScreen = true;
};

// --- Starting -------------------------------------------------------------------

// What one start of hovlen.exe does, given whether an agent already answers
// in the session.
enum class StartStep {
    kBecomeAgent,              // this process is the agent
    kBecomeAgentWithSettings,  // ... with its settings window open
    kOpenRunningSettings,      // the running agent opens its settings window
    kLeaveRunning,             // the running agent goes on; nothing opens
};
struct StartPlan {
    StartStep step = StartStep::kBecomeAgent;
    int exitCode = kExitOk;  // for the steps that end this process at once
    bool operator==(const StartPlan&) const = default;
};
// A plain start is a user's: with an agent running, its settings open (and
// the start ends with kExitAlreadyRunning, as before). "/start" is the quiet
// start of logon and the installer, which opens nothing. "/settings" opens
// the settings of the running agent, or starts the agent with them open.
// Only kRun, kStart and kSettings start anything.
StartPlan PlanStart(Command command, bool agentRuns);

// --- The tray menu --------------------------------------------------------------

// The menu's commands. The menu answers them as values: the agent takes no
// WM_COMMAND from its queue or from another thread.
enum MenuCommand : std::uint16_t {
    kMenuPause = 100,
    kMenuSettings = 101,  // the chosen screensaver's own settings
    kMenuExit = 102,
    kMenuMissingSaver = 103,
    kMenuHotCorners = 104,  // the agent's settings window
};

// Said in the menu and in the log when a Now corner has nothing to start.
inline constexpr char kNoSaverText[] = "No screen saver is chosen";
inline constexpr char kSaverMissingText[] = "Screen saver not found";

// What the menu offers at the moment it opens.
struct MenuState {
    bool paused = false;
    bool saverChosen = false;
    std::string missingSaver;  // the chosen saver's path when its file is not there
};

struct MenuItem {
    std::uint16_t command = 0;  // 0 for a separator
    std::string text;           // a tab sets off the reason beside a greyed item
    bool greyed = false;
    bool operator==(const MenuItem&) const = default;
};

// The items, top to bottom. An item that cannot be chosen says why beside it.
std::vector<MenuItem> TrayMenu(const MenuState& state);

// --- The log --------------------------------------------------------------------

// "top-left", "top-right", "bottom-right", "bottom-left".
std::string_view CornerName(int corner);

// The settings in one line, for the log's "started" line.
std::string DescribeSettings(const AgentSettings& settings);

// One log line per setting that differs, each saying what it was; none when
// nothing the agent uses changed.
std::vector<std::string> SettingsChanges(const AgentSettings& before, const AgentSettings& after);

// What a corner did, for the log.
enum class CornerEvent {
    kStarted,          // a Now corner started the saver
    kNoSaver,          // a Now corner found no saver chosen
    kSaverMissing,     // a Now corner found the chosen saver's file gone
    kWaitsPaused,      // a Now corner's dwell ended while the agent was paused
    kWaitsFullScreen,  // ... while a full-screen program was in front
    kHoldsOff,         // a Never corner began to hold the saver off
};
// `process` names the saver started (so that two starts in a row are two lines).
std::string CornerLine(int corner, CornerEvent event, std::string_view saverPath = {}, unsigned long process = 0);

// --- The settings window --------------------------------------------------------

inline constexpr char kDwellRangeText[] = "Enter a number of milliseconds from 0 to 60000.";

// The dwell as typed: decimal digits only (blanks around them are allowed),
// at most `longestMs`; unset for anything else, empty text included.
std::optional<std::uint32_t> DwellFromText(std::string_view text, std::uint32_t longestMs);

}  // namespace corners
