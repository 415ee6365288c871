// The trail simulation as pure functions: generator, seeding, the simulation
// pass against figures taken from the effect, the history ring, the fading
// alpha and the head colours.
#include "effect/trail_sim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Bit-exact comparison against the float nearest a decimal text, both shown
// to nine digits so a mismatch reads like the figures it is checked against.
testing::AssertionResult SameFloat(const char* text, float actual)
{
    // strtof gives the float nearest the decimal text, and memcmp then compares bit patterns, so 0
    // and -0 count as different while any two equal patterns match.
    const float expected = std::strtof(text, nullptr);
    if (std::memcmp(&expected, &actual, sizeof(float)) == 0)
        return testing::AssertionSuccess();
    char shown[32];
    // Nine significant digits are enough to tell any two floats apart, so a failure never shows
    // two figures that read the same.
    std::snprintf(shown, sizeof shown, "%.9g", static_cast<double>(actual));
    return testing::AssertionFailure() << "expected " << text << ", got " << shown;
}

// Positions and velocities are held as decimal texts for SameFloat; a null vel[0] means the row
// checks positions only, as the brace-initialised rows below do.
struct HeadFigures {
    int head;
    const char* pos[3];
    const char* vel[3];
};

void ExpectHead(const TrailHeads& h, const HeadFigures& f)
{
    SCOPED_TRACE(testing::Message() << "head " << f.head);
    const int k = f.head;
    EXPECT_TRUE(SameFloat(f.pos[0], h.posX[k]));
    EXPECT_TRUE(SameFloat(f.pos[1], h.posY[k]));
    EXPECT_TRUE(SameFloat(f.pos[2], h.posZ[k]));
    // Only vel[0] is tested for null, so a row gives all three velocity texts or none.
    if (f.vel[0]) {
        EXPECT_TRUE(SameFloat(f.vel[0], h.velX[k]));
        EXPECT_TRUE(SameFloat(f.vel[1], h.velY[k]));
        EXPECT_TRUE(SameFloat(f.vel[2], h.velZ[k]));
    }
}

// Every call seeds from a freshly constructed generator, so repeated calls yield equal heads.
TrailHeads SeededHeads()
{
    TrailHeads heads;
    TrailRandom random;
    SeedHeads(heads, random);
    return heads;
}

// The same pass with every step evaluated in single precision, to show that
// the figures depend on evaluating in double and rounding once per store.
void SinglePrecisionPass(TrailHeads& h)
{
    // Each outer j applies the spring to every head, so every velocity is pulled 25 times per
    // pass. Head j's position also advances once for each k other than j.
    for (int j = 0; j < kHeadCount; ++j) {
        for (int k = 0; k < kHeadCount; ++k) {
            h.velX[k] = h.velX[k] - h.posX[k] * kSpringFactor;
            h.velY[k] = h.velY[k] - h.posY[k] * kSpringFactor;
            h.velZ[k] = h.velZ[k] - h.posZ[k] * kSpringFactor;
            if (k == j)
                continue;
            // k == 0 names the last head. For j = 5, both k = 0 and k = 24 pull toward head 24.
            // For j = 24, the k = 0 pull is toward itself and adds zero, though the position still
            // moves.
            const int a = k == 0 ? kHeadCount - 1 : k;
            h.velX[j] = h.velX[j] + (h.posX[a] - h.posX[j]) * kAttractionFactor;
            h.velY[j] = h.velY[j] + (h.posY[a] - h.posY[j]) * kAttractionFactor;
            h.velZ[j] = h.velZ[j] + (h.posZ[a] - h.posZ[j]) * kAttractionFactor;
            h.posX[j] = h.posX[j] + h.velX[j] * kTimeStep;
            h.posY[j] = h.posY[j] + h.velY[j] * kTimeStep;
            h.posZ[j] = h.posZ[j] + h.velZ[j] * kTimeStep;
        }
    }
}

TEST(TrailSeedTest, GeneratorStartsAtOneAndSeedingTakes125Draws)
{
    TrailRandom random;
    // These five draws come from the generator's starting state, so a change to its step or its
    // start shows here.
    const int first[] = {41, 18467, 6334, 26500, 19169};
    for (int expected : first)
        EXPECT_EQ(random.Next(), expected);

    TrailRandom seeding;
    TrailHeads heads;
    SeedHeads(heads, seeding);
    TrailRandom counted;
    for (int i = 0; i < 125; ++i)
        counted.Next();
    // Equal states after seeding and after 125 bare draws mean seeding used exactly 125 draws,
    // five for each of the 25 heads.
    EXPECT_EQ(seeding.state, counted.state);

    // Every head lands in the ranges the integer formulas allow.
    for (int k = 0; k < kHeadCount; ++k) {
        SCOPED_TRACE(testing::Message() << "head " << k);
        for (float v : {heads.posX[k], heads.posZ[k]}) {
            EXPECT_EQ(v, std::trunc(v));
            EXPECT_GE(v, -3.0f);
            EXPECT_LE(v, 4.0f);
        }
        EXPECT_EQ(heads.posY[k], std::trunc(heads.posY[k]));
        EXPECT_GE(heads.posY[k], 2.0f);
        EXPECT_LE(heads.posY[k], 9.0f);
        // velX takes no randomness, so the heads start at 0, 200, … 4800, as the next table shows
        // for heads 0, 1 and 24.
        EXPECT_EQ(heads.velX[k], 200.0f * k);
        for (float v : {heads.velY[k], heads.velZ[k]}) {
            EXPECT_EQ(v, std::trunc(v));
            EXPECT_GE(v, -3000.0f);
            EXPECT_LE(v, 3672.0f);
        }
    }
}

TEST(TrailSeedTest, HeadsZeroOneAndLastStartAtTheirSeededFigures)
{
    const HeadFigures table[] = {
        {0, {"-3", "5", "-2"}, {"0", "2300", "832"}},
        {1, {"0", "5", "3"}, {"200", "2397", "1897"}},
        {24, {"2", "5", "-1"}, {"4800", "846", "1590"}},
    };
    const TrailHeads heads = SeededHeads();
    for (const HeadFigures& row : table)
        ExpectHead(heads, row);
}

TEST(TrailSimulationTest, OnePassMovesHeadsZeroAndLastToTheirExpectedFiguresBitForBit)
{
    const HeadFigures table[] = {
        {0, {"-2.99996686", "5.02760458", "-1.98998761"}, {"6.73330402", "2298.31714", "837.032288"}},
        {24, {"2.0575707", "5.01012516", "-0.980896771"}, {"4795.95459", "844.36145", "1592.86841"}},
    };
    // A single pass is checked to the bit, so any reordering of its arithmetic or any change in
    // intermediate precision fails here.
    TrailHeads heads = SeededHeads();
    SimulationPass(heads);
    for (const HeadFigures& row : table)
        ExpectHead(heads, row);
}

TEST(TrailSimulationTest, HundredPassesNeedDoubleEvaluation)
{
    TrailHeads heads = SeededHeads();
    // The single-precision copy starts from the same seeded heads, so any difference comes only
    // from evaluation precision.
    TrailHeads single = heads;
    for (int pass = 0; pass < 100; ++pass) {
        SimulationPass(heads);
        SinglePrecisionPass(single);
    }
    // After 100 passes, x still agrees between the two versions while y and z differ: 7.57145882
    // against 7.57145929.
    ExpectHead(heads, {0, {"-2.51263022", "7.57145882", "-0.756986737"}, {}});

    // Single precision throughout drifts to other figures in y and z.
    ExpectHead(single, {0, {"-2.51263022", "7.57145929", "-0.756986797"}, {}});
    // Checking that the figures differ keeps the double-evaluation figures from being reachable by
    // the single-precision pass.
    EXPECT_NE(heads.posY[0], single.posY[0]);
    EXPECT_NE(heads.posZ[0], single.posZ[0]);
}

// Heads whose every coordinate names the frame that recorded it.
TrailHeads FrameHeads(int frame)
{
    TrailHeads heads;
    for (int k = 0; k < kHeadCount; ++k) {
        // Frame 3, head 2 gives (302, -302, 302.5), distinct for each frame and head while k stays
        // below 100.
        heads.posX[k] = static_cast<float>(frame * 100 + k);
        heads.posY[k] = -heads.posX[k];
        heads.posZ[k] = heads.posX[k] + 0.5f;
    }
    return heads;
}

// Which frame slot n should hold after `frame` frames: the newest in slots 0
// and 1, one frame older per slot beyond, 0 while still unfilled.
int FrameInSlot(int frame, int slot)
{
    if (slot == 0)
        return frame;
    // Traced after frame 5, slots 0 to 4 hold frames 5, 5, 4, 3 and 0. Slot 1 first repeats the
    // newest frame at frame 3.
    return slot <= frame - 2 ? frame - slot + 1 : 0;
}

TEST(TrailHistoryTest, StoredFramesGrowThenCapAtTheStartOfEachFrame)
{
    struct Row {
        int frame;
        int beforeCap, afterCap, afterRecord;
    };
    // The count grows by one per record. Capping changes it only from 251 down to 250, so from
    // frame 252 on it runs 251, 250, 251 each frame.
    const Row table[] = {
        {1, 0, 0, 1},       {2, 1, 1, 2},       {3, 2, 2, 3},       {249, 248, 248, 249},
        {250, 249, 249, 250}, {251, 250, 250, 251}, {252, 251, 250, 251}, {300, 251, 250, 251},
    };
    auto history = std::make_unique<TrailHistory>();
    const TrailHeads heads = SeededHeads();
    int frame = 0;
    for (const Row& row : table) {
        // Frames between table rows use the same cap-then-record order, so the counts read at each
        // row depend on it.
        while (frame + 1 < row.frame) {
            CapStoredFrames(*history);
            RecordHistory(*history, heads);
            ++frame;
        }
        SCOPED_TRACE(testing::Message() << "frame " << row.frame);
        EXPECT_EQ(history->storedFrames, row.beforeCap);
        CapStoredFrames(*history);
        EXPECT_EQ(history->storedFrames, row.afterCap);
        RecordHistory(*history, heads);
        EXPECT_EQ(history->storedFrames, row.afterRecord);
        ++frame;
    }
}

TEST(TrailHistoryTest, SlotsHoldEarlierFramesAndUnfilledSlotsStayZero)
{
    auto history = std::make_unique<TrailHistory>();
    for (int frame = 1; frame <= 260; ++frame) {
        CapStoredFrames(*history);
        RecordHistory(*history, FrameHeads(frame));

        int wrong = 0;
        // Reporting stops after five wrong slots, and each wrong slot is reported once, at its
        // first wrong head.
        for (int slot = 0; slot < kHistorySlots && wrong < 5; ++slot) {
            const int source = FrameInSlot(frame, slot);
            // An unfilled slot is expected to hold the zeros of a value-initialised TrailHeads.
            const TrailHeads expected = source ? FrameHeads(source) : TrailHeads{};
            for (int k = 0; k < kHeadCount; ++k) {
                const int at = slot * kHeadCount + k;
                if (history->histX[at] != expected.posX[k] || history->histY[at] != expected.posY[k] ||
                    history->histZ[at] != expected.posZ[k]) {
                    ADD_FAILURE() << "after frame " << frame << ", slot " << slot << " head " << k << " holds ("
                                  << history->histX[at] << ", " << history->histY[at] << ", "
                                  << history->histZ[at] << "), expected frame " << source;
                    ++wrong;
                    break;
                }
            }
        }
        // The frame loop stops at the first frame with any wrong slot, so a broken ring does not
        // flood the output.
        ASSERT_EQ(wrong, 0);
    }
}

TEST(TrailAlphaTest, FadesByOneStepPerSlotAsRoundedFromDouble)
{
    struct Anchor {
        int slot;
        double value, tolerance;
    };
    const Anchor anchors[] = {
        {0, 0.996, 1e-7},
        {124, 0.5, 2e-6},
        {248, 0.004, 2e-6},
        {249, -1.3e-6, 0.05e-6},
    };
    float alpha = 1.0f;
    float reference = 1.0f;
    float slots[kHistorySlots];
    for (int slot = 0; slot < kHistorySlots; ++slot) {
        alpha = NextTrailAlpha(alpha);
        // The step subtracts the float 0.004f widened to double, not the double 0.004, and rounds
        // once per slot.
        reference = static_cast<float>(static_cast<double>(reference) - static_cast<double>(0.004f));
        // Each slot must match this reference exactly, so NextTrailAlpha must round the same way.
        ASSERT_EQ(alpha, reference) << "slot " << slot;
        slots[slot] = alpha;
    }
    // Tolerances widen down the slots because per-step rounding accumulates; slot 249 lands near
    // -1.3e-6 rather than 0.
    for (const Anchor& a : anchors)
        EXPECT_NEAR(slots[a.slot], a.value, a.tolerance) << "slot " << a.slot;
    EXPECT_EQ(slots[0], 0.996f);
    EXPECT_LT(slots[249], 0.0f);
    // The last slot ends just below zero, not at zero.
    EXPECT_TRUE(SameFloat("-1.32527202e-06", slots[249]));
}

// Whatever count a caller leaves in the history, recording stays inside the
// arrays: guard values right behind them stay untouched, and a count beyond
// the slots ages the history as a capped one does.
TEST(TrailHistoryTest, RecordingWithAnyCountStaysInsideTheArrays)
{
    // The guard array sits directly after the history in one allocation, so a write past the
    // history's arrays would show as a changed guard value.
    struct Guarded {
        TrailHistory history;
        float guard[kHistoryPoints];
    };
    struct Row {
        const char* name;
        std::int32_t storedFrames;
        std::int32_t after;
    };
    // Every starting count at or above kHistorySlots ends at kHistorySlots + 1, so recording
    // clamps the count as well as raising it.
    const Row table[] = {
        {"full", kHistorySlots, kHistorySlots + 1},
        {"between frames", kHistorySlots + 1, kHistorySlots + 1},
        {"far beyond", 100000, kHistorySlots + 1},
        {"largest", INT32_MAX, kHistorySlots + 1},
    };
    constexpr float kGuard = 12345.0f;
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        auto guarded = std::make_unique<Guarded>();
        for (float& g : guarded->guard)
            g = kGuard;
        // Every slot holds the number of the frame "s" slots old.
        for (int slot = 0; slot < kHistorySlots; ++slot) {
            for (int k = 0; k < kHeadCount; ++k)
                guarded->history.histZ[slot * kHeadCount + k] = static_cast<float>(slot);
        }
        guarded->history.storedFrames = row.storedFrames;
        RecordHistory(guarded->history, FrameHeads(7));
        EXPECT_EQ(guarded->history.storedFrames, row.after);
        int touched = 0;
        for (float g : guarded->guard)
            touched += g != kGuard;
        EXPECT_EQ(touched, 0) << "values behind the history were overwritten";
        // Slot 1 repeats the new slot 0; slot s > 1 holds what slot s - 1 held.
        EXPECT_EQ(guarded->history.histZ[kHeadCount], FrameHeads(7).posZ[0]);
        for (int slot = 2; slot < kHistorySlots; ++slot)
            ASSERT_EQ(guarded->history.histZ[slot * kHeadCount], static_cast<float>(slot - 1)) << "slot " << slot;
    }
}

TEST(TrailColourTest, OwnChannelIsBrightAndTheOthersFollowDepth)
{
    struct Row {
        int head;
        float z;
        const char* red;
        const char* green;
        const char* blue;
    };
    // The channel given by head mod 3 gets 0.5 + z/30 and the other two get z/30, with no
    // clamping. Head 3 at z 7.25 gives red 0.5 + 0.2416667, and head 12 at z 30 gives red 1.5.
    const Row table[] = {
        {0, 0.0f, "0.5", "0", "0"},
        {1, 3.0f, "0.100000009", "0.600000024", "0.100000009"},
        {2, -2.0f, "-0.0666666701", "-0.0666666701", "0.433333337"},
        {3, 7.25f, "0.741666675", "0.241666675", "0.241666675"},
        {4, -0.5f, "-0.0166666675", "0.483333319", "-0.0166666675"},
        {23, 15.0f, "0.5", "0.5", "1"},
        {24, -15.0f, "0", "-0.5", "-0.5"},
        {12, 30.0f, "1.5", "1", "1"},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(testing::Message() << "head " << row.head << " at z " << row.z);
        const TrailColour c = HeadColour(row.head, row.z);
        EXPECT_TRUE(SameFloat(row.red, c.red));
        EXPECT_TRUE(SameFloat(row.green, c.green));
        EXPECT_TRUE(SameFloat(row.blue, c.blue));
    }
}

}  // namespace
