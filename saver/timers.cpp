#include "saver/timers.h"

#include "framework/diagnostics.h"
#include "framework/framework_state.h"
#include "framework/message_trust.h"
#include "framework/owned.h"
#include "framework/prefs.h"
#include "framework/window_table.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

namespace {

ThreadListNode* g_timerThreadList = nullptr;  // every worker of the run, newest first
CRITICAL_SECTION g_timerThreadListLock;       // guards the list
bool g_timerThreadListLockReady = false;      // a run with timers is under way

bool TimersOff()
{
    return CurrentPrefs().noTimers != 0;
}

void FreeTimerData(TimerData* data)
{
    if (data->wakeEvent)
        CloseHandle(data->wakeEvent);
    DeleteCriticalSection(&data->lock);
    delete data;
}

// One holder lets go of the record; the last one frees it.
void LetGo(TimerData* data)
{
    if (InterlockedDecrement(&data->holders) == 0)
        FreeTimerData(data);
}

// Clears `running` and tells the worker to end; the window's side lets go
// of the record.
void StopWorker(TimerData* data)
{
    {
        CriticalSectionLock hold(data->lock);
        data->running = 0;
    }
    PostThreadMessageA(data->threadId, WM_QUIT, 0, 0);
    LetGo(data);
}

bool IsRunning(TimerData* data)
{
    CriticalSectionLock hold(data->lock);
    return data->running != 0;
}

// Keeps the worker's handle for the end-of-run wait. Outside a run nobody
// waits for it, so the handle is closed at once.
void ListWorker(HANDLE thread)
{
    if (!g_timerThreadListLockReady) {
        CloseHandle(thread);
        return;
    }
    auto* node = new (std::nothrow) ThreadListNode{thread, nullptr};
    if (!node) {
        CloseHandle(thread);
        return;
    }
    CriticalSectionLock hold(g_timerThreadListLock);
    node->next = g_timerThreadList;
    g_timerThreadList = node;
}

// Waits for all `count` threads, in batches of what one wait can take, for
// at most `limitMs` in all. True when every one has ended.
bool WaitForThreads(const HANDLE* threads, size_t count, DWORD limitMs)
{
    const DWORD start = GetTickCount();
    for (size_t done = 0; done < count;) {
        const auto batch = static_cast<DWORD>(std::min<size_t>(count - done, MAXIMUM_WAIT_OBJECTS));
        const DWORD elapsed = GetTickCount() - start;
        const DWORD left = elapsed < limitMs ? limitMs - elapsed : 0;
        if (WaitForMultipleObjects(batch, threads + done, TRUE, left) >= WAIT_OBJECT_0 + batch)
            return false;
        done += batch;
    }
    return true;
}

}  // namespace

void CreateTimerProp(HWND window)
{
    // A window that did not come through the default procedure's creation
    // still gets its row here.
    TrackedWindow* row = FindTracked(window);
    if (!row)
        row = TrackWindow(window, WindowKind::Preview);
    if (!row || row->timerBlock)
        return;
    HLOCAL block = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(TimerData*));
    if (!block)
        return;
    if (!SetPropA(window, kTimerProperty, block)) {
        LocalFree(block);
        return;
    }
    row->timerBlock = block;
}

void SetTimerData(HWND window, TimerData* data)
{
    TrackedWindow* row = FindTracked(window);
    if (!row)
        return;
    row->timer = data;
    // The copy for clients that look, in the framework's own block.
    if (row->timerBlock)
        *static_cast<TimerData**>(static_cast<void*>(row->timerBlock)) = data;
}

TimerData* GetTimerData(HWND window)
{
    const TrackedWindow* row = FindTracked(window);
    return row ? row->timer : nullptr;
}

void RemoveTimerProp(HWND window)
{
    TrackedWindow* row = FindTracked(window);
    if (!row || !row->timerBlock)
        return;
    // Whatever another program put under the name stays its own.
    if (GetPropA(window, kTimerProperty) == row->timerBlock)
        RemovePropA(window, kTimerProperty);
    LocalFree(row->timerBlock);
    row->timerBlock = nullptr;
}

DWORD WINAPI TimerThreadProc(void* parameter)
{
    auto* data = static_cast<TimerData*>(parameter);
    const HWND window = data->hwnd;
    bool hadEnough = false;
    for (;;) {
        // Anybody who learns this thread's number can post to it: a quit
        // counts only once the record says the timer was stopped.
        MSG message;
        const bool fetched = hadEnough ? GetMessageA(&message, nullptr, 0, 0xFFFF) != -1
                                       : PeekMessageA(&message, nullptr, 0, 0xFFFF, PM_REMOVE) != FALSE;
        if (fetched && message.message != WM_QUIT) {
            char text[100];
            std::snprintf(text, sizeof text, "Thread message: msg=%x wParam=%x lParam=%x", message.message,
                          static_cast<unsigned>(message.wParam), static_cast<unsigned>(message.lParam));
            DebugLog(text);
            DebugMessageBox(nullptr, text, "Thread message");
        }
        // Stopped: end now. A WM_QUIT posted before this thread had a
        // message queue is lost, so waiting for it could last forever.
        if (!IsRunning(data))
            break;
        if (hadEnough)
            continue;
        // The record's address tells the window that the question is its
        // worker's; it is compared there, never read.
        const auto token = reinterpret_cast<LPARAM>(data);
        const DWORD askedAt = GetTickCount();
        const auto period = static_cast<DWORD>(SendMessageA(window, SCRM_INTERNAL, SCRINTERNAL_ASKPERIOD, token));
        const DWORD answeredAt = GetTickCount();
        if (period == 0) {
            // A window destroyed without its WM_DESTROY reaching the
            // framework never stops its timer: nobody is left to ask.
            if (!IsWindow(window)) {
                DebugLog("Thread: the window has gone, so ending");
                break;
            }
            continue;
        }
        if (period == INFINITE) {
            // A window that no longer holds this record answers "enough":
            // the stop has come already, and nobody would take the post.
            if (!IsRunning(data))
                break;
            DebugLog("Thread: infinite delay specified, so posting a 'had enough'");
            hadEnough = true;
            PostMessageA(window, SCRM_INTERNAL, SCRINTERNAL_HADENOUGH, token);
            continue;
        }
        const DWORD wait = RemainingWait(period, askedAt, answeredAt);
        if (wait == 0)
            Sleep(0);
        else if (WaitForSingleObject(data->wakeEvent, wait) == WAIT_OBJECT_0)
            ResetEvent(data->wakeEvent);
    }
    DebugLog("Thread coming to an end. Deleting threaddata");
    LetGo(data);
    return 0;
}

extern "C" void WINAPI ScrStartTimer(HWND window)
{
    EnsureStarted();
    if (TimersOff()) {
        DebugLog("ScrStartTimer: Timers have been turned off in the prefs: they are not being initialized");
        return;
    }
    DebugLog("ScrStartTimer: creating a timer...");
    if (GetTimerData(window)) {
        DebugLog("ScrStartTimer: cannot restart, because one was already there!");
        return;
    }
    // Without the row made at WM_CREATE the timer could never be stopped.
    if (!FindTracked(window)) {
        DebugLog("ScrStartTimer: the window has no timer property, so no timer is started");
        return;
    }
    auto* data = new (std::nothrow) TimerData{};
    if (!data)
        return;
    InitializeCriticalSection(&data->lock);
    data->wakeEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    data->hwnd = window;
    data->running = 1;
    data->holders = 2;  // the window's side and the worker
    SetTimerData(window, data);
    DebugLog("ScrStartTimer: am able to work with timers!");

    HANDLE thread = data->wakeEvent ? CreateThread(nullptr, 4096, TimerThreadProc, data, 0, &data->threadId) : nullptr;
    if (!thread) {
        DebugLog("ScrStartTimer: could not start the timer thread");
        SetTimerData(window, nullptr);
        FreeTimerData(data);
        return;
    }
    data->thread = thread;
    SetThreadPriority(thread, GetThreadPriority(GetCurrentThread()) - 1);
    ListWorker(thread);
}

extern "C" void WINAPI ScrStopTimer(HWND window)
{
    if (!window) {
        DebugLog("ScrStopTimer: hwnd is null!");
        return;
    }
    EnsureStarted();
    if (TimersOff()) {
        DebugLog("ScrStopTimer: Timers have been turned off: you can not destroy them.");
        return;
    }
    TimerData* data = GetTimerData(window);
    if (!data) {
        DebugLog("ScrStopTimer: the timer had already been destroyed. This isn't necessarily bad.");
        return;
    }
    DebugLog("ScrStopTimer: destroying timer...");
    SetTimerData(window, nullptr);
    StopWorker(data);
}

void TimerWindowCreated(HWND window)
{
    CreateTimerProp(window);
    if (!TimersOff())
        PostMessageA(window, SCRM_INTERNAL, SCRINTERNAL_STARTTIMER, FrameworkCookie());
}

LRESULT TimerInternalMessage(HWND window, WPARAM code, LPARAM lParam, bool fromAnotherThread)
{
    // From another thread only the window's own worker may ask, and it shows
    // its record; nobody else starts or stops the timer from there. The
    // framework's own posts carry their marks wherever they are dispatched.
    TimerData* const attached = GetTimerData(window);
    const bool workersRecord = attached && lParam == reinterpret_cast<LPARAM>(attached);
    FrameworkMarks marks;
    marks.timerRecord = reinterpret_cast<LPARAM>(attached);
    const bool refused =
        fromAnotherThread && RuleRefusingSend(SCRM_INTERNAL, code, lParam, marks) != TrustRule::None;
    switch (code) {
    case SCRINTERNAL_STARTTIMER:
        if (!refused)
            ScrStartTimer(window);
        break;
    case SCRINTERNAL_ASKPERIOD:
        if (TimersOff())
            break;
        // The client's answer runs as its own thread's: what it sends from
        // its tick is its own.
        if (attached && !refused)
            return SendMessageA(window, SCRM_TIMER, 0, 0);
        // No record of this window asks: a worker cut off from it ends on
        // "enough" (0 would have it ask again at once, forever).
        return -1;
    case SCRINTERNAL_HADENOUGH:
        if (TimersOff())
            break;
        // Only the worker's own post, which carries its record, stops it.
        if (refused || (attached && !workersRecord))
            break;
        DebugLog("SCRINTERNAL_HADENOUGH: closing down thread...");
        if (attached) {
            SetTimerData(window, nullptr);
            StopWorker(attached);
        } else {
            // The pointer is already clear. It is not cleared again after the
            // box: the box's message loop may have started a new timer, whose
            // worker would otherwise be cut off from its window, unstoppable.
            constexpr char kText[] = "SCRINTERNAL_HADENOUGH: strangely, the timer has disappeared!";
            DebugLog(kText);
            DebugMessageBox(window, kText, "SCRTIMER error");
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(window, SCRM_INTERNAL, code, lParam);
}

LRESULT UnansweredTimerTick()
{
    constexpr char kStars[] = "******************************************************************************";
    static_assert(sizeof kStars == 79, "a line of 78 asterisks");
    DebugLog(kStars);
    DebugLog("** SCRM_TIMER: being turned off. If you want it to keep going, you must return its period.");
    DebugLog(kStars);
    return -1;
}

void WakeTimer(HWND window)
{
    if (TimerData* data = GetTimerData(window))
        SetEvent(data->wakeEvent);
}

void TimerWindowDestroyed(HWND window)
{
    ScrStopTimer(window);
    RemoveTimerProp(window);
}

void BeginTimerThreadList()
{
    g_timerThreadList = nullptr;
    if (!TimersOff() && !g_timerThreadListLockReady) {
        InitializeCriticalSection(&g_timerThreadListLock);
        g_timerThreadListLockReady = true;
    }
}

int EndTimerThreadList(int result, DWORD limitMs)
{
    if (!g_timerThreadListLockReady)
        return result;  // timers were off: no worker was started
    size_t count = 0;
    std::unique_ptr<HANDLE[]> threads;
    {
        CriticalSectionLock hold(g_timerThreadListLock);
        for (ThreadListNode* node = g_timerThreadList; node; node = node->next)
            ++count;
        threads.reset(count ? new (std::nothrow) HANDLE[count] : nullptr);
        size_t i = 0;
        for (ThreadListNode* node = g_timerThreadList; node && threads; node = node->next)
            threads[i++] = node->thread;
    }
    if (count > 0 && (!threads || !WaitForThreads(threads.get(), count, limitMs))) {
        DebugLog("Not all threads have terminated!");
        DebugMessageBox(nullptr, "Not all threads have terminated", "ThreadTimer error");
    }
    threads.reset();
    {
        CriticalSectionLock hold(g_timerThreadListLock);
        while (ThreadListNode* node = g_timerThreadList) {
            g_timerThreadList = node->next;
            CloseHandle(node->thread);
            delete node;
        }
    }
    DeleteCriticalSection(&g_timerThreadListLock);
    g_timerThreadListLockReady = false;
    return result;
}
