// The About box, the framework's version text, and which About template a
// client gets.
#pragma once

#include <windows.h>

// Set by the main execute entry: the client's module holds its own About
// template (2004), shown instead of the framework's.
extern LONG UseClientAbout;

// The main entry's ShowAbout: 1 after OK, 2 after Cancel or the close box.
INT_PTR MainShowAbout(HWND owner);
// The framework's own About box (template 3602), whatever the client holds.
INT_PTR ShowFrameworkAbout(HWND owner);
INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The version: "1.5s" when linked into a program; the "FileVersion" of the
// library module in DLL mode (0 when it has none). Copies at most
// maxLength - 1 characters and a terminator and answers the length copied; a
// maxLength below 1 writes nothing. Without a buffer: the length of "1.5s"
// (4) when linked in, the FileVersion's length plus its terminator in DLL mode.
int GetVersionText(char* buffer, int maxLength);
