// A stand-in for the system's PASSWORD.CPL: answers as the test says and
// records what it was given.
#include "fake_components.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

extern "C" BOOL WINAPI VerifyScreenSavePwd(HWND saver)
{
    char text[32] = {};
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(saver)));
    SetEnvironmentVariableA(FAKE_VERIFY_WINDOW, text);

    // Up and back down: the second call gives the count as it stood.
    ShowCursor(TRUE);
    const int cursor = ShowCursor(FALSE);
    std::snprintf(text, sizeof text, "%d", cursor);
    SetEnvironmentVariableA(FAKE_VERIFY_CURSOR, text);

    DWORD stored = 0;
    DWORD size = sizeof stored;
    if (RegGetValueA(HKEY_CURRENT_USER, FAKE_VERIFY_ANSWER_KEY, FAKE_VERIFY_ANSWER_VALUE, RRF_RT_REG_DWORD, nullptr,
                     &stored, &size) == ERROR_SUCCESS)
        return static_cast<BOOL>(stored);
    char answer[32] = {};
    if (!GetEnvironmentVariableA(FAKE_VERIFY_ANSWER, answer, sizeof answer))
        return FALSE;
    return std::atoi(answer);
}
