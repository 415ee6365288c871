#include "corners/mouse_watch.h"

#include <atomic>

namespace corners {

namespace {

// The hook's only way to the agent: its window and message, set before the
// thread starts and cleared after it has ended.
HWND g_window = nullptr;
UINT g_message = 0;
// A look is already on its way, so a fast hand posts one, not hundreds.
std::atomic<bool> g_posted{false};
// Set by Stop only: the thread's loop ends for this and for nothing a
// stranger posts to it.
std::atomic<bool> g_stopping{false};

LRESULT CALLBACK MouseMoved(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && wParam == WM_MOUSEMOVE && !g_posted.exchange(true)) {
        if (!PostMessageA(g_window, g_message, 0, 0))
            g_posted = false;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

struct HookStart {
    HANDLE ready;
    bool hooked;
};

DWORD WINAPI HookThread(void* parameter)
{
    auto* start = static_cast<HookStart*>(parameter);
    HHOOK hook = SetWindowsHookExA(WH_MOUSE_LL, MouseMoved, GetModuleHandleA(nullptr), 0);
    start->hooked = hook != nullptr;
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before Start returns
    SetEvent(start->ready);  // `start` is the caller's and gone after this
    if (!hook)
        return 0;
    // The hook is called inside this loop. The thread has no window, so
    // nothing is dispatched: a posted timer address is never called.
    while (!g_stopping) {
        if (GetMessageA(&message, nullptr, 0, 0) == -1)
            break;
    }
    UnhookWindowsHookEx(hook);
    return 0;
}

}  // namespace

bool MouseWatch::Start(HWND window, UINT message)
{
    Stop();
    g_window = window;
    g_message = message;
    g_posted = false;
    g_stopping = false;
    const OwnedHandle ready(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!ready)
        return false;
    HookStart start{ready.Get(), false};
    thread_.Reset(CreateThread(nullptr, 0, HookThread, &start, 0, &threadId_));
    if (!thread_)
        return false;
    WaitForSingleObject(ready.Get(), INFINITE);
    if (!start.hooked) {
        WaitForSingleObject(thread_.Get(), INFINITE);
        thread_.Reset();
        return false;
    }
    return true;
}

void MouseWatch::Stop()
{
    if (!thread_)
        return;
    g_stopping = true;
    PostThreadMessageA(threadId_, WM_NULL, 0, 0);
    WaitForSingleObject(thread_.Get(), INFINITE);
    thread_.Reset();
    g_window = nullptr;
}

void MouseWatch::Heard()
{
    g_posted = false;
}

}  // namespace corners
