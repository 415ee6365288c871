// The few Win32 types that the framework's pure parts use (parsers, codecs,
// arithmetic). On Windows they come from <windows.h>; elsewhere, where these
// parts are built natively for fuzzing, they are mapped to the same widths.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = unsigned int;
using LONG_PTR = std::intptr_t;
using HWND = struct HWND__*;

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct SIZE {
    LONG cx;
    LONG cy;
};

constexpr DWORD MAXDWORD = 0xFFFFFFFF;
#endif

static_assert(sizeof(BYTE) == 1 && sizeof(WORD) == 2 && sizeof(DWORD) == 4 && sizeof(LONG) == 4);
