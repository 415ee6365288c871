#include "trail_sim.h"

#include <cstddef>
#include <cstring>

namespace {

// The effect rounds once per assignment from a double-precision evaluation.
inline float Store(double value)
{
    return static_cast<float>(value);
}

float SeedCoordinate(int draw, int offset)
{
    return static_cast<float>((draw / 10 - 1500) / 400 + offset);
}

float SeedSpeed(int head, int draw)
{
    return static_cast<float>((-3000 + 5 * head) + 2 * (draw / 10));
}

}  // namespace

void SeedHeads(TrailHeads& heads, TrailRandom& random)
{
    for (int i = 0; i < kHeadCount; ++i) {
        const int r1 = random.Next();
        const int r2 = random.Next();
        const int r3 = random.Next();
        const int r4 = random.Next();
        const int r5 = random.Next();
        heads.posX[i] = SeedCoordinate(r1, 0);
        heads.posY[i] = SeedCoordinate(r2, 5);
        heads.posZ[i] = SeedCoordinate(r3, 0);
        heads.velX[i] = static_cast<float>(200 * i);
        heads.velY[i] = SeedSpeed(i, r4);
        heads.velZ[i] = SeedSpeed(i, r5);
    }
}

void SimulationPass(TrailHeads& h)
{
    const double spring = kSpringFactor;
    const double attraction = kAttractionFactor;
    const double step = kTimeStep;
    for (int j = 0; j < kHeadCount; ++j) {
        for (int k = 0; k < kHeadCount; ++k) {
            // Every head gets the spring once per pair, its own pair included.
            h.velX[k] = Store(h.velX[k] - h.posX[k] * spring);
            h.velY[k] = Store(h.velY[k] - h.posY[k] * spring);
            h.velZ[k] = Store(h.velZ[k] - h.posZ[k] * spring);
            if (k == j)
                continue;
            // Head 0 never attracts: head 24 stands in for it.
            const int a = (k == 0) ? kHeadCount - 1 : k;
            h.velX[j] = Store(h.velX[j] + (static_cast<double>(h.posX[a]) - h.posX[j]) * attraction);
            h.velY[j] = Store(h.velY[j] + (static_cast<double>(h.posY[a]) - h.posY[j]) * attraction);
            h.velZ[j] = Store(h.velZ[j] + (static_cast<double>(h.posZ[a]) - h.posZ[j]) * attraction);
            h.posX[j] = Store(h.posX[j] + h.velX[j] * step);
            h.posY[j] = Store(h.posY[j] + h.velY[j] * step);
            h.posZ[j] = Store(h.posZ[j] + h.velZ[j] * step);
        }
    }
}

void CapStoredFrames(TrailHistory& history)
{
    if (history.storedFrames >= kHistorySlots)
        history.storedFrames = kHistorySlots;
}

void RecordHistory(TrailHistory& history, const TrailHeads& heads)
{
    // The count decides how far the history is moved: never past its end.
    CapStoredFrames(history);
    for (int k = 0; k < kHeadCount; ++k) {
        history.histX[k] = heads.posX[k];
        history.histY[k] = heads.posY[k];
        history.histZ[k] = heads.posZ[k];
    }
    // Slot 0 is already the newest, so slot 1 receives it again: kept as the
    // effect has always looked (each head's newest point is drawn twice).
    const int aged = history.storedFrames - 1;
    if (aged >= 1) {
        const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(aged) * kHeadCount;
        std::memmove(history.histX + kHeadCount, history.histX, bytes);
        std::memmove(history.histY + kHeadCount, history.histY, bytes);
        std::memmove(history.histZ + kHeadCount, history.histZ, bytes);
    }
    ++history.storedFrames;
}

float NextTrailAlpha(float alpha)
{
    return Store(static_cast<double>(alpha) - kAlphaStep);
}

TrailColour HeadColour(int head, float posZ)
{
    const float base = Store(static_cast<double>(posZ) * kColourFactor);
    const float bright = Store(base + kColourOffset);
    switch (head % 3) {
    case 0: return {bright, base, base};
    case 1: return {base, bright, base};
    default: return {base, base, bright};
    }
}
