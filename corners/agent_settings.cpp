#include "corners/agent_settings.h"

#include "config/corner_codes.h"
#include "config/settings_names.h"
#include "corners/agent_protocol.h"
#include "corners/corner_logic.h"
#include "corners/saver_start.h"
#include "framework/owned.h"

namespace corners {

namespace {

// Room for "Mouse Corners": four characters and the terminator. A longer
// value does not fit and is not taken.
constexpr DWORD kCornersSize = 5;

OwnedKey OpenForReading(const char* path)
{
    OwnedKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_QUERY_VALUE, key.Put()) != ERROR_SUCCESS)
        key.Detach();  // whatever a failed call left there is no key
    return key;
}

void ReadCorners(std::uint8_t corners[4])
{
    char data[kCornersSize + 1] = {};  // one more, so that text stored without its terminator still ends
    DWORD type = REG_NONE;
    DWORD size = kCornersSize;
    const OwnedKey key = OpenForReading(ZORVIK_SETTINGS_KEY);
    const bool read = key && RegQueryValueExA(key.Get(), ZORVIK_CORNERS_VALUE, nullptr, &type,
                                              reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS;
    CornersFromStored(read, type == REG_SZ, data, corners);
}

OwnedKey OpenForWriting(const char* path)
{
    OwnedKey key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                        key.Put(), nullptr) != ERROR_SUCCESS)
        key.Detach();  // whatever a failed call left there is no key
    return key;
}

// A REG_DWORD of the agent's key, when there is one.
bool ReadNumber(HKEY key, const char* name, DWORD& value)
{
    DWORD type = REG_NONE;
    DWORD size = sizeof value;
    DWORD stored = 0;
    if (!key || RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&stored), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof stored)
        return false;
    value = stored;
    return true;
}

}  // namespace

AgentSettings ReadAgentSettings()
{
    AgentSettings settings;
    ReadCorners(settings.corners);
    settings.saverPath = ChosenSaverPath();
    const OwnedKey own = OpenForReading(kAgentKey);
    DWORD dwell = 0;
    const bool dwellRead = ReadNumber(own.Get(), kDwellValue, dwell);
    settings.dwellMs = DwellFromStored(dwellRead, dwell, kDefaultDwellMs, kLongestDwellMs);
    DWORD quiet = 1;
    ReadNumber(own.Get(), kFullScreenValue, quiet);
    settings.quietInFullScreen = quiet != 0;
    return settings;
}

bool WriteAgentSettings(const AgentSettings& settings)
{
    char text[5];
    EncodeCorners(settings.corners, text);
    const OwnedKey corners = OpenForWriting(ZORVIK_SETTINGS_KEY);
    const OwnedKey own = OpenForWriting(kAgentKey);
    if (!corners || !own)
        return false;
    const DWORD dwell = settings.dwellMs;
    const DWORD quiet = settings.quietInFullScreen ? 1 : 0;
    // All three, even when one fails: each stands alone.
    const bool cornersSet = RegSetValueExA(corners.Get(), ZORVIK_CORNERS_VALUE, 0, REG_SZ,
                                           reinterpret_cast<const BYTE*>(text), sizeof text) == ERROR_SUCCESS;
    const bool dwellSet = RegSetValueExA(own.Get(), kDwellValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwell),
                                         sizeof dwell) == ERROR_SUCCESS;
    const bool quietSet = RegSetValueExA(own.Get(), kFullScreenValue, 0, REG_DWORD,
                                         reinterpret_cast<const BYTE*>(&quiet), sizeof quiet) == ERROR_SUCCESS;
    return cornersSet && dwellSet && quietSet;
}

bool InstallAtLogon(const std::string& agentPath)
{
    OwnedKey key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kRunKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                        key.Put(), nullptr) != ERROR_SUCCESS) {
        key.Detach();  // whatever a failed call left there is no key
        return false;
    }
    // The quiet start: a second agent started at logon opens nothing.
    const std::string command = "\"" + agentPath + "\" /start";
    return RegSetValueExA(key.Get(), kRunValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                          static_cast<DWORD>(command.size() + 1)) == ERROR_SUCCESS;
}

bool UninstallAtLogon()
{
    OwnedKey key;
    const LONG opened = RegOpenKeyExA(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, key.Put());
    if (opened == ERROR_FILE_NOT_FOUND) {
        key.Detach();  // whatever a failed call left there is no key
        return true;
    }
    if (opened != ERROR_SUCCESS) {
        key.Detach();  // whatever a failed call left there is no key
        return false;
    }
    const LONG removed = RegDeleteValueA(key.Get(), kRunValue);
    return removed == ERROR_SUCCESS || removed == ERROR_FILE_NOT_FOUND;
}

}  // namespace corners
