// How the framework tells its own thread's messages from other programs':
// the marks of its own posts, who sent the message in hand, and the quit
// that only the framework may make. What is dropped or refused is decided
// by the rows of framework/trust_rules.h.
#pragma once

#include "framework/trust_rules.h"

#include <windows.h>

// A random value fixed for the life of the process. The framework puts it
// into what it posts to its own windows, so that a post can be told from one
// of another program.
LPARAM FrameworkCookie();

// True when the message in hand at `window` was sent by another thread
// (another program, or a worker of this one). The system says so for every
// send while a ThreadGuard lives on this thread; a message dispatched from
// the queue, or handed on by this thread's own code, was not. Outside a
// guard, a send that this thread is serving for another counts.
bool SentFromAnotherThread(HWND window, UINT message);
// True when the message in hand at `window` came by a send (from any
// thread), not from the queue: only a send's record is the system's. True
// outside a guard, where the two cannot be told apart.
bool DeliveredBySend(HWND window, UINT message);

// Ends the mode's loop with `code`, as only the framework may. The loop
// ends on a quit once the framework has asked for it, whichever loop took
// the quit and handed it on.
void PostFrameworkQuit(int code);
// True, with the code, once the framework has asked the run to end; the
// request is taken.
bool TakeFrameworkQuit(int& code);
bool FrameworkQuitPending();

// The host window that the host-window entry's run talks to (null outside
// such a run).
HWND BridgeHostWindow();

// While it lives on a thread that runs framework windows (or the trail
// demo), every message taken from the thread's queue, by any loop, passes
// RuleDroppingPost first, and every message sent to the thread's windows is
// noted with its sender's thread for SentFromAnotherThread.
class ThreadGuard {
public:
    ThreadGuard();
    ~ThreadGuard();
    ThreadGuard(const ThreadGuard&) = delete;
    ThreadGuard& operator=(const ThreadGuard&) = delete;

private:
    HHOOK queue_;
    HHOOK sends_;
    HHOOK replies_;
};
