// The trail effect drawn with OpenGL 1.1: module-level simulation state and
// the two routines the host and the demo loop call.
#pragma once

#include "trail_sim.h"

struct TrailEffectState {
    TrailHeads heads;
    TrailHistory history;
    TrailRandom random;
    float trailAlpha = 1.0f;  // alpha of the slot being drawn
};

// The effect's one instance, for the dump tool and for tests to inspect.
TrailEffectState& TrailEffect();

// Sets the render state and seeds the heads. Needs a current GL context.
bool InitTrails();

// Draws one frame into the back buffer and advances the simulation and the
// history by one step. Needs a current GL context; does not swap.
bool DrawTrailFrame();
