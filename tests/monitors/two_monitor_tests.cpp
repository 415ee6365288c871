// A desk of two monitors of different sizes side by side, as Wine reports
// the bed's two X heads: a 1024 x 768 primary at 0,0 and an 800 x 600
// monitor to its right at 1024,0. The saver must cover both, and input on
// either must reach it; the hot-corner agent must act at every corner where
// the pointer stops, on both monitors, and at none it passes through.
#include "corners/agent_protocol.h"
#include "framework/framework_state.h"
#include "framework/mode_callbacks.h"
#include "framework/saver_windows.h"
#include "framework/zorvik.h"
#include "passwords/fake_components.h"
#include "support/fake_saver.h"
#include "support/framework_prefs.h"
#include "support/program_run.h"
#include "support/registry_value.h"
#include "support/scratch_folder.h"
#include "support/screen_picture.h"
#include "support/test_constants.h"
#include "support/win32_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace testbed;

constexpr RECT kPrimary = {0, 0, 1024, 768};
constexpr RECT kSecond = {1024, 0, 1824, 600};
constexpr POINT kOnPrimary = {300, 300};
constexpr POINT kOnSecond = {1424, 300};
constexpr DWORD kWaitMs = 10000;  // for anything a program does: far beyond what it takes
constexpr DWORD kThreshold = 40;  // the saver's mouse threshold where moves count

std::string Describe(const RECT& rect)
{
    return std::to_string(rect.left) + "," + std::to_string(rect.top) + "-" + std::to_string(rect.right) + "," +
           std::to_string(rect.bottom);
}

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoA(monitor, &info))
        reinterpret_cast<std::vector<std::string>*>(list)->push_back(Describe(info.rcMonitor));
    return TRUE;
}

std::vector<std::string> Monitors()
{
    std::vector<std::string> monitors;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

bool WaitUntil(const std::function<bool()>& condition, DWORD capMs = kWaitMs)
{
    return PumpMessagesUntil(condition, capMs);
}

// The pointer put at `at` with input the system counts as the user's, as a
// hand moves it: under a low-level mouse hook (the agent's) Wine drops an
// injected absolute move, so the pointer is put and then nudged by nothing.
void PointerTo(POINT at)
{
    SetCursorPos(at.x, at.y);
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_MOVE;
    SendInput(1, &input, sizeof input);
}

// Until the pointer reads `at`: a late event of a busy display server may
// put it back where it was, and like a hand the test puts it again.
bool PointerSettlesAt(POINT at)
{
    PointerTo(at);
    return WaitUntil([&] {
        POINT now{};
        GetCursorPos(&now);
        if (now.x == at.x && now.y == at.y)
            return true;
        PointerTo(at);
        return false;
    });
}

void Click(DWORD down, DWORD up)
{
    INPUT input[2]{};
    input[0].type = INPUT_MOUSE;
    input[0].mi.dwFlags = down;
    input[1].type = INPUT_MOUSE;
    input[1].mi.dwFlags = up;
    SendInput(2, input, sizeof(INPUT));
}

// Every test stands on the bed's desk; anything else would test nothing.
class TwoMonitorTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(Monitors(), (std::vector<std::string>{Describe(kPrimary), Describe(kSecond)}))
            << "not the two-monitor bed";
        ASSERT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 1824);
        ASSERT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), 768);
    }
};

// The agent's tests come first: once a saver window has been over both
// monitors and gone, Wine on this bed keeps the pointer out of the primary's
// part beside the second monitor's width (a move to 1023,767 ends at 799,767)
// until its server starts again, and the bed is new for each run of the suite.

// --- The hot-corner agent -----------------------------------------------------------

// Where the pointer stops on this desk, and where it passes on.
struct CornerSpot {
    const char* name;
    POINT at;
    LONG corner;  // the corner that acts there, or -1
};

const CornerSpot kHardCorners[] = {
    {"primary top-left", {0, 0}, 0},
    {"primary bottom-right", {1023, 767}, 2},  // the second monitor is shorter
    {"primary bottom-left", {0, 767}, 3},
    {"second top-right", {1823, 0}, 1},
    {"second bottom-right", {1823, 599}, 2},
};
const CornerSpot kPassedCorners[] = {
    {"primary top-right", {1023, 0}, -1},
    {"second top-left", {1024, 0}, -1},
    {"second bottom-left", {1024, 599}, -1},
};

class AgentOnTwoMonitorsTest : public TwoMonitorTest {
protected:
    AgentOnTwoMonitorsTest()
        : corners_(kSaversKey, "Mouse Corners"),
          saver_(kDesktopKey, "SCRNSAVE.EXE"),
          dwell_(kAgentKey, corners::kDwellValue),
          fullScreen_(kAgentKey, corners::kFullScreenValue)
    {
    }

    void SetUp() override
    {
        TwoMonitorTest::SetUp();
        for (Kept& variable : temp_) {
            char value[MAX_PATH] = {};
            variable.value = GetEnvironmentVariableA(variable.name, value, MAX_PATH) ? value : "";
        }
        scratch_ = std::make_unique<ScratchFolder>("two_monitors");
        ASSERT_TRUE(scratch_->Made());
        // The agent inherits these: its log and the fake saver's record land there.
        for (const Kept& variable : temp_)
            SetEnvironmentVariableA(variable.name, scratch_->Path().c_str());
        saverLog_ = scratch_->Path() + "\\saver.log";
        SetEnvironmentVariableA(fake_saver::kLogVariable, saverLog_.c_str());
        SetEnvironmentVariableA(fake_saver::kHoldVariable, nullptr);
        const std::string fake = BesideProgram("fake_saver.exe");
        ASSERT_TRUE(saver_.Set(REG_SZ, fake.c_str(), static_cast<DWORD>(fake.size() + 1)));
        ASSERT_TRUE(corners_.Set(REG_SZ, "YYYY", 5));
        dwell_.Remove();
        fullScreen_.Remove();
        ASSERT_TRUE(PointerSettlesAt(kOnPrimary));
        agent_ = std::make_unique<ProgramRun>(BesideProgram("hovlen.exe"));
        ASSERT_TRUE(agent_->Started());
        ASSERT_TRUE(WaitUntil([&] {
            window_ = FindWindowA(corners::kAgentClass, nullptr);
            return window_ && Status(corners::kStatusReloads) >= 1;
        })) << "the agent's window did not come";
    }

    void TearDown() override
    {
        if (agent_) {
            RunToEnd(BesideProgram("hovlen.exe"), "/exit", kWaitMs);
            agent_->WaitForExit(kWaitMs);
        }
        for (const Kept& variable : temp_)
            SetEnvironmentVariableA(variable.name, variable.value.empty() ? nullptr : variable.value.c_str());
    }

    static std::string Front()
    {
        HWND front = GetForegroundWindow();
        if (!front)
            return "nothing";
        RECT rect{};
        GetWindowRect(front, &rect);
        return "\"" + ClassOf(front) + "\" \"" + TitleOf(front) + "\" " + Describe(rect) + " of process " +
               std::to_string(ProcessOf(front));
    }
    // What the agent has seen, for a failure's message.
    std::string Seen() const
    {
        POINT at{};
        GetCursorPos(&at);
        return " (pointer at " + std::to_string(at.x) + "," + std::to_string(at.y) + "; the agent's corner " +
               std::to_string(Status(corners::kStatusCorner)) + ", arrivals " +
               std::to_string(Status(corners::kStatusArrivals)) + ", dwells " +
               std::to_string(Status(corners::kStatusDwells)) + ", starts " +
               std::to_string(Status(corners::kStatusStarts)) + "; in front " + Front() + ")";
    }

    LONG Status(WPARAM which) const
    {
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutA(window_, corners::kStatusMessage, which, 0, SMTO_ABORTIFHUNG, kWaitMs, &answer))
            return -1000;
        return static_cast<LONG>(answer);
    }

    // The pointer at `spot`, until the agent has looked at it there: it sees
    // the corner (a hook thread may miss an event of a resting pointer, so
    // the pointer trembles now and then, as a hand's does), or, where no
    // corner is, has looked since the pointer arrived.
    void Visit(const CornerSpot& spot)
    {
        ASSERT_TRUE(PointerSettlesAt(spot.at)) << spot.name;
        const LONG looks = Status(corners::kStatusLooks);
        DWORD lastPut = GetTickCount();
        ASSERT_TRUE(WaitUntil([&] {
            if (Status(corners::kStatusLooks) > looks && Status(corners::kStatusCorner) == spot.corner)
                return true;
            if (GetTickCount() - lastPut >= 1000) {
                PointerTo(spot.at);
                lastPut = GetTickCount();
            }
            return false;
        })) << "the agent did not look at the pointer at the " << spot.name << " corner and see corner "
            << spot.corner << Seen();
    }

    // Away to the middle of the primary, and the last saver started gone.
    void Leave()
    {
        ASSERT_TRUE(PointerSettlesAt(kOnPrimary));
        ASSERT_TRUE(WaitUntil([&] { return Status(corners::kStatusSaverRuns) == 0; })) << "the saver did not end";
    }

    KeptRegistryValue corners_;
    KeptRegistryValue saver_;
    KeptRegistryValue dwell_;
    KeptRegistryValue fullScreen_;
    struct Kept {
        const char* name;
        std::string value;
    };
    Kept temp_[2] = {{"TMP", {}}, {"TEMP", {}}};  // the folders for temporary files, as they were
    std::unique_ptr<ScratchFolder> scratch_;
    std::string saverLog_;
    std::unique_ptr<ProgramRun> agent_;
    HWND window_ = nullptr;
};

TEST_F(AgentOnTwoMonitorsTest, NowCornersActAtEveryHardCornerOfBothMonitorsAndAtNoneThePointerPasses)
{
    LONG starts = 0;
    for (const CornerSpot& spot : kHardCorners) {
        Visit(spot);
        ASSERT_TRUE(WaitUntil([&] { return Status(corners::kStatusStarts) == starts + 1; }))
            << "no start at the " << spot.name << " corner" << Seen();
        ++starts;
        Leave();
    }
    // Where the pointer goes on into the other monitor the agent sees no
    // corner, so no visit begins and no dwell can end in a start.
    const LONG arrivals = Status(corners::kStatusArrivals);
    for (const CornerSpot& spot : kPassedCorners) {
        Visit(spot);
        Leave();
    }
    EXPECT_EQ(Status(corners::kStatusArrivals), arrivals);
    EXPECT_EQ(Status(corners::kStatusStarts), starts);
    EXPECT_EQ(fake_saver::ArgumentLines(saverLog_), std::vector<std::string>(starts, "/s"));
}

// A window of another program that covers the second monitor is a
// full-screen program in front: Now corners wait on both monitors, and act
// again once it has gone.
TEST_F(AgentOnTwoMonitorsTest, AFullScreenWindowOnTheSecondMonitorHoldsTheNowCorners)
{
    auto front = std::make_unique<TestWindow>(kSecond.left, kSecond.top, kSecond.right - kSecond.left,
                                              kSecond.bottom - kSecond.top);
    SetForegroundWindow(front->Get());
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == front->Get(); }));
    const CornerSpot held[] = {kHardCorners[0], kHardCorners[4]};
    for (const CornerSpot& spot : held) {
        const LONG dwells = Status(corners::kStatusDwells);
        Visit(spot);
        ASSERT_TRUE(WaitUntil([&] { return Status(corners::kStatusDwells) > dwells; })) << spot.name;
        EXPECT_EQ(Status(corners::kStatusStarts), 0) << "a start at the " << spot.name << " corner";
        Leave();
    }
    front.reset();
    Visit(kHardCorners[4]);
    EXPECT_TRUE(WaitUntil([&] { return Status(corners::kStatusStarts) == 1; })) << "no start once the window went";
}

// --- The saver --------------------------------------------------------------------

// A picture of both monitors for the record, where the suite keeps them.
void TakePicture(const char* name)
{
    char directory[MAX_PATH] = {};
    if (GetEnvironmentVariableA("VINTRELLE_SCREENSHOT_DIR", directory, MAX_PATH) == 0)
        return;
    const RECT desk = {0, 0, kSecond.right, kPrimary.bottom};
    EXPECT_TRUE(TakeScreenPicture(desk).SavePng(std::string(directory) + "\\" + name));
}

// The program as the system starts it: its demo first, which on this desk
// cannot change the display mode and asks to go on in a window, then the saver.
TEST_F(TwoMonitorTest, TheProgramsSaverCoversBothMonitorsAndAMoveOntoTheSecondEndsIt)
{
    const KeptRegistryValue threshold(kSaversKey, "Mouse Threshold");
    const KeptRegistryValue noPassword(kDesktopKey, kUsePasswordValue);
    ASSERT_TRUE(threshold.SetNumber(kThreshold) && noPassword.SetNumber(0));
    ASSERT_TRUE(PointerSettlesAt(kOnPrimary));
    ProgramRun run(BesideProgram("..\\..\\") + VINTRELLE_PROGRAM, "/s");
    ASSERT_TRUE(run.Started());

    const HWND question = run.WaitForWindow(kDialogClass, "Zelk GL");
    ASSERT_NE(question, nullptr) << "the demo did not ask to go on in a window";
    SendMessageA(GetDlgItem(question, IDYES), BM_CLICK, 0, 0);
    const HWND effect = run.WaitForWindow(kEffectClass, kEffectTitle);
    ASSERT_NE(effect, nullptr) << "no demo window";
    ASSERT_TRUE(run.PressKeyIn(effect, VK_ESCAPE));

    const HWND saver = run.WaitForWindow(kSaverClass, kSaverTitle);
    ASSERT_NE(saver, nullptr) << "no saver window";
    RECT covered{};
    GetWindowRect(saver, &covered);
    EXPECT_EQ(Describe(covered), "0,0-1824,768");
    // Whatever lies under it on either monitor, the saver is what a point finds.
    const POINT points[] = {{0, 0},        {1023, 767},   {kSecond.left, 0}, kOnSecond,
                            {1823, 0},     {1823, 599},   {kSecond.left, 599}};
    for (const POINT point : points)
        EXPECT_EQ(WindowFromPoint(point), saver) << "at " << point.x << "," << point.y;
    TakePicture("two_monitors_saver.png");

    EXPECT_TRUE(run.StillRunningAfter(kStaysMs)) << "the saver ended by itself";
    ASSERT_TRUE(PointerSettlesAt(kOnSecond));
    EXPECT_EQ(run.WaitForExit(), std::optional<DWORD>(2)) << "a move onto the second monitor did not end the saver";
}

// The saver made in this process, as the main entry makes it, around a
// procedure that notes the clicks it hears.
std::vector<POINT> g_clicks;

LRESULT CALLBACK NotingSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONDOWN) {
        POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ClientToScreen(window, &at);
        g_clicks.push_back(at);
    }
    return DefSaverProc(window, message, wParam, lParam);
}

class SaverOnTwoMonitorsTest : public TwoMonitorTest {
protected:
    void SetUp() override
    {
        TwoMonitorTest::SetUp();
        Framework().clientInstance = GetModuleHandleA(nullptr);
        EnsureStarted();
        RegisterSaverClass(kSaverClassName, NotingSaverProc, GetModuleHandleA(nullptr), BLACK_BRUSH);
        Callbacks().MakeSaver = MainMakeSaver;
        g_clicks.clear();
    }
    void TearDown() override
    {
        if (IsWindow(saver_))
            DestroyWindow(saver_);
    }

    HWND saver_ = nullptr;
};

// A password-protected saver: a click on the second monitor is heard and asks
// for the password, and a wrong one keeps the saver, so the second monitor's
// contents stay hidden.
TEST_F(SaverOnTwoMonitorsTest, WithAPasswordAClickOnTheSecondMonitorAsksAndTheSaverStays)
{
    const KeptRegistryValue threshold(kSaversKey, "Mouse Threshold");
    const KeptRegistryValue delay(kSaversKey, "Password Delay");
    const KeptRegistryValue usePassword(kDesktopKey, kUsePasswordValue);
    ASSERT_TRUE(threshold.SetNumber(kKeyboardOnly) && delay.SetNumber(0) && usePassword.SetNumber(1));
    // The fake password component under its system name, gone again whatever happens.
    struct PlacedFake {
        std::string path = BesideProgram("PASSWORD.CPL");
        bool placed = CopyFileA(BesideProgram(FAKE_PASSWORD_CPL_FILE).c_str(), path.c_str(), FALSE) != FALSE;
        ~PlacedFake()
        {
            SetEnvironmentVariableA(FAKE_VERIFY_ANSWER, nullptr);
            if (placed)
                DeleteFileA(path.c_str());
        }
    } fake;
    ASSERT_TRUE(fake.placed);
    SetEnvironmentVariableA(FAKE_VERIFY_ANSWER, "0");
    SetEnvironmentVariableA(FAKE_VERIFY_WINDOW, nullptr);

    ASSERT_TRUE(PointerSettlesAt(kOnPrimary));
    saver_ = MainMakeSaver();
    ASSERT_NE(saver_, nullptr);
    SetForegroundWindow(saver_);
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == saver_; }));
    ASSERT_TRUE(PointerSettlesAt(kOnSecond));  // moves do not count here: only the click
    Click(MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);

    char asked[32] = {};
    EXPECT_TRUE(WaitUntil([&] { return GetEnvironmentVariableA(FAKE_VERIFY_WINDOW, asked, sizeof asked) > 0; }))
        << "no password question";
    ASSERT_FALSE(g_clicks.empty()) << "the saver did not hear the click";
    EXPECT_EQ(g_clicks.front().x, kOnSecond.x);
    EXPECT_EQ(g_clicks.front().y, kOnSecond.y);
    EXPECT_EQ(std::strtoull(asked, nullptr, 16), reinterpret_cast<UINT_PTR>(saver_)) << "asked for another window";
    PumpMessages(200);
    EXPECT_TRUE(IsWindow(saver_)) << "a wrong password ended the saver";
    DestroyWindow(saver_);
}

}  // namespace
