// The agent's own settings window, "Hot corners": the four corners on the
// framework's monitor control (the same picture and menus as the General
// page), the dwell time and the full-screen switch. OK writes them where the
// General page and the agent read them; the agent applies them at once.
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
};

// Opens the window (or brings the open one to the front). `applied` is sent
// to `notify` after OK has written the settings; `notify` may be null.
// Answers the window, null when it could not be made.
HWND OpenSettingsWindow(HINSTANCE instance, HWND notify, UINT applied);

// The open window, or null: the message loop hands it keyboard navigation.
HWND SettingsWindow();

}  // namespace corners
