// The screensaver chosen in the system's settings, and starting it, through
// the desktop settings that the preview host and the General page share.
#pragma once

#include "framework/owned.h"

#include <string>

namespace corners {

// "SCRNSAVE.EXE" of "Control Panel\Desktop", variables expanded; empty when
// none is chosen or the value is not text.
std::string ChosenSaverPath();

bool IsFile(const std::string& path);

// Starts `path` with `option` ("/s" or "/c"); the new process, or an empty
// handle when it did not start (said in the log).
OwnedHandle StartSaver(const std::string& path, const char* option);

}  // namespace corners
