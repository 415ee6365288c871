// Names and bounds that many tests share. Written here rather than taken
// from the product's headers, so that a test notices when the product
// changes a name that users, other programs or stored settings rely on.
#pragma once

#include <windows.h>

namespace testbed {

// --- Registry ---------------------------------------------------------------
// The framework's settings of the current user.
inline constexpr char kSaversKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Screen Savers";
// The desktop's screensaver values: SCRNSAVE.EXE, ScreenSaveActive, ...
inline constexpr char kDesktopKey[] = "Control Panel\\Desktop";
// The desktop's value that asks for the password on the saver's end.
inline constexpr char kUsePasswordValue[] = "ScreenSaveUsePassword";
// The hot-corner agent's settings.
inline constexpr char kAgentKey[] = "Software\\Vintrelle\\Hovlen";

// --- Windows ------------------------------------------------------------------
// The trail effect's full-screen window.
inline constexpr char kEffectClass[] = "OpenGL";
inline constexpr char kEffectTitle[] = "Tobren's Vintrelle Screen Saver";
// The framework's saver and preview windows.
inline constexpr char kSaverClass[] = "QoScreenSaverClass";
inline constexpr char kSaverTitle[] = "SaverWindow";
inline constexpr char kPreviewTitle[] = "SaverPreview";
// Dialogs, and the configuration sheet among them.
inline constexpr char kDialogClass[] = "#32770";
inline constexpr char kSheetTitle[] = "Screen Saver Properties";
// The preview host's main window and its list of savers.
inline constexpr char kHostClass[] = "tevrin";
inline constexpr int kHostSaverList = 101;
// The screensaver's name, as the preview host's list shows it.
inline constexpr char kSaverName[] = "Tobren's Vintrelle Screen Saver";

// --- Values -------------------------------------------------------------------
// What the end of a run says when a saver window's timer thread did not end.
inline constexpr char kNotAllEnded[] = "Not all threads have terminated!";
// A mouse threshold no pointer move reaches: only keys end the saver.
inline constexpr DWORD kKeyboardOnly = 999999;

// --- Bounds -------------------------------------------------------------------
// Caps on waiting for a condition, never speed checks: a cold Wine start,
// llvmpipe's first frame and 32-bit emulation are all slow on a busy machine.
inline constexpr DWORD kWindowCapMs = 30000;  // until a program's window is there
inline constexpr DWORD kExitCapMs = 15000;    // until a program has ended
inline constexpr DWORD kPollMs = 50;          // between two looks at a condition
inline constexpr DWORD kKeyHoldMs = 300;      // a key held down, as a person presses it
// How long something must stay when nothing should end it.
inline constexpr DWORD kStaysMs = 1000;

}  // namespace testbed
