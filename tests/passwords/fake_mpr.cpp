// A stand-in for the system's MPR.DLL: records the arguments of the
// change-password call and shows no dialog.
#include "fake_components.h"

#include <windows.h>

#include <cstdio>

namespace {

void RecordHex(const char* name, unsigned long long value)
{
    char text[32] = {};
    std::snprintf(text, sizeof text, "%llx", value);
    SetEnvironmentVariableA(name, text);
}

}  // namespace

extern "C" DWORD WINAPI PwdChangePasswordA(LPCSTR provider, HWND parent, DWORD flags, LPVOID reserved)
{
    SetEnvironmentVariableA(FAKE_CHANGE_PROVIDER, provider ? provider : "(null)");
    RecordHex(FAKE_CHANGE_WINDOW, reinterpret_cast<UINT_PTR>(parent));
    RecordHex(FAKE_CHANGE_FLAGS, flags);
    RecordHex(FAKE_CHANGE_RESERVED, reinterpret_cast<UINT_PTR>(reserved));
    // Not the system's success code: the caller must not depend on it.
    return ERROR_CANCELLED;
}
