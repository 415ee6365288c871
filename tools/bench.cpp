// Measures the trail effect side by side in one run and prints one figure per
// line, "name: value unit":
//   simulation_step       one simulation pass plus the history move on a full
//                         history, in ns;
//   trail_frame_rate      DrawTrailFrame plus SwapBuffers at 800 x 600, in fps;
//   reference_frame_rate  a clear and one glDrawArrays of 6,250 points of fixed
//                         colour plus SwapBuffers in the same window, in fps;
//   trail_to_reference    trail frame time over reference frame time.
// The three are measured in interleaved rounds so that drift in the machine's
// load hits them alike. A console program, so its output reaches the terminal
// under Wine, that opens the effect's own window.
#include "bench_clock.h"
#include "effect/effect_host.h"
#include "effect/trail_sim.h"
#include "effect/trails.h"

#include <windows.h>
#include <GL/gl.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWidthPx = 800;
constexpr int kHeightPx = 600;
constexpr int kColourBits = 16;
constexpr int kRounds = 10;
constexpr int kSimulationStepsPerRound = 2000;
constexpr int kFramesPerRound = 100;
constexpr float kEyeDistance = 20.0f;  // as the effect places its heads
constexpr float kPointSizePx = 3.0f;

// The window stays responsive between frames, as under the demo loop; both
// frame loops pay the same for it.
void DrainMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// A simulation of its own, apart from the one the effect window draws.
struct Simulation {
    TrailHeads heads;
    TrailHistory history;

    Simulation()
    {
        TrailRandom random;
        SeedHeads(heads, random);
        while (history.storedFrames <= kHistorySlots)
            Step();
    }

    void Step()
    {
        SimulationPass(heads);
        CapStoredFrames(history);
        RecordHistory(history, heads);
    }
};

// Seconds for `steps` simulation steps.
double TimeSimulation(Simulation& sim, int steps)
{
    const double start = Now();
    for (int i = 0; i < steps; ++i)
        sim.Step();
    return Now() - start;
}

// Seconds for `frames` frames of the effect as the demo loop shows them.
double TimeTrailFrames(HDC dc, int frames)
{
    const double start = Now();
    for (int i = 0; i < frames; ++i) {
        DrainMessages();
        DrawTrailFrame();
        SwapBuffers(dc);
    }
    return Now() - start;
}

// The positions the effect draws now: the trails wander, partly off the
// screen at times, so the reference takes them afresh for each batch and
// both loops fill about the same pixels.
std::vector<float> HistoryPoints(const TrailHistory& history)
{
    std::vector<float> points;
    points.reserve(3 * kHistoryPoints);
    for (int i = 0; i < kHistoryPoints; ++i) {
        points.push_back(history.histX[i]);
        points.push_back(history.histY[i]);
        points.push_back(history.histZ[i]);
    }
    return points;
}

// Seconds for `frames` frames of the least a frame of the effect must do:
// clear, all points in one call, swap. The render state is the effect's own.
double TimeReferenceFrames(HDC dc, int frames)
{
    const std::vector<float> points = HistoryPoints(TrailEffect().history);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -kEyeDistance);
    glPointSize(kPointSizePx);
    glColor4f(0.5f, 0.5f, 0.5f, 0.5f);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, points.data());
    const GLsizei count = static_cast<GLsizei>(points.size() / 3);
    const double start = Now();
    for (int i = 0; i < frames; ++i) {
        DrainMessages();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawArrays(GL_POINTS, 0, count);
        SwapBuffers(dc);
    }
    const double elapsed = Now() - start;
    glDisableClientState(GL_VERTEX_ARRAY);
    return elapsed;
}

}  // namespace

int main()
{
    if (!OpenEffectWindow("Vintrelle benchmark", kWidthPx, kHeightPx, kColourBits, true)) {
        std::fprintf(stderr, "bench: the effect window could not be opened\n");
        return 1;
    }
    const HDC dc = EffectHost().deviceContext;

    // Every slot the effect draws holds a stored position once the history
    // is full: until then the oldest slot drawn is an unfilled one.
    while (TrailEffect().history.storedFrames <= kHistorySlots)
        TimeTrailFrames(dc, 1);

    static Simulation sim;  // large: kept off the stack
    TimeSimulation(sim, kSimulationStepsPerRound);  // warm-up
    TimeReferenceFrames(dc, kFramesPerRound / 4);
    TimeTrailFrames(dc, kFramesPerRound / 4);

    std::vector<double> stepNs;
    double trailSeconds = 0.0;
    double referenceSeconds = 0.0;
    for (int round = 0; round < kRounds; ++round) {
        stepNs.push_back(TimeSimulation(sim, kSimulationStepsPerRound) * 1e9 / kSimulationStepsPerRound);
        // Alternate which loop goes first, so neither always follows the other.
        if (round % 2 == 0) {
            trailSeconds += TimeTrailFrames(dc, kFramesPerRound);
            referenceSeconds += TimeReferenceFrames(dc, kFramesPerRound);
        } else {
            referenceSeconds += TimeReferenceFrames(dc, kFramesPerRound);
            trailSeconds += TimeTrailFrames(dc, kFramesPerRound);
        }
    }
    CloseEffectWindow();

    const double frames = static_cast<double>(kRounds) * kFramesPerRound;
    const double trailFrame = trailSeconds / frames;
    const double referenceFrame = referenceSeconds / frames;
    std::printf("simulation_step: %.0f ns\n", Median(stepNs));
    std::printf("trail_frame_rate: %.1f fps\n", 1.0 / trailFrame);
    std::printf("reference_frame_rate: %.1f fps\n", 1.0 / referenceFrame);
    std::printf("trail_to_reference: %.2f x\n", trailFrame / referenceFrame);
    std::fflush(stdout);
    return 0;
}
