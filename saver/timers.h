// One timer per saver window: a worker thread asks the window, through a
// message sent into the window's own thread, how long to wait until the next
// tick, and waits that long. The client does its periodic work while
// answering SCRM_TIMER, so all of it runs on the window's thread.
#pragma once

#include "framework/zorvik.h"
#include "saver/remaining_wait.h"

// The record of a running timer: made by ScrStartTimer on the window's
// thread and shared by the window's side and the worker; freed by whichever
// lets go of it last (the window's side at the stop, the worker at its end).
struct TimerData {
    HWND hwnd;
    CRITICAL_SECTION lock;  // guards running
    LONG running;           // 1 while the worker shall keep asking; cleared once by a stop
    LONG holders;           // the window's side and the worker, while each holds it
    HANDLE wakeEvent;       // manual reset: ends the worker's current wait early
    DWORD threadId;
    HANDLE thread;
};

// Every worker started during a run, ended or not, newest first.
struct ThreadListNode {
    HANDLE thread;
    ThreadListNode* next;
};

// The window property whose block holds the window's TimerData pointer, for
// clients that look. The framework itself keeps the pointer in its window
// table and never reads the property: any program can change it.
constexpr char kTimerProperty[] = "PROP_ZORVIKTIMERDATA";

// The property block from WM_CREATE to WM_DESTROY, and the pointer in it, as
// the window table holds them.
void CreateTimerProp(HWND window);
void SetTimerData(HWND window, TimerData* data);
TimerData* GetTimerData(HWND window);
void RemoveTimerProp(HWND window);

DWORD WINAPI TimerThreadProc(void* data);


// The window's side of the protocol, as the default saver procedure runs it.
// At WM_CREATE: the property, and the start request unless timers are off.
void TimerWindowCreated(HWND window);
// SCRM_INTERNAL: the answer to give. `fromAnotherThread`: sent by another
// thread, which only the window's own worker may do (it shows its record).
LRESULT TimerInternalMessage(HWND window, WPARAM code, LPARAM lParam, bool fromAnotherThread);
// SCRM_TIMER left unanswered by the client: stop after this tick (-1).
LRESULT UnansweredTimerTick();
// New settings: the worker asks for the next period at once.
void WakeTimer(HWND window);
// At WM_DESTROY: stop the timer, then remove the property.
void TimerWindowDestroyed(HWND window);

// The run core's share: an empty list (and its lock unless timers are off)
// when a run starts; at its end, wait at most `limitMs` in all for every
// worker of the run, report the ones still running, release the list and
// hand back the mode's result.
constexpr DWORD kTimerThreadWaitLimit = 10000;
void BeginTimerThreadList();
int EndTimerThreadList(int result, DWORD limitMs = kTimerThreadWaitLimit);
