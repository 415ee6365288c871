// The screensaver settings of the current user's "Control Panel\Desktop",
// read and written as the system stores them, and the start of a saver. One
// place for the preview host, the hot-corner agent and the General page.
#pragma once

#include "config/desktop_values.h"
#include "framework/owned.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace desktop {

// A text value of the key: text as stored, expandable text with its
// variables expanded. Unset when the key or value is missing, of another
// type, too long, or changed while it was read.
std::optional<std::string> ReadText(const char* name);

// The values as the system keeps them.
struct DesktopSettings {
    std::string saver;                    // SCRNSAVE.EXE, expanded; empty: none chosen
    std::optional<std::uint32_t> timeoutSeconds;  // ScreenSaveTimeOut; unset: not a number
    bool active = false;                  // ScreenSaveActive
    bool secure = false;                  // ScreenSaverIsSecure
};
DesktopSettings ReadDesktopSettings();

// The chosen saver's path (SCRNSAVE.EXE, expanded), or empty.
std::string ReadSaverPath();

// Writes a value as text; removes one (a value that is not there counts as
// removed). The system's error code, ERROR_SUCCESS when it took it.
LONG WriteText(const char* name, std::string_view text);
LONG RemoveValue(const char* name);

// Tells the running programs that the desktop's settings changed, as the
// system's own panel does, without waiting long for any of them.
void AnnounceChange();

// A saver's process, started or not.
struct SaverStart {
    OwnedHandle process;      // the process, when it started
    DWORD error = ERROR_SUCCESS;  // why it did not start
};

// Starts the saver at `path` with `option` ("/s", "/p 1234", ...; may be
// empty) through its full path, never a bare name: a path that is not
// startable (IsStartablePath) is refused with ERROR_BAD_PATHNAME.
SaverStart StartSaver(const std::string& path, std::string_view option);

}  // namespace desktop
