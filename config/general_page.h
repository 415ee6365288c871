// The "General" page of the configuration sheet: hot corners, mouse
// sensitivity, password delay, mute and active configuration. Every change
// goes to the registry at once and is announced; OK confirms, Cancel reverts.
#pragma once

#include "config/general_page_text.h"
#include "config/general_settings.h"
#include "framework/scan_number.h"

#include <windows.h>

INT_PTR CALLBACK GeneralDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// Shows the record in the page's controls (notifications meanwhile are ignored).
void SetupControls(GeneralSettings* settings, HWND page);
// Reads the controls back; writes and announces what really changed.
void ReadControls(GeneralSettings* settings, HWND page);
// Tells the System Agent (after a change or revert, applied 0) or the whole
// system (after OK, applied 1), then the configuration host.
void NotifyChanges(GeneralSettings* settings, HWND page, int applied);
// Non-zero when something services the hot corners; the hot-corner library
// Hovlen.dll has the last word over the System Agent.
LONG DetectSystemAgent();

// The page's help table: control and help context pairs, ended by a pair of zeros.
extern const DWORD GeneralPageHelpTable[];
