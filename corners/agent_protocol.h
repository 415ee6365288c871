// What hovlen.exe, Hovlen.dll and the programs that talk to the agent agree
// on: names, messages and the agent's own registry values.
#pragma once

#include "corners/agent_rules.h"  // the tray menu's commands

#include <windows.h>

namespace corners {

// The agent's hidden top-level window (top-level, so that it hears the
// system's setting and display broadcasts). An agent is found by this
// window answering kStatusIdentity with kAgentIdentity, never by a named
// object: any program can create a name first, and a name says nothing
// about whether an agent answers behind it.
constexpr char kAgentClass[] = "VintrelleHovlenAgent";
constexpr LONG kAgentIdentity = 0x486F766C;  // "Hovl"
// Taken while a start looks for a running agent and makes its window, so
// that two starts at once (the machine's and the user's logon entries)
// make one agent. It only orders starts: one that cannot have it within
// kStartLockCapMs (another program holds it) starts all the same.
constexpr char kStartLock[] = "Local\\VintrelleHovlenAgent";
constexpr DWORD kStartLockCapMs = 3000;
// How long a window of the class may take to say that it is an agent.
constexpr UINT kIdentityCapMs = 2000;

// Messages the agent takes from anyone. None carries a pointer, and each is
// harmless whoever sends it.
constexpr UINT kReloadMessage = WM_APP + 1;  // read the settings again
constexpr UINT kExitMessage = WM_APP + 2;    // end, as "/exit" asks
constexpr UINT kStatusMessage = WM_APP + 3;  // wParam a Status: answers its value
constexpr UINT kTrayMessage = WM_APP + 4;    // the notification-area icon's callback
constexpr UINT kLookMessage = WM_APP + 5;    // look at the pointer now (the mouse moved)
constexpr UINT kSettingsMessage = WM_APP + 6;  // open the settings window, as "/settings" asks
constexpr UINT kAppliedMessage = WM_APP + 7;   // sent by the agent's own settings window after OK

// What kStatusMessage answers.
enum Status : WPARAM {
    kStatusCorner = 0,  // the corner the pointer is in, -1 for none
    kStatusArrivals,    // visits to any corner so far
    kStatusDwells,      // visits that stayed for the dwell
    kStatusStarts,      // saver processes started
    kStatusHolds,       // inputs sent to hold the saver off
    kStatusReloads,     // times the settings were read
    kStatusPaused,      // 1 while paused
    kStatusLooks,       // looks at the pointer so far
    kStatusSaverRuns,   // 1 while a screensaver runs (the agent then does nothing)
    kStatusCpuMs,       // CPU time the agent has taken, in milliseconds (its own view: some
                        // systems, Wine among them, tell no other process)
    kStatusTipPaused,   // 1 while the icon and its tooltip show the pause
    kStatusIconSum,     // a checksum of the icon's pixels as shown
    kStatusPolling,     // 1 while the agent looks at the pointer on a timer
    kStatusSettingsOpen,  // 1 while the settings window is open
    kStatusIdentity,      // kAgentIdentity: this window is an agent's
    kStatusSettingsClipped,  // controls of the open settings window whose text does not fit them
    kStatusSettingsDpi,   // the DPI the open settings window is laid out for
};

// The agent's own settings, under HKEY_CURRENT_USER.
constexpr char kAgentKey[] = "Software\\Vintrelle\\Hovlen";
constexpr char kDwellValue[] = "Dwell Time";               // REG_DWORD, milliseconds
constexpr char kFullScreenValue[] = "Quiet In Full Screen";  // REG_DWORD, non-zero: nothing while one is in front
constexpr DWORD kDefaultDwellMs = 250;
constexpr DWORD kLongestDwellMs = 60000;

// Start at logon for the current user.
constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char kRunValue[] = "Vintrelle Hot Corners";

// The agent's log, in the user's temporary directory.
constexpr char kLogFileName[] = "hovlen.log";

}  // namespace corners
