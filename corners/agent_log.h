// The agent's log, %TEMP%\hovlen.log: one dated line per event, never a box,
// since the agent must not interrupt. It holds at most about 64 KB, then
// starts over, and never says the same thing twice in a row.
#pragma once

#include <string>

namespace corners {

void Log(const std::string& text);

}  // namespace corners
