// How the data of one General settings value, as the registry hands it back,
// becomes a field. Shared by everything that reads these values, and built
// natively for fuzzing, so it needs no <windows.h>.
#pragma once

#include "framework/win32_types.h"

#include <optional>

// The room each value is queried into: a number's 4 bytes; "Mouse Corners",
// four characters and the terminator. Larger data is not read at all.
constexpr DWORD kNumberValueSize = 4;
constexpr DWORD kCornersValueSize = 5;

// An index read from the registry, compared unsigned: above `highest` it becomes `highest`.
DWORD ClampIndex(DWORD value, DWORD highest);

// A number from `size` bytes of `data`, whatever type they were stored as:
// little-endian, fewer than 4 bytes read as if padded with zeros, then held at
// `highest` compared unsigned (MAXDWORD: taken as stored). Nothing when the
// data is larger than a number. Reads no byte at or past `size`.
std::optional<LONG> NumberFromValue(const BYTE* data, DWORD size, DWORD highest);

// The corners from `size` bytes of "Mouse Corners" data: one character per
// corner, positions past the data or past a terminator are Default. False,
// and `corners` untouched, when the data is larger than the value's room.
// Reads no byte at or past `size`.
bool CornersFromValue(const BYTE* data, DWORD size, BYTE corners[4]);
