// Ending every running agent, for "hovlen.exe /exit" and so for the
// installer, which runs it before it removes or replaces the agent's file.
// Each agent of this session is asked through its window; what still runs
// this very program file after the cap (an agent that hangs, or one of
// another session, which no window of this session reaches) is ended by
// force, so that the file is free. A process that runs another file is
// never forced, whatever its window says.
#pragma once

#include <windows.h>

namespace corners {

// How long the agents asked may take to end before the force.
constexpr DWORD kEndCapMs = 5000;

// kExitOk when every agent found has ended, kExitNoAgent when none ran,
// kExitFailed when one is still there.
int EndRunningAgents(DWORD capMs = kEndCapMs);

}  // namespace corners
