#include "saver/passwords.h"

#include "framework/components.h"
#include "framework/diagnostics.h"
#include "framework/framework_state.h"
#include "framework/prefs.h"
#include "resources/zorvik_res.h"
#include "saver/saver_window_state.h"

#include <vector>

namespace {

constexpr int kNameSize = 99;  // component, function and registry names, terminator included

// As the system declares them.
using VerifyScreenSavePwdProc = BOOL(WINAPI*)(HWND saver);
using PwdChangePasswordProc = DWORD(WINAPI*)(LPCSTR provider, HWND parent, DWORD flags, LPVOID reserved);

// Logs `text` and gives `answer`: every step below that decides ends so.
int Answer(const char* text, int answer)
{
    DebugLog(text);
    return answer;
}

// The switch's data as stored, whatever its size; false when it cannot be
// read, apart from a missing value, which reads as empty with `missing` set.
bool ReadSwitch(HKEY key, const char* name, std::vector<BYTE>& data, bool& missing)
{
    DWORD type = REG_NONE;
    missing = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        DWORD size = 0;
        LONG read = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
        if (read == ERROR_FILE_NOT_FOUND) {
            missing = true;
            return true;
        }
        if (read != ERROR_SUCCESS)
            return false;
        try {
            data.assign(size, 0);
        } catch (...) {
            return false;
        }
        read = RegQueryValueExA(key, name, nullptr, &type, data.data(), &size);
        if (read == ERROR_SUCCESS) {
            data.resize(size);
            return true;
        }
        if (read != ERROR_MORE_DATA)  // else it grew meanwhile: once more
            return false;
    }
    return false;
}

// Whether the desktop's password switch, present with this data, is on: a
// value with any byte that is not zero, of any type or size. The switch
// fails closed: a value of a size nobody expected must not let the user out
// unasked.
bool PasswordSwitchOn(const BYTE* data, DWORD size)
{
    for (DWORD i = 0; i < size; ++i) {
        if (data[i])
            return true;
    }
    return false;
}

}  // namespace

int NeedPassword()
{
    return NeedPasswordAt(GetTickCount());
}

int NeedPasswordAt(DWORD nowTicks)
{
    const SaverWindowState& saver = SaverWindow();
    DebugLog("NeedPassword? Checking the timer");
    const DWORD seconds = (nowTicks - saver.startTicks) / 1000;
    if (seconds < static_cast<DWORD>(saver.passwordDelay))
        return Answer("Nope, we're within the delay...", 0);

    DebugLog("NeedPassword?: checking the registry");
    const auto keyPath = FrameworkString<kNameSize>(IDS_DESKTOP_KEY);
    if (!keyPath)
        return Answer("NeedPassword: failed to load screensaver reg. key string. Aborting", 0);
    OwnedKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath.Text(), 0, KEY_QUERY_VALUE, key.Put()) != ERROR_SUCCESS)
        return Answer("NeedPassword: could not get screensaver reg. key. Aborting", 0);
    const auto valueName = FrameworkString<kNameSize>(IDS_USE_PASSWORD_VALUE);
    if (!valueName) {
        key.Reset();
        return Answer("NeedPassword: failed to load 'usepw' key name. Aborting", 0);
    }
    // Any size and type: a value of 8 bytes is as much a switch as one of 4.
    std::vector<BYTE> value;
    bool missing = false;
    const bool read = ReadSwitch(key.Get(), valueName.Text(), value, missing);
    key.Reset();
    if (missing)
        return Answer("NeedPassword: failed to get 'usepw' value from registry. Aborting", 0);
    // A switch that is there but cannot be read fails closed.
    if (!read || PasswordSwitchOn(value.data(), static_cast<DWORD>(value.size())))
        return Answer("NeedPassword: yes, we do need the password", 1);
    return Answer("NeedPassword: no, we don't need the password", 0);
}

int DoVerifyPwDialog(HWND saver)
{
    DebugLog("DoVerifyPwDialog: using Master Password Router");
    const auto libraryName = FrameworkString<kNameSize>(IDS_PWVERIFY_LIBRARY);
    if (!libraryName)
        return Answer("DoVerifyPwDialog: failed to load pwdprovidername string. Aborting", IDOK);
    OwnedLibrary library = LoadSystemComponent(libraryName.Text());
    if (!library)
        return Answer("DoVerifyPwDialog: unable to load pwdprovider library. Aborting", IDOK);
    const auto functionName = FrameworkString<kNameSize>(IDS_PWVERIFY_FUNCTION);
    if (!functionName)
        return Answer("DoVerifyPwDialog: failed to load 'verifypw' string. Aborting", IDOK);
    const auto verify = LookUpExport<VerifyScreenSavePwdProc>(library, functionName.Text());
    if (!verify)
        return Answer("DoVerifyPwDialog: could not get verifypw proc address. Aborting", IDOK);

    ShowCursor(TRUE);
    DebugLog("DoVerifyPwDialog: about to do VerifyScreenSavePwd...");
    const BOOL verified = verify(saver);
    ShowCursor(FALSE);
    library.Reset();
    if (verified)
        return Answer("DoVerifyPwDialog: verifypwd returned TRUE!. Returing IDOK", IDOK);
    return Answer("DoVerifyPwDialog: verifypwd returned FALSE. Returning IDCANCEL", IDCANCEL);
}

int DoChangePwDialog(HWND parent)
{
    if (CurrentPrefs().neverPassword) {
        const auto text = FrameworkString<kNameSize>(IDS_NEVER_PASSWORD);
        return MessageBoxA(parent, text ? text.Text() : "Cannot change password", "Password", MB_OK);
    }
    const auto libraryName = FrameworkString<kNameSize>(IDS_PWCHANGE_LIBRARY);
    if (!libraryName)
        return IDCANCEL;
    OwnedLibrary library = LoadSystemComponent(libraryName.Text());
    if (!library)
        return IDCANCEL;
    const auto functionName = FrameworkString<kNameSize>(IDS_PWCHANGE_FUNCTION);
    if (!functionName)
        return IDCANCEL;
    const auto changePassword = LookUpExport<PwdChangePasswordProc>(library, functionName.Text());
    if (!changePassword)
        return IDCANCEL;
    const auto provider = FrameworkString<kNameSize>(IDS_PWCHANGE_PROVIDER);
    if (!provider)
        return IDCANCEL;
    changePassword(provider.Text(), parent, 0, nullptr);
    return IDOK;
}
