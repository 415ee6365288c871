// The preview host's rules as plain values: what its command line asks for,
// how savers are named and ordered, the command lines it starts them with and
// the screensaver values as the system stores them. Nothing here needs
// <windows.h>, so it can be built and fuzzed natively too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The text after the program's own name on a command line (quoted or not),
// without the blanks around it and without the quotes around a single
// quoted argument: the saver file to select, or empty.
std::string FileArgument(std::string_view commandLine);

// True when `bytes`, the start of a file, begin a Windows program image:
// "MZ", then a "PE\0\0" signature where the header says, within `bytes`.
bool IsProgramImage(const std::vector<std::uint8_t>& bytes);

// The part of a path after its last separator, with its last extension
// dropped ("C:\\Savers\\Ribbons.scr" -> "Ribbons").
std::string FileTitle(std::string_view path);

// One saver of the list: its full path and the name it is listed by.
struct SaverEntry {
    std::string path;
    std::string name;
    bool operator==(const SaverEntry&) const = default;
};

// The list as the system shows it: ordered by name without regard to case
// (then by path), each path once (paths compare without regard to case).
std::vector<SaverEntry> OrderedSavers(std::vector<SaverEntry> savers);

// The index of `path` in `savers` (paths compare without regard to case).
std::optional<std::size_t> IndexOfPath(const std::vector<SaverEntry>& savers, std::string_view path);

// The command lines the host starts a saver with: the quoted path and the
// option, with a window as its decimal number.
std::string PreviewCommand(std::string_view path, std::uintptr_t area);   // /p <area>
std::string SettingsCommand(std::string_view path, std::uintptr_t owner); // /c:<owner>
std::string SaverCommand(std::string_view path);                          // /s
std::string PasswordCommand(std::string_view path, std::uintptr_t owner); // /a <owner>

// The screensaver values of "Control Panel\Desktop" as the host shows them.
struct DesktopValues {
    std::string saver;       // SCRNSAVE.EXE; empty: none chosen
    unsigned minutes = 0;    // from ScreenSaveTimeOut (seconds)
    bool secure = false;     // ScreenSaverIsSecure
    bool operator==(const DesktopValues&) const = default;
};

constexpr unsigned kDefaultMinutes = 15;
constexpr unsigned kMinMinutes = 1;
constexpr unsigned kMaxMinutes = 9999;

// Minutes from the stored seconds: the text must be a plain decimal number
// of seconds; anything else (or nothing) is unset and gives the default.
// Seconds are rounded up to whole minutes and kept within the range.
unsigned MinutesFromSeconds(const std::optional<std::string>& seconds);
// Minutes as the user typed them: a plain decimal number, kept within the
// range; anything else gives the default.
unsigned MinutesFromText(std::string_view text);
// The stored form of minutes: decimal seconds.
std::string SecondsText(unsigned minutes);
// A flag from its stored text: "1" (or any nonzero decimal) is set; unset or
// anything else is clear.
bool FlagFromText(const std::optional<std::string>& text);

}  // namespace host
