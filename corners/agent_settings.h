// What the hot-corner agent reads from the current user's registry.
#pragma once

#include "corners/agent_rules.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace corners {

// "Mouse Corners" of the framework's key, "SCRNSAVE.EXE" of the desktop's
// and the agent's own values.
AgentSettings ReadAgentSettings();

// The corners into "Mouse Corners", where the General page reads them, and
// the dwell and the full-screen switch into the agent's key; true when all
// were written. The chosen saver is the system's and is not written.
bool WriteAgentSettings(const AgentSettings& settings);

// Adds or removes the agent's start at logon ("<path>" /start); true when
// the registry took it (removing a start that is not there succeeds).
bool InstallAtLogon(const std::string& agentPath);
bool UninstallAtLogon();

}  // namespace corners
