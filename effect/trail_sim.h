// The trail simulation as plain data and pure steps, with no window or GL:
// the effect, its tests, the dump tool and the benchmark all run these.
#pragma once

#include <cstdint>

inline constexpr int kHeadCount = 25;
inline constexpr int kHistorySlots = 250;
inline constexpr int kHistoryPoints = kHeadCount * kHistorySlots;

// Single-precision constants of the effect. Every expression using them is
// evaluated in double precision and rounded once when stored.
inline constexpr float kAlphaStep = 0.004f;
inline constexpr float kColourFactor = 1.0f / 30.0f;
inline constexpr float kSpringFactor = 1.0f / 45.0f;
inline constexpr float kAttractionFactor = 1.0f / 15.0f;
inline constexpr float kTimeStep = 5e-7f;
inline constexpr double kColourOffset = 0.5;

// 32-bit linear congruential generator; starts at 1 and is never reseeded,
// so every run of the effect begins with the same heads.
struct TrailRandom {
    std::uint32_t state = 1;

    int Next()  // 0 to 32767
    {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
};

struct TrailHeads {
    float posX[kHeadCount] = {};
    float posY[kHeadCount] = {};
    float posZ[kHeadCount] = {};
    float velX[kHeadCount] = {};
    float velY[kHeadCount] = {};
    float velZ[kHeadCount] = {};
};

// Slot s (0 newest, 249 oldest) holds head k at element s * kHeadCount + k.
struct TrailHistory {
    float histX[kHistoryPoints] = {};
    float histY[kHistoryPoints] = {};
    float histZ[kHistoryPoints] = {};
    std::int32_t storedFrames = 0;  // slots drawn by the next frame; 251 between full frames
};

struct TrailColour {
    float red, green, blue;
};

// Seeds all heads with five draws each (125 in all), in head order.
void SeedHeads(TrailHeads& heads, TrailRandom& random);

// One simulation pass over every ordered pair of heads, in place.
void SimulationPass(TrailHeads& heads);

// Caps storedFrames at the slot count; done at the start of each frame.
void CapStoredFrames(TrailHistory& history);

// Caps storedFrames itself, stores the heads in slot 0, ages the history by
// one slot and counts the frame. Slot 1 thus repeats slot 0 afterwards.
void RecordHistory(TrailHistory& history, const TrailHeads& heads);

// The alpha of the next slot: one step fainter than the last.
float NextTrailAlpha(float alpha);

// A head's colour from its current depth: its own channel (k mod 3) gets the
// brighter value, the other two the base value.
TrailColour HeadColour(int head, float posZ);
