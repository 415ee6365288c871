// Numbers typed by users and written on command lines and in resource texts.
// Needs no <windows.h>, so that it can be built natively for fuzzing.
#pragma once

#include "framework/win32_types.h"

#include <optional>

// One integer scanned as "%i" does: leading white space, a sign, 0x for
// hexadecimal, a leading 0 for octal. Nothing when no number starts the text;
// a number too large for a LONG is held at its limit.
std::optional<LONG> ScanNumber(const char* text);
// The same; `end` receives where the scan stopped (`text` itself when no
// number was read).
std::optional<LONG> ScanNumber(const char* text, const char** end);

// One decimal integer as a user types it: leading white space and a sign,
// then decimal digits only ("010" is ten). Held at the limits as above.
std::optional<LONG> ScanDecimal(const char* text);
