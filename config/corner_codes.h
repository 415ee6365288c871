// The hot corners as values and as the "Mouse Corners" text. Shared by the
// framework and the hot-corner agent, and built natively for fuzzing, so it
// needs no <windows.h>.
#pragma once

#include <cstdint>

// Corner values, in corner order top-left, top-right, bottom-right, bottom-left.
enum : std::uint8_t { CORNER_DEFAULT = 0, CORNER_NOW = 1, CORNER_NEVER = 2 };

// "Mouse Corners": one character per corner from "-YN". `text` holds up to
// four characters; positions past its end, and any character other than 'Y'
// and 'N', are Default.
void DecodeCorners(const char* text, std::uint8_t corners[4]);
// Four characters and the terminator; a value above Never is written as Default.
void EncodeCorners(const std::uint8_t corners[4], char text[5]);
