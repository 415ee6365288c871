// The screensaver settings of "Control Panel\Desktop" as plain values: the
// names the system stores them under, the rules that turn stored data into
// values, and the command line that starts a saver. Nothing here needs
// <windows.h>; the registry and process side is desktop_settings.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace desktop {

// The key, under HKEY_CURRENT_USER, and its values. All of them are text.
inline constexpr char kDesktopKey[] = "Control Panel\\Desktop";
inline constexpr char kSaverValue[] = "SCRNSAVE.EXE";          // the chosen saver's path
inline constexpr char kActiveValue[] = "ScreenSaveActive";     // "1": the saver is on
inline constexpr char kTimeoutValue[] = "ScreenSaveTimeOut";   // idle seconds before it starts
inline constexpr char kSecureValue[] = "ScreenSaverIsSecure";  // "1": password on resume
inline constexpr char kUsePasswordValue[] = "ScreenSaveUsePassword";

// The registry's type numbers for text, as the system defines them.
inline constexpr std::uint32_t kTypeText = 1;        // REG_SZ
inline constexpr std::uint32_t kTypeExpandText = 2;  // REG_EXPAND_SZ

// The longest text value taken, in bytes; a longer one reads as unset.
inline constexpr std::uint32_t kLongestText = 4096;

// Stored data of a value as text: text and expandable text are taken up to
// their first terminator (the data need not hold one), anything else, or
// data longer than kLongestText, is unset. Expanding the variables of
// expandable text is left to the caller (it needs the environment).
std::optional<std::string> TextFromStored(std::uint32_t type, std::string_view data);

// Seconds from stored text: a plain decimal number of at most nine digits;
// anything else (blanks, signs, words, nothing) is unset.
std::optional<std::uint32_t> SecondsFromText(const std::optional<std::string>& text);

// A flag from its stored text: any plain decimal number other than zero is
// set; unset or anything else is clear.
bool FlagFromText(const std::optional<std::string>& text);

// A path a saver may be started from: absolute, from a drive ("C:\...") or a
// share ("\\server\share\..."), holding no quote or control character. A
// bare or relative name would make the system search for the file.
bool IsStartablePath(std::string_view path);

// The command line that starts a saver: its path in quotes (it may hold
// blanks), then a blank and the option when there is one, e.g.
// "C:\My Savers\a.scr" /s.
std::string SaverCommandLine(std::string_view path, std::string_view option);

}  // namespace desktop
