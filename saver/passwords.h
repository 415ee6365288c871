// The user's Windows screensaver password: whether closing the saver needs
// it, and the system components that verify and change it.
#pragma once

#include <windows.h>

// 1 when closing the full-screen saver needs the password, else 0.
int NeedPassword();
// The same, with the current tick count given.
int NeedPasswordAt(DWORD nowTicks);

// 1 (IDOK) when the user may leave the saver, 2 (IDCANCEL) when not.
int DoVerifyPwDialog(HWND saver);

// 1 when the system's change-password dialog ran, 2 when its component is
// missing, or the box's answer when this saver never requires a password.
int DoChangePwDialog(HWND parent);
