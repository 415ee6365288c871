#include "saver/passwords.h"

#include "framework/components.h"
#include "framework/diagnostics.h"
#include "framework/framework_state.h"
#include "framework/prefs.h"
#include "resources/zorvik_res.h"
#include "saver/saver_window_state.h"

#include <utility>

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

// The desktop's switch as stored: on when any of its bytes is not zero, at
// most 4 of them. A longer value is no switch of this kind and reads as off,
// as a missing or unreadable one does: a setting that cannot be read never
// locks the user in (another program of the user can delete it anyway).
int ReadSwitchValue(HKEY key, const char* name)
{
    BYTE data[4] = {};  // a shorter value leaves the rest zero
    DWORD size = sizeof data;
    if (RegQueryValueExA(key, name, nullptr, nullptr, data, &size) != ERROR_SUCCESS)
        return Answer("NeedPassword: failed to get 'usepw' value from registry. Aborting", 0);
    for (DWORD i = 0; i < size && i < sizeof data; ++i) {
        if (data[i])
            return Answer("NeedPassword: yes, the switch asks for the password", 1);
    }
    return Answer("NeedPassword: no, the switch is off", 0);
}

// The run's password component: loaded when the saver first asks, kept
// until the run ends, so that nobody can take it away, or lock it, between
// one question and the next. Outside a run each question loads its own.
struct HeldVerifier {
    bool holding = false;  // a run keeps what it loads
    OwnedLibrary library;
    VerifyScreenSavePwdProc verify = nullptr;
};
HeldVerifier g_verifier;  // the run's thread only

}  // namespace

int ReadPasswordSwitch()
{
    DebugLog("NeedPassword?: checking the registry");
    const auto keyPath = FrameworkString<kNameSize>(IDS_DESKTOP_KEY);
    if (!keyPath)
        return Answer("NeedPassword: failed to load screensaver reg. key string. Aborting", 0);
    OwnedKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath.Text(), 0, KEY_QUERY_VALUE, key.Put()) != ERROR_SUCCESS)
        return Answer("NeedPassword: could not get screensaver reg. key. Aborting", 0);
    const auto valueName = FrameworkString<kNameSize>(IDS_USE_PASSWORD_VALUE);
    if (!valueName)
        return Answer("NeedPassword: failed to load 'usepw' key name. Aborting", 0);
    return ReadSwitchValue(key.Get(), valueName.Text());
}

int NeedPassword()
{
    return NeedPasswordAt(GetTickCount());
}

int NeedPasswordAt(DWORD nowTicks)
{
    const SaverWindowState& saver = SaverWindow();
    DebugLog("NeedPassword? Checking the timer");
    const DWORD seconds = (nowTicks - saver.startTicks) / 1000;
    if (seconds < PasswordDelaySeconds(saver.passwordDelay))
        return Answer("Nope, we're within the delay...", 0);
    // The switch as it stood when the saver started: turning it off under a
    // running saver must not let the next key through.
    if (saver.usePassword)
        return Answer("NeedPassword: yes, we do need the password", 1);
    return Answer("NeedPassword: no, we don't need the password", 0);
}

DWORD PasswordDelaySeconds(LONG delay)
{
    // Compared unsigned, a negative delay would be a very long one: the
    // password would never be asked.
    return delay < 0 ? 0 : static_cast<DWORD>(delay);
}

int DoVerifyPwDialog(HWND saver)
{
    DebugLog("DoVerifyPwDialog: using Master Password Router");
    const auto libraryName = FrameworkString<kNameSize>(IDS_PWVERIFY_LIBRARY);
    if (!libraryName)
        return Answer("DoVerifyPwDialog: failed to load pwdprovidername string. Aborting", IDOK);
    HeldVerifier asked;
    HeldVerifier& verifier = g_verifier.holding ? g_verifier : asked;
    if (!verifier.verify) {
        ComponentLoad load = LoadSystemComponentChecked(libraryName.Text());
        // Only a component that is not there at all lets the user leave.
        if (!load.found)
            return Answer("DoVerifyPwDialog: unable to load pwdprovider library. Aborting", IDOK);
        if (!load.library)
            return Answer("DoVerifyPwDialog: the pwdprovider library is there but does not load. Staying", IDCANCEL);
        const auto functionName = FrameworkString<kNameSize>(IDS_PWVERIFY_FUNCTION);
        if (!functionName)
            return Answer("DoVerifyPwDialog: failed to load 'verifypw' string. Aborting", IDOK);
        const auto verify = LookUpExport<VerifyScreenSavePwdProc>(load.library, functionName.Text());
        if (!verify)
            return Answer("DoVerifyPwDialog: could not get verifypw proc address. Staying", IDCANCEL);
        verifier.library = std::move(load.library);
        verifier.verify = verify;
    }

    ShowCursor(TRUE);
    DebugLog("DoVerifyPwDialog: about to do VerifyScreenSavePwd...");
    const BOOL verified = verifier.verify(saver);
    ShowCursor(FALSE);
    if (verified)
        return Answer("DoVerifyPwDialog: verifypwd returned TRUE!. Returing IDOK", IDOK);
    return Answer("DoVerifyPwDialog: verifypwd returned FALSE. Returning IDCANCEL", IDCANCEL);
}

void HoldPasswordComponent(bool hold)
{
    g_verifier.verify = nullptr;
    g_verifier.library.Reset();
    g_verifier.holding = hold;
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
