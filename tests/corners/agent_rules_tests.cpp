// The agent's words and the choices around them, as values: what a start
// does beside a running agent, the tray menu's items, the log's lines about
// changed settings, and the dwell as typed.
#include "config/corner_codes.h"
#include "corners/agent_rules.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corners {
namespace {

using named_rows::PrintTo;
using named_rows::RowName;

// --- Starting ----------------------------------------------------------------------

struct StartRow {
    // The suite's name generator, RowName, receives each row; gtest needs every generated name to
    // be unique and made only of letters, digits and underscores, so a new row needs a fresh name
    // of that kind.
    const char* name;
    Command command;
    bool agentRuns;
    StartPlan plan;
};

// Each command is tried both with and without a running agent, except Exit, which is checked only
// beside a running one. Beside a running agent, Settings ends with kExitOk while Run ends with
// kExitAlreadyRunning, though both open the running agent's settings.
const StartRow kStartRows[] = {
    {"PlainFirst", Command::kRun, false, {StartStep::kBecomeAgent, kExitOk}},
    // A user who starts it again wants to see it: its settings open.
    {"PlainSecond", Command::kRun, true, {StartStep::kOpenRunningSettings, kExitAlreadyRunning}},
    {"QuietFirst", Command::kStart, false, {StartStep::kBecomeAgent, kExitOk}},
    // Logon and the installer: the second of two starts opens nothing.
    {"QuietSecond", Command::kStart, true, {StartStep::kLeaveRunning, kExitAlreadyRunning}},
    {"SettingsFirst", Command::kSettings, false, {StartStep::kBecomeAgentWithSettings, kExitOk}},
    {"SettingsSecond", Command::kSettings, true, {StartStep::kOpenRunningSettings, kExitOk}},
    {"ExitIsNoStart", Command::kExit, true, {StartStep::kLeaveRunning, kExitBadCommand}},
};

class StartTest : public testing::TestWithParam<StartRow> {};

TEST_P(StartTest, Plan)
{
    const StartPlan plan = PlanStart(GetParam().command, GetParam().agentRuns);
    // The step is cast to int so a mismatch prints as a number, and the two fields are checked
    // separately so a failure names the one that differs.
    EXPECT_EQ(static_cast<int>(plan.step), static_cast<int>(GetParam().plan.step));
    EXPECT_EQ(plan.exitCode, GetParam().plan.exitCode);
}

INSTANTIATE_TEST_SUITE_P(Rows, StartTest, testing::ValuesIn(kStartRows), RowName<StartRow>);

// --- The tray menu -----------------------------------------------------------------

struct MenuRow {
    const char* name;
    MenuState state;
    std::vector<MenuItem> items;
};

std::vector<MenuRow> MenuRows()
{
    // A value-initialised MenuItem stands for the separator; Describe renders it as command 0 with
    // empty text.
    const MenuItem kSeparator{};
    const MenuItem kPause{kMenuPause, "&Pause for 1 hour", false};
    const MenuItem kHotCorners{kMenuHotCorners, "Hot &corners...", false};
    const MenuItem kExit{kMenuExit, "E&xit", false};
    // Each state reads as {paused, saver chosen, missing saver path}. A missing saver adds a
    // greyed item naming the path, then a separator, above Pause.
    return {
    {"SaverChosen", {false, true, ""},
     {kPause, kHotCorners, {kMenuSettings, "&Settings...", false}, kSeparator, kExit}},
    // What cannot be chosen says why beside it.
    {"NoSaverChosen", {false, false, ""},
     {kPause, kHotCorners, {kMenuSettings, "&Settings...\tNo screen saver is chosen", true}, kSeparator, kExit}},
    {"SaverMissing", {false, true, "C:\\gone.scr"},
     {{kMenuMissingSaver, "Screen saver not found: C:\\gone.scr", true}, kSeparator, kPause, kHotCorners,
      {kMenuSettings, "&Settings...\tScreen saver not found", true}, kSeparator, kExit}},
    {"Paused", {true, true, ""},
     {{kMenuPause, "&Resume", false}, kHotCorners, {kMenuSettings, "&Settings...", false}, kSeparator, kExit}},
    };
}

// Flattens the items into one line each, as command, quoted text and an optional "greyed", so the
// comparison needs only strings and a failure shows every item.
std::string Describe(const std::vector<MenuItem>& items)
{
    std::string text;
    for (const MenuItem& item : items)
        text += std::to_string(item.command) + " \"" + item.text + "\"" + (item.greyed ? " greyed" : "") + "\n";
    return text;
}

class MenuTest : public testing::TestWithParam<MenuRow> {};

TEST_P(MenuTest, Items)
{
    // One string comparison checks order, the text after the tab and the greying together.
    EXPECT_EQ(Describe(TrayMenu(GetParam().state)), Describe(GetParam().items));
}

INSTANTIATE_TEST_SUITE_P(States, MenuTest, testing::ValuesIn(MenuRows()), RowName<MenuRow>);

// --- The log -----------------------------------------------------------------------

AgentSettings Settings(const char* corners, const char* saver, std::uint32_t dwellMs, bool quiet)
{
    AgentSettings settings;
    // Corner codes go clockwise from top-left: Y is Now, N is Never and - is Default, so "Y-N-"
    // gives Now, Default, Never, Default.
    DecodeCorners(corners, settings.corners);
    settings.saverPath = saver;
    settings.dwellMs = dwellMs;
    settings.quietInFullScreen = quiet;
    return settings;
}

// The start line lists the corners in that clockwise order, then the dwell, the full-screen switch
// as on or off, and the quoted saver path.
TEST(LogLinesTest, TheStartSaysEverySetting)
{
    EXPECT_EQ(DescribeSettings(Settings("Y-N-", "C:\\a.scr", 250, true)),
              "corners top-left Now, top-right Default, bottom-right Never, bottom-left Default; dwell 250 ms; "
              "Now corners wait while a full-screen program is in front on; screen saver \"C:\\a.scr\"");
}

struct ChangeRow {
    const char* name;
    AgentSettings before;
    AgentSettings after;
    std::vector<std::string> lines;
};

std::vector<ChangeRow> ChangeRows()
{
    // Each change is one line of the form "settings changed: X new (was old)", with corners first,
    // then dwell, switch and saver. An empty path reads "none chosen", and unchanged settings give
    // no line: in TwoCorners bottom-right stays Default and so is absent.
    return {
    // A reading caused by any program's setting broadcast says nothing.
    {"NothingChanged", Settings("Y---", "C:\\a.scr", 250, true), Settings("Y---", "C:\\a.scr", 250, true), {}},
    {"TwoCorners", Settings("Y---", "", 250, true), Settings("-N-Y", "", 250, true),
     {"settings changed: top-left corner Default (was Now)", "settings changed: top-right corner Never (was Default)",
      "settings changed: bottom-left corner Now (was Default)"}},
    {"DwellAndSwitch", Settings("----", "", 250, true), Settings("----", "", 800, false),
     {"settings changed: dwell 800 ms (was 250 ms)",
      "settings changed: Now corners wait while a full-screen program is in front off (was on)"}},
    {"SaverChosen", Settings("----", "", 250, true), Settings("----", "C:\\b.scr", 250, true),
     {"settings changed: screen saver \"C:\\b.scr\" (was none chosen)"}},
    {"SaverGone", Settings("----", "C:\\b.scr", 250, true), Settings("----", "", 250, true),
     {"settings changed: screen saver none chosen (was \"C:\\b.scr\")"}},
    };
}

class ChangeTest : public testing::TestWithParam<ChangeRow> {};

TEST_P(ChangeTest, Lines)
{
    // Comparing whole vectors checks the order of the lines as well as their text.
    EXPECT_EQ(SettingsChanges(GetParam().before, GetParam().after), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Rows, ChangeTest, testing::ValuesIn(ChangeRows()), RowName<ChangeRow>);

// --- The dwell as typed ------------------------------------------------------------

TEST(DwellTextTest, DecimalWithinTheRangeOrNothing)
{
    // The limit of 60000 passed below is inclusive: "60000" parses and "60001" gives nothing.
    // Outer spaces are allowed, but inner spaces, signs, hex and numbers too wide for any integer
    // are not.
    const std::pair<const char*, std::optional<std::uint32_t>> rows[] = {
        {"250", 250u},
        {"0", 0u},
        {"60000", 60000u},
        {" 800 ", 800u},
        {"010", 10u},  // decimal, never octal
        {"60001", std::nullopt},
        {"99999", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"-5", std::nullopt},
        {"+5", std::nullopt},
        {"0x10", std::nullopt},
        {"2 5", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    // Streaming the text onto the expectation names the failing row, since all the rows share one
    // test.
    for (const auto& [text, dwell] : rows)
        EXPECT_EQ(DwellFromText(text, 60000), dwell) << "\"" << text << "\"";
}

}  // namespace
}  // namespace corners
