// One log line built in a buffer of its own. Timer workers build lines too,
// so it keeps no state; built natively for fuzzing, so it needs no <windows.h>.
#pragma once

#include <cstddef>

// Size of a log line, terminator included.
constexpr std::size_t kLogLineSize = 200;

// Builds a log line into `line` (`size` bytes): prefix and ": " when a prefix
// is given, the text, then the suffix, and the terminator. A text too long
// for the buffer is cut so that the suffix, which ends the line, always fits;
// a buffer too small even for the suffix keeps the suffix's last characters,
// so the line still ends as a line does. Writes nothing when `size` is 0.
void FormatLogLine(char* line, std::size_t size, const char* prefix, const char* text, const char* suffix);
