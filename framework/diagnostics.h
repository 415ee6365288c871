// Log lines and developer message boxes, produced only in debug mode. Timer
// workers call them too: they read the debug preference and build each line
// in a buffer of their own.
#pragma once

#include "framework/log_line.h"

#include <windows.h>

// "text___________  \n\r" to the debugger output.
void DebugLog(const char* text);
// "prefix: text_________  \n\r" to the debugger output.
void DebugLogPrefixed(const char* prefix, const char* text);
// A message box with an OK button.
void DebugMessageBox(HWND owner, const char* text, const char* caption);
