// The host window's controls: made once, placed from the dialog font and
// the system's measures at the window's dots per inch, as the system's own
// dialogs are laid out, so that nothing is clipped at any font size.
#pragma once

#include "framework/owned.h"
#include "host/host_logic.h"
#include "host/monitor_picture.h"

#include <windows.h>

#include <string>
#include <vector>

namespace host {

// Control identifiers; the tests and the benchmark use the same numbers.
enum ControlId : int {
    kOkButton = IDOK,
    kCancelButton = IDCANCEL,
    kSaverList = 101,
    kSettingsButton = 102,
    kPreviewButton = 103,
    kMinutesEdit = 104,
    kMinutesSpin = 105,
    kSecureCheck = 106,
    kPasswordButton = 107,
    kApplyButton = 108,
    kWaitLabel = 109,
    kMinutesLabel = 110,
    kStatusLine = 111,
    kSaverLabel = 112,
};

// The dialog font at some dots per inch, and its dialog base units.
struct DialogFont {
    Owned<HFONT, DeleteObject> font;
    SIZE baseUnits = {6, 13};
    UINT dpi = 96;
};
DialogFont MakeDialogFont(UINT dpi);

struct Controls {
    HWND area = nullptr;  // the main window's first child
    HWND saverLabel = nullptr;
    HWND list = nullptr;
    HWND settingsButton = nullptr;
    HWND previewButton = nullptr;
    HWND waitLabel = nullptr;
    HWND minutesEdit = nullptr;
    HWND spin = nullptr;
    HWND minutesLabel = nullptr;
    HWND secureCheck = nullptr;
    HWND status = nullptr;
    HWND passwordButton = nullptr;
    HWND okButton = nullptr;
    HWND cancelButton = nullptr;
    HWND applyButton = nullptr;
};

// Makes the controls in tab order (which is the order the eye reads them:
// the list's row, the wait's row, the buttons), the area first. False when
// one could not be made.
bool MakeControls(HWND main, HINSTANCE instance, const char* areaClass, Controls& controls);

// Gives every control the font (and redraws them when asked).
void SetFont(const Controls& controls, HFONT font, bool redraw);

// Places every control; returns the client size. The list is as wide as
// the longest of `savers`' names; the monitor picture stands centred on top
// at `monitorAt` (set here).
SIZE LayOut(const Controls& controls, const DialogFont& font, const MonitorPicture& monitor,
            const std::vector<SaverEntry>& savers, POINT& monitorAt);

// The width the dropped list needs for the longest name.
int DroppedWidth(const DialogFont& font, const std::vector<SaverEntry>& savers);

}  // namespace host
