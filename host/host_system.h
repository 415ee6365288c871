// The preview host's reach into the system: the screensaver values of the
// current user, the savers installed, and starting a saver.
#pragma once

#include "host/host_logic.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace host {

// The values of "Control Panel\Desktop" under the current user. A value of
// another type than text reads as unset.
DesktopValues ReadDesktopValues();
// Writes the values as the system stores them (text: seconds, "0" or "1";
// with a saver chosen, its path and the saver switched on; without one the
// stored choice stays) and tells the system and every top-level window that
// they changed. False when a value could not be written.
bool ApplyDesktopValues(const DesktopValues& values);

// The name a saver file is listed by: its string 1, or its file title when
// it has none; nothing when the file is not a program.
std::optional<std::string> SaverName(const std::string& path);

// The savers in the program's own folder, the Windows directory and the
// system directory, with `extra` (the current choice, a file named on the
// command line) where they are programs, ordered as the list shows them.
std::vector<SaverEntry> FindSavers(const std::vector<std::string>& extra);

// The full path of `path`, or `path` itself when it cannot be made one.
std::string FullPath(const std::string& path);

// Starts `path` with `commandLine`; the process handle when it started.
HANDLE StartSaver(const std::string& path, const std::string& commandLine);

}  // namespace host
