// The separate preview-host program ("Tevrin", string 50): when the preview
// option names it instead of a window number, the preview runs inside the
// first child of the host's main window.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// `text` starts at the option letter. The host's child window when the rest
// names the host (any case) and the host is found or started; null otherwise,
// after a message box when the host could not be reached.
HWND LaunchPreviewHost(const char* text);

// How long a started host may take to become ready for input.
constexpr DWORD kPreviewHostStartLimit = 2000;

// True when a start failed because the file it named is not there: then the
// host's program file is looked for in the folders below.
bool HostFileMissing(DWORD error);

// The files to start, in order, when the bare `name` was not found: the
// program file `name`.exe beside the screensaver (`programPath`, its full
// path), then in `currentDirectory`. An empty path or directory adds none.
std::vector<std::string> HostFallbackFiles(const std::string& programPath, const std::string& currentDirectory,
                                           const std::string& name);
