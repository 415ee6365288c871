/*
 * Installs a hook on the calling thread that sees each message any of its loops takes from the
 * queue, and empties those host::DroppedFromQueue picks before they are dispatched; every message
 * is then passed to the next hook.
 */
#include "host/queue_filter.h"

#include "host/host_logic.h"

#include <cstdint>

namespace host {

namespace {

LRESULT CALLBACK FilterMessage(int code, WPARAM removal, LPARAM lParam)
{
    if (code == HC_ACTION && lParam) {
        MSG& message = *reinterpret_cast<MSG*>(lParam);
        if (DroppedFromQueue(message.message, static_cast<std::uintptr_t>(message.wParam),
                             static_cast<std::uintptr_t>(message.lParam))) {
            // The message is rewritten in place, not removed: the loop still dispatches it, and
            // WM_NULL with no parameters does nothing.
            message.message = WM_NULL;
            message.wParam = 0;
            message.lParam = 0;
        }
    }
    return CallNextHookEx(nullptr, code, removal, lParam);
}

}  // namespace

QueueFilter FilterThisThreadsQueue()
{
    return QueueFilter(SetWindowsHookExA(WH_GETMESSAGE, FilterMessage, nullptr, GetCurrentThreadId()));
}

}  // namespace host
