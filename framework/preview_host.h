// The separate preview-host program ("Tevrin", string 50): when the preview
// option names it instead of a window number, the preview runs inside the
// first child of the host's main window.
#pragma once

#include <windows.h>

#include <string>

// `text` starts at the option letter. The host's child window when the rest
// names the host (any case) and the host is found or started; null otherwise,
// after a message box when the host could not be reached.
HWND LaunchPreviewHost(const char* text);

// How long a started host may take to become ready for input.
constexpr DWORD kPreviewHostStartLimit = 2000;

// The one file the launcher starts: the host's program file `name`.exe in
// the screensaver's folder (`programPath`, its full path). Empty when the
// path names no folder.
std::string HostProgramFile(const std::string& programPath, const std::string& name);
