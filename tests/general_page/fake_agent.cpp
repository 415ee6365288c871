// A stand-in for the System Agent or the hot-corner library: built twice,
// named by FAKE_NAME and answering what FAKE_ANSWER_VARIABLE says.
#include "fake_agents.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Empty both when the variable is unset (length 0) and when its value does not fit, since the call
// then answers the size it needs instead of copying.
std::string Variable(const char* name)
{
    char text[4096] = {};
    const DWORD length = GetEnvironmentVariableA(name, text, sizeof text);
    return length > 0 && length < sizeof text ? text : std::string();
}

std::string StoredNumber(HKEY key, const char* name)
{
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    // Data over four bytes fails the query and shows as "-", like a missing value or another type;
    // a DWORD prints as a signed LONG, so 0xFFFFFFFF reads -1.
    if (!key || RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return "-";
    return std::to_string(static_cast<LONG>(value));
}

std::string RegistryState()
{
    HKEY key = nullptr;
    // A key that cannot be opened stays null, which StoredNumber turns into "-" for both values.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Screen Savers", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        key = nullptr;
    char state[128];
    std::snprintf(state, sizeof state, FAKE_STATE_FORMAT, StoredNumber(key, "Password Delay").c_str(),
                  StoredNumber(key, "Mouse Threshold").c_str());
    if (key)
        RegCloseKey(key);
    return state;
}

void Record(const std::string& entry)
{
    // Read and rewritten whole, so each entry follows everything appended before it.
    SetEnvironmentVariableA(FAKE_EVENTS, (Variable(FAKE_EVENTS) + entry + "\n").c_str());
}

}  // namespace

extern "C" LONG WINAPI System_Agent_Detect()
{
    Record(FAKE_NAME ".System_Agent_Detect");
    // Unset gives an empty text, which strtol reads as 0.
    return std::strtol(Variable(FAKE_ANSWER_VARIABLE).c_str(), nullptr, 10);
}

extern "C" LONG WINAPI Screen_Saver_Changed()
{
    Record(FAKE_NAME ".Screen_Saver_Changed " + RegistryState());
    // An answer nobody is meant to use.
    return 12345;
}
