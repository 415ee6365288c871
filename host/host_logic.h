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
// Minutes as the user typed them: a plain decimal number from kMinMinutes
// to kMaxMinutes, blanks around it allowed; anything else is no value (the
// window says so and will not apply it).
std::optional<unsigned> MinutesFromText(std::string_view text);
// The stored form of minutes: decimal seconds.
std::string SecondsText(unsigned minutes);
// A flag from its stored text: "1" (or any nonzero decimal) is set; unset or
// anything else is clear.
bool FlagFromText(const std::optional<std::string>& text);

// What the window shows, to be applied: the saver chosen (unset: nothing is
// selected, the stored choice stays; empty: "(None)", the saver is off),
// the minutes typed (unset: not a valid number) and the password flag.
struct ShownValues {
    std::optional<std::string> saver;
    std::optional<unsigned> minutes;
    bool secure = false;
};

// True when Apply (and OK) would change something: the minutes are valid
// and something differs from what is stored. Paths compare without regard
// to case.
bool CanApply(const DesktopValues& stored, const ShownValues& shown);

// One value of the desktop's key as Apply leaves it.
struct ValueWrite {
    const char* name;
    std::optional<std::string> text;  // unset: the value is removed
    bool operator==(const ValueWrite& other) const;
};
// What Apply writes, in order, for valid shown values: the timeout and the
// password flag; with a saver chosen its path and the saver on; with
// "(None)" the path removed and the saver off, as the system does; with
// nothing selected the stored choice as it is.
std::vector<ValueWrite> PlanApply(const ShownValues& shown);

// --- The preview area ----------------------------------------------------------

// How long a preview process may take to end once its window was told to
// close; then it is ended.
constexpr std::uint32_t kPreviewEndLimitMs = 3000;

// The line the area shows while it holds no preview.
enum class AreaNote { None, NoSaver, Starting, NotStarted, Ended, Missing };
const char* AreaNoteText(AreaNote note);

// What the host knows of its own preview at a look: whether the area holds
// a window of it, whether its process has ended, and whether the area held
// one of its windows since the start.
struct PreviewLook {
    bool hasWindow;
    bool processEnded;
    bool sawWindow;
};
struct PreviewVerdict {
    AreaNote note;
    bool forget;  // the process has ended: let it go
    bool operator==(const PreviewVerdict&) const = default;
};
// A preview is missing only once its process has ended without making one;
// while the process runs without one (a saver may show something full
// screen first), it is starting.
PreviewVerdict JudgePreview(const PreviewLook& look);

// True when the area may show its line: only while no window is in it, so
// that no text is drawn under or over a live preview.
bool AreaShowsNote(AreaNote note, bool areaHasWindow);

// --- Talking to the host ---------------------------------------------------------

// True when the command line is the one by which a saver's "/p Tevrin"
// starts the host: the bare lower-case name, nothing more. Such a start
// previews nothing of its own; the saver's preview arrives.
bool StartedForAPreview(std::string_view commandLine);

// What a second start hands the running host through WM_COPYDATA: this tag
// and the full path of a saver file, with or without a terminator.
constexpr std::uint32_t kOpenFileTag = 0x54765246;  // "FRvT"
constexpr std::size_t kLongestPath = 1024;
// The path from a WM_COPYDATA record, checked as untrusted input: the tag,
// a size from 1 to kLongestPath, no terminator inside, a path a saver may
// be started from. Unset otherwise.
std::optional<std::string> PathFromCopyData(std::uint32_t tag, const void* data, std::size_t size);

// String `index` (0 to 15) of a string-table block as the resource data
// holds it: sixteen counted UTF-16 strings one after the other. Unset when
// the block ends before the string does, or the string is empty.
std::optional<std::u16string> StringFromBlock(const std::uint8_t* data, std::size_t size, unsigned index);

}  // namespace host
