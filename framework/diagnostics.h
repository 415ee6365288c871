// Log lines and developer message boxes, produced only in debug mode. Timer
// workers call them too: they read the debug preference and build each line
// in a buffer of their own.
#pragma once

#include <windows.h>

#include <cstddef>

// "text___________  \n\r" to the debugger output.
void DebugLog(const char* text);
// "prefix: text_________  \n\r" to the debugger output.
void DebugLogPrefixed(const char* prefix, const char* text);
// A message box with an OK button.
void DebugMessageBox(HWND owner, const char* text, const char* caption);

// Size of a log line, terminator included.
constexpr size_t kLogLineSize = 200;

// Builds a log line into `line` (`size` bytes): prefix and ": " when a prefix
// is given, the text, then the suffix. A text too long for the buffer is cut
// so that the suffix, which ends the line, always fits.
void FormatLogLine(char* line, size_t size, const char* prefix, const char* text, const char* suffix);
