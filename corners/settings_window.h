// The agent's own settings window, "Hot corners": the four corners on the
// framework's monitor control (the same picture and menus as the General
// page), the dwell time and the full-screen switch. OK writes them where the
// General page and the agent read them; the agent applies them at once.
// It is laid out from the system's message font and metrics for the DPI of
// its monitor, again whenever that changes, and works from the keyboard
// alone through the loop's dialog navigation.
#pragma once

#include <windows.h>

namespace corners {

constexpr char kSettingsClass[] = "VintrelleHovlenSettings";
constexpr char kSettingsTitle[] = "Hot corners";

// Control identifiers, for the tests that drive the window.
enum SettingsControl : int {
    kSettingsMonitor = 3640,  // the General page's monitor control has the same number
    kSettingsDwell = 200,
    kSettingsDwellArrows = 201,
    kSettingsFullScreen = 202,
    kSettingsCornersLabel = 203,
    kSettingsDwellLabel = 204,
    kSettingsDwellUnit = 205,
    kSettingsStatus = 206,  // says why OK refused the dwell
};

// Opens the window (or brings the open one to the front). `applied` is sent
// to `notify` after OK has written the settings; `notify` may be null.
// Answers the window, null when it could not be made.
HWND OpenSettingsWindow(HINSTANCE instance, HWND notify, UINT applied);

// The open window, or null: the message loop hands it keyboard navigation.
HWND SettingsWindow();

// For the agent's status answers: the DPI the open window is laid out for,
// and how many of its controls do not show their whole text or lie outside
// the window (0 when none is open).
UINT SettingsDpi();
int SettingsClippedControls();

}  // namespace corners
