#define _CRT_RAND_S  // rand_s: random numbers from the system
#include "framework/message_trust.h"

#include "framework/diagnostics.h"
#include "framework/window_table.h"
#include "saver/timers.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

LPARAM MakeCookie()
{
    std::uint64_t value = 0;
    for (int part = 0; part < 2; ++part) {
        unsigned int random = 0;
        if (rand_s(&random) != 0)
            random = GetTickCount() ^ GetCurrentProcessId() ^ static_cast<unsigned>(part * 0x9E3779B9u);
        value = (value << 32) | random;
    }
    const auto cookie = static_cast<LPARAM>(static_cast<UINT_PTR>(value));
    return cookie ? cookie : 1;
}

// What a window is, from the framework's own table.
PostTarget TargetOf(HWND window)
{
    if (FindTracked(window))
        return PostTarget::Framework;
    if (window && window == BridgeHostWindow())
        return PostTarget::BridgeHost;
    return PostTarget::Other;
}

void Drop(MSG& message, TrustRule rule)
{
    DebugLogPrefixed("Zorvik: dropped", TrustRowOf(rule).move);
    message.message = WM_NULL;
    message.wParam = 0;
    message.lParam = 0;
}

LRESULT CALLBACK FilterQueue(int code, WPARAM removal, LPARAM lParam)
{
    if (code == HC_ACTION && removal == PM_REMOVE) {
        auto& message = *reinterpret_cast<MSG*>(lParam);
        if (!message.hwnd && message.message == WM_TIMER && message.lParam == 0 &&
            IsDestroyCheckTimer(message.wParam)) {
            CheckHeardDestructions();
            message.message = WM_NULL;
        } else {
            const PostTarget target = TargetOf(message.hwnd);
            FrameworkMarks marks;
            marks.cookie = FrameworkCookie();
            if (target == PostTarget::Framework)
                marks.timerRecord = reinterpret_cast<LPARAM>(GetTimerData(message.hwnd));
            const TrustRule rule = RuleDroppingPost(message, target, marks);
            if (rule != TrustRule::None)
                Drop(message, rule);
        }
    }
    return CallNextHookEx(nullptr, code, removal, lParam);
}

// One message being delivered by a send, as the system announced it.
struct Delivery {
    HWND window;
    UINT message;
    bool fromThisThread;
};

// The sends this thread is serving, innermost last. The system calls the
// hooks around every send to a window of the thread, and never around a
// dispatch from the queue.
struct Deliveries {
    int guards = 0;         // guards alive on the thread; the first one hooks
    bool tracking = false;  // the send hooks are in place
    std::vector<Delivery> stack;
};
thread_local Deliveries t_deliveries;

LRESULT CALLBACK NoteSend(int code, WPARAM sentByThisThread, LPARAM lParam)
{
    if (code == HC_ACTION) {
        const auto& sent = *reinterpret_cast<const CWPSTRUCT*>(lParam);
        // No exception may leave a hook: without memory the send goes unnoted,
        // and SentFromAnotherThread answers from the outer one.
        try {
            t_deliveries.stack.push_back({sent.hwnd, sent.message, sentByThisThread != 0});
        } catch (...) {
        }
    }
    return CallNextHookEx(nullptr, code, sentByThisThread, lParam);
}

LRESULT CALLBACK NoteReply(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION) {
        const auto& done = *reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        auto& stack = t_deliveries.stack;
        // Innermost first; a send whose start was not noted leaves the stack alone.
        for (size_t i = stack.size(); i-- > 0;) {
            if (stack[i].window == done.hwnd && stack[i].message == done.message) {
                stack.resize(i);
                break;
            }
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The quit the framework asked for on this thread and not yet taken.
struct FrameworkQuit {
    bool pending = false;
    int code = 0;
};
thread_local FrameworkQuit t_quit;

}  // namespace

LPARAM FrameworkCookie()
{
    static const LPARAM cookie = MakeCookie();
    return cookie;
}

bool SentFromAnotherThread(HWND window, UINT message)
{
    if (!t_deliveries.tracking)
        return InSendMessage() != FALSE;
    const auto& stack = t_deliveries.stack;
    if (stack.empty() || stack.back().window != window || stack.back().message != message)
        return false;  // dispatched from the queue, or handed on by this thread's own code
    return !stack.back().fromThisThread;
}

bool DeliveredBySend(HWND window, UINT message)
{
    if (!t_deliveries.tracking)
        return true;
    const auto& stack = t_deliveries.stack;
    return !stack.empty() && stack.back().window == window && stack.back().message == message;
}

void PostFrameworkQuit(int code)
{
    t_quit = {true, code};
    PostQuitMessage(code);
}

bool TakeFrameworkQuit(int& code)
{
    if (!t_quit.pending)
        return false;
    code = t_quit.code;
    t_quit = {};
    return true;
}

bool FrameworkQuitPending()
{
    return t_quit.pending;
}

ThreadGuard::ThreadGuard() : queue_(nullptr), sends_(nullptr), replies_(nullptr)
{
    // One guard a thread: an inner one (a run inside a run's callback) adds nothing.
    if (t_deliveries.guards++ > 0)
        return;
    const DWORD thread = GetCurrentThreadId();
    queue_ = SetWindowsHookExA(WH_GETMESSAGE, FilterQueue, nullptr, thread);
    sends_ = SetWindowsHookExA(WH_CALLWNDPROC, NoteSend, nullptr, thread);
    replies_ = SetWindowsHookExA(WH_CALLWNDPROCRET, NoteReply, nullptr, thread);
    if (!sends_ || !replies_) {
        // Without both, the senders are not known: fall back to the system's answer.
        for (HHOOK* hook : {&sends_, &replies_}) {
            if (*hook)
                UnhookWindowsHookEx(*hook);
            *hook = nullptr;
        }
        t_deliveries.tracking = false;
    } else {
        t_deliveries.tracking = true;
    }
}

ThreadGuard::~ThreadGuard()
{
    --t_deliveries.guards;
    for (HHOOK hook : {replies_, sends_, queue_}) {
        if (hook)
            UnhookWindowsHookEx(hook);
    }
    if (t_deliveries.guards == 0) {
        t_deliveries.tracking = false;
        t_deliveries.stack.clear();
    }
}
