// Finding the agent of this session: a top-level window of the agent's
// class that answers as an agent. Another program can make a window of that
// class, or the named objects an agent once used; neither counts. Shared by
// hovlen.exe and Hovlen.dll.
#pragma once

#include <windows.h>

namespace corners {

// Whether `window` says that it is an agent's, within kIdentityCapMs (a hung
// window is given up on at once).
bool AnswersAsAgent(HWND window);

// The running agent's window, or null. `except` is left out (the caller's own).
HWND FindRunningAgent(HWND except = nullptr);

}  // namespace corners
