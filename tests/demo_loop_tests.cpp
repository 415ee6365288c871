// The demo loop over a real effect window. Buffer swaps are counted through
// the platform seam, and the user's part (keys, closing, minimising) is posted
// to the window from a given swap, so every run ends at a known frame.
#include "effect/demo_loop.h"
#include "effect/effect_host.h"
#include "effect/effect_platform.h"
#include "effect/trails.h"
#include "support/test_constants.h"
#include "support/win32_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr const char* kClassName = testbed::kEffectClass;
constexpr DisplayMode kDemoMode = {800, 600, 16};

// A loop that ignores what it was sent is ended by a quit message after this
// many swaps, or when this time passes without a swap; the test then fails
// on `safetyNetUsed`. The time counts from the last swap, not from the start:
// a loaded or emulated machine takes seconds for a frame (the first one
// compiles the rasteriser's code) but never stops swapping.
constexpr int kSafetySwaps = 400;
constexpr UINT kSafetyMs = 30000;

struct SwapLog {
    UINT_PTR safetyTimer = 0;  // re-armed at every swap
    int swaps = 0;
    std::vector<int> storedFrames;      // TrailEffect().history.storedFrames at each swap
    std::function<void(int)> afterSwap;  // the swap's number, from 1
    bool safetyNetUsed = false;
};

SwapLog g_swaps;

void CALLBACK SafetyTimer(HWND, UINT, UINT_PTR, DWORD);

BOOL WINAPI CountingSwap(HDC dc)
{
    ++g_swaps.swaps;
    g_swaps.storedFrames.push_back(TrailEffect().history.storedFrames);
    if (g_swaps.safetyTimer)
        SetTimer(nullptr, g_swaps.safetyTimer, kSafetyMs, SafetyTimer);
    if (g_swaps.afterSwap)
        g_swaps.afterSwap(g_swaps.swaps);
    if (g_swaps.swaps == kSafetySwaps) {
        g_swaps.safetyNetUsed = true;
        PostQuitMessage(0);
    }
    return SwapBuffers(dc);
}

void CALLBACK SafetyTimer(HWND, UINT, UINT_PTR, DWORD)
{
    g_swaps.safetyNetUsed = true;
    PostQuitMessage(0);
}

void Post(UINT message, WPARAM wParam, LPARAM lParam = 1)
{
    PostMessageA(EffectHost().window, message, wParam, lParam);
}

class DemoLoopTest : public testing::Test {
protected:
    void SetUp() override
    {
        ChangeDisplaySettingsA(nullptr, 0);  // in case an earlier test died in another mode
        desktop_ = CurrentDisplayMode();
        cursor_ = CursorDisplayCount();
        EffectCalls() = RealEffectCalls();
        g_swaps = {};
        safetyTimer_ = SetTimer(nullptr, 0, kSafetyMs, SafetyTimer);
        g_swaps.safetyTimer = safetyTimer_;
    }

    void TearDown() override
    {
        if (safetyTimer_)
            KillTimer(nullptr, safetyTimer_);
        const EffectHostState& host = EffectHost();
        if (host.window || host.deviceContext || host.renderContext) {
            MessageBoxWatcher answerAny;  // a failing test's close must not wait for a click
            CloseEffectWindow();
        }
        EffectCalls() = RealEffectCalls();
        g_swaps = {};
        UnregisterClassA(kClassName, GetModuleHandleA(nullptr));
        ChangeDisplaySettingsA(nullptr, 0);
    }

    Watchdog watchdog_{120000};
    UINT_PTR safetyTimer_ = 0;
    DisplayMode desktop_;
    int cursor_ = 0;
};

// The window open as the program opens it, with nothing drawn yet.
class OpenDemoLoopTest : public DemoLoopTest {
protected:
    void SetUp() override
    {
        DemoLoopTest::SetUp();
        ASSERT_TRUE(OpenEffectWindow(kSaverTitle, kDemoMode.width, kDemoMode.height, kDemoMode.bits, true));
        window_ = EffectHost().window;
        PumpMessages(100);  // the opening's own messages, activation included
        ASSERT_TRUE(EffectHost().active);
        ASSERT_EQ(TrailEffect().history.storedFrames, 0);
        EffectCalls().swapBuffers = CountingSwap;
    }

    HWND window_ = nullptr;
};

struct EscapeCase {
    const char* name;
    bool minimised;
    int escapeAfterSwap;  // 0: down before the loop starts
    int storedFrames;
    int swaps;
};

void PrintTo(const EscapeCase& row, std::ostream* out)
{
    *out << row.name;
}

class EscapeTest : public OpenDemoLoopTest, public testing::WithParamInterface<EscapeCase> {};

// Active: the pass that sees Escape draws a frame (storedFrames one ahead of
// the swaps) and does not swap it.
const EscapeCase kEscapeCases[] = {
    {"WhileActive", false, 3, 4, 3},
    {"WhileMinimised", true, 3, 0, 3},
    {"DownBeforeTheLoop", false, 0, 1, 0},
    {"DownBeforeTheLoopWhileMinimised", true, 0, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Escape, EscapeTest, testing::ValuesIn(kEscapeCases),
                         [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

TEST_P(EscapeTest, EndsTheLoopAndTheLastFrameIsNotSwapped)
{
    const EscapeCase& row = GetParam();
    if (row.minimised)
        SendMessageA(window_, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
    if (row.escapeAfterSwap == 0) {
        SendMessageA(window_, WM_KEYDOWN, VK_ESCAPE, 1);
    } else {
        g_swaps.afterSwap = [&row](int swap) {
            if (swap == row.escapeAfterSwap)
                Post(WM_KEYDOWN, VK_ESCAPE);
        };
    }

    RunDemoLoop();

    EXPECT_FALSE(g_swaps.safetyNetUsed) << "Escape did not end the loop";
    EXPECT_EQ(g_swaps.swaps, row.swaps);
    EXPECT_EQ(TrailEffect().history.storedFrames, row.storedFrames);
    EXPECT_TRUE(IsWindow(window_)) << "the loop leaves the window to CloseEffectWindow";
}

TEST_F(OpenDemoLoopTest, ClosingTheWindowEndsTheLoopThroughTheQuitMessage)
{
    g_swaps.afterSwap = [](int swap) {
        if (swap == 3)
            Post(WM_CLOSE, 0, 0);
    };

    RunDemoLoop();

    EXPECT_FALSE(g_swaps.safetyNetUsed) << "closing the window did not end the loop";
    EXPECT_EQ(g_swaps.swaps, 3);
    EXPECT_EQ(TrailEffect().history.storedFrames, 3) << "no frame is drawn after the close";
    EXPECT_TRUE(IsWindow(window_)) << "the window stays until CloseEffectWindow";
    EXPECT_EQ(EffectHost().window, window_);
    MSG quit;
    EXPECT_FALSE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "the loop took the quit message";
}

TEST_F(OpenDemoLoopTest, WhileMinimisedSwapsWithoutDrawingThenContinuesWhereItStopped)
{
    g_swaps.afterSwap = [](int swap) {
        if (swap == 2)
            Post(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
        if (swap == 12)
            Post(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
        if (swap == 15)
            Post(WM_KEYDOWN, VK_ESCAPE);
    };

    RunDemoLoop();

    EXPECT_FALSE(g_swaps.safetyNetUsed);
    const std::vector<int> storedAtSwap = {1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 4, 5};
    EXPECT_EQ(g_swaps.storedFrames, storedAtSwap);
    EXPECT_EQ(TrailEffect().history.storedFrames, 6);

    // Six drawn frames moved the heads six steps from their seeds: none
    // while minimised.
    TrailHeads expected;
    TrailRandom random;
    SeedHeads(expected, random);
    for (int frame = 0; frame < 6; ++frame)
        SimulationPass(expected);
    EXPECT_EQ(std::memcmp(&expected, &TrailEffect().heads, sizeof(expected)), 0)
        << "head 0 at x " << TrailEffect().heads.posX[0] << ", expected " << expected.posX[0];
}

TEST_F(OpenDemoLoopTest, OtherKeysHeldDoNotEndTheLoop)
{
    g_swaps.afterSwap = [](int swap) {
        if (swap == 1) {
            Post(WM_KEYDOWN, 'A');
            Post(WM_KEYDOWN, VK_SPACE);
            Post(WM_KEYDOWN, VK_RETURN);
            Post(WM_KEYDOWN, 0x100 + VK_ESCAPE);  // not a key code: no entry of its own
            Post(WM_SYSKEYDOWN, VK_ESCAPE);       // system keys are not recorded
        }
        if (swap == 20)
            Post(WM_KEYDOWN, VK_ESCAPE);
    };

    RunDemoLoop();

    EXPECT_FALSE(g_swaps.safetyNetUsed);
    EXPECT_EQ(g_swaps.swaps, 20) << "the loop ended before Escape";
    EXPECT_EQ(TrailEffect().history.storedFrames, 21);
    const EffectHostState& host = EffectHost();
    EXPECT_EQ(host.keyDown['A'], 1) << "the keys were taken and are still held";
    EXPECT_EQ(host.keyDown[VK_SPACE], 1);
    EXPECT_EQ(host.keyDown[VK_RETURN], 1);
}

// The demo as the program entry runs it: open, loop, close.
TEST_F(DemoLoopTest, TrailDemoRunsFullScreenUntilEscapeThenCloses)
{
    EffectCalls().swapBuffers = CountingSwap;
    std::string title;
    DisplayMode mode;
    bool fullScreen = false;
    g_swaps.afterSwap = [&](int swap) {
        if (swap == 1) {
            char text[64] = {};
            GetWindowTextA(EffectHost().window, text, sizeof(text));
            title = text;
            mode = CurrentDisplayMode();
            fullScreen = EffectHost().fullScreen;
        }
        if (swap == 3)
            Post(WM_KEYDOWN, VK_ESCAPE);
    };

    EXPECT_TRUE(RunTrailDemo());

    EXPECT_FALSE(g_swaps.safetyNetUsed);
    EXPECT_EQ(g_swaps.swaps, 3);
    EXPECT_EQ(title, "Tobren's Vintrelle Screen Saver");
    EXPECT_EQ(mode, kDemoMode);
    EXPECT_TRUE(fullScreen);
    // Closed: display and cursor back, no handles.
    EXPECT_EQ(FindWindowA(kClassName, nullptr), nullptr);
    EXPECT_EQ(EffectHost().window, nullptr);
    EXPECT_EQ(EffectHost().renderContext, nullptr);
    EXPECT_EQ(CurrentDisplayMode(), desktop_);
    EXPECT_EQ(CursorDisplayCount(), cursor_);
}

TEST_F(DemoLoopTest, TrailDemoReportsAWindowThatCannotBeOpened)
{
    WNDCLASSA taken = {};
    taken.lpfnWndProc = DefWindowProcA;
    taken.hInstance = GetModuleHandleA(nullptr);
    taken.lpszClassName = kClassName;
    ASSERT_NE(RegisterClassA(&taken), 0);
    EffectCalls().swapBuffers = CountingSwap;
    MessageBoxWatcher boxes;

    EXPECT_FALSE(RunTrailDemo());

    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(boxes.Seen()[0].text, "Failed To Register The Window Class.");
    EXPECT_EQ(g_swaps.swaps, 0);
}

}  // namespace
