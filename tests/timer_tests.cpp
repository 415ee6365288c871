// The per-window timer threads against real windows and real threads under
// Wine: a worker asks its window for periods by sending it messages, the
// window answers on its own thread, and the end of a run waits for every
// worker that the run started.
//
// The test window's procedure does for the timer what the default saver
// procedure does: WM_CREATE creates the property and requests the start,
// SCRM_INTERNAL goes to the timer protocol, SCRM_PREFSCHANGED wakes the
// worker, WM_DESTROY stops the timer and removes the property. SCRM_TIMER is
// answered by a configurable client that records every tick.
#include "framework/message_trust.h"
#include "framework/zorvik.h"
#include "saver/timers.h"
#include "support/framework_prefs.h"
#include "support/test_constants.h"
#include "support/win32_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr char kClassName[] = "TimerTestWindow";

constexpr char kStars[] = "******************************************************************************";
constexpr char kTurnedOff[] =
    "** SCRM_TIMER: being turned off. If you want it to keep going, you must return its period.";
constexpr char kCreating[] = "ScrStartTimer: creating a timer...";
constexpr char kAbleToWork[] = "ScrStartTimer: am able to work with timers!";
constexpr char kCannotRestart[] = "ScrStartTimer: cannot restart, because one was already there!";
constexpr char kStartTimersOff[] =
    "ScrStartTimer: Timers have been turned off in the prefs: they are not being initialized";
constexpr char kDestroying[] = "ScrStopTimer: destroying timer...";
constexpr char kAlreadyDestroyed[] = "ScrStopTimer: the timer had already been destroyed. This isn't necessarily bad.";
constexpr char kStopNullWindow[] = "ScrStopTimer: hwnd is null!";
constexpr char kStopTimersOff[] = "ScrStopTimer: Timers have been turned off: you can not destroy them.";
constexpr char kInfiniteDelay[] = "Thread: infinite delay specified, so posting a 'had enough'";
constexpr char kClosingDown[] = "SCRINTERNAL_HADENOUGH: closing down thread...";
constexpr char kDisappeared[] = "SCRINTERNAL_HADENOUGH: strangely, the timer has disappeared!";
constexpr char kWorkerEnds[] = "Thread coming to an end. Deleting threaddata";
using testbed::kNotAllEnded;

using Texts = std::vector<std::string>;

// Milliseconds from a fine clock: the tick count steps in about 16 ms under
// Wine, too coarse to tell a 40 ms cadence from a 50 ms one tick by tick.
double NowMs()
{
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency);
}

HANDLE Duplicate(HANDLE handle)
{
    HANDLE copy = nullptr;
    DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS);
    return copy;
}

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

struct Tick {
    DWORD tickCount;
    double atMs;
    DWORD threadId;
};

// The test's saver client: how it answers SCRM_TIMER, and what it saw.
struct TimerClient {
    enum class Answer { Period, Unanswered };
    Answer answer = Answer::Period;
    LRESULT period = 40;
    DWORD workMs = 0;             // time the client takes for its periodic work
    bool withoutProperty = false;  // WM_CREATE leaves the timer alone
    bool swallowDestroy = false;   // WM_DESTROY goes nowhere: the timer is never stopped

    std::vector<Tick> ticks;
    std::vector<WPARAM> internal;  // SCRM_INTERNAL codes in arrival order
    bool pointerSetAtEveryTick = true;
    // The serving worker, taken from the window's TimerData at the first
    // tick; duplicates, so that they outlive the record and the run's list.
    Handle worker;
    Handle wakeEvent;
    DWORD workerId = 0;
    HANDLE threadHandle = nullptr;  // the record's own handles, not duplicates
    HANDLE wakeHandle = nullptr;
    bool propertyGoneAfterDestroy = false;
};

LRESULT CALLBACK ClientProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* client = reinterpret_cast<TimerClient*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!client)
        return DefWindowProcA(window, message, wParam, lParam);

    switch (message) {
    case WM_CREATE:
        if (!client->withoutProperty)
            TimerWindowCreated(window);
        return 0;
    case SCRM_INTERNAL:
        client->internal.push_back(wParam);
        return TimerInternalMessage(window, wParam, lParam, SentFromAnotherThread(window, message));
    case SCRM_TIMER: {
        client->ticks.push_back({GetTickCount(), NowMs(), GetCurrentThreadId()});
        TimerData* data = GetTimerData(window);
        if (!data)
            client->pointerSetAtEveryTick = false;
        if (data && !client->worker) {
            client->worker.reset(Duplicate(data->thread));
            client->wakeEvent.reset(Duplicate(data->wakeEvent));
            client->workerId = data->threadId;
            client->threadHandle = data->thread;
            client->wakeHandle = data->wakeEvent;
        }
        if (client->workMs)
            Sleep(client->workMs);
        return client->answer == TimerClient::Answer::Unanswered ? UnansweredTimerTick() : client->period;
    }
    case SCRM_PREFSCHANGED:
        WakeTimer(window);
        return 0;
    case WM_DESTROY:
        if (client->swallowDestroy)
            return 0;
        TimerWindowDestroyed(window);
        client->propertyGoneAfterDestroy = GetPropA(window, kTimerProperty) == nullptr;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Dispatches messages while waiting for `handle`: a worker may need an
// answer from this thread before it can end.
bool PumpUntilSignalled(HANDLE handle, DWORD limitMs)
{
    return PumpMessagesUntil([handle] { return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0; }, limitMs);
}

size_t Count(const Texts& texts, const std::string& line)
{
    return static_cast<size_t>(std::count(texts.begin(), texts.end(), line));
}

Texts StartingWith(const Texts& texts, const std::string& prefix)
{
    Texts found;
    for (const std::string& text : texts) {
        if (text.compare(0, prefix.size(), prefix) == 0)
            found.push_back(text);
    }
    return found;
}

void SetTimerPrefs(bool debug, bool noTimers)
{
    ChangePrefs([&](SaverPrefs& prefs) {
        prefs.debug = debug;
        prefs.noTimers = noTimers;
    });
}

class TimerTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = ClientProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kClassName;
        RegisterClassA(&windowClass);
    }

    void TearDown() override
    {
        for (HWND window : windows_) {
            if (IsWindow(window))
                DestroyWindow(window);
        }
        if (runActive_)
            EndTimerThreadList(0, 3000);
    }

    // What the run core does before its mode: preferences are in place, the
    // list of workers starts empty.
    void StartRun(bool debug, bool noTimers = false)
    {
        SetTimerPrefs(debug, noTimers);
        BeginTimerThreadList();
        runActive_ = true;
        log_.Clear();
    }

    // The end of a run in which every worker has ended or is about to: the
    // result comes back unchanged and nothing is reported.
    void EndRunCleanly()
    {
        MessageBoxWatcher boxes;
        const int result = EndTimerThreadList(7, 3000);
        runActive_ = false;
        EXPECT_EQ(result, 7);
        EXPECT_TRUE(boxes.Seen().empty()) << DescribeBox(boxes.Seen().front());
        EXPECT_EQ(Count(log_.Texts(), kNotAllEnded), 0u);
    }

    HWND MakeWindow(TimerClient& client)
    {
        HWND window = CreateWindowExA(0, kClassName, "timer client", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr,
                                      GetModuleHandleA(nullptr), &client);
        EXPECT_NE(window, nullptr);
        windows_.push_back(window);
        return window;
    }

    // A window with the property but no start request pending: idle.
    HWND MakeIdleWindow(TimerClient& client)
    {
        client.withoutProperty = true;
        HWND window = MakeWindow(client);
        CreateTimerProp(window);
        return window;
    }

    bool PumpUntilTicks(const TimerClient& client, size_t count, DWORD limitMs)
    {
        return PumpMessagesUntil([&] { return client.ticks.size() >= count; }, limitMs);
    }

    static void ExpectTicksOnThisThread(const TimerClient& client)
    {
        for (const Tick& tick : client.ticks)
            EXPECT_EQ(tick.threadId, GetCurrentThreadId());
    }

    Watchdog watchdog_{20000};
    DebugOutputCapture log_;
    std::vector<HWND> windows_;
    bool runActive_ = false;
};

// --- The remaining wait of the worker --------------------------------------

struct WaitCase {
    DWORD period;
    DWORD askedAt;
    DWORD answeredAt;
    DWORD wait;
};

TEST(TimerWaitTest, CountsThePeriodFromTheQuestion)
{
    const WaitCase cases[] = {
        {40, 1000, 1000, 40},                    // answered at once
        {40, 1000, 1010, 30},                    // the answer's 10 ms are part of the period
        {40, 1000, 1039, 1},
        {40, 1000, 1040, 0},                     // answered as the period ran out
        {40, 1000, 1100, 0},                     // answered late: no wait at all
        {0xFFFFFFFE, 0, 1, 0xFFFFFFFD},          // the longest finite period
        {40, 0xFFFFFFF0, 0x00000008, 16},        // the tick count wrapped during the answer
        {100, 0xFFFFFFFF, 0x0000000F, 84},      // asked at the last tick before the wrap
        {40, 0xFFFFFFF0, 0x00000030, 0},         // wrapped and late
        {1000, 0xFFFFFF00, 0x00000010, 728},
    };
    for (const WaitCase& c : cases) {
        EXPECT_EQ(RemainingWait(c.period, c.askedAt, c.answeredAt), c.wait)
            << "period " << c.period << ", asked at " << std::hex << c.askedAt << ", answered at " << c.answeredAt;
    }
}

// --- The property ----------------------------------------------------------

// The block is there from creation to destruction; its pointer is set only
// while a timer runs, and a stopped timer can be started again.
TEST_F(TimerTest, PropertyFollowsTheWindowAndThePointerFollowsTheTimer)
{
    StartRun(false);
    TimerClient client;
    client.period = 30;
    HWND window = MakeWindow(client);

    const HLOCAL block = static_cast<HLOCAL>(GetPropA(window, kTimerProperty));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(LocalSize(block), sizeof(TimerData*));
    EXPECT_EQ(GetTimerData(window), nullptr);

    ASSERT_TRUE(PumpUntilTicks(client, 1, 2000));
    TimerData* data = GetTimerData(window);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->hwnd, window);
    EXPECT_EQ(data->running, 1);
    EXPECT_EQ(data->threadId, client.workerId);
    EXPECT_NE(data->threadId, GetCurrentThreadId());
    EXPECT_EQ(GetPropA(window, kTimerProperty), block);

    ScrStopTimer(window);
    EXPECT_EQ(GetTimerData(window), nullptr);
    EXPECT_EQ(GetPropA(window, kTimerProperty), block);
    ASSERT_TRUE(PumpUntilSignalled(client.worker.get(), 2000));

    // Idle again: a new start gives a new worker and the ticks resume.
    const size_t ticksBefore = client.ticks.size();
    ScrStartTimer(window);
    TimerData* again = GetTimerData(window);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->threadId, client.workerId);
    EXPECT_TRUE(PumpUntilTicks(client, ticksBefore + 2, 2000));

    DestroyWindow(window);
    EXPECT_TRUE(client.propertyGoneAfterDestroy);
    EXPECT_TRUE(client.pointerSetAtEveryTick);
    ExpectTicksOnThisThread(client);
    EndRunCleanly();
}

// --- Cadence ---------------------------------------------------------------

// A client answering 400 whose work takes 300 ms is asked every 400 ms: the
// work is part of the period, not added to it (which would give 700 ms). The
// figures are far apart, so that a busy machine, which only stretches some
// intervals, cannot make one look like the other.
TEST_F(TimerTest, PeriodIsCountedFromTheQuestionNotFromTheAnswer)
{
    StartRun(false);
    TimerClient client;
    client.period = 400;
    client.workMs = 300;
    HWND window = MakeWindow(client);

    ASSERT_TRUE(PumpUntilTicks(client, 8, 20000)) << client.ticks.size() << " ticks";
    ScrStopTimer(window);
    ExpectTicksOnThisThread(client);

    std::vector<double> intervals;
    std::string seen;
    for (size_t i = 1; i < client.ticks.size(); ++i) {
        intervals.push_back(client.ticks[i].atMs - client.ticks[i - 1].atMs);
        seen += std::to_string(static_cast<int>(intervals.back() + 0.5)) + " ";
    }
    std::sort(intervals.begin(), intervals.end());
    const double median = intervals[intervals.size() / 2];
    EXPECT_GT(median, 350.0) << "intervals in ms: " << seen;
    EXPECT_LT(median, 550.0) << "intervals in ms: " << seen;

    DestroyWindow(window);
    EndRunCleanly();
}

// An answer of 0 asks again at once: many questions within a short time.
TEST_F(TimerTest, ZeroAsksAgainAtOnce)
{
    StartRun(false);
    TimerClient client;
    client.period = 0;
    HWND window = MakeWindow(client);

    ASSERT_TRUE(PumpUntilTicks(client, 1, 2000));
    // The wake event set: a worker that waited even once between questions
    // would find it set, return at once and reset it. One that never waits
    // leaves it set, however slowly a busy machine lets it run.
    ASSERT_TRUE(SetEvent(client.wakeEvent.get()));
    ASSERT_TRUE(PumpUntilTicks(client, 201, 20000)) << client.ticks.size() << " ticks";
    EXPECT_EQ(WaitForSingleObject(client.wakeEvent.get(), 0), WAIT_OBJECT_0) << "the worker waited between questions";

    // A stop is seen at once by a worker that never waits.
    ScrStopTimer(window);
    EXPECT_TRUE(PumpUntilSignalled(client.worker.get(), 1000));
    ExpectTicksOnThisThread(client);
    DestroyWindow(window);
    EndRunCleanly();
}

// --- Stopping after one tick -------------------------------------------------

struct OneTickCase {
    const char* name;
    TimerClient::Answer answer;
    Texts clientLines;  // what the client's answer itself logs
};
void PrintTo(const OneTickCase& c, std::ostream* out) { *out << c.name; }

class TimerOneTickTest : public TimerTest, public testing::WithParamInterface<OneTickCase> {};

// -1 from the client, or no answer at all: one tick, then the worker posts
// "had enough", the window stops the timer and the worker ends.
TEST_P(TimerOneTickTest, StopsAfterTheFirstTick)
{
    StartRun(true);
    TimerClient client;
    client.answer = GetParam().answer;
    client.period = -1;
    HWND window = MakeWindow(client);

    ASSERT_TRUE(PumpMessagesUntil([&] { return client.internal.size() >= 3; }, 2000));
    ASSERT_TRUE(client.worker);
    EXPECT_TRUE(PumpUntilSignalled(client.worker.get(), 2000)) << "the worker did not end";
    EXPECT_NE(GetPropA(window, kTimerProperty), nullptr);
    EXPECT_EQ(GetTimerData(window), nullptr);

    PumpMessages(200);
    EXPECT_EQ(client.ticks.size(), 1u);
    const std::vector<WPARAM> internal = {SCRINTERNAL_STARTTIMER, SCRINTERNAL_ASKPERIOD, SCRINTERNAL_HADENOUGH};
    EXPECT_EQ(client.internal, internal);
    ExpectTicksOnThisThread(client);

    DestroyWindow(window);
    Texts expected = {kCreating, kAbleToWork};
    for (const std::string& line : GetParam().clientLines)
        expected.push_back(line);
    for (const char* line : {kInfiniteDelay, kClosingDown, kWorkerEnds, kAlreadyDestroyed})
        expected.push_back(line);
    EXPECT_EQ(log_.Texts(), expected);
    EndRunCleanly();
}

INSTANTIATE_TEST_SUITE_P(Answers, TimerOneTickTest,
                         testing::Values(OneTickCase{"MinusOne", TimerClient::Answer::Period, {}},
                                         OneTickCase{"Unanswered", TimerClient::Answer::Unanswered,
                                                     {kStars, kTurnedOff, kStars}}),
                         [](const testing::TestParamInfo<OneTickCase>& info) { return info.param.name; });

// "Had enough" for a window whose timer is gone: reported, pointer stays null.
TEST_F(TimerTest, HadEnoughWithoutTimerIsReportedOverTheWindow)
{
    StartRun(true);
    TimerClient client;
    // Nothing pending: the box's own loop would run a start request.
    HWND window = MakeIdleWindow(client);
    MessageBoxWatcher boxes;

    SendMessageA(window, SCRM_INTERNAL, SCRINTERNAL_HADENOUGH, 0);
    EXPECT_EQ(log_.Texts(), (Texts{kClosingDown, kDisappeared}));
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(DescribeBox(boxes.Seen()[0]), std::string(kDisappeared) + " | SCRTIMER error | no icon | OK");
    EXPECT_EQ(boxes.Seen()[0].owner, window);
    EXPECT_EQ(GetTimerData(window), nullptr);

    DestroyWindow(window);
    EndRunCleanly();
}

// The box's own message loop runs the start request still queued for the
// window: the timer it starts stays attached, ticks, and ends with the run.
TEST_F(TimerTest, HadEnoughBoxLeavesATimerStartedMeanwhileAttached)
{
    StartRun(true);
    TimerClient client;
    client.period = 20;
    HWND window = MakeWindow(client);  // its start request is queued
    MessageBoxWatcher boxes;

    SendMessageA(window, SCRM_INTERNAL, SCRINTERNAL_HADENOUGH, 0);
    ASSERT_EQ(boxes.Seen().size(), 1u);
    // The box's own loop runs the queued start; the new worker may already
    // ask for its period before the box is gone (a slow machine sees that),
    // but nothing else may come.
    ASSERT_GE(client.internal.size(), 2u);
    EXPECT_EQ(std::vector<WPARAM>(client.internal.begin(), client.internal.begin() + 2),
              (std::vector<WPARAM>{SCRINTERNAL_HADENOUGH, SCRINTERNAL_STARTTIMER}));
    for (size_t i = 2; i < client.internal.size(); ++i)
        EXPECT_EQ(client.internal[i], WPARAM{SCRINTERNAL_ASKPERIOD}) << "code " << i;
    EXPECT_NE(GetTimerData(window), nullptr);
    EXPECT_TRUE(PumpUntilTicks(client, 3, 2000));
    EXPECT_TRUE(client.pointerSetAtEveryTick);

    DestroyWindow(window);
    EXPECT_TRUE(PumpUntilSignalled(client.worker.get(), 2000));
    EndRunCleanly();
}

// --- Starting and stopping -----------------------------------------------------

struct DoubleStartCase {
    const char* name;
    int postedStarts;  // start requests posted besides the one of WM_CREATE
    int directStarts;  // ScrStartTimer calls before the posted requests run
};
void PrintTo(const DoubleStartCase& c, std::ostream* out) { *out << c.name; }

class TimerDoubleStartTest : public TimerTest, public testing::WithParamInterface<DoubleStartCase> {};

TEST_P(TimerDoubleStartTest, GivesOneWorker)
{
    StartRun(true);
    TimerClient client;
    client.period = 30;
    HWND window = MakeWindow(client);
    for (int i = 0; i < GetParam().postedStarts; ++i)
        PostMessageA(window, SCRM_INTERNAL, SCRINTERNAL_STARTTIMER, 0);
    for (int i = 0; i < GetParam().directStarts; ++i)
        ScrStartTimer(window);

    ASSERT_TRUE(PumpUntilTicks(client, 3, 2000));
    const int starts = 1 + GetParam().postedStarts + GetParam().directStarts;
    Texts expected = {kCreating, kAbleToWork};
    for (int i = 1; i < starts; ++i) {
        expected.push_back(kCreating);
        expected.push_back(kCannotRestart);
    }
    EXPECT_EQ(StartingWith(log_.Texts(), "ScrStartTimer:"), expected);

    DestroyWindow(window);
    EndRunCleanly();
    EXPECT_EQ(Count(log_.Texts(), kWorkerEnds), 1u);
    ExpectTicksOnThisThread(client);
}

INSTANTIATE_TEST_SUITE_P(Starts, TimerDoubleStartTest,
                         testing::Values(DoubleStartCase{"PostedTwice", 1, 0}, DoubleStartCase{"CalledTwice", 0, 2}),
                         [](const testing::TestParamInfo<DoubleStartCase>& info) { return info.param.name; });

// A stop of a stopped timer only logs; so does a stop without a window.
TEST_F(TimerTest, StopWhenStoppedOnlyLogs)
{
    StartRun(true);
    TimerClient client;
    client.period = 30;
    HWND window = MakeWindow(client);

    // Before the posted start has run, the window is idle.
    ScrStopTimer(window);
    EXPECT_EQ(log_.Texts(), Texts{kAlreadyDestroyed});

    ASSERT_TRUE(PumpUntilTicks(client, 1, 2000));
    log_.Clear();
    ScrStopTimer(window);
    EXPECT_EQ(log_.Texts(), Texts{kDestroying});
    EXPECT_EQ(GetTimerData(window), nullptr);

    log_.Clear();
    ScrStopTimer(window);
    EXPECT_EQ(log_.Texts(), Texts{kAlreadyDestroyed});
    log_.Clear();
    ScrStopTimer(nullptr);
    EXPECT_EQ(log_.Texts(), Texts{kStopNullWindow});

    // A question already on its way when the timer stopped gets no tick.
    const size_t ticks = client.ticks.size();
    EXPECT_TRUE(PumpUntilSignalled(client.worker.get(), 2000));
    EXPECT_EQ(client.ticks.size(), ticks);

    DestroyWindow(window);
    EndRunCleanly();
}

// A window that never made the property cannot hold a timer: the start is
// refused and no worker asks it anything.
TEST_F(TimerTest, StartOnWindowWithoutPropertyIsRefused)
{
    StartRun(true);
    TimerClient client;
    client.withoutProperty = true;
    client.period = 20;
    HWND window = MakeWindow(client);
    ASSERT_EQ(GetPropA(window, kTimerProperty), nullptr);

    ScrStartTimer(window);
    const Texts lines = log_.Texts();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], kCreating);
    EXPECT_NE(lines[1], kAbleToWork);
    EXPECT_EQ(GetTimerData(window), nullptr);

    PumpMessages(300);
    EXPECT_TRUE(client.ticks.empty());
    EXPECT_TRUE(client.internal.empty());
    DestroyWindow(window);
    EndRunCleanly();
    EXPECT_EQ(Count(log_.Texts(), kWorkerEnds), 0u);
}

// --- Timers off ----------------------------------------------------------------

TEST_F(TimerTest, TimersOffStartNothingAndOnlyLog)
{
    StartRun(true, true);
    TimerClient client;
    client.period = 20;
    HWND window = MakeWindow(client);

    MSG pending;
    EXPECT_FALSE(PeekMessageA(&pending, window, SCRM_INTERNAL, SCRM_INTERNAL, PM_NOREMOVE))
        << "a start was requested at creation";
    EXPECT_NE(GetPropA(window, kTimerProperty), nullptr);

    ScrStartTimer(window);
    EXPECT_EQ(log_.Texts(), Texts{kStartTimersOff});
    EXPECT_EQ(GetTimerData(window), nullptr);
    log_.Clear();
    ScrStopTimer(window);
    EXPECT_EQ(log_.Texts(), Texts{kStopTimersOff});

    // The protocol's messages go to the default procedure: no tick, no stop.
    log_.Clear();
    EXPECT_EQ(SendMessageA(window, SCRM_INTERNAL, SCRINTERNAL_ASKPERIOD, 0), 0);
    SendMessageA(window, SCRM_INTERNAL, SCRINTERNAL_HADENOUGH, 0);
    PumpMessages(300);
    EXPECT_TRUE(client.ticks.empty());
    EXPECT_TRUE(log_.Texts().empty());

    DestroyWindow(window);
    EXPECT_TRUE(client.propertyGoneAfterDestroy);
    log_.Clear();
    MessageBoxWatcher boxes;
    const DWORD start = GetTickCount();
    EXPECT_EQ(EndTimerThreadList(7, 3000), 7);
    runActive_ = false;
    EXPECT_LT(GetTickCount() - start, 3000u) << "waited for workers that were never started";
    EXPECT_TRUE(boxes.Seen().empty());
    EXPECT_TRUE(log_.Texts().empty());
}

// --- Waking and long waits -------------------------------------------------------

// New settings wake the worker out of a long wait: it asks at once, then
// waits its full period again.
TEST_F(TimerTest, WakeCutsALongWaitShort)
{
    StartRun(false);
    TimerClient client;
    client.period = 5000;
    HWND window = MakeWindow(client);

    ASSERT_TRUE(PumpUntilTicks(client, 1, 2000));
    PumpMessages(200);
    ASSERT_EQ(client.ticks.size(), 1u);

    const double wokenAt = NowMs();
    SendMessageA(window, SCRM_PREFSCHANGED, 0, 0);
    // Well within the 5 s period: the wake, not the period, ended the wait.
    ASSERT_TRUE(PumpUntilTicks(client, 2, 4000)) << "the wake did not end the wait";
    EXPECT_LT(client.ticks[1].atMs - wokenAt, 4000.0);

    // The event was reset: the next wait lasts its period.
    PumpMessages(400);
    EXPECT_EQ(client.ticks.size(), 2u);
    ExpectTicksOnThisThread(client);

    ScrStopTimer(window);
    SetEvent(client.wakeEvent.get());
    EXPECT_TRUE(PumpUntilSignalled(client.worker.get(), 2000));
    DestroyWindow(window);
    EndRunCleanly();
}

struct PendingCase {
    const char* name;
    bool wake;  // wake the worker, or let its period run out
};
void PrintTo(const PendingCase& c, std::ostream* out) { *out << c.name; }

class TimerPendingStopTest : public TimerTest, public testing::WithParamInterface<PendingCase> {};

// Stopped during a long wait, the worker lives on until the wait ends.
TEST_P(TimerPendingStopTest, WorkerEndsWhenItsWaitEnds)
{
    StartRun(true);
    TimerClient client;
    // Long enough that a wake, even on a busy machine, ends the wait well
    // before the period would.
    client.period = 3000;
    HWND window = MakeWindow(client);

    ASSERT_TRUE(PumpUntilTicks(client, 1, 2000));
    const double askedAt = client.ticks[0].atMs;
    ScrStopTimer(window);
    EXPECT_EQ(WaitForSingleObject(client.worker.get(), 300), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the worker did not wait out its period";

    if (GetParam().wake)
        SetEvent(client.wakeEvent.get());
    ASSERT_TRUE(PumpUntilSignalled(client.worker.get(), 10000));
    const double endedAfter = NowMs() - askedAt;
    if (GetParam().wake)
        EXPECT_LT(endedAfter, 2500.0);
    else
        EXPECT_GT(endedAfter, 2900.0);
    EXPECT_EQ(client.ticks.size(), 1u);
    EXPECT_EQ(Count(log_.Texts(), kWorkerEnds), 1u);

    DestroyWindow(window);
    EndRunCleanly();
}

INSTANTIATE_TEST_SUITE_P(Ends, TimerPendingStopTest,
                         testing::Values(PendingCase{"Woken", true}, PendingCase{"PeriodRunsOut", false}),
                         [](const testing::TestParamInfo<PendingCase>& info) { return info.param.name; });

// A worker that finds `running` cleared ends without waiting for WM_QUIT,
// which may have been posted before it had a queue to receive it.
TEST_F(TimerTest, WorkerWithRunningClearedEndsWithoutQuit)
{
    StartRun(true);
    TimerClient client;
    HWND window = MakeIdleWindow(client);

    // Made as ScrStartTimer makes it; the worker frees it.
    auto* data = new TimerData{};
    InitializeCriticalSection(&data->lock);
    data->wakeEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    data->hwnd = window;
    data->running = 0;
    Handle worker(CreateThread(nullptr, 4096, TimerThreadProc, data, 0, &data->threadId));
    ASSERT_TRUE(worker);

    EXPECT_TRUE(PumpUntilSignalled(worker.get(), 1000));
    DWORD exitCode = STILL_ACTIVE;
    GetExitCodeThread(worker.get(), &exitCode);
    EXPECT_EQ(exitCode, 0u);
    EXPECT_TRUE(client.ticks.empty());
    EXPECT_EQ(Count(log_.Texts(), kWorkerEnds), 1u);
    DestroyWindow(window);
    EndRunCleanly();
}

// A client that handles WM_DESTROY without passing it on never stops its
// timer. The worker, finding its window gone, ends and frees its record
// instead of asking a window that no longer exists again and again.
struct GoneCase {
    const char* name;
    LRESULT period;
};

void PrintTo(const GoneCase& c, std::ostream* out)
{
    *out << c.name;
}

class TimerWindowGoneTest : public TimerTest, public testing::WithParamInterface<GoneCase> {};

TEST_P(TimerWindowGoneTest, WorkerEndsWhenItsWindowIsGone)
{
    StartRun(true);
    TimerClient client;
    client.period = GetParam().period;
    client.swallowDestroy = true;
    HWND window = MakeWindow(client);
    ASSERT_TRUE(PumpUntilTicks(client, 2, 2000));
    ASSERT_TRUE(client.worker);

    DestroyWindow(window);
    EXPECT_TRUE(PumpUntilSignalled(client.worker.get(), 3000)) << "the worker is still running";
    EXPECT_EQ(Count(log_.Texts(), kWorkerEnds), 1u);
    EndRunCleanly();
}

INSTANTIATE_TEST_SUITE_P(Periods, TimerWindowGoneTest,
                         testing::Values(GoneCase{"AskAgainAtOnce", 0}, GoneCase{"Period40", 40}),
                         [](const testing::TestParamInfo<GoneCase>& info) { return info.param.name; });

// A stop right after the start, before the worker has run at all.
TEST_F(TimerTest, StopRightAfterStartEndsTheWorker)
{
    StartRun(false);
    TimerClient client;
    client.period = 5000;
    HWND window = MakeIdleWindow(client);

    ScrStartTimer(window);
    TimerData* data = GetTimerData(window);
    ASSERT_NE(data, nullptr);
    Handle worker(Duplicate(data->thread));
    ScrStopTimer(window);

    EXPECT_TRUE(PumpUntilSignalled(worker.get(), 1000));
    DestroyWindow(window);
    EndRunCleanly();
}

// --- A worker's unexpected messages ----------------------------------------------

// A thread message other than WM_QUIT is shown, and the worker carries on.
TEST_F(TimerTest, UnexpectedThreadMessageIsShownAndTheWorkerCarriesOn)
{
    StartRun(true);
    TimerClient client;
    client.period = 30;
    HWND window = MakeWindow(client);
    ASSERT_TRUE(PumpUntilTicks(client, 1, 2000));

    ASSERT_TRUE(PostThreadMessageA(client.workerId, WM_USER + 5, 1, 2));
    HWND box = nullptr;
    ASSERT_TRUE(PumpMessagesUntil([&] { return (box = FindWindowA("#32770", "Thread message")) != nullptr; }, 2000));
    char text[200] = {};
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    EXPECT_STREQ(text, "Thread message: msg=405 wParam=1 lParam=2");
    EXPECT_EQ(GetWindowThreadProcessId(box, nullptr), client.workerId);
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
    EXPECT_EQ(Count(log_.Texts(), "Thread message: msg=405 wParam=1 lParam=2"), 1u);

    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    const size_t ticks = client.ticks.size();
    EXPECT_TRUE(PumpUntilTicks(client, ticks + 2, 2000));
    ExpectTicksOnThisThread(client);
    DestroyWindow(window);
    EndRunCleanly();
}

// --- What other programs can do to a timer -----------------------------------------

// The window's property is for clients that look: another program that
// removes it, or puts something else under its name, changes nothing. The
// ticks go on, and a stop still ends the worker.
TEST_F(TimerTest, ThePropertyIsNeverTrusted)
{
    StartRun(false);
    TimerClient client;
    client.period = 30;
    HWND window = MakeWindow(client);
    ASSERT_TRUE(PumpUntilTicks(client, 1, 2000));

    RemovePropA(window, kTimerProperty);
    size_t ticks = client.ticks.size();
    EXPECT_TRUE(PumpUntilTicks(client, ticks + 3, 2000)) << "the ticks stopped with the property";
    SetPropA(window, kTimerProperty, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(0x41414140)));
    ticks = client.ticks.size();
    EXPECT_TRUE(PumpUntilTicks(client, ticks + 3, 2000)) << "the ticks stopped with another property";
    EXPECT_TRUE(client.pointerSetAtEveryTick);

    ScrStopTimer(window);
    EXPECT_TRUE(PumpUntilSignalled(client.worker.get(), 2000)) << "the worker did not end";
    DestroyWindow(window);
    EndRunCleanly();
}

// Anybody who learns the worker's thread number can post it a quit: the
// worker ends only when its record says the timer was stopped.
TEST_F(TimerTest, AQuitFromElsewhereDoesNotEndTheWorker)
{
    StartRun(false);
    TimerClient client;
    client.period = 30;
    HWND window = MakeWindow(client);
    ASSERT_TRUE(PumpUntilTicks(client, 1, 2000));

    ASSERT_TRUE(PostThreadMessageA(client.workerId, WM_QUIT, 0, 0));
    const size_t ticks = client.ticks.size();
    EXPECT_TRUE(PumpUntilTicks(client, ticks + 3, 2000)) << "the worker ended on the quit";
    EXPECT_EQ(WaitForSingleObject(client.worker.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));

    DestroyWindow(window);
    EXPECT_TRUE(PumpUntilSignalled(client.worker.get(), 2000)) << "the worker did not end";
    EndRunCleanly();
}

// --- The end of a run -------------------------------------------------------------

class TimerStuckWorkerTest : public TimerTest, public testing::WithParamInterface<bool> {};

// A worker still waiting when the run ends is reported in debug mode; the
// run's result comes back unchanged either way.
TEST_P(TimerStuckWorkerTest, EndOfRunReportsAndKeepsTheResult)
{
    const bool debug = GetParam();
    StartRun(debug);
    TimerClient client;
    client.period = 5000;
    HWND window = MakeWindow(client);
    ASSERT_TRUE(PumpUntilTicks(client, 1, 2000));
    PumpMessages(50);
    DestroyWindow(window);  // stops the timer; the worker sits in its wait

    log_.Clear();
    MessageBoxWatcher boxes;
    const DWORD start = GetTickCount();
    EXPECT_EQ(EndTimerThreadList(7, 200), 7);
    runActive_ = false;
    const DWORD took = GetTickCount() - start;
    EXPECT_GE(took, 150u);
    EXPECT_LT(took, 2000u);

    if (debug) {
        EXPECT_EQ(log_.Texts(), Texts{kNotAllEnded});
        ASSERT_EQ(boxes.Seen().size(), 1u);
        EXPECT_EQ(DescribeBox(boxes.Seen()[0]), "Not all threads have terminated | ThreadTimer error | no icon | OK");
        EXPECT_EQ(boxes.Seen()[0].owner, nullptr);
    } else {
        EXPECT_TRUE(log_.Texts().empty());
        EXPECT_TRUE(boxes.Seen().empty());
    }

    SetEvent(client.wakeEvent.get());
    EXPECT_TRUE(PumpUntilSignalled(client.worker.get(), 2000));
}

INSTANTIATE_TEST_SUITE_P(DebugMode, TimerStuckWorkerTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Debug" : "Quiet");
                         });

// More workers than one wait can take: the end of the run waits for all of
// them. The oldest workers, last in the list, end last.
TEST_F(TimerTest, EndOfRunWaitsForMoreThanOneWaitCanTake)
{
    constexpr int kWindows = 70;
    StartRun(true);
    std::vector<std::unique_ptr<TimerClient>> clients;
    for (int i = 0; i < kWindows; ++i) {
        clients.push_back(std::make_unique<TimerClient>());
        clients.back()->period = 300 + 5 * (kWindows - 1 - i);
        MakeWindow(*clients.back());
    }
    ASSERT_TRUE(PumpMessagesUntil(
        [&] {
            return std::all_of(clients.begin(), clients.end(), [](const auto& c) { return !c->ticks.empty(); });
        },
        5000));
    for (HWND window : windows_)
        DestroyWindow(window);

    const DWORD start = GetTickCount();
    EndRunCleanly();
    EXPECT_LT(GetTickCount() - start, 3000u);
    EXPECT_EQ(Count(log_.Texts(), kWorkerEnds), static_cast<size_t>(kWindows));
    for (const auto& client : clients)
        EXPECT_EQ(WaitForSingleObject(client->worker.get(), 0), WAIT_OBJECT_0);
}

// A run leaves no kernel handle behind: each worker's wake event and thread
// handle are closed by the time the run has ended.
TEST_F(TimerTest, RunLeavesNoHandleBehind)
{
    constexpr int kWindows = 5;
    StartRun(false);
    std::vector<std::unique_ptr<TimerClient>> clients;
    for (int i = 0; i < kWindows; ++i) {
        clients.push_back(std::make_unique<TimerClient>());
        clients.back()->period = 20;
        MakeWindow(*clients.back());
    }
    ASSERT_TRUE(PumpMessagesUntil(
        [&] { return std::all_of(clients.begin(), clients.end(), [](const auto& c) { return !c->ticks.empty(); }); },
        5000));
    for (HWND window : windows_)
        DestroyWindow(window);
    EndRunCleanly();

    for (const auto& client : clients) {
        DWORD flags = 0;
        EXPECT_FALSE(GetHandleInformation(client->threadHandle, &flags)) << "thread handle still open";
        EXPECT_FALSE(GetHandleInformation(client->wakeHandle, &flags)) << "wake event still open";
    }
}

}  // namespace
