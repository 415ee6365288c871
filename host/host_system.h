// The preview host's reach into the system: the screensaver values of the
// current user, the savers installed, and starting a saver.
#pragma once

#include "config/desktop_settings.h"
#include "host/host_logic.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace host {

// The values of "Control Panel\Desktop" under the current user, read
// through the shared desktop settings (an expandable path is expanded; a
// value of another type than text reads as unset).
DesktopValues ReadDesktopValues();
// Writes the shown values as the system stores them (PlanApply) and tells
// the system and every top-level window that they changed. ERROR_SUCCESS,
// or the error of the first value that could not be written.
LONG ApplyDesktopValues(const ShownValues& values);

// The name a saver file is listed by: its string 1, taken from the string
// table within the resource's own size, or its file title when it has none;
// nothing when the file is not a program.
std::optional<std::string> SaverName(const std::string& path);

// The savers in the program's own folder, the Windows directory and the
// system directory, with `extra` (the current choice, a file named on the
// command line) where they are programs, ordered as the list shows them.
std::vector<SaverEntry> FindSavers(const std::vector<std::string>& extra);

// True when the saver at `saverPath` has a password dialog to show with its
// password option: the change-password router it would load ("MPR.DLL",
// looked for as the saver looks: beside it, in the system directory, then
// in the Windows directory) shows one (RouterShowsPasswordDialog). The
// router is read as a file, never loaded. Windows NT has none; Wine has one
// whose export is a stub.
bool SaverHasPasswordDialog(const std::string& saverPath);

// A running host of this session, known by its window answering the host's
// question: with `self` null any such window; otherwise one of another
// process that `self`'s process gives way to (it started earlier). Null when
// there is none: a window of the name that does not answer is no host.
HWND FindRunningHost(HWND self);

// The full path of `path`, or `path` itself when it cannot be made one.
std::string FullPath(const std::string& path);

// The program file of a process, or empty when it cannot be told.
std::string ProcessPath(DWORD process);

}  // namespace host
