#include "corners/saver_start.h"

#include "corners/agent_log.h"
#include "corners/agent_protocol.h"
#include "corners/corner_logic.h"

#include <windows.h>

namespace corners {

std::string ChosenSaverPath()
{
    OwnedKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_QUERY_VALUE, key.Put()) != ERROR_SUCCESS) {
        key.Detach();  // whatever a failed call left there is no key
        return {};
    }
    DWORD type = REG_NONE;
    char data[MAX_PATH + 1] = {};  // one more: text stored without its terminator still ends
    DWORD size = MAX_PATH;
    if (RegQueryValueExA(key.Get(), kSaverValue, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) !=
        ERROR_SUCCESS)
        return {};
    if (type == REG_EXPAND_SZ) {
        char expanded[MAX_PATH + 1] = {};
        const DWORD length = ExpandEnvironmentStringsA(data, expanded, MAX_PATH);
        return length > 0 && length <= MAX_PATH ? std::string(expanded) : std::string();
    }
    return type == REG_SZ ? std::string(data) : std::string();
}

bool IsFile(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return !path.empty() && attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

OwnedHandle StartSaver(const std::string& path, const char* option)
{
    std::string commandLine = SaverCommandLine(path, option);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        Log("could not start \"" + commandLine + "\" (error " + std::to_string(GetLastError()) + ")");
        return {};
    }
    CloseHandle(process.hThread);
    return OwnedHandle(process.hProcess);
}

}  // namespace corners
