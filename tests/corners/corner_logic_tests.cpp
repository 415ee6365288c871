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
    bool quiet;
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
        const Decision decision = Decide(visit, {step.corner, step.nowMs, kDwell, step.setting, step.quiet});
        EXPECT_EQ(static_cast<int>(decision.action), static_cast<int>(step.action)) << "look " << index;
        EXPECT_EQ(decision.visit.corner, step.corner) << "look " << index;
        visit = decision.visit;
        ++index;
    }
}

INSTANTIATE_TEST_SUITE_P(Visits, VisitTest, testing::ValuesIn(kVisits), RowName<VisitRow>);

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
    };
    for (const auto& [line, command] : rows)
        EXPECT_EQ(static_cast<int>(ParseCommand(line)), static_cast<int>(command)) << "\"" << line << "\"";
}

TEST(CommandLineTest, SaverPathQuoted)
{
    EXPECT_EQ(SaverCommandLine("C:\\Program Files\\a.scr", "/s"), "\"C:\\Program Files\\a.scr\" /s");
    EXPECT_EQ(SaverCommandLine("b.scr", "/c"), "\"b.scr\" /c");
}

}  // namespace
}  // namespace corners
