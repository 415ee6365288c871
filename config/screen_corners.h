// Where the monitor picture's screen and its corner buttons lie, read from a
// resource text. Built natively for fuzzing, so it needs no <windows.h>.
#pragma once

#include "framework/win32_types.h"

// Where the corner buttons and the screen lie in the control.
struct ScreenLayout {
    RECT cornerRects[4];
    RECT screenRect;
};

// Reads the picture's four screen corner points ("x y" pairs in corner order,
// as in string 3055, each number read as "%i" reads one) and lays buttons of
// `cornerSize` into those corners. A text without all eight numbers changes
// nothing: `current` comes back. Numbers and edges beyond a LONG are held at
// its limits.
ScreenLayout ScanScreenCorners(const char* text, SIZE cornerSize, const ScreenLayout& current);
