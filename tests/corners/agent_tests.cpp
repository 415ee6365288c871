// The hot-corner agent hovlen.exe and Hovlen.dll, run for real beside this
// test program: real pointer moves on the Wine desktop, the real registry of
// the test prefix, a fake screensaver that records how it was started, and
// the General page in a running configuration sheet.
#include "config/config_dialog.h"
#include "config/general_page.h"
#include "config/settings_names.h"
#include "config/desktop_values.h"
#include "corners/agent_protocol.h"
#include "corners/corner_logic.h"
#include "corners/settings_window.h"
#include "config/monitor_control.h"
#include "framework/framework_state.h"
#include "framework/mode_callbacks.h"
#include "framework/owned.h"
#include "resources/zorvik_res.h"
#include "support/fake_saver.h"
#include "support/named_rows.h"
#include "support/program_run.h"
#include "support/registry_value.h"
#include "support/scratch_folder.h"
#include "support/screen_picture.h"
#include "support/test_constants.h"
#include "support/win32_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <prsht.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace corners;
using named_rows::PrintTo;
using named_rows::RowName;

constexpr DWORD kWaitMs = 10000;      // for anything the agent does: far beyond what it takes
constexpr DWORD kWatchdogMs = 120000;
constexpr DWORD kTrembleMs = 1000;    // a pointer at rest is put again this often until the agent sees it
constexpr LONG kNone = -1;

using LibraryCall = LONG(WINAPI*)();

// Waits until `condition` holds, pumping this thread's messages, for at most `capMs`.
bool WaitUntil(const std::function<bool()>& condition, DWORD capMs = kWaitMs)
{
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > capMs)
            return condition();
        PumpMessages(10);
    }
    return true;
}

// Runs a program beside this one to its end and answers its exit code (-1
// when it did not start or did not end).
int RunBeside(const char* program, const std::string& arguments)
{
    return static_cast<int>(RunToEnd(BesideProgram(program), arguments, kWaitMs).value_or(static_cast<DWORD>(-1)));
}

// One exported call of Hovlen.dll, loaded and freed around it as the General page does.
LONG CallLibrary(const char* exportName)
{
    HMODULE library = LoadLibraryA(BesideProgram("Hovlen.dll").c_str());
    if (!library)
        return -100;
    const auto call = reinterpret_cast<LibraryCall>(reinterpret_cast<void*>(GetProcAddress(library, exportName)));
    const LONG answer = call ? call() : -200;
    FreeLibrary(library);
    return answer;
}

DWORD LastInputTick()
{
    LASTINPUTINFO info{};
    info.cbSize = sizeof info;
    GetLastInputInfo(&info);
    return info.dwTime;
}

std::string ReadDesktopValue(const char* name)
{
    char data[64] = {};
    DWORD size = sizeof data - 1;
    DWORD type = REG_NONE;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, testbed::kDesktopKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return "(no key)";
    const LONG read = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS ? std::to_string(type) + ":" + std::string(data, size) : "(missing)";
}

std::vector<std::string> FileLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

// Input as a hand gives it. Under the agent's mouse hook an injected
// absolute move is dropped, so the pointer is put and then nudged by nothing.
void Key(WORD key)
{
    INPUT input[2]{};
    input[0].type = INPUT_KEYBOARD;
    input[0].ki.wVk = key;
    input[1] = input[0];
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof(INPUT));
}

void KeyWithAlt(WORD key)
{
    INPUT input[4]{};
    for (INPUT& one : input)
        one.type = INPUT_KEYBOARD;
    input[0].ki.wVk = VK_MENU;
    input[1].ki.wVk = key;
    input[2].ki.wVk = key;
    input[2].ki.dwFlags = KEYEVENTF_KEYUP;
    input[3].ki.wVk = VK_MENU;
    input[3].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(4, input, sizeof(INPUT));
}

// The pointer put at `at`, with input that the agent's mouse hook hears.
void PointerTo(POINT at)
{
    SetCursorPos(at.x, at.y);
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_MOVE;
    SendInput(1, &input, sizeof input);
}

bool ClickAt(POINT at)
{
    PointerTo(at);
    if (!WaitUntil([&] {
            POINT now{};
            GetCursorPos(&now);
            if (now.x == at.x && now.y == at.y)
                return true;
            PointerTo(at);
            return false;
        }))
        return false;
    INPUT input[3]{};
    input[1].type = INPUT_MOUSE;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[2].type = INPUT_MOUSE;
    input[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    return SendInput(2, input + 1, sizeof(INPUT)) == 2;
}

// The middle of a child window, or of a rectangle of its client area, on the screen.
POINT MiddleOf(HWND window, const RECT* part = nullptr)
{
    RECT area{};
    if (part)
        area = *part;
    else
        GetClientRect(window, &area);
    POINT middle{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    ClientToScreen(window, &middle);
    return middle;
}

struct Screen {
    int width = GetSystemMetrics(SM_CXSCREEN);
    int height = GetSystemMetrics(SM_CYSCREEN);
    POINT Corner(int corner) const
    {
        switch (corner) {
        case 0: return {0, 0};
        case 1: return {width - 1, 0};
        case 2: return {width - 1, height - 1};
        case 3: return {0, height - 1};
        default: return {width / 2, height / 2};
        }
    }
};

// A plain window of this test, in front: full screen or small.
class FrontWindow {
public:
    explicit FrontWindow(bool fullScreen)
    {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        windowClass.lpszClassName = "HovlenTestFront";
        RegisterClassA(&windowClass);
        const Screen screen;
        window_ = fullScreen ? CreateWindowExA(0, "HovlenTestFront", "Full screen", WS_POPUP | WS_VISIBLE, 0, 0,
                                               screen.width, screen.height, nullptr, nullptr, windowClass.hInstance,
                                               nullptr)
                             : CreateWindowExA(0, "HovlenTestFront", "Small", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 200,
                                               200, 300, 200, nullptr, nullptr, windowClass.hInstance, nullptr);
        SetForegroundWindow(window_);
    }
    ~FrontWindow()
    {
        if (window_)
            DestroyWindow(window_);
    }
    FrontWindow(const FrontWindow&) = delete;
    FrontWindow& operator=(const FrontWindow&) = delete;
    bool InFront() const { return window_ && GetForegroundWindow() == window_; }

private:
    HWND window_ = nullptr;
};

class AgentTest : public testing::Test {
protected:
    AgentTest()
        : corners_(testbed::kSaversKey, ZORVIK_CORNERS_VALUE),
          saver_(testbed::kDesktopKey, desktop::kSaverValue),
          dwell_(testbed::kAgentKey, kDwellValue),
          fullScreen_(testbed::kAgentKey, kFullScreenValue)
    {
    }

    void SetUp() override
    {
        watchdog_ = std::make_unique<Watchdog>(kWatchdogMs);
        scratchFolder_ = std::make_unique<ScratchFolder>("hovlen_test");
        ASSERT_TRUE(scratchFolder_->Made());
        scratch_ = scratchFolder_->Path();
        // The agent inherits these: its log and the fake's record land here.
        SetEnvironmentVariableA("TMP", scratch_.c_str());
        SetEnvironmentVariableA("TEMP", scratch_.c_str());
        saverLog_ = scratch_ + "\\saver.log";
        agentLog_ = scratch_ + "\\" + kLogFileName;
        SetEnvironmentVariableA(fake_saver::kLogVariable, saverLog_.c_str());
        SetEnvironmentVariableA(fake_saver::kHoldVariable, nullptr);
        RunBeside("hovlen.exe", "/exit");  // one left over by an earlier test that failed
        SetCorners("----");
        ChooseSaver(BesideProgram("fake_saver.exe"));
        dwell_.Remove();
        fullScreen_.Remove();
        PutPointer(kNone);
    }

    void TearDown() override
    {
        StopAgent();
        if (HANDLE quit = OpenEventA(EVENT_MODIFY_STATE, FALSE, fake_saver::kQuitEvent)) {
            SetEvent(quit);
            CloseHandle(quit);
        }
        scratchFolder_.reset();
    }

    void SetCorners(const std::string& text) const
    {
        corners_.Set(REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
    }
    void ChooseSaver(const std::string& path) const
    {
        saver_.Set(REG_SZ, path.c_str(), static_cast<DWORD>(path.size() + 1));
    }

    // Starts hovlen.exe (with `arguments`, in `folder`) and waits until its
    // window answers, with the settings read.
    void StartAgent(const std::string& arguments = {}, const std::string& folder = {})
    {
        agentProcess_ = std::make_unique<ProgramRun>(BesideProgram("hovlen.exe"), arguments, folder);
        ASSERT_TRUE(agentProcess_->Started());
        ASSERT_TRUE(WaitUntil([&] {
            agent_ = FindProcessWindow(agentProcess_->Id(), kAgentClass, nullptr);
            return agent_ && Status(kStatusReloads) >= 1;
        })) << "the agent's window did not come";
    }

    // Ends the agent through "/exit"; answers its exit code.
    int StopAgent()
    {
        if (!agentProcess_)
            return -1;
        const int exitCode = RunBeside("hovlen.exe", "/exit");
        // Ended by force when it did not go.
        const DWORD code = agentProcess_->WaitForExit(kWaitMs).value_or(static_cast<DWORD>(-1));
        agentProcess_.reset();
        agent_ = nullptr;
        EXPECT_EQ(code, static_cast<DWORD>(kExitOk)) << "the agent's own exit code";
        return exitCode;
    }

    LONG Status(Status which) const
    {
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutA(agent_, kStatusMessage, which, 0, SMTO_ABORTIFHUNG, kWaitMs, &answer))
            return -1000;
        return static_cast<LONG>(answer);
    }

    // Moves the pointer to a corner of the screen (kNone: the middle), waits
    // until it is there and, with an agent, until the agent has seen it there.
    void PutPointer(LONG corner)
    {
        const POINT target = Screen().Corner(static_cast<int>(corner));
        PointerTo(target);
        // A late event of a busy display server may put the pointer back
        // where it was: like a hand, the test puts it again.
        const auto there = [&] {
            POINT now{};
            GetCursorPos(&now);
            if (now.x == target.x && now.y == target.y)
                return true;
            PointerTo(target);
            return false;
        };
        ASSERT_TRUE(WaitUntil(there)) << "the pointer did not settle at " << target.x << "," << target.y;
        if (agent_) {
            // A slow hook thread can miss one event: the system skips a
            // low-level hook that does not answer in time. A hand at rest
            // still trembles now and then, and so does the test's.
            DWORD lastPut = GetTickCount();
            const auto seen = [&] {
                if (!there())
                    return false;
                if (Status(kStatusCorner) == corner)
                    return true;
                if (GetTickCount() - lastPut >= kTrembleMs) {
                    PointerTo(target);
                    lastPut = GetTickCount();
                }
                return false;
            };
            ASSERT_TRUE(WaitUntil(seen)) << "the agent did not see the pointer in corner " << corner;
        }
    }

    // A visit to `corner` until the agent counts its dwell, and back to the middle.
    void VisitForTheDwell(LONG corner)
    {
        const LONG dwells = Status(kStatusDwells);
        PutPointer(corner);
        ASSERT_TRUE(WaitUntil([&] { return Status(kStatusDwells) > dwells; }));
        PutPointer(kNone);
    }

    // A saver the agent started ends in its own time; until then the agent
    // rightly does nothing.
    void WaitForTheSaverToEnd() const
    {
        ASSERT_TRUE(WaitUntil([&] { return Status(kStatusSaverRuns) == 0; })) << "the saver did not end";
    }

    // The texts of the agent's log, without their times.
    std::vector<std::string> LogTexts() const
    {
        std::vector<std::string> texts;
        for (const std::string& line : FileLines(agentLog_)) {
            const size_t at = line.find("hovlen: ");
            texts.push_back(at == std::string::npos ? line : line.substr(at + 8));
        }
        return texts;
    }

    // Every message the agent was posted before this call has been taken:
    // one more is posted, and its effect awaited.
    void AgentTookItsQueue() const
    {
        const LONG reloads = Status(kStatusReloads);
        PostMessageA(agent_, kReloadMessage, 0, 0);
        ASSERT_TRUE(WaitUntil([&] { return Status(kStatusReloads) > reloads; })) << "the agent stopped answering";
    }

    // The arguments of each start of the fake saver.
    std::vector<std::string> SaverStarts() const { return fake_saver::ArgumentLines(saverLog_); }
    bool WaitForSaverStarts(size_t count) const
    {
        return WaitUntil([&] { return SaverStarts().size() >= count; });
    }

    // The agent's tray menu, opened as a click on its icon opens it.
    HWND OpenTrayMenu() const
    {
        PostMessageA(agent_, kTrayMessage, 1, WM_RBUTTONUP);
        HWND menu = nullptr;
        WaitUntil([&] { return (menu = AgentWindow("#32768", nullptr)) != nullptr; });
        return menu;
    }
    // Chooses from the real tray menu with the item's key, as a user does.
    void ChooseFromTrayMenu(WORD key) const
    {
        HWND menu = OpenTrayMenu();
        ASSERT_NE(menu, nullptr) << "the tray menu did not open";
        Key(key);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(menu); })) << "the tray menu did not close";
    }
    HWND AgentWindow(const char* className, const char* title) const
    {
        return FindProcessWindow(agentProcess_ ? agentProcess_->Id() : 0, className, title, true);
    }
    // Parked in a Never corner: true once the system has been idle beyond the
    // agent's threshold and the agent has looked since, so a hold would have come.
    bool HoldWasDue() const
    {
        const LONG looks = Status(kStatusLooks);
        return WaitUntil([&] {
            LASTINPUTINFO info{sizeof info, 0};
            GetLastInputInfo(&info);
            return GetTickCount() - info.dwTime >= 1500;
        }, 20000) && WaitUntil([&] { return Status(kStatusLooks) > looks + 2; });
    }

    KeptRegistryValue corners_;
    KeptRegistryValue saver_;
    KeptRegistryValue dwell_;
    KeptRegistryValue fullScreen_;
    std::unique_ptr<Watchdog> watchdog_;
    std::unique_ptr<ScratchFolder> scratchFolder_;
    std::string scratch_;
    std::string saverLog_;
    std::string agentLog_;
    std::unique_ptr<ProgramRun> agentProcess_;
    HWND agent_ = nullptr;
};

using Lines = std::vector<std::string>;

// --- Now corners --------------------------------------------------------------------

TEST_F(AgentTest, NowCornerStartsTheSaverOncePerVisitOnEveryCorner)
{
    SetCorners("YYYY");
    StartAgent();
    for (LONG corner = 0; corner < 4; ++corner) {
        PutPointer(corner);
        ASSERT_TRUE(WaitUntil([&] { return Status(kStatusStarts) == corner + 1; })) << "corner " << corner;
        PutPointer(kNone);
        WaitForTheSaverToEnd();
        EXPECT_EQ(Status(kStatusStarts), corner + 1) << "corner " << corner;
    }
    // Back again after leaving: once more.
    PutPointer(0);
    ASSERT_TRUE(WaitUntil([&] { return Status(kStatusStarts) == 5; }));
    ASSERT_TRUE(WaitForSaverStarts(5));
    EXPECT_EQ(SaverStarts(), Lines(5, "/s"));
}

TEST_F(AgentTest, StayingInANowCornerAfterItFiredWaitsForTheMouseWithoutLooking)
{
    SetCorners("Y---");
    StartAgent();
    PutPointer(0);
    ASSERT_TRUE(WaitUntil([&] { return Status(kStatusStarts) == 1; }));
    ASSERT_TRUE(WaitForSaverStarts(1));
    EXPECT_EQ(Status(kStatusPolling), 0);
    // A poll of ten looks a second shows well within this, however busy the machine.
    const LONG looks = Status(kStatusLooks);
    EXPECT_FALSE(WaitUntil([&] { return Status(kStatusLooks) > looks; }, 1500))
        << "the agent went on looking while the pointer stayed";
    EXPECT_EQ(Status(kStatusStarts), 1);
    // The hook tells it when the pointer leaves.
    PutPointer(kNone);
    EXPECT_GT(Status(kStatusLooks), looks);
}

TEST_F(AgentTest, PassThroughShorterThanTheDwellStartsNothing)
{
    dwell_.SetNumber(5000);  // far longer than the pass takes, even on a busy machine
    SetCorners("Y---");
    StartAgent();
    PutPointer(0);
    PutPointer(kNone);
    EXPECT_EQ(Status(kStatusArrivals), 1);
    EXPECT_EQ(Status(kStatusDwells), 0);
    EXPECT_EQ(Status(kStatusStarts), 0);
    EXPECT_EQ(SaverStarts(), Lines());
}

// --- Never corners -------------------------------------------------------------------

TEST_F(AgentTest, NeverCornerKeepsTheIdleTimeShortOnlyWhileParked)
{
    const char* desktopValues[] = {"ScreenSaveActive", "ScreenSaveTimeOut", "ScreenSaverIsSecure", desktop::kSaverValue};
    std::vector<std::string> before;
    for (const char* name : desktopValues)
        before.push_back(ReadDesktopValue(name));
    SetCorners("--N-");
    StartAgent();
    PutPointer(2);
    // Each hold is input the whole system sees: its last input moves on.
    for (int round = 0; round < 3; ++round) {
        const LONG holds = Status(kStatusHolds);
        const DWORD lastInput = LastInputTick();
        ASSERT_TRUE(WaitUntil([&] { return Status(kStatusHolds) > holds; })) << "round " << round;
        EXPECT_GT(static_cast<LONG>(LastInputTick() - lastInput), 0) << "round " << round;
    }
    POINT parked{};
    GetCursorPos(&parked);
    EXPECT_EQ(parked.x, Screen().Corner(2).x) << "the held-off input moved the pointer";
    EXPECT_EQ(parked.y, Screen().Corner(2).y);

    // Gone from the corner, the idle time grows again and nothing more is sent.
    PutPointer(kNone);
    const LONG holds = Status(kStatusHolds);
    EXPECT_TRUE(WaitUntil([&] {
        LASTINPUTINFO info{sizeof info, 0};
        GetLastInputInfo(&info);
        return GetTickCount() - info.dwTime >= 2500;
    }, 20000)) << "the idle time did not grow after leaving";
    EXPECT_EQ(Status(kStatusHolds), holds);

    EXPECT_EQ(StopAgent(), kExitOk);
    std::vector<std::string> after;
    for (const char* name : desktopValues)
        after.push_back(ReadDesktopValue(name));
    EXPECT_EQ(after, before) << "a system setting stayed changed";
}

// --- When the agent does nothing ---------------------------------------------------

enum class Situation { kNothing, kFullScreenInFront, kSmallWindowInFront, kFullScreenNotQuiet, kPaused, kResumed,
                       kSaverRunning };

struct QuietRow {
    const char* name;
    Situation situation;
    char setting;  // of the top-left corner: 'Y' Now or 'N' Never
    bool acts;     // starts the saver, or holds it off
};

const QuietRow kQuietRows[] = {
    {"NowNothingInTheWay", Situation::kNothing, 'Y', true},
    {"NowFullScreenProgramInFront", Situation::kFullScreenInFront, 'Y', false},
    {"NowSmallWindowInFront", Situation::kSmallWindowInFront, 'Y', true},
    {"NowFullScreenInFrontWithQuietOff", Situation::kFullScreenNotQuiet, 'Y', true},
    {"NowPaused", Situation::kPaused, 'Y', false},
    {"NowPausedAndResumed", Situation::kResumed, 'Y', true},
    {"NowSaverAlreadyRunning", Situation::kSaverRunning, 'Y', false},
    {"NeverNothingInTheWay", Situation::kNothing, 'N', true},
    // Holding the saver off during a film or a presentation is what Never is for.
    {"NeverFullScreenProgramInFront", Situation::kFullScreenInFront, 'N', true},
    {"NeverPaused", Situation::kPaused, 'N', false},
    {"NeverPausedAndResumed", Situation::kResumed, 'N', true},
    {"NeverSaverRunning", Situation::kSaverRunning, 'N', false},
};

class QuietTest : public AgentTest, public testing::WithParamInterface<QuietRow> {};

TEST_P(QuietTest, TopLeftCorner)
{
    const QuietRow& row = GetParam();
    const Situation situation = row.situation;
    // The bottom-right corner starts a saver that stays, where a row needs one running.
    SetCorners(std::string(1, row.setting) + "-Y-");
    if (situation == Situation::kFullScreenNotQuiet)
        fullScreen_.SetNumber(0);
    if (situation == Situation::kSaverRunning)
        SetEnvironmentVariableA(fake_saver::kHoldVariable, "1");
    StartAgent();

    std::unique_ptr<FrontWindow> front;
    if (situation == Situation::kFullScreenInFront || situation == Situation::kFullScreenNotQuiet ||
        situation == Situation::kSmallWindowInFront) {
        front = std::make_unique<FrontWindow>(situation != Situation::kSmallWindowInFront);
        ASSERT_TRUE(WaitUntil([&] { return front->InFront(); })) << "the window did not come to the front";
    }
    if (situation == Situation::kPaused || situation == Situation::kResumed) {
        ChooseFromTrayMenu('P');
        ASSERT_TRUE(WaitUntil([&] { return Status(kStatusPaused) == 1; }));
        if (situation == Situation::kResumed) {
            ChooseFromTrayMenu('R');
            ASSERT_TRUE(WaitUntil([&] { return Status(kStatusPaused) == 0; }));
        }
    }
    if (situation == Situation::kSaverRunning) {
        VisitForTheDwell(2);
        ASSERT_EQ(Status(kStatusStarts), 1);
        ASSERT_TRUE(WaitForSaverStarts(1));  // and it stays
    }

    if (row.setting == 'Y') {
        const LONG starts = Status(kStatusStarts);
        VisitForTheDwell(0);
        EXPECT_EQ(Status(kStatusStarts) - starts, row.acts ? 1 : 0);
        return;
    }
    const LONG holds = Status(kStatusHolds);
    PutPointer(0);
    if (row.acts) {
        EXPECT_TRUE(WaitUntil([&] { return Status(kStatusHolds) > holds; }, 20000)) << "the saver was not held off";
    } else {
        ASSERT_TRUE(HoldWasDue());
        EXPECT_EQ(Status(kStatusHolds), holds);
    }
    PutPointer(kNone);
}

INSTANTIATE_TEST_SUITE_P(Situations, QuietTest, testing::ValuesIn(kQuietRows), RowName<QuietRow>);

// --- The tray ---------------------------------------------------------------------

TEST_F(AgentTest, PauseShowsInTheIconAndTooltipUntilResumed)
{
    StartAgent();
    const LONG active = Status(kStatusIconSum);
    EXPECT_NE(active, 0) << "no icon";
    EXPECT_EQ(Status(kStatusTipPaused), 0);
    ChooseFromTrayMenu('P');
    ASSERT_TRUE(WaitUntil([&] { return Status(kStatusPaused) == 1; }));
    EXPECT_EQ(Status(kStatusTipPaused), 1);
    EXPECT_NE(Status(kStatusIconSum), active) << "the paused icon looks like the active one";
    ChooseFromTrayMenu('R');
    ASSERT_TRUE(WaitUntil([&] { return Status(kStatusPaused) == 0; }));
    EXPECT_EQ(Status(kStatusTipPaused), 0);
    EXPECT_EQ(Status(kStatusIconSum), active);
}

TEST_F(AgentTest, CornersActWhileTheTrayMenuIsOpen)
{
    // No dwell: while a menu holds the pointer, Wine puts a pointer that a
    // program moved back where the menu found it about a tenth of a second
    // later (a real hand's motion stays).
    dwell_.SetNumber(0);
    SetCorners("Y---");
    StartAgent();
    HWND menu = OpenTrayMenu();
    ASSERT_NE(menu, nullptr) << "the tray menu did not open";
    PutPointer(0);
    EXPECT_TRUE(WaitUntil([&] { return Status(kStatusStarts) == 1; })) << "the corner did nothing";
    Key(VK_ESCAPE);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(menu); }));
}

// --- What other programs may do to the agent ------------------------------------

LPARAM ExitProcessAddress()
{
    // The system's libraries lie at the same address in every process of the session.
    return reinterpret_cast<LPARAM>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "ExitProcess"));
}

struct ForgedRow {
    const char* name;
    std::function<void(HWND agent, DWORD thread)> forge;
};

const ForgedRow kForgedRows[] = {
    {"TimerWithAnAddress", [](HWND agent, DWORD) { PostMessageA(agent, WM_TIMER, 7, ExitProcessAddress()); }},
    {"ThreadTimerWithAnAddress",
     [](HWND, DWORD thread) { PostThreadMessageA(thread, WM_TIMER, 7, ExitProcessAddress()); }},
    {"PostedExitCommand", [](HWND agent, DWORD) { PostMessageA(agent, WM_COMMAND, kMenuExit, 0); }},
    {"SentPauseCommand",
     [](HWND agent, DWORD) {
         DWORD_PTR ignored = 0;
         SendMessageTimeoutA(agent, WM_COMMAND, kMenuPause, 0, SMTO_ABORTIFHUNG, kWaitMs, &ignored);
     }},
    {"PostedQuit", [](HWND, DWORD thread) { PostThreadMessageA(thread, WM_QUIT, 0, 0); }},
    {"UserDataChanged", [](HWND agent, DWORD) { SetWindowLongPtrA(agent, GWLP_USERDATA, 0x10); }},
};

class ForgedTest : public AgentTest, public testing::WithParamInterface<ForgedRow> {};

TEST_P(ForgedTest, AgentGoesOnUnchanged)
{
    StartAgent();
    GetParam().forge(agent_, GetWindowThreadProcessId(agent_, nullptr));
    // Posted after the forgery, so taken after it.
    const LONG reloads = Status(kStatusReloads);
    PostMessageA(agent_, kReloadMessage, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return Status(kStatusReloads) > reloads; })) << "the agent stopped answering";
    EXPECT_TRUE(agentProcess_->Running()) << "the agent ended";
    EXPECT_EQ(Status(kStatusPaused), 0);
}

INSTANTIATE_TEST_SUITE_P(Messages, ForgedTest, testing::ValuesIn(kForgedRows), RowName<ForgedRow>);

TEST_F(AgentTest, LogStaysWithinItsCapAndSaysNothingTwiceInARow)
{
    StartAgent();
    // Every reading with another missing saver is said once: a stranger who
    // alternates them makes the agent talk as often as it likes.
    const std::string stem = scratch_ + "\\" + std::string(200, 'x');
    const int kReadings = 400;
    for (int reading = 0; reading < kReadings; ++reading) {
        ChooseSaver(stem + (reading % 2 ? "a.scr" : "b.scr"));
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(agent_, kReloadMessage, 0, 0, SMTO_ABORTIFHUNG, kWaitMs, &ignored);
    }
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExA(agentLog_.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_LE(data.nFileSizeLow, kLogCapBytes + 1024) << "the log grew past its cap";
    const Lines lines = FileLines(agentLog_);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("xa.scr"), std::string::npos) << "the last reading is not the last line";
    for (size_t i = 1; i < lines.size(); ++i) {
        // Without the time: the text after "hovlen: ".
        EXPECT_NE(lines[i].substr(lines[i].find("hovlen: ")), lines[i - 1].substr(lines[i - 1].find("hovlen: ")))
            << "line " << i;
    }
}

// --- Settings ------------------------------------------------------------------------

struct StoredRow {
    const char* name;
    DWORD cornersType;
    std::string cornersData;  // as stored, terminator included for text
    const char* saver;        // beside this program; null: none chosen
    bool starts;
    const char* logSays;      // what the log says the corner did; null: nothing
};

const StoredRow kStoredRows[] = {
    {"TextNowCorner", REG_SZ, std::string("Y---", 5), "fake_saver.exe", true, "top-left corner: started \""},
    {"CornersStoredAsNumber", REG_DWORD, "YYYY", "fake_saver.exe", false, nullptr},
    {"CornersTooLong", REG_SZ, std::string("YYYYY", 6), "fake_saver.exe", false, nullptr},
    {"CornersAsBinary", REG_BINARY, std::string("Y---", 5), "fake_saver.exe", false, nullptr},
    {"NoSaverChosen", REG_SZ, std::string("Y---", 5), nullptr, false, "top-left corner: No screen saver is chosen"},
    {"SaverFileMissing", REG_SZ, std::string("Y---", 5), "no such saver.scr", false,
     "top-left corner: Screen saver not found: "},
};

class StoredTest : public AgentTest, public testing::WithParamInterface<StoredRow> {};

TEST_P(StoredTest, TwoVisitsToTheTopLeftCorner)
{
    const StoredRow& row = GetParam();
    corners_.Set(row.cornersType, row.cornersData.data(), static_cast<DWORD>(row.cornersData.size()));
    if (row.saver)
        ChooseSaver(BesideProgram(row.saver));
    else
        saver_.Remove();
    MessageBoxWatcher boxes;
    StartAgent();
    VisitForTheDwell(0);
    WaitForTheSaverToEnd();
    VisitForTheDwell(0);
    EXPECT_EQ(Status(kStatusStarts), row.starts ? 2 : 0);
    if (row.starts) {
        EXPECT_TRUE(WaitForSaverStarts(2));
    }
    EXPECT_EQ(SaverStarts().size(), row.starts ? 2u : 0u);
    // Said in the log (each start, since each is another process; a corner
    // that found nothing to start once, however often it is tried), never in a box.
    std::vector<std::string> said;
    for (const std::string& text : LogTexts()) {
        if (text.rfind("top-left corner: ", 0) == 0)
            said.push_back(text);
    }
    if (!row.logSays) {
        EXPECT_EQ(said, Lines()) << "a corner acted";
    } else {
        ASSERT_EQ(said.size(), row.starts ? 2u : 1u) << testing::PrintToString(LogTexts());
        for (const std::string& text : said) {
            EXPECT_EQ(text.rfind(row.logSays, 0), 0u) << text;
            if (row.saver) {
                EXPECT_NE(text.find(row.saver), std::string::npos) << text;
            }
        }
    }
    EXPECT_EQ(FindProcessWindow(agentProcess_->Id(), "#32770", nullptr), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Values, StoredTest, testing::ValuesIn(kStoredRows), RowName<StoredRow>);

struct ReloadRow {
    const char* name;
    std::function<void()> tell;
};

const ReloadRow kReloadRows[] = {
    {"ScreenSaverChanged", [] { EXPECT_EQ(CallLibrary("Screen_Saver_Changed"), 1); }},
    {"SettingChangeBroadcast",
     [] {
         DWORD_PTR ignored = 0;
         SendMessageTimeoutA(HWND_BROADCAST, WM_SETTINGCHANGE, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
     }},
};

class ReloadTest : public AgentTest, public testing::WithParamInterface<ReloadRow> {};

TEST_P(ReloadTest, ANewCornerActsWithoutARestart)
{
    StartAgent();
    VisitForTheDwell(0);
    EXPECT_EQ(Status(kStatusStarts), 0);
    SetCorners("Y---");
    const LONG reloads = Status(kStatusReloads);
    GetParam().tell();
    ASSERT_TRUE(WaitUntil([&] { return Status(kStatusReloads) > reloads; }));
    VisitForTheDwell(0);
    EXPECT_EQ(Status(kStatusStarts), 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, ReloadTest, testing::ValuesIn(kReloadRows), RowName<ReloadRow>);

// A display that changes under the running agent: it takes the monitors
// again, so the corner acts where the pointer now stops.
TEST_F(AgentTest, AfterADisplayChangeTheNewBottomRightCornerActs)
{
    SetCorners("--Y-");
    StartAgent();
    struct ModeBack {
        ~ModeBack() { ChangeDisplaySettingsA(nullptr, 0); }
    } modeBack;
    ASSERT_TRUE(SetDisplayMode({800, 600, CurrentDisplayMode().bits}));
    ASSERT_EQ(Screen().Corner(2).x, 799);
    VisitForTheDwell(2);
    EXPECT_TRUE(WaitUntil([&] { return Status(kStatusStarts) == 1; })) << "no start at 799,599";
}

// --- The library and the command line --------------------------------------------

TEST_F(AgentTest, DetectAnswersWhetherTheAgentRuns)
{
    EXPECT_EQ(CallLibrary("System_Agent_Detect"), 0);
    EXPECT_EQ(DetectSystemAgent(), 0);
    EXPECT_EQ(CallLibrary("Screen_Saver_Changed"), 0);  // nobody to tell: nothing happens
    StartAgent();
    EXPECT_EQ(CallLibrary("System_Agent_Detect"), 1);
    EXPECT_EQ(DetectSystemAgent(), 1);
    EXPECT_EQ(StopAgent(), kExitOk);
    EXPECT_EQ(CallLibrary("System_Agent_Detect"), 0);
    EXPECT_EQ(DetectSystemAgent(), 0);
}

TEST_F(AgentTest, CommandLinesAndTheirExitCodes)
{
    KeptRegistryValue run(kRunKey, kRunValue);
    run.Remove();
    EXPECT_EQ(RunBeside("hovlen.exe", "/exit"), kExitNoAgent);
    EXPECT_EQ(RunBeside("hovlen.exe", "/frobnicate"), kExitBadCommand);
    EXPECT_EQ(FindWindowA(kAgentClass, nullptr), nullptr);

    StartAgent();
    EXPECT_EQ(RunBeside("hovlen.exe", "/start"), kExitAlreadyRunning);
    EXPECT_EQ(Status(kStatusReloads), 1) << "the first agent goes on";

    EXPECT_EQ(RunBeside("hovlen.exe", "/install"), kExitOk);
    HKEY key = nullptr;
    char stored[MAX_PATH + 3] = {};
    DWORD size = sizeof stored;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(key, kRunValue, nullptr, nullptr, reinterpret_cast<BYTE*>(stored), &size),
              ERROR_SUCCESS);
    // The quiet start: one at logon beside the machine's own opens nothing.
    std::string quoted(1, '"');
    quoted += BesideProgram("hovlen.exe");
    quoted += "\" /start";
    EXPECT_EQ(std::string(stored), quoted);
    EXPECT_EQ(RunBeside("hovlen.exe", "/uninstall"), kExitOk);
    EXPECT_EQ(RegQueryValueExA(key, kRunValue, nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    EXPECT_EQ(RunBeside("hovlen.exe", "/uninstall"), kExitOk) << "nothing to remove is no failure";

    EXPECT_EQ(StopAgent(), kExitOk);
    EXPECT_EQ(FindWindowA(kAgentClass, nullptr), nullptr);
    EXPECT_EQ(RunBeside("hovlen.exe", "/exit"), kExitNoAgent);
}

// --- The log -------------------------------------------------------------------------

// The start with the settings in force, a corner that started the saver,
// each setting that changed, a Never corner holding the saver off, and the
// end, in that order.
TEST_F(AgentTest, LogSaysTheStartEachChangeEachCornerAndTheEnd)
{
    SetCorners("Y---");
    StartAgent();
    VisitForTheDwell(0);
    ASSERT_TRUE(WaitForSaverStarts(1));
    WaitForTheSaverToEnd();
    SetCorners("-N--");
    const LONG reloads = Status(kStatusReloads);
    EXPECT_EQ(CallLibrary("Screen_Saver_Changed"), 1);
    ASSERT_TRUE(WaitUntil([&] { return Status(kStatusReloads) > reloads; }));
    PutPointer(1);
    ASSERT_TRUE(WaitUntil([&] { return Status(kStatusHolds) > 0; }, 20000)) << "the saver was not held off";
    PutPointer(kNone);
    EXPECT_EQ(StopAgent(), kExitOk);

    std::string saver(1, '"');
    saver += BesideProgram("fake_saver.exe");
    saver += '"';
    // Each line as it begins: the saver's process number differs from run to run.
    const Lines expected = {
        "started; corners top-left Now, top-right Default, bottom-right Default, bottom-left Default; dwell 250 ms; "
        "Now corners wait while a full-screen program is in front on; screen saver " + saver,
        "top-left corner: started " + saver + " /s (process ",
        "settings changed: top-left corner Default (was Now)",
        "settings changed: top-right corner Never (was Default)",
        "top-right corner: holds the screen saver off while the pointer stays",
        "ended: asked to exit",
    };
    const Lines said = LogTexts();
    bool same = said.size() == expected.size();
    for (size_t i = 0; same && i < said.size(); ++i)
        same = said[i].rfind(expected[i], 0) == 0;
    EXPECT_TRUE(same) << "said:\n" << testing::PrintToString(said) << "\nexpected:\n"
                      << testing::PrintToString(expected);
}

// --- What other programs may do to the agent's start ---------------------------

// A window of the agent's class that is no agent: it answers nothing.
class SquattingWindow {
public:
    SquattingWindow()
    {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kAgentClass;
        RegisterClassA(&windowClass);
        window_ = CreateWindowExA(WS_EX_TOOLWINDOW, kAgentClass, "Squatter", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    }
    ~SquattingWindow()
    {
        if (window_)
            DestroyWindow(window_);
    }
    SquattingWindow(const SquattingWindow&) = delete;
    SquattingWindow& operator=(const SquattingWindow&) = delete;
    bool Made() const { return window_ != nullptr; }

private:
    HWND window_ = nullptr;
};

struct SquatRow {
    const char* name;
    std::function<std::shared_ptr<void>()> squat;  // what the neighbour holds, for the test's life
};

const SquatRow kSquatRows[] = {
    // The name an agent once took to say that it ran, made and held by
    // another program before any agent starts.
    {"HeldNamedMutex",
     [] {
         HANDLE mutex = CreateMutexA(nullptr, TRUE, "Local\\VintrelleHovlenAgent");
         EXPECT_NE(mutex, nullptr);
         return std::shared_ptr<void>(mutex, [](HANDLE held) { CloseHandle(held); });
     }},
    {"WindowOfTheAgentsClass",
     [] {
         auto window = std::make_shared<SquattingWindow>();
         EXPECT_TRUE(window->Made());
         return std::static_pointer_cast<void>(window);
     }},
};

class SquatTest : public AgentTest, public testing::WithParamInterface<SquatRow> {};

TEST_P(SquatTest, NeitherStopsTheAgentNorPassesForOne)
{
    const std::shared_ptr<void> held = GetParam().squat();
    EXPECT_EQ(CallLibrary("System_Agent_Detect"), 0) << "an agent is said to run where none does";
    EXPECT_EQ(CallLibrary("Screen_Saver_Changed"), 0);
    StartAgent();
    EXPECT_EQ(CallLibrary("System_Agent_Detect"), 1);
    EXPECT_EQ(RunBeside("hovlen.exe", "/start"), kExitAlreadyRunning) << "a second agent started";
    EXPECT_EQ(StopAgent(), kExitOk);
    EXPECT_EQ(CallLibrary("System_Agent_Detect"), 0);
}

INSTANTIATE_TEST_SUITE_P(Neighbours, SquatTest, testing::ValuesIn(kSquatRows), RowName<SquatRow>);

// Started from a folder where anything may lie (a download folder, a
// share), the agent starts its savers in the system folder: a saver that
// runs a helper by its bare name does not find one planted beside the user.
TEST_F(AgentTest, SaversStartInTheSystemFolderWhereverTheAgentWasStarted)
{
    const std::string folders = scratch_ + "\\folders.log";
    SetEnvironmentVariableA(fake_saver::kFolderVariable, folders.c_str());
    const ScratchFolder startFolder("hovlen_start_folder");
    ASSERT_TRUE(startFolder.Made());
    SetCorners("Y---");
    StartAgent({}, startFolder.Path());
    VisitForTheDwell(0);
    ASSERT_TRUE(WaitForSaverStarts(1));
    SetEnvironmentVariableA(fake_saver::kFolderVariable, nullptr);
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, MAX_PATH);
    const Lines started = FileLines(folders);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(lstrcmpiA(started[0].c_str(), system), 0) << started[0] << " is not " << system;
}

// An agent that hangs still lets "/exit" (and so the installer) free its
// file: asked, it does not end; after the cap it is ended by force.
TEST_F(AgentTest, ExitEndsAHungAgentByForce)
{
    StartAgent();
    const DWORD thread = GetWindowThreadProcessId(agent_, nullptr);
    const OwnedHandle agentThread(OpenThread(THREAD_SUSPEND_RESUME, FALSE, thread));
    ASSERT_TRUE(agentThread);
    ASSERT_NE(SuspendThread(agentThread.Get()), static_cast<DWORD>(-1));
    constexpr DWORD kForceCapMs = 60000;  // the agent's own cap and the force, on a busy machine
    EXPECT_EQ(RunToEnd(BesideProgram("hovlen.exe"), "/exit", kForceCapMs).value_or(static_cast<DWORD>(-1)),
              static_cast<DWORD>(kExitOk));
    EXPECT_EQ(agentProcess_->WaitForExit(kWaitMs).value_or(static_cast<DWORD>(-1)), static_cast<DWORD>(kExitFailed))
        << "the agent was not ended by force";
    agentProcess_.reset();
    agent_ = nullptr;
    bool said = false;
    for (const std::string& text : LogTexts())
        said = said || text.find("by force") != std::string::npos;
    EXPECT_TRUE(said) << testing::PrintToString(LogTexts());
}

// --- The General page --------------------------------------------------------------

// Runs the configuration sheet on this thread while `script` drives it from another.
void RunSheet(const std::function<void(HWND page)>& script)
{
    std::thread driver([&] {
        HWND sheet = nullptr;
        HWND page = nullptr;
        const bool up = WaitUntil([&] {
            sheet = FindWindowA(nullptr, testbed::kSheetTitle);
            page = sheet && IsWindowVisible(sheet)
                       ? reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0))
                       : nullptr;
            return page != nullptr;
        });
        if (up)
            script(page);
        else
            ADD_FAILURE() << "the sheet did not appear";
        if (sheet && IsWindow(sheet)) {
            SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
            PostMessageA(sheet, WM_NULL, 0, 0);
        }
    });
    DoConfigDialog(nullptr, 0);
    driver.join();
}

bool Shown(HWND page, int id)
{
    return (GetWindowLongA(GetDlgItem(page, id), GWL_STYLE) & WS_VISIBLE) != 0;
}

class PageTest : public AgentTest {
protected:
    void SetUp() override
    {
        AgentTest::SetUp();
        EnsureStarted();  // the monitor control's classes, as any framework entry does first
        Framework().clientInstance = GetModuleHandleA(nullptr);
        Callbacks().ExecuteUserDialog = MainExecuteUserDialog;
    }
};

TEST_F(PageTest, ShowsTheAgentTextOnlyWhileTheAgentRuns)
{
    RunSheet([&](HWND page) {
        EXPECT_FALSE(Shown(page, IDC_CORNERS_TEXT));
        EXPECT_TRUE(Shown(page, IDC_NO_AGENT_TEXT));
    });
    StartAgent();
    RunSheet([&](HWND page) {
        EXPECT_TRUE(Shown(page, IDC_CORNERS_TEXT));
        EXPECT_FALSE(Shown(page, IDC_NO_AGENT_TEXT));
    });
}

TEST_F(PageTest, ACornerChangedOnThePageActsAtOnce)
{
    StartAgent();
    RunSheet([&](HWND page) {
        const LONG reloads = Status(kStatusReloads);
        // The user picks Now for the top-left corner: the monitor control
        // keeps it in its style and tells the page.
        HWND monitor = GetDlgItem(page, IDC_MONITOR);
        SetWindowLongA(monitor, GWL_STYLE, (GetWindowLongA(monitor, GWL_STYLE) & ~0x0FF0) | 0x10);
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_MONITOR, BN_CLICKED), reinterpret_cast<LPARAM>(monitor));
        ASSERT_TRUE(WaitUntil([&] { return Status(kStatusReloads) > reloads; }));
        VisitForTheDwell(0);
        EXPECT_EQ(Status(kStatusStarts), 1);

        char directory[MAX_PATH] = {};
        if (GetEnvironmentVariableA("VINTRELLE_SCREENSHOT_DIR", directory, MAX_PATH) > 0) {
            HWND sheet = GetParent(page);
            RedrawWindow(sheet, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
            Sleep(500);  // the dialog's thread paints in its own time
            RECT area{};
            GetWindowRect(sheet, &area);
            EXPECT_TRUE(TakeScreenPicture(area).SavePng(std::string(directory) + "\\general_page_agent.png"));
        }
    });
    ASSERT_TRUE(WaitForSaverStarts(1));
    EXPECT_EQ(SaverStarts(), Lines{"/s"});
}

// --- The agent's settings window ---------------------------------------------------

// Whether the window's caption is drawn active: nearer the active caption
// colours than the inactive ones, at three fifths of its width, where
// neither the icon and the short title nor the caption's buttons are drawn
// (the window may be laid out for a higher DPI than this program's).
bool CaptionLooksActive(HWND window)
{
    RECT frame{};
    GetWindowRect(window, &frame);
    const int x = frame.left + (frame.right - frame.left) * 3 / 5;
    const int y = frame.top + GetSystemMetrics(SM_CYFIXEDFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
    HDC screen = GetDC(nullptr);
    const COLORREF pixel = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    // A caption may run from one colour to its gradient's.
    auto distance = [&](int plain, int gradient) {
        auto from = [&](COLORREF colour) {
            return std::abs(GetRValue(pixel) - GetRValue(colour)) + std::abs(GetGValue(pixel) - GetGValue(colour)) +
                   std::abs(GetBValue(pixel) - GetBValue(colour));
        };
        return std::min(from(GetSysColor(plain)), from(GetSysColor(gradient)));
    };
    return distance(COLOR_ACTIVECAPTION, COLOR_GRADIENTACTIVECAPTION) <
           distance(COLOR_INACTIVECAPTION, COLOR_GRADIENTINACTIVECAPTION);
}

// The keyboard's focus in the window's thread.
HWND FocusOf(HWND window)
{
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &gui) ? gui.hwndFocus : nullptr;
}

class SettingsTest : public PageTest {
protected:
    // The window, visible and active, with the focus on one of its
    // controls: Wine takes a click that comes before the window is active
    // for the activation alone, and a key that comes before the focus goes
    // nowhere.
    HWND WaitForSettingsWindow() const
    {
        HWND window = nullptr;
        WaitUntil([&] { return (window = AgentWindow(kSettingsClass, kSettingsTitle)) != nullptr; });
        if (window && !WaitUntil([&] { return CaptionLooksActive(window); }))
            ADD_FAILURE() << "the settings window did not become active";
        if (window && !WaitUntil([&] {
                HWND focus = FocusOf(window);
                return focus && IsChild(window, focus);
            }))
            ADD_FAILURE() << "no control of the settings window has the focus";
        return window;
    }
    // Enter or Escape, as the keyboard presses OK or Cancel (a click that
    // follows a menu may land where Wine's late pointer events put it), and
    // waits for the window to go.
    void Press(HWND window, WORD key) const
    {
        Key(key);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(window); })) << "the window stayed";
    }
    std::string StoredCorners() const
    {
        char data[16] = {};
        DWORD size = sizeof data - 1;
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, testbed::kSaversKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
            return "(no key)";
        const LONG read = RegQueryValueExA(key, ZORVIK_CORNERS_VALUE, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
        RegCloseKey(key);
        return read == ERROR_SUCCESS ? std::string(data) : "(missing)";
    }
    static DWORD StoredNumber(const char* name)
    {
        DWORD value = 12345;
        DWORD size = sizeof value;
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, testbed::kAgentKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
            return 12345;
        RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
        return value;
    }
};

TEST_F(SettingsTest, FromTheCommandLineOkWritesAndTheAgentAppliesAtOnce)
{
    SetCorners("----");
    StartAgent();
    EXPECT_EQ(RunBeside("hovlen.exe", "/settings"), kExitOk);
    HWND window = WaitForSettingsWindow();
    ASSERT_NE(window, nullptr) << "the settings window did not open";
    EXPECT_EQ(Status(kStatusSettingsOpen), 1);

    // Now for the top-left corner: its button on the monitor picture, then
    // the second entry of the corner's menu (Default, Now, Never).
    HWND monitor = GetDlgItem(window, kSettingsMonitor);
    ASSERT_NE(monitor, nullptr);
    // A late pointer event of the display server may put the pointer back
    // where it was just before the click lands: a click that opened no menu
    // fell on the picture's screen, which does nothing, and is given again.
    HWND menu = nullptr;
    for (int click = 0; click < 3 && !menu; ++click) {
        ASSERT_TRUE(ClickAt(MiddleOf(monitor, &MonitorShared().cornerRects[0])));
        WaitUntil([&] { return (menu = AgentWindow("#32768", nullptr)) != nullptr; }, 3000);
    }
    ASSERT_NE(menu, nullptr) << "no corner menu";
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(VK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return (GetWindowLongA(monitor, GWL_STYLE) & 0x30) == 0x10; }))
        << "the picture does not show Now";
    // A dwell typed in, and the full-screen switch turned off.
    SetWindowTextA(GetDlgItem(window, kSettingsDwell), "800");
    HWND fullScreen = GetDlgItem(window, kSettingsFullScreen);
    EXPECT_EQ(SendMessageA(fullScreen, BM_GETCHECK, 0, 0), BST_CHECKED);
    KeyWithAlt('N');
    ASSERT_TRUE(WaitUntil([&] { return SendMessageA(fullScreen, BM_GETCHECK, 0, 0) == BST_UNCHECKED; }));

    char directory[MAX_PATH] = {};
    if (GetEnvironmentVariableA("VINTRELLE_SCREENSHOT_DIR", directory, MAX_PATH) > 0) {
        PutPointer(kNone);  // out of the picture
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        RECT area{};
        GetWindowRect(window, &area);
        EXPECT_TRUE(TakeScreenPicture(area).SavePng(std::string(directory) + "\\agent_settings.png"));
    }

    const LONG reloads = Status(kStatusReloads);
    Press(window, VK_RETURN);
    EXPECT_EQ(StoredCorners(), "Y---");
    EXPECT_EQ(StoredNumber(kDwellValue), 800u);
    EXPECT_EQ(StoredNumber(kFullScreenValue), 0u);
    EXPECT_GT(Status(kStatusReloads), reloads) << "the agent did not read them at once";
    EXPECT_EQ(Status(kStatusSettingsOpen), 0);
    VisitForTheDwell(0);
    EXPECT_EQ(Status(kStatusStarts), 1);
}

TEST_F(SettingsTest, FromTheTrayMenuCancelWritesNothing)
{
    SetCorners("N---");
    StartAgent();
    ChooseFromTrayMenu('C');
    HWND window = WaitForSettingsWindow();
    ASSERT_NE(window, nullptr) << "the settings window did not open";
    // It shows what is stored.
    EXPECT_EQ(GetWindowLongA(GetDlgItem(window, kSettingsMonitor), GWL_STYLE) & 0xFF0, 0x20);
    char dwell[16] = {};
    SendMessageA(GetDlgItem(window, kSettingsDwell), WM_GETTEXT, sizeof dwell, reinterpret_cast<LPARAM>(dwell));
    EXPECT_STREQ(dwell, "250");
    SetWindowTextA(GetDlgItem(window, kSettingsDwell), "900");
    const LONG reloads = Status(kStatusReloads);
    Press(window, VK_ESCAPE);
    EXPECT_EQ(StoredCorners(), "N---");
    EXPECT_EQ(StoredNumber(kDwellValue), 12345u) << "a dwell was written";
    EXPECT_EQ(Status(kStatusReloads), reloads);
}

// Moves the focus with Tab, one press at a time, until `done` holds; false
// when it did not within a round of the window's controls.
bool TabUntil(HWND window, const std::function<bool(HWND)>& done)
{
    constexpr int kMostTabs = 12;
    for (int tab = 0; tab < kMostTabs && !done(FocusOf(window)); ++tab) {
        const HWND before = FocusOf(window);
        Key(VK_TAB);
        if (!WaitUntil([&] { return FocusOf(window) != before; }))
            return false;
    }
    return done(FocusOf(window));
}

TEST_F(SettingsTest, TheKeyboardAloneSetsACornerAndPressesOk)
{
    SetCorners("----");
    StartAgent();
    EXPECT_EQ(RunBeside("hovlen.exe", "/settings"), kExitOk);
    HWND window = WaitForSettingsWindow();
    ASSERT_NE(window, nullptr) << "the settings window did not open";
    HWND monitor = GetDlgItem(window, kSettingsMonitor);
    ASSERT_NE(monitor, nullptr);
    // Tab reaches the corners, wherever the window puts them in its order.
    ASSERT_TRUE(TabUntil(window, [&](HWND focus) { return focus == monitor; })) << "Tab never reached the corners";
    // Down, then Right: the bottom-right corner. Alt+Down opens its menu
    // (the menu stays when Alt is let go); Down twice goes to "Now", Enter
    // chooses it.
    Key(VK_DOWN);
    Key(VK_RIGHT);
    KeyWithAlt(VK_DOWN);
    HWND menu = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (menu = AgentWindow("#32768", nullptr)) != nullptr; })) << "no corner menu";
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(VK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return (GetWindowLongA(monitor, GWL_STYLE) & 0xFF0) == 0x100; }))
        << "the picture does not show Now at the bottom-right corner";
    // Enter on the corners opens the menu; off them it presses OK.
    ASSERT_TRUE(TabUntil(window, [&](HWND focus) { return focus != monitor; }));
    Press(window, VK_RETURN);
    EXPECT_EQ(StoredCorners(), "--Y-");
}

TEST_F(SettingsTest, CommandsFromOtherProgramsAreIgnored)
{
    StartAgent();
    EXPECT_EQ(RunBeside("hovlen.exe", "/settings"), kExitOk);
    HWND window = WaitForSettingsWindow();
    ASSERT_NE(window, nullptr) << "the settings window did not open";
    SetWindowTextA(GetDlgItem(window, kSettingsDwell), "900");
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(window, WM_COMMAND, IDOK, 0, SMTO_ABORTIFHUNG, kWaitMs, &ignored);
    PostMessageA(window, WM_COMMAND, IDOK, 0);
    const LONG reloads = Status(kStatusReloads);
    PostMessageA(agent_, kReloadMessage, 0, 0);  // taken after the posted command
    ASSERT_TRUE(WaitUntil([&] { return Status(kStatusReloads) > reloads; }));
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(StoredNumber(kDwellValue), 12345u) << "a forged OK wrote the settings";
    Press(window, VK_ESCAPE);
}

// A second start, and "/settings", open the running agent's window; the
// quiet start of logon and the installer opens nothing. The first agent goes
// on, alone.
struct SecondStartRow {
    const char* name;
    const char* arguments;
    int exitCode;
    bool opens;
};

const SecondStartRow kSecondStartRows[] = {
    {"Plain", "", kExitAlreadyRunning, true},
    {"Settings", "/settings", kExitOk, true},
    {"Quiet", "/start", kExitAlreadyRunning, false},
};

class SecondStartTest : public SettingsTest, public testing::WithParamInterface<SecondStartRow> {};

TEST_P(SecondStartTest, WhileAnAgentRuns)
{
    StartAgent();
    EXPECT_EQ(RunBeside("hovlen.exe", GetParam().arguments), GetParam().exitCode);
    AgentTookItsQueue();
    EXPECT_EQ(Status(kStatusSettingsOpen), GetParam().opens ? 1 : 0);
    if (GetParam().opens) {
        HWND window = WaitForSettingsWindow();
        ASSERT_NE(window, nullptr) << "the settings window did not come to the front";
        Press(window, VK_ESCAPE);
    }
    EXPECT_TRUE(agentProcess_->Running());
    int agents = 0;
    for (HWND window = FindWindowExA(nullptr, nullptr, kAgentClass, nullptr); window;
         window = FindWindowExA(nullptr, window, kAgentClass, nullptr))
        ++agents;
    EXPECT_EQ(agents, 1);
}

INSTANTIATE_TEST_SUITE_P(Starts, SecondStartTest, testing::ValuesIn(kSecondStartRows), RowName<SecondStartRow>);

// The Start menu's "Hot Corners" when no agent runs: the agent starts with
// its settings open, and stays when they close.
TEST_F(SettingsTest, SettingsStartTheAgentWhenNoneRuns)
{
    StartAgent("/settings");
    HWND window = WaitForSettingsWindow();
    ASSERT_NE(window, nullptr) << "the settings window did not open";
    Press(window, VK_ESCAPE);
    EXPECT_TRUE(agentProcess_->StillRunningAfter(testbed::kStaysMs)) << "the agent ended with its settings";
    EXPECT_EQ(Status(kStatusSettingsOpen), 0);
    EXPECT_EQ(StopAgent(), kExitOk);
}

// The box says its range; a number beyond it is refused at OK and said in
// the window, which stays; the next number clears that, and OK takes it.
// (Texts are asked of the controls: another process's GetWindowText reads
// what the system keeps, which an edit box does not update.)
TEST_F(SettingsTest, DwellOutOfItsRangeIsRefusedAndSaid)
{
    StartAgent("/settings");
    HWND window = WaitForSettingsWindow();
    ASSERT_NE(window, nullptr) << "the settings window did not open";
    HWND box = GetDlgItem(window, kSettingsDwell);
    HWND status = GetDlgItem(window, kSettingsStatus);
    char text[128] = {};
    SendMessageA(GetDlgItem(window, kSettingsDwellUnit), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "milliseconds (0 to 60000)");
    KeyWithAlt('W');
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(window) == box; })) << "Alt+W did not reach the box";
    // Typed as a hand types, each key once the last one shows: the first
    // replaces the number that Alt+W selected.
    auto type = [&](WORD key, const std::string& shown) {
        Key(key);
        return WaitUntil([&] {
            SendMessageA(box, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
            return std::string(text) == shown;
        });
    };
    for (const std::string shown : {"9", "99", "999", "9999", "99999"})
        ASSERT_TRUE(type('9', shown)) << "the box shows \"" << text << "\", not \"" << shown << "\"";
    Key('9');  // one more than the box takes
    Key(VK_RETURN);
    ASSERT_TRUE(WaitUntil([&] {
        SendMessageA(status, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        return text[0] != 0;
    })) << "nothing was said";
    EXPECT_STREQ(text, "Enter a number of milliseconds from 0 to 60000.");
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(StoredNumber(kDwellValue), 12345u) << "a dwell out of range was written";
    EXPECT_EQ(FocusOf(window), box);
    SendMessageA(box, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "99999") << "the box took a sixth digit";
    // The refused number is selected: the next one typed replaces it.
    for (const std::string shown : {"8", "80", "800"})
        ASSERT_TRUE(type(shown.back(), shown)) << "the box shows \"" << text << "\", not \"" << shown << "\"";
    SendMessageA(status, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "");
    Press(window, VK_RETURN);
    EXPECT_EQ(StoredNumber(kDwellValue), 800u);
}

// Tab walks every control that takes the keyboard, in the order they are
// seen (top to bottom, left to right), starting on the corners; Shift+Tab
// walks back.
TEST_F(SettingsTest, TabWalksTheControlsInTheOrderTheyAreSeen)
{
    StartAgent("/settings");
    HWND window = WaitForSettingsWindow();
    ASSERT_NE(window, nullptr) << "the settings window did not open";
    std::vector<HWND> stops;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if ((GetWindowLongA(child, GWL_STYLE) & WS_TABSTOP) && IsWindowVisible(child) && IsWindowEnabled(child))
            stops.push_back(child);
    }
    auto top = [](HWND control) {
        RECT frame{};
        GetWindowRect(control, &frame);
        return std::make_pair(frame.top, frame.left);
    };
    std::sort(stops.begin(), stops.end(), [&](HWND a, HWND b) { return top(a) < top(b); });
    std::vector<int> ids;
    for (HWND stop : stops)
        ids.push_back(GetDlgCtrlID(stop));
    EXPECT_EQ(ids, (std::vector<int>{kSettingsMonitor, kSettingsDwell, kSettingsFullScreen, IDOK, IDCANCEL}));

    ASSERT_TRUE(WaitUntil([&] { return FocusOf(window) == stops[0]; })) << "the focus did not start on the corners";
    for (size_t step = 1; step <= stops.size(); ++step) {
        HWND next = stops[step % stops.size()];
        Key(VK_TAB);
        EXPECT_TRUE(WaitUntil([&] { return FocusOf(window) == next; })) << "Tab " << step << " did not reach "
                                                                         << GetDlgCtrlID(next);
    }
    INPUT back[4]{};
    for (INPUT& one : back)
        one.type = INPUT_KEYBOARD;
    back[0].ki.wVk = VK_SHIFT;
    back[1].ki.wVk = VK_TAB;
    back[2].ki.wVk = VK_TAB;
    back[2].ki.dwFlags = KEYEVENTF_KEYUP;
    back[3].ki.wVk = VK_SHIFT;
    back[3].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(4, back, sizeof(INPUT));
    EXPECT_TRUE(WaitUntil([&] { return FocusOf(window) == stops.back(); })) << "Shift+Tab did not walk back";
    Press(window, VK_ESCAPE);
}

// Each label's letter moves to the control it names.
TEST_F(SettingsTest, EachLabelsLetterMovesToItsControl)
{
    StartAgent("/settings");
    HWND window = WaitForSettingsWindow();
    ASSERT_NE(window, nullptr) << "the settings window did not open";
    const std::pair<WORD, int> rows[] = {
        {'W', kSettingsDwell},
        {'C', kSettingsMonitor},
        {'N', kSettingsFullScreen},
    };
    for (const auto& [letter, id] : rows) {
        KeyWithAlt(letter);
        EXPECT_TRUE(WaitUntil([&] { return FocusOf(window) == GetDlgItem(window, id); }))
            << "Alt+" << static_cast<char>(letter) << " did not reach control " << id;
    }
    Press(window, VK_ESCAPE);
}

// Laid out for the DPI of the screen, read at the agent's start: every
// control shows its whole text inside the window.
struct DpiRow {
    const char* name;
    DWORD dpi;
};

const DpiRow kDpiRows[] = {{"Dpi96", 96}, {"Dpi120", 120}, {"Dpi144", 144}};

class DpiTest : public SettingsTest, public testing::WithParamInterface<DpiRow> {};

TEST_P(DpiTest, NothingIsClipped)
{
    KeptRegistryValue logPixels(testbed::kDesktopKey, "LogPixels");
    ASSERT_TRUE(logPixels.SetNumber(GetParam().dpi));
    StartAgent("/settings");
    HWND window = WaitForSettingsWindow();
    ASSERT_NE(window, nullptr) << "the settings window did not open";
    EXPECT_EQ(Status(kStatusSettingsDpi), static_cast<LONG>(GetParam().dpi));
    EXPECT_EQ(Status(kStatusSettingsClipped), 0);
    char directory[MAX_PATH] = {};
    if (GetEnvironmentVariableA("VINTRELLE_SCREENSHOT_DIR", directory, MAX_PATH) > 0) {
        PutPointer(kNone);
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        RECT area{};
        GetWindowRect(window, &area);
        EXPECT_TRUE(TakeScreenPicture(area).SavePng(std::string(directory) + "\\agent_settings_" +
                                                    std::to_string(GetParam().dpi) + "dpi.png"));
    }
    Press(window, VK_ESCAPE);
}

INSTANTIATE_TEST_SUITE_P(Screens, DpiTest, testing::ValuesIn(kDpiRows), RowName<DpiRow>);

}  // namespace
