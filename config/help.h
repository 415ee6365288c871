// The help lookup shared by ScrHelp and the General page: which help file
// to show and the call to the help engine.
#pragma once

#include <windows.h>

#include <string>

// The help file for a topic: string 3560 of the client's module, else of the
// framework's ("zorvik.hlp"). Unless `untested` (the active-configuration
// topic, which lives only in that file), a name that is missing or names no
// file that can be found becomes the system's screensaver help, string 3533
// ("Plus!.HLP"). Empty when no name can be loaded at all.
std::string HelpFileFor(bool untested);

// The help engine: WinHelpA. A test may put a stand-in here to see the
// requests that Wine's engine drops (HELP_WM_HELP, HELP_CONTEXTMENU).
extern BOOL(WINAPI* HelpEngine)(HWND window, LPCSTR file, UINT command, ULONG_PTR data);

// Hands `window`, the help file, `command` and the table of control and
// context pairs (ended by a pair of zeros) to the help engine; does nothing
// when there is no file name.
void RequestHelp(HWND window, const std::string& file, UINT command, const DWORD* table);
