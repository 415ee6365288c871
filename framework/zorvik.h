// The Zorvik saver framework's interface for client programs: its window
// messages, the records that cross the client boundary and its entries.
// Compiles as C (C11) and as C++: clients in either language include it.
#pragma once

#include <windows.h>
#include <custcntl.h>
#include <prsht.h>

#include <stddef.h>

// Constants with a fixed type in C++; C has int enumerators, wide enough for
// every value below.
#ifdef __cplusplus
#define ZORVIK_CONSTANTS(type) enum : type
#define ZORVIK_STATIC_ASSERT(condition, message) static_assert(condition, message)
#else
#define ZORVIK_CONSTANTS(type) enum
#define ZORVIK_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#endif

// Window messages of the framework (all from WM_APP upwards).
ZORVIK_CONSTANTS(UINT) {
    SCRM_VERIFYPW = 0x8000,      // verify the password; TRUE when the user may leave
    SCRM_ACTIVECONFIG = 0x8001,  // open the configuration dialog over the running saver
    SCRM_PREFSCHANGED = 0x8002,  // General settings changed or applied
    SCRM_TIMER = 0x8003,         // timer tick; the answer is the next period in ms, -1 for none
    SCRM_DIALOGACTIVE = 0x8004,  // wParam 1 or 0: a modal dialog is, or is no longer, up
    SCRM_INTERNAL = 0x8009,      // the framework's own timer protocol (SCRINTERNAL_ codes)

    // Sent to the host window of the host-window entry.
    SCRM_HOSTPREVIEWDLG = 0x8064,
    SCRM_HOSTPREVIEWSYS = 0x8065,
    SCRM_HOSTPREVIEW = 0x8066,
    SCRM_HOSTSAVER = 0x8067,
    SCRM_HOSTWINDOW = 0x8068,
    SCRM_HOSTCONFIG = 0x8069,
    SCRM_HOSTABOUT = 0x806A,
    SCRM_HOSTCHANGEPW = 0x806B,
    // 0x806C and 0x806D are reserved in the same range.
};

// wParam codes of SCRM_INTERNAL.
ZORVIK_CONSTANTS(WPARAM) {
    SCRINTERNAL_ASKPERIOD = 0,
    SCRINTERNAL_HADENOUGH = 1,
    SCRINTERNAL_STARTTIMER = 2,
};

// The client's preferences. Field order and offsets are part of the
// interface: 556 bytes in the 32-bit build.
typedef struct SaverPrefs {
    LONG size;                        // set by ScrCopyPrefs, ignored by ScrSetPrefs
    BOOL allowActiveConfig;           // offer active configuration
    BOOL offerMuteSound;              // offer the "Mute Sound" setting
    BOOL debug;                       // write log lines, show developer boxes
    BOOL debugWindow;                 // saver in a small overlapped window
    BOOL noAboutMenu;                 // no "&About" in the sheet's system menu
    void* prefsCallback;              // when set, previews in the sheet get no notices
    BOOL noTimers;                    // timers off
    char text1[256];                  // stored and handed back unchanged
    char text2[256];
    BOOL alwaysPassword;              // the General page says a password is always used
    BOOL neverPassword;               // the saver never requires a password
    BOOL passwordBeforeActiveConfig;  // ask for the password before the active configuration
} SaverPrefs;

// The General settings as handed to clients and other windows: 24 bytes.
typedef struct GeneralPrefs {
    LONG size;           // set by the caller
    BYTE corners[4];     // top-left, top-right, bottom-right, bottom-left: 0 Default, 1 Now, 2 Never
    LONG muteSound;
    LONG mouseThreshold;  // pixels
    LONG passwordDelay;   // seconds
    LONG activeConfig;
} GeneralPrefs;

#ifndef _WIN64
ZORVIK_STATIC_ASSERT(sizeof(SaverPrefs) == 556, "SaverPrefs is 556 bytes in the 32-bit build");
ZORVIK_STATIC_ASSERT(offsetof(SaverPrefs, prefsCallback) == 24 && offsetof(SaverPrefs, noTimers) == 28 &&
                  offsetof(SaverPrefs, text1) == 32 && offsetof(SaverPrefs, text2) == 288 &&
                  offsetof(SaverPrefs, alwaysPassword) == 544 &&
                  offsetof(SaverPrefs, passwordBeforeActiveConfig) == 552,
              "SaverPrefs offsets of the 32-bit build");
#else
// The 64-bit build differs only in the width of the pointer.
ZORVIK_STATIC_ASSERT(sizeof(SaverPrefs) == 560 && offsetof(SaverPrefs, noTimers) == 32 &&
                  offsetof(SaverPrefs, text1) == 36 && offsetof(SaverPrefs, passwordBeforeActiveConfig) == 556,
              "SaverPrefs offsets of the 64-bit build");
#endif
ZORVIK_STATIC_ASSERT(sizeof(GeneralPrefs) == 24 && offsetof(GeneralPrefs, corners) == 4 &&
                  offsetof(GeneralPrefs, muteSound) == 8 && offsetof(GeneralPrefs, activeConfig) == 20,
              "GeneralPrefs is 24 bytes without gaps");

// Flags of SCRM_PREFSCHANGED: in a PrefsChangeNotice from the General page,
// in wParam of the relayed message.
ZORVIK_CONSTANTS(DWORD) {
    SCRPREFS_KINDMASK = 0x0FFF,    // the kind of record behind the address
    SCRPREFS_GENERAL = 0x0001,     // kind: a GeneralPrefs
    SCRPREFS_CHANGED = 0x1000,     // a setting changed (or Cancel reverted them)
    SCRPREFS_APPLIED = 0x2000,     // the user confirmed with OK
    SCRPREFS_TOPREVIEWS = 0x4000,  // for the previews inside the sheet's monitor controls
    SCRPREFS_TOPARENT = 0x8000,    // for the window that owns the configuration dialog
};

// What the General page sends to the configuration host with
// SCRM_PREFSCHANGED (wParam 0). Valid only while the send lasts.
typedef struct PrefsChangeNotice {
    HWND sheet;
    DWORD flags;
    GeneralPrefs* prefs;
} PrefsChangeNotice;

// Styles of the monitor control ("ZorvikMonitorClass"): a type in bits 0-1
// and, for the corners type, one field of two bits per corner.
ZORVIK_CONSTANTS(DWORD) {
    MS_NOTHING = 0x0,  // the picture alone
    MS_PREVIEW = 0x1,  // a live preview in the picture's screen
    MS_CORNERS = 0x2,  // a button in each screen corner for the hot corners
    MS_TYPEMASK = 0x3,
    MS_CTOPLEFTDEF = 0x000,
    MS_CTOPLEFTNOW = 0x010,
    MS_CTOPLEFTNEV = 0x020,
    MS_CTOPRIGHTDEF = 0x000,
    MS_CTOPRIGHTNOW = 0x040,
    MS_CTOPRIGHTNEV = 0x080,
    MS_CBOTRIGHTDEF = 0x000,
    MS_CBOTRIGHTNOW = 0x100,
    MS_CBOTRIGHTNEV = 0x200,
    MS_CBOTLEFTDEF = 0x000,
    MS_CBOTLEFTNOW = 0x400,
    MS_CBOTLEFTNEV = 0x800,
    MS_CORNERSMASK = 0xFF0,
};

// The creation record of every saver and preview window, passed as the
// window's creation parameter. DefSaverProc frees it at WM_CREATE; a client
// procedure can read `kind` before it passes WM_CREATE on.
typedef struct SaverCreateParams {
    LONG reserved;  // always 0
    LONG kind;      // SCRKIND_
} SaverCreateParams;

ZORVIK_CONSTANTS(LONG) {
    SCRKIND_FULL = 0,        // the full-screen saver window
    SCRKIND_DLGPREVIEW = 1,  // a preview made by CreatePreview
    SCRKIND_SYSPREVIEW = 2,  // the preview of the preview mode
};

// The answer of a client callback of ScrMainCallbacks that asks for the
// framework's default.
#ifdef __cplusplus
constexpr LONG SCRCB_DEFAULT = 9;
#else
#define SCRCB_DEFAULT 9L
#endif

// Hooks of ScrMain: the client's start-up, called before the run (its answer
// is not used).
typedef BOOL(WINAPI* SCRINITPROC)(HINSTANCE instance);

// Callbacks of ScrMainCallbacks; each may be null.
// Makes the window described by `create` (kind SCRKIND_) and answers it, or null.
typedef HWND(WINAPI* SCRMAKEWINDOWPROC)(LONG kind, CREATESTRUCTA* create);
// Runs the sheet over the hidden configuration host; notifyParent is 1 when
// the dialog was opened over a running saver.
typedef LONG(WINAPI* SCRCONFIGPROC)(HWND host, PROPSHEETHEADERA* header, LONG notifyParent);
typedef LONG(WINAPI* SCRABOUTPROC)(HWND owner);
typedef LONG(WINAPI* SCRCHANGEPWPROC)(HWND parent);

#ifdef __cplusplus
extern "C" {
#endif

// Runs the mode that the command line asks for with `saverProc` as the
// procedure of the saver and preview windows ("QoScreenSaverClass"). 2 when
// called during a run, otherwise the run's result.
LONG WINAPI ScrMain(HINSTANCE instance, WNDPROC saverProc, DLGPROC configPageProc, SCRINITPROC initProc,
                    LONG reserved);
// The same run with the client's callbacks instead of a window procedure.
LONG WINAPI ScrMainCallbacks(HINSTANCE instance, SCRMAKEWINDOWPROC makeWindow, SCRCONFIGPROC executeUserDialog,
                             SCRABOUTPROC showAbout, SCRCHANGEPWPROC changePassword);
// The same run with a host window that answers the SCRM_HOST messages.
LONG WINAPI ScrMainHost(HINSTANCE instance, HWND host);
// The default procedure of a host window: 0 for the host messages.
LRESULT WINAPI DefHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// A live preview inside `window`, or inside the screen of a monitor control
// with the MS_PREVIEW style. Null on failure and before any run.
HWND WINAPI CreatePreview(HWND window);

// The screensaver behaviour of a saver or preview window: the client's
// saver procedure passes every message it does not answer itself.
LRESULT WINAPI DefSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// A new record holding the current preferences; the client owns it until it
// hands it to ScrSetPrefs. Null when no memory is left.
SaverPrefs* WINAPI ScrCopyPrefs(void);
// Installs the preferences and frees the record (refused while a mode runs).
void WINAPI ScrSetPrefs(SaverPrefs* prefs);

// Starts and stops the timer of a saver window.
void WINAPI ScrStartTimer(HWND window);
void WINAPI ScrStopTimer(HWND window);

// Fills the caller's record from the registry; its size field is left alone.
void WINAPI ScrGetGeneralPrefs(GeneralPrefs* prefs);

// Context help for a control of a client dialog (HELP_WM_HELP or
// HELP_CONTEXTMENU) from the client's help file, the framework's, or the
// system's screensaver help.
void WINAPI ScrHelp(HWND window, UINT command, DWORD context);

// The monitor control's description for dialog editors: 1 control.
UINT WINAPI MonitorControlInfo(LPCCINFOA info);

#ifdef __cplusplus
}  // extern "C"
#endif
