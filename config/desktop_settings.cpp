/*
 * Reads and writes the current user's "Control Panel\Desktop" values in the registry, and starts a
 * saver process. ReadText opens the key for query only, sizes the value, reads it, turns it into
 * text with TextFromStored and expands REG_EXPAND_SZ data through Expanded; ReadDesktopSettings
 * and ReadSaverPath build on it. WriteText creates the key when it is absent and stores REG_SZ
 * text; RemoveValue counts a missing key or value as removed. AnnounceChange broadcasts
 * WM_WININICHANGE with a bound, and StartSaver checks the path with IsStartablePath before
 * CreateProcessA.
 */
#include "config/desktop_settings.h"

#include <vector>

namespace desktop {

namespace {

// SendMessageTimeoutW waits at most this long for each window, and SMTO_ABORTIFHUNG gives up on a
// hung one without waiting.
constexpr UINT kAnnounceTimeoutMs = 2000;
constexpr DWORD kLongestExpansion = 32767;  // the environment's own limit

std::optional<std::string> Expanded(const std::string& text)
{
    // ExpandEnvironmentStringsA answers the size it needs, terminator included, so a larger answer
    // grows the buffer and repeats the call: a 300-character result first answers 301 against 261,
    // then fits in 301. An answer of 0 (failure) or one above the limit is unset.
    std::vector<char> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD needed = ExpandEnvironmentStringsA(text.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (needed == 0 || needed > kLongestExpansion)
            return std::nullopt;
        if (needed <= buffer.size())
            return std::string(buffer.data());
        buffer.resize(needed);
    }
}

}  // namespace

std::optional<std::string> ReadText(const char* name)
{
    OwnedKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_QUERY_VALUE, key.Put()) != ERROR_SUCCESS) {
        key.Detach();  // whatever a failed call left there is no key
        return std::nullopt;
    }
    DWORD type = REG_NONE;
    DWORD size = 0;
    // The first query only sizes the value; data above kLongestText (4096 bytes) is refused before
    // anything is allocated.
    if (RegQueryValueExA(key.Get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size > kLongestText)
        return std::nullopt;
    std::string data(size, '\0');
    // A value that grew in between answers ERROR_MORE_DATA: taken as unset.
    if (RegQueryValueExA(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
            ERROR_SUCCESS ||
        size > data.size())
        return std::nullopt;
    // size is the byte count the second query wrote; TextFromStored then cuts at the first
    // terminator, so a stored trailing '\0' does not stay in the text.
    data.resize(size);
    std::optional<std::string> text = TextFromStored(type, data);
    // Expansion may still fail, which makes the whole value unset.
    if (text && type == REG_EXPAND_SZ)
        return Expanded(*text);
    return text;
}

DesktopSettings ReadDesktopSettings()
{
    DesktopSettings settings;
    settings.saver = ReadText(kSaverValue).value_or("");
    settings.timeoutSeconds = SecondsFromText(ReadText(kTimeoutValue));
    settings.active = FlagFromText(ReadText(kActiveValue));
    settings.secure = FlagFromText(ReadText(kSecureValue));
    return settings;
}

std::string ReadSaverPath()
{
    return ReadText(kSaverValue).value_or("");
}

LONG WriteText(const char* name, std::string_view text)
{
    OwnedKey key;
    // Opens the key, or creates it when it is absent, with write access only.
    const LONG opened = RegCreateKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                        KEY_SET_VALUE, nullptr, key.Put(), nullptr);
    if (opened != ERROR_SUCCESS) {
        key.Detach();
        return opened;
    }
    // The copy ends in a terminator, and the count passed includes it, as REG_SZ data holds it.
    const std::string stored(text);
    return RegSetValueExA(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(stored.c_str()),
                          static_cast<DWORD>(stored.size() + 1));
}

LONG RemoveValue(const char* name)
{
    OwnedKey key;
    const LONG opened = RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_SET_VALUE, key.Put());
    if (opened != ERROR_SUCCESS) {
        key.Detach();
        // A missing key means the value is absent too, so it counts as removed.
        return opened == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : opened;
    }
    const LONG removed = RegDeleteValueA(key.Get(), name);
    return removed == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : removed;
}

void AnnounceChange()
{
    // Sent with a bound, as text in the wide form: a pointer cannot be posted
    // across processes, and the narrow form's text arrives garbled under Wine.
    SendMessageTimeoutW(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>(L"Windows"), SMTO_ABORTIFHUNG,
                        kAnnounceTimeoutMs, nullptr);
}

SaverStart StartSaver(const std::string& path, std::string_view option)
{
    SaverStart start;
    // Refused before any process call, so the system never searches for a bare or relative name.
    if (!IsStartablePath(path)) {
        start.error = ERROR_BAD_PATHNAME;
        return start;
    }
    std::string commandLine = SaverCommandLine(path, option);  // CreateProcess may write into it
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // The path goes in as the application name as well as inside the quoted command line; no
    // handles are inherited, and the environment and directory are the caller's.
    if (!CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        start.error = GetLastError();
        return start;
    }
    // Only the process handle is kept, owned by the result; the thread handle is closed at once.
    CloseHandle(process.hThread);
    start.process.Reset(process.hProcess);
    return start;
}

}  // namespace desktop
