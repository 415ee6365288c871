// What the user sees: the pixels of an area of the screen or of a window,
// as rows a test can read, and on request a PNG file for a person to look at.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ScreenPicture {
    int width = 0;
    int height = 0;
    // 0x00RRGGBB, row by row from the top.
    std::vector<std::uint32_t> pixels;

    bool Taken() const { return !pixels.empty(); }
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    COLORREF ColorAt(int x, int y) const;
    // FNV-1a over the pixels: tells two pictures apart.
    std::uint64_t Fingerprint() const;
    // How many pixels are black, and how many have a colour (neither black,
    // nor grey, nor `plain`: the desktop's colour, say).
    std::size_t Black() const;
    std::size_t Coloured(COLORREF plain = CLR_INVALID) const;
    // Writes the picture as an 8-bit RGB PNG; false when nothing was written.
    bool SavePng(const std::string& path) const;
};

// The screen under `area`, in screen coordinates (a window's GL output
// shows there as the user sees it). Empty when the area is empty or the
// copy failed.
ScreenPicture TakeScreenPicture(const RECT& area);
// A window's client area, copied through the window's own device context.
ScreenPicture TakeWindowPicture(HWND window);
// The screen under a window's whole rectangle.
ScreenPicture TakeWindowScreenPicture(HWND window);

// The PNG file's bytes for 0x00RRGGBB rows (uncompressed deflate blocks).
std::string EncodePng(int width, int height, const std::vector<std::uint32_t>& pixels);
