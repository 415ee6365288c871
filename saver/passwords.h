// The user's Windows screensaver password: whether closing the saver needs
// it, and the system components that verify and change it.
#pragma once

#include <windows.h>

// The desktop's password switch ("ScreenSaveUsePassword"): 1 when a value of
// at most 4 bytes has a byte that is not zero; 0 when it is off, longer,
// missing or unreadable. The saver reads it once, when its window starts.
int ReadPasswordSwitch();

// 1 when closing the full-screen saver needs the password (the delay has
// passed and the switch read at the start is on), else 0.
int NeedPassword();
// The same, with the current tick count given.
int NeedPasswordAt(DWORD nowTicks);

// The delay in seconds as the saver counts it: a negative one counts as 0.
DWORD PasswordDelaySeconds(LONG delay);

// 1 (IDOK) when the user may leave the saver, 2 (IDCANCEL) when not. Only a
// password component that is not there at all lets the user leave; one that
// is there but will not load, or lacks its function, keeps the saver.
int DoVerifyPwDialog(HWND saver);

// While a run holds it (true from the run's start to its end), the password
// component is loaded at the first question and kept; outside a run each
// question loads and frees its own. Either call lets go of what was held.
void HoldPasswordComponent(bool hold);

// 1 when the system's change-password dialog ran, 2 when its component is
// missing, or the box's answer when this saver never requires a password.
int DoChangePwDialog(HWND parent);
