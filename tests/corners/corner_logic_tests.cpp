// The hot-corner agent's decisions as values: the hard corners of desks of
// monitors given as rectangles, the dwell and its once-per-visit rule,
// full-screen windows, the stored settings and the command line.
#include "config/corner_codes.h"
#include "corners/corner_logic.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <ostream>
#include <string>
#include <vector>

namespace corners {
namespace {

using named_rows::PrintTo;
using named_rows::RowName;

// --- Geometry ---------------------------------------------------------------------

// A hard corner as the tables name it: which corner, at which pixel.
struct Stop {
    int corner;
    int x;
    int y;
    bool operator==(const Stop&) const = default;
};

void PrintTo(const Stop& stop, std::ostream* out)
{
    static const char* const kNames[] = {"top-left", "top-right", "bottom-right", "bottom-left"};
    *out << (stop.corner >= 0 && stop.corner < 4 ? kNames[stop.corner] : "none") << " " << stop.x << ","
         << stop.y;
}

struct SpotCase {
    Spot spot;
    int corner;
};

struct LayoutRow {
    const char* name;
    std::vector<Box> monitors;
    std::vector<Stop> hard;       // monitor by monitor, in corner order
    std::vector<SpotCase> spots;  // where the pointer is, and the corner that counts there
};

constexpr int N = kNoCorner;
constexpr int TL = kTopLeft;
constexpr int TR = kTopRight;
constexpr int BR = kBottomRight;
constexpr int BL = kBottomLeft;

const LayoutRow kLayouts[] = {
    {"OneMonitor",
     {{0, 0, 1024, 768}},
     {{TL, 0, 0}, {TR, 1023, 0}, {BR, 1023, 767}, {BL, 0, 767}},
     {{{0, 0}, TL}, {{3, 3}, TL}, {{4, 0}, N}, {{0, 4}, N}, {{1020, 764}, BR}, {{1019, 767}, N}, {{512, 384}, N},
      {{-1, 0}, N}, {{1024, 767}, N}}},
    // The inner corners lead into the other monitor; the outer ones stop the pointer.
    {"SideBySideEqualHeight",
     {{0, 0, 1024, 768}, {1024, 0, 2048, 768}},
     {{TL, 0, 0}, {BL, 0, 767}, {TR, 2047, 0}, {BR, 2047, 767}},
     {{{1023, 0}, N}, {{1023, 767}, N}, {{1024, 0}, N}, {{1024, 767}, N}, {{2046, 766}, BR}}},
    // The shorter monitor on the right leaves the primary's bottom-right
    // corner a stop; its own bottom-left corner leads into the primary.
    {"SideBySideUnequalHeight",
     {{0, 0, 1024, 768}, {1024, 0, 1824, 600}},
     {{TL, 0, 0}, {BR, 1023, 767}, {BL, 0, 767}, {TR, 1823, 0}, {BR, 1823, 599}},
     {{{1023, 767}, BR}, {{1020, 764}, BR}, {{1023, 0}, N}, {{1024, 0}, N}, {{1024, 599}, N}, {{1823, 599}, BR}}},
    {"Stacked",
     {{0, 0, 1024, 768}, {0, 768, 1024, 1536}},
     {{TL, 0, 0}, {TR, 1023, 0}, {BR, 1023, 1535}, {BL, 0, 1535}},
     {{{0, 767}, N}, {{1023, 768}, N}, {{0, 1535}, BL}}},
    // Beside the primary and 200 pixels lower: the edges overlap only in part.
    {"OffsetDown",
     {{0, 0, 1024, 768}, {1024, 200, 2048, 968}},
     {{TL, 0, 0}, {TR, 1023, 0}, {BL, 0, 767}, {TR, 2047, 200}, {BR, 2047, 967}, {BL, 1024, 967}},
     {{{1023, 0}, TR}, {{1023, 767}, N}, {{1024, 200}, N}, {{1024, 967}, BL}}},
    {"ThreeInARow",
     {{0, 0, 1024, 768}, {1024, 0, 2048, 768}, {2048, 0, 3072, 768}},
     {{TL, 0, 0}, {BL, 0, 767}, {TR, 3071, 0}, {BR, 3071, 767}},
     {{{2047, 0}, N}, {{2048, 767}, N}, {{3071, 767}, BR}}},
    // A primary with a second monitor to its left and higher up: negative coordinates.
    {"LeftOfThePrimaryAndHigher",
     {{0, 0, 1920, 1080}, {-1280, -300, 0, 724}},
     {{TR, 1919, 0}, {BR, 1919, 1079}, {BL, 0, 1079}, {TL, -1280, -300}, {TR, -1, -300}, {BL, -1280, 723}},
     {{{0, 0}, N}, {{-1, 723}, N}, {{-3, -297}, TR}, {{-1280, -300}, TL}}},
    // A wider monitor above the primary: both of the primary's top corners lead up into it.
    {"WiderAboveThePrimary",
     {{0, 0, 1024, 768}, {-200, -900, 1400, 0}},
     {{BR, 1023, 767}, {BL, 0, 767}, {TL, -200, -900}, {TR, 1399, -900}, {BR, 1399, -1}, {BL, -200, -1}},
     {{{0, 0}, N}, {{1023, 0}, N}, {{-200, -1}, BL}, {{-197, -4}, BL}}},
    // Touching only at a point: the pointer passes diagonally from one to the other.
    {"TouchingOnlyAtACorner",
     {{0, 0, 800, 600}, {800, 600, 1600, 1200}},
     {{TL, 0, 0}, {TR, 799, 0}, {BL, 0, 599}, {TR, 1599, 600}, {BR, 1599, 1199}, {BL, 800, 1199}},
     {{{799, 599}, N}, {{800, 600}, N}, {{799, 0}, TR}}},
    // So small that the squares would overlap: each takes the half nearest its corner.
    {"Tiny",
     {{0, 0, 6, 6}},
     {{TL, 0, 0}, {TR, 5, 0}, {BR, 5, 5}, {BL, 0, 5}},
     {{{0, 0}, TL}, {{5, 5}, BR}, {{2, 2}, TL}, {{3, 3}, BR}, {{3, 2}, TR}, {{2, 3}, BL}}},
    {"NoMonitors", {}, {}, {{{0, 0}, N}}},
    {"EmptyRectangle", {{10, 10, 10, 20}}, {}, {{{10, 10}, N}}},
    // At the ends of the int range the steps beyond a corner do not overflow.
    {"EndsOfTheRange",
     {{INT_MIN, INT_MIN, INT_MIN + 8, INT_MIN + 8}, {INT_MAX - 8, INT_MAX - 8, INT_MAX, INT_MAX}},
     {{TL, INT_MIN, INT_MIN}, {TR, INT_MIN + 7, INT_MIN}, {BR, INT_MIN + 7, INT_MIN + 7}, {BL, INT_MIN, INT_MIN + 7},
      {TL, INT_MAX - 8, INT_MAX - 8}, {TR, INT_MAX - 1, INT_MAX - 8}, {BR, INT_MAX - 1, INT_MAX - 1},
      {BL, INT_MAX - 8, INT_MAX - 1}},
     {{{INT_MAX - 1, INT_MAX - 1}, BR}, {{INT_MIN + 3, INT_MIN + 3}, TL}, {{INT_MIN + 4, INT_MIN}, TR}}},
};

class LayoutTest : public testing::TestWithParam<LayoutRow> {};

TEST_P(LayoutTest, HardCornersAndTheCornerUnderThePointer)
{
    const LayoutRow& row = GetParam();
    const std::vector<HardCorner> hard = HardCorners(row.monitors);
    std::vector<Stop> stops;
    for (const HardCorner& corner : hard)
        stops.push_back({corner.corner, corner.pixel.x, corner.pixel.y});
    EXPECT_EQ(stops, row.hard);
    for (const SpotCase& c : row.spots)
        EXPECT_EQ(CornerAt(hard, c.spot), c.corner) << "at " << c.spot.x << "," << c.spot.y;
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
