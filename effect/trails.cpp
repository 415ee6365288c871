#include "trails.h"

#include <windows.h>
#include <GL/gl.h>

namespace {

TrailEffectState g_effect;

constexpr float kEyeDistance = 20.0f;
constexpr float kPointSizePx = 3.0f;

}  // namespace

TrailEffectState& TrailEffect()
{
    return g_effect;
}

bool InitTrails()
{
    // A texture target is enabled but none is ever bound: points stay plain.
    glEnable(GL_TEXTURE_2D);
    glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
    glClearDepth(1.0);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_POINT_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    SeedHeads(g_effect.heads, g_effect.random);
    return true;
}

bool DrawTrailFrame()
{
    TrailEffectState& s = g_effect;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -kEyeDistance);
    CapStoredFrames(s.history);
    glPointSize(kPointSizePx);

    // A head's colour follows its current depth, the same for every slot of
    // its trail in this frame, so it is worked out once per head.
    TrailColour colours[kHeadCount];
    for (int k = 0; k < kHeadCount; ++k)
        colours[k] = HeadColour(k, s.heads.posZ[k]);

    s.trailAlpha = 1.0f;
    glBegin(GL_POINTS);
    for (int j = 0; j < s.history.storedFrames; ++j) {
        s.trailAlpha = NextTrailAlpha(s.trailAlpha);
        const int slot = j * kHeadCount;
        for (int k = 0; k < kHeadCount; ++k) {
            glColor4f(colours[k].red, colours[k].green, colours[k].blue, s.trailAlpha);
            glVertex3f(s.history.histX[slot + k], s.history.histY[slot + k], s.history.histZ[slot + k]);
        }
    }
    glEnd();

    SimulationPass(s.heads);
    RecordHistory(s.history, s.heads);
    return true;
}
