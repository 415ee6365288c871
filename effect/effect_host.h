// The window that shows the trail effect: class, display mode, pixel format,
// GL context, projection and the input state the demo loop reads.
#pragma once

#include <windows.h>

struct EffectHostState {
    HWND window = nullptr;
    HDC deviceContext = nullptr;
    HGLRC renderContext = nullptr;
    bool fullScreen = true;  // requested, and once open: the display mode was changed
    bool active = true;      // not minimised; frames are drawn only while set
    BYTE keyDown[256] = {};  // 1 while the key with that virtual-key code is down
};

EffectHostState& EffectHost();

// Opens everything and returns true, or shows why not, undoes what was done
// and returns false.
bool OpenEffectWindow(const char* title, int width, int height, int bits, bool fullScreen);

// Releases what OpenEffectWindow took and restores the display mode and cursor.
void CloseEffectWindow();

// Viewport and projection for a client area of this size (current context).
void ResizeEffectView(int width, int height);

LRESULT CALLBACK EffectWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
