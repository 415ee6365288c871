// The screensaver command line read into one mode. Its three questions to
// the system (is this a window, which window is in the foreground, and the
// preview host) go through a seam, so that the reading needs no <windows.h>
// and can be built natively for fuzzing.
#pragma once

#include "framework/win32_types.h"

enum class RunMode {
    None,            // unusable command line: the run's result is 2
    Saver,           // the full-screen saver
    Configuration,   // the property sheet, owned by `window` (may be null)
    Preview,         // a preview inside `window`
    ChangePassword,  // the system's change-password dialog over `window`
};

struct ModeChoice {
    RunMode mode = RunMode::None;
    HWND window = nullptr;
};

struct CommandLineSeam {
    bool (*isWindow)(HWND window);
    HWND (*foregroundWindow)();
    // The text from the option letter to the end of the line; the host's
    // child window when the text names the preview host, else null.
    HWND (*previewHost)(const char* text);
};

// What a command line asks for: the program name, an optional '-' and '/',
// one option letter and, for some letters, a window number. Nothing past the
// line's terminator is read. A null line chooses nothing.
ModeChoice ChooseMode(const char* commandLine, const CommandLineSeam& seam);
