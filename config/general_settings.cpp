#include "config/general_settings.h"

#include "framework/diagnostics.h"
#include "framework/framework_state.h"
#include "framework/owned.h"
#include "framework/prefs.h"
#include "resources/zorvik_res.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kNameSize = 99;  // key path and value names, terminator included

// A value read and written only when the client offers its setting.
enum class Gate { None, MuteSound, ActiveConfig };

// One registry value of the table, in the order values are read and written.
// `field` is null for "Mouse Corners", the one string among the numbers.
struct RegistryValue {
    UINT nameId;
    LONG GeneralSettings::*field;
    DWORD highest;  // largest index read as stored; MAXDWORD: taken as stored
    Gate gate;
    bool notNegative = false;  // a negative number reads as 0
};

constexpr RegistryValue kValues[] = {
    // A negative delay would count as a very long one and turn the password off.
    {IDS_REG_PASSWORD_DELAY, &GeneralSettings::passwordDelay, MAXDWORD, Gate::None, true},
    {IDS_REG_PASSWORD_DELAY_INDEX, &GeneralSettings::delayUnitIndex, 1, Gate::None},
    {IDS_REG_MOUSE_THRESHOLD, &GeneralSettings::mouseThreshold, MAXDWORD, Gate::None},
    {IDS_REG_MOUSE_THRESHOLD_INDEX, &GeneralSettings::thresholdIndex, 3, Gate::None},
    {IDS_REG_MOUSE_CORNERS, nullptr, MAXDWORD, Gate::None},
    {IDS_REG_MUTE_SOUND, &GeneralSettings::muteSound, MAXDWORD, Gate::MuteSound},
    {IDS_REG_ACTIVE_CONFIG, &GeneralSettings::activeConfig, MAXDWORD, Gate::ActiveConfig},
};

// The working numbers, each with its saved partner.
constexpr std::pair<LONG GeneralSettings::*, LONG GeneralSettings::*> kNumbers[] = {
    {&GeneralSettings::muteSound, &GeneralSettings::savedMuteSound},
    {&GeneralSettings::mouseThreshold, &GeneralSettings::savedMouseThreshold},
    {&GeneralSettings::thresholdIndex, &GeneralSettings::savedThresholdIndex},
    {&GeneralSettings::passwordDelay, &GeneralSettings::savedPasswordDelay},
    {&GeneralSettings::delayUnitIndex, &GeneralSettings::savedDelayUnitIndex},
    {&GeneralSettings::activeConfig, &GeneralSettings::savedActiveConfig},
};

bool Offered(Gate gate)
{
    const SaverPrefs& prefs = CurrentPrefs();
    switch (gate) {
    case Gate::MuteSound:
        return prefs.offerMuteSound != 0;
    case Gate::ActiveConfig:
        return prefs.allowActiveConfig != 0;
    default:
        return true;
    }
}

// Calls visit(value, name) for each value of the table, in order, that the
// client offers and whose name loads.
template <typename Visit>
void ForEachOfferedValue(Visit visit)
{
    for (const RegistryValue& value : kValues) {
        if (!Offered(value.gate))
            continue;
        const auto name = FrameworkString<kNameSize>(value.nameId);
        if (name)
            visit(value, name.Text());
    }
}

}  // namespace

GeneralSettings::GeneralSettings()
{
    ReadRegistry();
    RememberValues();
}

void GeneralSettings::ReadRegistry()
{
    const auto path = FrameworkString<kNameSize>(IDS_REG_KEY);
    if (!path)
        return;
    OwnedKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.Text(), 0, KEY_ALL_ACCESS, key.Put()) != ERROR_SUCCESS)
        return;
    ForEachOfferedValue([&](const RegistryValue& value, const char* name) {
        BYTE data[kCornersValueSize] = {};
        DWORD size = value.field ? kNumberValueSize : kCornersValueSize;
        if (RegQueryValueExA(key.Get(), name, nullptr, nullptr, data, &size) != ERROR_SUCCESS)
            return;  // missing, or too large for the buffer: the field stays
        if (!value.field) {
            CornersFromValue(data, size, corners);
            return;
        }
        if (const auto number = NumberFromValue(data, size, value.highest))
            this->*value.field = value.notNegative && *number < 0 ? 0 : *number;
    });
}

LONG GeneralSettings::WriteRegistry() const
{
    DebugLog("Zorvik: GeneralDialog: WriteRegistry.");
    const auto path = FrameworkString<kNameSize>(IDS_REG_KEY);
    if (!path)
        return ERROR_SUCCESS;
    OwnedKey key;
    const LONG created = RegCreateKeyExA(HKEY_CURRENT_USER, path.Text(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                         KEY_ALL_ACCESS, nullptr, key.Put(), nullptr);
    if (created != ERROR_SUCCESS)
        return created;
    // A failed write is passed over: the next value is written all the same.
    ForEachOfferedValue([&](const RegistryValue& value, const char* name) {
        if (value.field) {
            const DWORD number = static_cast<DWORD>(this->*value.field);
            RegSetValueExA(key.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
        } else {
            char text[5];
            EncodeCorners(corners, text);
            RegSetValueExA(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
        }
    });
    return RegCloseKey(key.Detach());
}

void GeneralSettings::RememberValues()
{
    std::memcpy(savedCorners, corners, sizeof corners);
    for (const auto& [working, saved] : kNumbers)
        this->*saved = this->*working;
}

int GeneralSettings::RevertValues()
{
    bool differs = std::memcmp(savedCorners, corners, sizeof corners) != 0;
    for (const auto& [working, saved] : kNumbers)
        differs = differs || this->*saved != this->*working;
    if (!differs)
        return 0;
    std::memcpy(corners, savedCorners, sizeof corners);
    for (const auto& [working, saved] : kNumbers)
        this->*working = this->*saved;
    return 1;
}

void GeneralSettings::CopyTo(GeneralPrefs& prefs) const
{
    std::memcpy(prefs.corners, corners, sizeof corners);
    prefs.muteSound = muteSound;
    prefs.mouseThreshold = mouseThreshold;
    prefs.passwordDelay = passwordDelay;
    prefs.activeConfig = activeConfig;
}

extern "C" void WINAPI ScrGetGeneralPrefs(GeneralPrefs* prefs)
{
    EnsureStarted();
    if (!prefs)
        return;
    GeneralSettings settings;
    settings.CopyTo(*prefs);
}
