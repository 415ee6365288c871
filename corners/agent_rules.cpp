/*
 * Turns the agent's choices and words into plain values: the step a start takes, the tray menu's
 * items, log lines about settings and corners, and the dwell parsed from typed text. The functions
 * share no state, and each builds its result from its arguments alone. The file's helpers give
 * settings, quoting and on/off one spelling everywhere.
 */
#include "corners/agent_rules.h"

#include "config/corner_codes.h"

namespace corners {

namespace {

std::string_view SettingName(std::uint8_t setting)
{
    // Any code other than Now or Never reads as Default, including unknown ones.
    switch (setting) {
    case CORNER_NOW: return "Now";
    case CORNER_NEVER: return "Never";
    default: return "Default";
    }
}

std::string Quoted(std::string_view text)
{
    std::string quoted(1, '"');
    quoted.append(text);
    quoted += '"';
    return quoted;
}

std::string SaverText(std::string_view path)
{
    return path.empty() ? std::string("none chosen") : Quoted(path);
}

std::string QuietText(bool quiet)
{
    return quiet ? "on" : "off";
}

constexpr char kQuietName[] = "Now corners wait while a full-screen program is in front";

}  // namespace

// kRun and kSettings differ only with an agent running: kRun ends this process with
// kExitAlreadyRunning, kSettings with kExitOk. Any other command starts nothing and gives
// kExitBadCommand.
StartPlan PlanStart(Command command, bool agentRuns)
{
    switch (command) {
    case Command::kRun:
        return agentRuns ? StartPlan{StartStep::kOpenRunningSettings, kExitAlreadyRunning}
                         : StartPlan{StartStep::kBecomeAgent, kExitOk};
    case Command::kStart:
        return agentRuns ? StartPlan{StartStep::kLeaveRunning, kExitAlreadyRunning}
                         : StartPlan{StartStep::kBecomeAgent, kExitOk};
    case Command::kSettings:
        return agentRuns ? StartPlan{StartStep::kOpenRunningSettings, kExitOk}
                         : StartPlan{StartStep::kBecomeAgentWithSettings, kExitOk};
    default:
        return {StartStep::kLeaveRunning, kExitBadCommand};
    }
}

std::vector<MenuItem> TrayMenu(const MenuState& state)
{
    std::vector<MenuItem> items;
    // A missing saver is shown first, as a greyed item followed by a separator. A default MenuItem
    // has command 0, which makes it a separator.
    if (!state.missingSaver.empty()) {
        items.push_back({kMenuMissingSaver, std::string(kSaverMissingText) + ": " + state.missingSaver, true});
        items.push_back({});
    }
    items.push_back({kMenuPause, state.paused ? "&Resume" : "&Pause for 1 hour", false});
    items.push_back({kMenuHotCorners, "Hot &corners...", false});
    // No saver chosen takes precedence over a missing file. Either one greys Settings, with the
    // reason after the tab.
    if (!state.saverChosen)
        items.push_back({kMenuSettings, std::string("&Settings...\t") + kNoSaverText, true});
    else if (!state.missingSaver.empty())
        items.push_back({kMenuSettings, std::string("&Settings...\t") + kSaverMissingText, true});
    else
        items.push_back({kMenuSettings, "&Settings...", false});
    items.push_back({});
    items.push_back({kMenuExit, "E&xit", false});
    return items;
}

std::string_view CornerName(int corner)
{
    switch (corner) {
    case kTopLeft: return "top-left";
    case kTopRight: return "top-right";
    case kBottomRight: return "bottom-right";
    case kBottomLeft: return "bottom-left";
    default: return "no";
    }
}

std::string DescribeSettings(const AgentSettings& settings)
{
    std::string text = "corners";
    for (int corner = 0; corner < 4; ++corner) {
        // The first corner is preceded by a space and the rest by commas, e.g. "corners top-left
        // Now, top-right Default, ...".
        text += corner == 0 ? " " : ", ";
        text += std::string(CornerName(corner)) + " " + std::string(SettingName(settings.corners[corner]));
    }
    text += "; dwell " + std::to_string(settings.dwellMs) + " ms; " + kQuietName + " " +
            QuietText(settings.quietInFullScreen) + "; screen saver " + SaverText(settings.saverPath);
    return text;
}

std::vector<std::string> SettingsChanges(const AgentSettings& before, const AgentSettings& after)
{
    const std::string prefix = "settings changed: ";
    std::vector<std::string> lines;
    for (int corner = 0; corner < 4; ++corner) {
        // Compares names rather than codes, so two codes that both read as Default are not logged
        // as a change.
        if (SettingName(before.corners[corner]) != SettingName(after.corners[corner]))
            lines.push_back(prefix + std::string(CornerName(corner)) + " corner " +
                            std::string(SettingName(after.corners[corner])) + " (was " +
                            std::string(SettingName(before.corners[corner])) + ")");
    }
    if (before.dwellMs != after.dwellMs)
        lines.push_back(prefix + "dwell " + std::to_string(after.dwellMs) + " ms (was " +
                        std::to_string(before.dwellMs) + " ms)");
    if (before.quietInFullScreen != after.quietInFullScreen)
        lines.push_back(prefix + kQuietName + " " + QuietText(after.quietInFullScreen) + " (was " +
                        QuietText(before.quietInFullScreen) + ")");
    if (before.saverPath != after.saverPath)
        lines.push_back(prefix + "screen saver " + SaverText(after.saverPath) + " (was " +
                        SaverText(before.saverPath) + ")");
    return lines;
}

std::string CornerLine(int corner, CornerEvent event, std::string_view saverPath, unsigned long process)
{
    std::string line = std::string(CornerName(corner)) + " corner: ";
    switch (event) {
    case CornerEvent::kStarted:
        return line + "started " + Quoted(saverPath) + " /s (process " + std::to_string(process) + ")";
    case CornerEvent::kNoSaver: return line + kNoSaverText;
    case CornerEvent::kSaverMissing: return line + kSaverMissingText + ": " + std::string(saverPath);
    case CornerEvent::kWaitsPaused: return line + "nothing started while paused";
    case CornerEvent::kWaitsFullScreen: return line + "nothing started while a full-screen program is in front";
    case CornerEvent::kHoldsOff: return line + "holds the screen saver off while the pointer stays";
    }
    // Reached only for a value outside the listed events, which gets the bare corner prefix.
    return line;
}

std::optional<std::uint32_t> DwellFromText(std::string_view text, std::uint32_t longestMs)
{
    const auto first = text.find_first_not_of(" \t");
    // Empty or all-blank text is unset.
    if (first == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(first);
    // A non-blank character is known to remain here, so find_last_not_of cannot give npos.
    text = text.substr(0, text.find_last_not_of(" \t") + 1);
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so the value never passes longestMs * 10 + 9. With 60000,
        // "60001" is unset, while "060000" gives 60000. A blank between digits, as in "12 34", is
        // unset.
        if (value > longestMs)
            return std::nullopt;  // also keeps a long row of digits from overflowing
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace corners
