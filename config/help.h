// The help lookup shared by ScrHelp and the General page: which help file
// to show and the call to the help engine.
#pragma once

#include <windows.h>

#include <string>

// The help file for a topic, as a full path: string 3560 of the client's
// module, else of the framework's ("zorvik.hlp"). Unless `untested` (the
// active-configuration topic, which lives only in that file), a name that is
// missing or names no file that can be found becomes the system's
// screensaver help, string 3533 ("Plus!.HLP"). Empty when the file is in none
// of the folders the help engine looks in: then help is not asked for at all.
std::string HelpFileFor(bool untested);

// The help engine: WinHelpA. A test may put a stand-in here to see the
// requests that Wine's engine drops (HELP_WM_HELP, HELP_CONTEXTMENU).
extern BOOL(WINAPI* HelpEngine)(HWND window, LPCSTR file, UINT command, ULONG_PTR data);

// Hands `window`, the help file, `command` and the table of control and
// context pairs (ended by a pair of zeros) to the help engine; does nothing
// (starts no viewer) when there is no file.
void RequestHelp(HWND window, const std::string& file, UINT command, const DWORD* table);
