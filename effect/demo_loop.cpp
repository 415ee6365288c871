/*
 * Runs the trail demo: opens the effect window full screen, loops without ever blocking on the
 * message queue, and closes the window once the loop ends on WM_QUIT, Escape or a failed frame.
 */
#include "demo_loop.h"

#include "effect_host.h"
#include "effect_platform.h"
#include "trails.h"

namespace {

constexpr int kDemoWidthPx = 800;
constexpr int kDemoHeightPx = 600;
constexpr int kDemoColourBits = 16;

}  // namespace

void RunDemoLoop()
{
    const EffectHostState& host = EffectHost();
    for (;;) {
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                return;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            continue;
        }
        // All pending messages are dispatched before any frame is drawn; while minimised nothing
        // is drawn, but the buffers are still swapped.
        if (host.active && !DrawTrailFrame())
            return;
        // The frame drawn in the pass that sees Escape is never shown.
        if (host.keyDown[VK_ESCAPE])
            return;
        EffectCalls().swapBuffers(host.deviceContext);
    }
}

bool RunTrailDemo()
{
    if (!OpenEffectWindow(kSaverTitle, kDemoWidthPx, kDemoHeightPx, kDemoColourBits, true))
        return false;
    RunDemoLoop();
    CloseEffectWindow();
    return true;
}
