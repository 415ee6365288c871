// The separate preview-host program ("Tevrin", string 50): when the preview
// option names it instead of a window number, the preview runs inside the
// first child of the host's main window.
#pragma once

#include <windows.h>

// `text` starts at the option letter. The host's child window when the rest
// names the host (any case) and the host is found or started; null otherwise,
// after a message box when the host could not be reached.
HWND LaunchPreviewHost(const char* text);

// How long a started host may take to become ready for input.
constexpr DWORD kPreviewHostStartLimit = 2000;
