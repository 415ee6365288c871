// The hot-corner agent's decisions as values: corners on monitor layouts
// given as rectangles (no second monitor can be made under Wine's virtual
// desktop), the dwell and its once-per-visit rule, full-screen windows, the
// stored settings and the command line.
#include "config/corner_codes.h"
#include "corners/corner_logic.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace corners {
namespace {

using named_rows::PrintTo;
using named_rows::RowName;

// --- Geometry ---------------------------------------------------------------------

struct SpotCase {
    Spot spot;
    int corner;
};

struct LayoutRow {
    const char* name;
    std::vector<Box> monitors;
    std::vector<SpotCase> spots;
};

constexpr int N = kNoCorner;

const LayoutRow kLayouts[] = {
    {"One",
     {{0, 0, 1024, 768}},
     {{{0, 0}, kTopLeft}, {{1023, 0}, kTopRight}, {{1023, 767}, kBottomRight}, {{0, 767}, kBottomLeft},
      {{3, 3}, kTopLeft}, {{4, 0}, N}, {{0, 4}, N}, {{1020, 764}, kBottomRight}, {{1019, 767}, N},
      {{512, 384}, N}, {{-1, 0}, N}, {{1024, 767}, N}}},
    // The inner corners lead into the other monitor; the outer ones stop the pointer.
    {"SideBySide",
     {{0, 0, 1024, 768}, {1024, 0, 2048, 768}},
     {{{0, 0}, kTopLeft}, {{1023, 0}, N}, {{1023, 767}, N}, {{1024, 0}, N}, {{1024, 767}, N},
      {{2047, 0}, kTopRight}, {{2047, 767}, kBottomRight}, {{0, 767}, kBottomLeft}}},
    {"Stacked",
     {{0, 0, 1024, 768}, {0, 768, 1024, 1536}},
     {{{0, 0}, kTopLeft}, {{1023, 0}, kTopRight}, {{0, 767}, N}, {{1023, 767}, N}, {{0, 768}, N},
      {{1023, 768}, N}, {{0, 1535}, kBottomLeft}, {{1023, 1535}, kBottomRight}}},
    // The taller right monitor's bottom-left corner lies below the left one's
    // edge, so the pointer stops there.
    {"DifferentHeights",
     {{0, 0, 1024, 768}, {1024, 0, 2304, 1024}},
     {{{1023, 767}, N}, {{1023, 0}, N}, {{1024, 0}, N}, {{1024, 1023}, kBottomLeft}, {{2303, 1023}, kBottomRight},
      {{0, 767}, kBottomLeft}}},
    // A primary monitor with a second one to its left, higher up: negative coordinates.
    {"OffsetLeftAndUp",
     {{0, 0, 1920, 1080}, {-1280, -300, 0, 724}},
     {{{-1280, -300}, kTopLeft}, {{-1, -300}, kTopRight}, {{-1, 723}, N}, {{0, 0}, N}, {{0, 1079}, kBottomLeft},
      {{-1280, 723}, kBottomLeft}, {{1919, 0}, kTopRight}, {{-3, -297}, kTopRight}}},
    // Touching only at a point: both edges of each corner are free.
    {"DiagonalNeighbours",
     {{0, 0, 800, 600}, {800, 600, 1600, 1200}},
     {{{799, 599}, kBottomRight}, {{800, 600}, kTopLeft}, {{799, 0}, kTopRight}}},
    // So small that the squares overlap: the nearest corner counts.
    {"Tiny",
     {{0, 0, 6, 6}},
     {{{0, 0}, kTopLeft}, {{5, 5}, kBottomRight}, {{2, 2}, kTopLeft}, {{3, 3}, kBottomRight}, {{3, 2}, kTopRight}}},
    {"NoMonitors", {}, {{{0, 0}, N}}},
};

class LayoutTest : public testing::TestWithParam<LayoutRow> {};

TEST_P(LayoutTest, CornerUnderThePointer)
{
    const LayoutRow& row = GetParam();
    for (const SpotCase& c : row.spots)
        EXPECT_EQ(CornerAt(row.monitors, c.spot), c.corner) << "at " << c.spot.x << "," << c.spot.y;
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutTest, testing::ValuesIn(kLayouts), RowName<LayoutRow>);

TEST(CoversMonitorTest, OnlyAWindowOverTheWholeMonitor)
{
    const Box monitor{0, 0, 1024, 768};
    EXPECT_TRUE(CoversMonitor({0, 0, 1024, 768}, monitor));
    EXPECT_TRUE(CoversMonitor({-8, -8, 1032, 776}, monitor));  // a maximised frame hangs over
    EXPECT_FALSE(CoversMonitor({0, 0, 1024, 767}, monitor));
    EXPECT_FALSE(CoversMonitor({1, 0, 1024, 768}, monitor));
    EXPECT_FALSE(CoversMonitor({100, 100, 400, 300}, monitor));
    EXPECT_TRUE(CoversMonitor({1024, 0, 2048, 768}, {1024, 0, 2048, 768}));
}

// --- Dwell and visits -------------------------------------------------------------

constexpr std::uint32_t kDwell = 250;

struct Step {
    int corner;
    std::uint32_t nowMs;
    std::uint8_t setting;
    bool quiet;  // paused
    Action action;
};

struct VisitRow {
    const char* name;
    std::vector<Step> steps;
};

constexpr Action kNone = Action::kNothing;
constexpr Action kStart = Action::kStartSaver;
constexpr Action kHold = Action::kHoldOff;

const VisitRow kVisits[] = {
    {"NowFiresOnceAfterTheDwell",
     {{0, 1000, CORNER_NOW, false, kNone}, {0, 1249, CORNER_NOW, false, kNone}, {0, 1250, CORNER_NOW, false, kStart},
      {0, 1350, CORNER_NOW, false, kNone}, {0, 9000, CORNER_NOW, false, kNone}}},
    {"NowAgainAfterLeavingAndComingBack",
     {{1, 0, CORNER_NOW, false, kNone}, {1, 300, CORNER_NOW, false, kStart}, {N, 400, 0, false, kNone},
      {1, 500, CORNER_NOW, false, kNone}, {1, 800, CORNER_NOW, false, kStart}}},
    {"PassThroughShorterThanTheDwell",
     {{2, 0, CORNER_NOW, false, kNone}, {2, 200, CORNER_NOW, false, kNone}, {N, 300, 0, false, kNone},
      {N, 900, 0, false, kNone}}},
    {"MovingToAnotherCornerStartsANewVisit",
     {{0, 0, CORNER_NOW, false, kNone}, {1, 200, CORNER_NOW, false, kNone}, {1, 400, CORNER_NOW, false, kNone},
      {1, 450, CORNER_NOW, false, kStart}}},
    {"QuietAtTheDwellUsesUpTheVisit",
     {{0, 0, CORNER_NOW, true, kNone}, {0, 300, CORNER_NOW, true, kNone}, {0, 400, CORNER_NOW, false, kNone},
      {N, 500, 0, false, kNone}, {0, 600, CORNER_NOW, false, kNone}, {0, 900, CORNER_NOW, false, kStart}}},
    {"NeverHoldsOffWhileParkedAndNotQuiet",
     {{3, 0, CORNER_NEVER, false, kNone}, {3, 250, CORNER_NEVER, false, kHold}, {3, 350, CORNER_NEVER, false, kHold},
      {3, 450, CORNER_NEVER, true, kNone}, {3, 550, CORNER_NEVER, false, kHold}, {N, 650, 0, false, kNone}}},
    {"DefaultDoesNothing",
     {{0, 0, CORNER_DEFAULT, false, kNone}, {0, 5000, CORNER_DEFAULT, false, kNone}}},
    {"TickCountWraps",
     {{0, 0xFFFFFFC0u, CORNER_NOW, false, kNone}, {0, 0x00000010u, CORNER_NOW, false, kNone},
      {0, 0x000000C0u, CORNER_NOW, false, kStart}}},
};

class VisitTest : public testing::TestWithParam<VisitRow> {};

TEST_P(VisitTest, ActionsLookByLook)
{
    Visit visit;
    int index = 0;
    for (const Step& step : GetParam().steps) {
        Look look{step.corner, step.nowMs, kDwell, step.setting, {}};
        look.conditions.paused = step.quiet;
        const Decision decision = Decide(visit, look);
        EXPECT_EQ(static_cast<int>(decision.action), static_cast<int>(step.action)) << "look " << index;
        EXPECT_EQ(decision.visit.corner, step.corner) << "look " << index;
        visit = decision.visit;
        ++index;
    }
}

INSTANTIATE_TEST_SUITE_P(Visits, VisitTest, testing::ValuesIn(kVisits), RowName<VisitRow>);

// --- What stands in the way, and whether to keep looking ---------------------------

// One visit that has lasted the dwell, under each combination of what may be
// in the way, then a second look with the pointer staying: what the agent
// does, and whether it goes on looking between moves.
struct WayRow {
    const char* name;
    std::uint8_t setting;
    bool fullScreen;
    bool quietInFullScreen;
    bool paused;
    bool saverRuns;
    Action atDwell;
    Action staying;  // a later look, the pointer still there and nothing changed
    bool polls;      // looks on a timer between moves (with the hook set)
};

const WayRow kWays[] = {
    {"NowClear", CORNER_NOW, false, true, false, false, kStart, kNone, false},
    {"NowFullScreen", CORNER_NOW, true, true, false, false, kNone, kNone, false},
    {"NowFullScreenSwitchOff", CORNER_NOW, true, false, false, false, kStart, kNone, false},
    {"NowPaused", CORNER_NOW, false, true, true, false, kNone, kNone, false},
    {"NowSaverRuns", CORNER_NOW, false, true, false, true, kNone, kNone, false},
    {"NowFullScreenAndPaused", CORNER_NOW, true, true, true, false, kNone, kNone, false},
    {"NeverClear", CORNER_NEVER, false, true, false, false, kHold, kHold, true},
    {"NeverFullScreen", CORNER_NEVER, true, true, false, false, kHold, kHold, true},
    {"NeverFullScreenSwitchOff", CORNER_NEVER, true, false, false, false, kHold, kHold, true},
    {"NeverPaused", CORNER_NEVER, false, true, true, false, kNone, kNone, true},
    {"NeverSaverRuns", CORNER_NEVER, false, true, false, true, kNone, kNone, true},
    {"NeverFullScreenAndSaverRuns", CORNER_NEVER, true, true, false, true, kNone, kNone, true},
    {"DefaultFullScreen", CORNER_DEFAULT, true, true, false, false, kNone, kNone, false},
    {"DefaultClear", CORNER_DEFAULT, false, true, false, false, kNone, kNone, false},
};

class WayTest : public testing::TestWithParam<WayRow> {};

TEST_P(WayTest, ActionAtTheDwellAndWhileStaying)
{
    const WayRow& row = GetParam();
    Conditions conditions;
    conditions.fullScreenInFront = row.fullScreen;
    conditions.quietInFullScreen = row.quietInFullScreen;
    conditions.paused = row.paused;
    conditions.saverRuns = row.saverRuns;
    const Decision arrived = Decide({}, {0, 1000, kDwell, row.setting, conditions});
    EXPECT_EQ(static_cast<int>(arrived.action), static_cast<int>(kNone));
    const Decision atDwell = Decide(arrived.visit, {0, 1000 + kDwell, kDwell, row.setting, conditions});
    EXPECT_EQ(static_cast<int>(atDwell.action), static_cast<int>(row.atDwell));
    const Decision staying = Decide(atDwell.visit, {0, 5000, kDwell, row.setting, conditions});
    EXPECT_EQ(static_cast<int>(staying.action), static_cast<int>(row.staying));
    EXPECT_EQ(NeedsPolling(true, staying.visit, row.setting), row.polls);
    EXPECT_TRUE(NeedsPolling(false, staying.visit, row.setting)) << "without a hook every move is found by looking";
}

INSTANTIATE_TEST_SUITE_P(Ways, WayTest, testing::ValuesIn(kWays), RowName<WayRow>);

TEST(PollingTest, NoneOutsideTheCorners)
{
    EXPECT_FALSE(NeedsPolling(true, {}, CORNER_DEFAULT));
    EXPECT_FALSE(NeedsPolling(true, {}, CORNER_NEVER));  // the pointer has left a Never corner
    EXPECT_TRUE(NeedsPolling(false, {}, CORNER_DEFAULT));
}

// --- The pause ----------------------------------------------------------------------

TEST(PauseTest, EndsByItselfAfterTheHourAcrossTheWrap)
{
    struct Row {
        Pause pause;
        std::uint32_t nowMs;
        std::uint32_t left;
    };
    const Row rows[] = {
        {{false, 0}, 0, 0},
        {{false, 1000}, 1500, 0},
        {{true, 1000}, 1000, kPauseMs},
        {{true, 1000}, 1001, kPauseMs - 1},
        {{true, 1000}, 1000 + kPauseMs - 1, 1},
        {{true, 1000}, 1000 + kPauseMs, 0},
        {{true, 1000}, 1000 + 2 * kPauseMs, 0},
        {{true, 0xFFFFFF00u}, 0x00000100u, kPauseMs - 0x200},  // across the tick count's wrap
        {{true, 0xFFFFFF00u}, 0xFFFFFF00u + kPauseMs, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(PauseLeft(row.pause, row.nowMs), row.left) << row.pause.sinceMs << " at " << row.nowMs;
        EXPECT_EQ(Paused(row.pause, row.nowMs), row.left > 0) << row.pause.sinceMs << " at " << row.nowMs;
    }
}

TEST(PauseTest, TheMenuStartsOrEndsIt)
{
    const Pause started = TogglePause({}, 5000);
    EXPECT_EQ(started, (Pause{true, 5000}));
    EXPECT_EQ(TogglePause(started, 6000), Pause{}) << "resume";
    // A pause that has run out is no pause: the menu starts a new one.
    EXPECT_EQ(TogglePause(started, 5000 + kPauseMs), (Pause{true, 5000 + kPauseMs}));
}

// --- The log and the messages thrown away -----------------------------------------

TEST(LogTest, CappedAndNothingTwiceInARow)
{
    struct Row {
        const char* last;
        const char* text;
        std::uint64_t bytes;
        LogStep step;
    };
    const Row rows[] = {
        {"", "paused", 0, LogStep::kAppend},
        {"paused", "paused", 0, LogStep::kSkip},
        {"paused", "paused", kLogCapBytes, LogStep::kSkip},
        {"paused", "resumed", kLogCapBytes - 1, LogStep::kAppend},
        {"paused", "resumed", kLogCapBytes, LogStep::kStartOver},
        {"paused", "resumed", 10 * kLogCapBytes, LogStep::kStartOver},
    };
    for (const Row& row : rows)
        EXPECT_EQ(static_cast<int>(NextLogStep(row.last, row.text, row.bytes)), static_cast<int>(row.step))
            << row.last << " / " << row.text << " at " << row.bytes;
}

TEST(DropTest, TimerAddressesAndForeignCommands)
{
    struct Row {
        unsigned message;
        std::uintptr_t lParam;
        bool toAgentWindow;
        bool dropped;
    };
    const Row rows[] = {
        {kWmTimer, 0, true, false},         // the agent's own timers carry no address
        {kWmTimer, 0x401000, true, true},   // dispatching it would call that address
        {kWmTimer, 0x401000, false, true},  // for any window, or none
        {kWmCommand, 0, true, true},        // a posted command to the agent's windows
        {kWmCommand, 0, false, false},      // the monitor control's menu posts its choice
        {0x0400 + 1, 0x401000, true, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(DropBeforeDispatch(row.message, row.lParam, row.toAgentWindow), row.dropped)
            << std::hex << row.message << " " << row.lParam << " " << row.toAgentWindow;
}

TEST(DwellLeftTest, CountsDownToZero)
{
    const Visit visit{0, 1000, false};
    EXPECT_EQ(DwellLeft(visit, 1000, 250), 250u);
    EXPECT_EQ(DwellLeft(visit, 1100, 250), 150u);
    EXPECT_EQ(DwellLeft(visit, 1250, 250), 0u);
    EXPECT_EQ(DwellLeft(visit, 5000, 250), 0u);
    EXPECT_EQ(DwellLeft(visit, 1000, 0), 0u);
}

// --- Stored settings and command line ---------------------------------------------

TEST(StoredSettingsTest, CornersTakenOnlyFromTextThatFits)
{
    using Corners = std::array<std::uint8_t, 4>;
    struct Row {
        bool read;
        bool isText;
        const char* data;
        Corners expected;
    };
    const Row rows[] = {
        {true, true, "YN-x", {CORNER_NOW, CORNER_NEVER, CORNER_DEFAULT, CORNER_DEFAULT}},
        {true, true, "-N", {CORNER_DEFAULT, CORNER_NEVER, CORNER_DEFAULT, CORNER_DEFAULT}},
        {true, true, "yn", {CORNER_DEFAULT, CORNER_DEFAULT, CORNER_DEFAULT, CORNER_DEFAULT}},
        {true, false, "YYYY", {CORNER_DEFAULT, CORNER_DEFAULT, CORNER_DEFAULT, CORNER_DEFAULT}},  // not text
        {false, true, "YYYY", {CORNER_DEFAULT, CORNER_DEFAULT, CORNER_DEFAULT, CORNER_DEFAULT}},  // missing or too long
    };
    for (const Row& row : rows) {
        Corners corners{9, 9, 9, 9};
        CornersFromStored(row.read, row.isText, row.data, corners.data());
        EXPECT_EQ(corners, row.expected) << row.data << " read " << row.read << " text " << row.isText;
    }
}

TEST(StoredSettingsTest, DwellDefaultsAndStaysWithinAMinute)
{
    EXPECT_EQ(DwellFromStored(false, 7, 250, 60000), 250u);
    EXPECT_EQ(DwellFromStored(true, 0, 250, 60000), 0u);
    EXPECT_EQ(DwellFromStored(true, 800, 250, 60000), 800u);
    EXPECT_EQ(DwellFromStored(true, 0xFFFFFFFFu, 250, 60000), 60000u);
}

TEST(CommandLineTest, Words)
{
    const std::pair<const char*, Command> rows[] = {
        {"", Command::kRun},
        {"   ", Command::kRun},
        {"/exit", Command::kExit},
        {" -EXIT", Command::kExit},
        {"/Install", Command::kInstall},
        {"/uninstall now", Command::kUninstall},
        {"/exits", Command::kUnknown},
        {"exit", Command::kUnknown},
        {"/", Command::kUnknown},
        {"/s", Command::kUnknown},
        {"/settings", Command::kSettings},
        {"-SETTINGS x", Command::kSettings},
        {"/start", Command::kStart},
        {"-START now", Command::kStart},
        {"/starts", Command::kUnknown},
    };
    for (const auto& [line, command] : rows)
        EXPECT_EQ(static_cast<int>(ParseCommand(line)), static_cast<int>(command)) << "\"" << line << "\"";
}


}  // namespace
}  // namespace corners
