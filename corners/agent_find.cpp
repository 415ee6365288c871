/*
 * Identifies agent windows by a status query: only a window that answers kStatusIdentity with
 * kAgentIdentity in time counts.
 */
#include "corners/agent_find.h"

#include "corners/agent_protocol.h"

namespace corners {

bool AnswersAsAgent(HWND window)
{
    DWORD_PTR answer = 0;
    // Fails for a timeout, a hung window or any other answer. SMTO_ABORTIFHUNG gives up on a hung
    // window without waiting.
    return SendMessageTimeoutA(window, kStatusMessage, kStatusIdentity, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                               kIdentityCapMs, &answer) &&
           answer == static_cast<DWORD_PTR>(kAgentIdentity);
}

HWND FindRunningAgent(HWND except)
{
    for (HWND window = FindWindowExA(nullptr, nullptr, kAgentClass, nullptr); window;
         window = FindWindowExA(nullptr, window, kAgentClass, nullptr)) {
        if (window != except && AnswersAsAgent(window))
            return window;
    }
    return nullptr;
}

}  // namespace corners
