#include "host/host_system.h"

#include "framework/owned.h"
#include "framework/system_paths.h"

#include <algorithm>
#include <cstdint>

namespace host {

namespace {

constexpr char kDesktopKey[] = "Control Panel\\Desktop";
constexpr char kSaverValue[] = "SCRNSAVE.EXE";
constexpr char kTimeoutValue[] = "ScreenSaveTimeOut";
constexpr char kSecureValue[] = "ScreenSaverIsSecure";
constexpr char kActiveValue[] = "ScreenSaveActive";
constexpr DWORD kLongestValue = 1024;     // bytes of a text value read
constexpr DWORD kImageHeadBytes = 4096;   // enough for the program header
constexpr int kNameSize = 256;
constexpr UINT kBroadcastTimeoutMs = 2000;

std::optional<std::string> ReadText(HKEY key, const char* name)
{
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ ||
        size > kLongestValue)
        return std::nullopt;
    std::string text(size + 1, '\0');
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return std::nullopt;
    // The stored text need not end with a terminator; cut at the first one.
    text.resize(std::min<std::size_t>(size, text.size()));
    const std::size_t end = text.find('\0');
    if (end != std::string::npos)
        text.resize(end);
    return text;
}

bool WriteText(HKEY key, const char* name, const std::string& text)
{
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

std::vector<std::uint8_t> FileHead(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    OwnedHandle owner(file);
    bytes.resize(kImageHeadBytes);
    DWORD read = 0;
    if (!ReadFile(file, bytes.data(), kImageHeadBytes, &read, nullptr))
        read = 0;
    bytes.resize(read);
    return bytes;
}

std::string Folder(const std::string& path)
{
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void AddSaversIn(const std::string& folder, std::vector<SaverEntry>& savers)
{
    if (folder.empty())
        return;
    WIN32_FIND_DATAA found = {};
    const HANDLE search = FindFirstFileA((folder + "\\*.scr").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const std::string path = FullPath(folder + "\\" + found.cFileName);
        if (auto name = SaverName(path))
            savers.push_back({path, *name});
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

}  // namespace

DesktopValues ReadDesktopValues()
{
    DesktopValues values;
    OwnedKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_QUERY_VALUE, key.Put()) != ERROR_SUCCESS) {
        values.minutes = MinutesFromSeconds(std::nullopt);
        return values;
    }
    values.saver = ReadText(key.Get(), kSaverValue).value_or("");
    values.minutes = MinutesFromSeconds(ReadText(key.Get(), kTimeoutValue));
    values.secure = FlagFromText(ReadText(key.Get(), kSecureValue));
    return values;
}

bool ApplyDesktopValues(const DesktopValues& values)
{
    const std::string seconds = SecondsText(values.minutes);
    const UINT secondsValue = std::clamp(values.minutes, kMinMinutes, kMaxMinutes) * 60;
    // The system's own record first, for the processes that ask it; the
    // stored values then in their usual form.
    SystemParametersInfoA(SPI_SETSCREENSAVETIMEOUT, secondsValue, nullptr, SPIF_UPDATEINIFILE);
    if (!values.saver.empty())
        SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, SPIF_UPDATEINIFILE);
    OwnedKey key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Put(), nullptr) !=
        ERROR_SUCCESS)
        return false;
    bool written = WriteText(key.Get(), kTimeoutValue, seconds) &&
                   WriteText(key.Get(), kSecureValue, values.secure ? "1" : "0");
    // Nothing selected (the stored choice may be a file that has gone): the
    // stored choice stays as it is.
    if (!values.saver.empty())
        written = WriteText(key.Get(), kSaverValue, values.saver) && WriteText(key.Get(), kActiveValue, "1") &&
                  written;
    key.Reset();
    // Sent with a bound, as text in the wide form: a pointer cannot be posted
    // across processes, and the narrow form's text arrives garbled under Wine.
    SendMessageTimeoutW(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>(L"Windows"), SMTO_ABORTIFHUNG,
                        kBroadcastTimeoutMs, nullptr);
    return written;
}

std::optional<std::string> SaverName(const std::string& path)
{
    if (!IsProgramImage(FileHead(path)))
        return std::nullopt;
    OwnedLibrary module(LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (!module)
        return std::nullopt;
    char name[kNameSize] = {};
    if (LoadStringA(module.Get(), 1, name, kNameSize) > 0)
        return std::string(name);
    return FileTitle(path);
}

std::vector<SaverEntry> FindSavers(const std::vector<std::string>& extra)
{
    std::vector<SaverEntry> savers;
    AddSaversIn(Folder(ModuleFileName(nullptr, MAX_PATH)), savers);
    AddSaversIn(DirectoryFrom(GetWindowsDirectoryA, MAX_PATH), savers);
    AddSaversIn(DirectoryFrom(GetSystemDirectoryA, MAX_PATH), savers);
    for (const std::string& path : extra) {
        if (path.empty())
            continue;
        const std::string full = FullPath(path);
        if (auto name = SaverName(full))
            savers.push_back({full, *name});
    }
    return OrderedSavers(std::move(savers));
}

std::string FullPath(const std::string& path)
{
    char full[MAX_PATH] = {};
    const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH ? std::string(full, length) : path;
}

HANDLE StartSaver(const std::string& path, const std::string& commandLine)
{
    std::string line = commandLine;  // CreateProcess may write into it
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(path.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return nullptr;
    CloseHandle(process.hThread);
    return process.hProcess;
}

}  // namespace host
