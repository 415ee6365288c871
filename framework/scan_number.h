// Numbers typed by users and written on command lines.
#pragma once

#include <windows.h>

#include <optional>

// One integer scanned as "%i" does: leading blanks, a sign, 0x for
// hexadecimal, a leading 0 for octal. Nothing when no number starts the text;
// a number too large for a LONG is held at its limit.
std::optional<LONG> ScanNumber(const char* text);
