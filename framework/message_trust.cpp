#define _CRT_RAND_S  // rand_s: random numbers from the system
#include "framework/message_trust.h"

#include "framework/window_table.h"
#include "framework/zorvik.h"
#include "saver/timers.h"

#include <cstdint>
#include <cstdlib>

namespace {

// The framework's own message numbers, the host range and its reserve included.
constexpr UINT kFirstFrameworkMessage = SCRM_VERIFYPW;
constexpr UINT kLastFrameworkMessage = 0x806F;
// The bridge messages with the two reserved numbers behind them.
constexpr UINT kLastBridgeMessage = 0x806D;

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
    if (window == BridgeHostWindow())
        return PostTarget::BridgeHost;
    return PostTarget::Other;
}

bool IsTimerMessage(UINT message)
{
    constexpr UINT kSystemTimer = 0x0118;  // WM_SYSTIMER: dispatched like WM_TIMER
    return message == WM_TIMER || message == kSystemTimer;
}

// Messages to the thread itself (no window).
bool ThreadMessageDropped(MSG& message)
{
    if (!IsTimerMessage(message.message))
        return false;
    if (message.lParam == 0 && IsDestroyCheckTimer(message.wParam)) {
        CheckHeardDestructions();
        return true;
    }
    // Dispatched, a thread timer's lParam is called: the framework sets none.
    return message.lParam != 0;
}

LRESULT CALLBACK FilterPosted(int code, WPARAM removal, LPARAM lParam)
{
    if (code == HC_ACTION && removal == PM_REMOVE) {
        auto* message = reinterpret_cast<MSG*>(lParam);
        bool dropped = false;
        if (message->message == WM_QUIT) {
            // Whatever window it names, a quit ends the loop that takes it.
            dropped = !FrameworkQuitPending();
        } else if (!message->hwnd) {
            dropped = ThreadMessageDropped(*message);
        } else {
            const PostTarget target = TargetOf(message->hwnd);
            const bool framework = target == PostTarget::Framework;
            const auto record = reinterpret_cast<LPARAM>(framework ? GetTimerData(message->hwnd) : nullptr);
            dropped = PostedMessageDropped(message->message, message->wParam, message->lParam, target,
                                           FrameworkCookie(), record);
        }
        if (dropped) {
            message->message = WM_NULL;
            message->wParam = 0;
            message->lParam = 0;
        }
    }
    return CallNextHookEx(nullptr, code, removal, lParam);
}

}  // namespace

namespace {

// The send the framework makes on this thread right now, if any.
struct FrameworkSendMark {
    HWND target = nullptr;
    UINT message = 0;
};
thread_local FrameworkSendMark t_mark;

// The quit the framework posted on this thread and not yet taken.
struct FrameworkQuit {
    bool pending = false;
    int code = 0;
};
thread_local FrameworkQuit t_quit;

}  // namespace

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

LRESULT SendFromFramework(HWND target, UINT message, WPARAM wParam, LPARAM lParam)
{
    const FrameworkSendMark outer = t_mark;
    t_mark = {target, message};
    const LRESULT result = SendMessageA(target, message, wParam, lParam);
    t_mark = outer;
    return result;
}

bool FromThisThread(HWND window, UINT message)
{
    if (t_mark.target == window && t_mark.message == message) {
        t_mark = {};
        return true;
    }
    return !SentFromAnotherThread();
}

LPARAM FrameworkCookie()
{
    static const LPARAM cookie = MakeCookie();
    return cookie;
}

bool PostedMessageDropped(UINT message, WPARAM wParam, LPARAM lParam, PostTarget target, LPARAM cookie,
                          LPARAM timerRecord)
{
    switch (message) {
    case WM_CREATE:
    case WM_NCCREATE:
    case WM_DESTROY:
    case WM_NCDESTROY:
    case WM_INITDIALOG:
        return true;
    default:
        break;
    }
    if (target == PostTarget::BridgeHost)
        return message >= SCRM_HOSTPREVIEWDLG && message <= kLastBridgeMessage;
    if (target != PostTarget::Framework)
        return false;
    if (message == WM_NOTIFY || message == WM_HELP)
        return true;
    if (IsTimerMessage(message))
        return lParam != 0;
    if (message < kFirstFrameworkMessage || message > kLastFrameworkMessage)
        return false;
    if (message == SCRM_INTERNAL && wParam == SCRINTERNAL_STARTTIMER)
        return lParam != cookie;
    if (message == SCRM_INTERNAL && wParam == SCRINTERNAL_HADENOUGH)
        return timerRecord == 0 || lParam != timerRecord;
    return true;
}

PostedMessageFilter::PostedMessageFilter()
    : hook_(SetWindowsHookExA(WH_GETMESSAGE, FilterPosted, nullptr, GetCurrentThreadId()))
{
}

PostedMessageFilter::~PostedMessageFilter()
{
    if (hook_)
        UnhookWindowsHookEx(hook_);
}
