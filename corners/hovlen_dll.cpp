// Hovlen.dll: what the General page loads by name to learn whether the
// hot-corner agent (hovlen.exe) runs and to tell it that the settings
// changed. The page loads and frees it for every call, so it keeps nothing,
// starts nothing and waits on the agent only for its short answer.
#include "corners/agent_find.h"
#include "corners/agent_protocol.h"
#include "framework/runtime_release.h"

#include <windows.h>

// 1 when an agent answers in the caller's session, else 0.
extern "C" LONG WINAPI System_Agent_Detect()
{
    return corners::FindRunningAgent() ? 1 : 0;
}

// Asks a running agent to read the settings again; posted, never waited for.
extern "C" LONG WINAPI Screen_Saver_Changed()
{
    HWND agent = corners::FindRunningAgent();
    if (!agent)
        return 0;
    return PostMessageA(agent, corners::kReloadMessage, 0, 0) ? 1 : 0;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    ReleaseRuntimeReserve(reason, reserved);
    return TRUE;
}
