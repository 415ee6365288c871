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

// True when the program image `bytes` (a whole file) names `name` among
// its exports. Every offset is checked against the bytes: a crafted file
// gives false, never a read outside them.
bool ImageExports(const std::vector<std::uint8_t>& bytes, std::string_view name);

// True when the image is one of Wine's own modules ("Wine builtin DLL" or
// "Wine placeholder DLL" where a program's stub would be).
bool IsWineOwnImage(const std::vector<std::uint8_t>& bytes);

// True when a change-password router (the file a saver's password option
// would load as "MPR.DLL") shows a dialog: it exports PwdChangePasswordA
// and is not Wine's, whose export is a stub that shows nothing.
bool RouterShowsPasswordDialog(const std::vector<std::uint8_t>& router);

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

// True when Apply would change something: the minutes are valid and
// something differs from what is stored. Paths compare without regard to
// case.
bool CanApply(const DesktopValues& stored, const ShownValues& shown);

// Which controls the window offers. OK and Cancel are always enabled.
struct ControlStates {
    bool apply;     // something to apply
    bool settings;  // a saver is chosen: Settings and Preview
    bool password;  // ... and the system has a password dialog to show
    bool wait;      // the wait and the password check: not with "(None)"
    bool operator==(const ControlStates&) const = default;
};
ControlStates EnabledControls(const DesktopValues& stored, const ShownValues& shown, bool passwordDialog);

// What OK does: with minutes that are no valid number it says so and
// stays; otherwise it applies what changed (if anything) and closes.
enum class OkStep { SayMinutes, ApplyAndClose, Close };
OkStep StepForOk(const DesktopValues& stored, const ShownValues& shown);

// The status line after the user changed something: whatever it said is
// old news, except that minutes which are no valid number are said for as
// long as they stand.
const char* StatusAfterChange(const ShownValues& shown);
constexpr char kMinutesStatus[] = "Enter a number of minutes from 1 to 9999.";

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
enum class AreaNote { None, NoSaver, SaverGone, Starting, NotStarted, Ended, Missing };
// The note's text (UTF-8). A stored saver whose file has gone is named by
// its file name (`file`, the stored path).
std::string AreaNoteText(AreaNote note, std::string_view file = {});
// The note for the area when no saver runs: "(None)", or a stored choice
// whose file has gone (the shown saver unset, the stored one not empty).
AreaNote NoteWithoutSaver(const ShownValues& shown, const DesktopValues& stored);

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

// A preview that was told to end, at one look: whether its process has
// ended, whether the host started it (only those does it ever end by
// force: a window of another program that sits in the area is no process
// of the host's), whether it was ended by force already, and how long ago
// it was told.
struct EndingLook {
    bool exited;
    bool startedHere;
    bool forced;
    std::uint32_t sinceMs;
};
enum class EndingStep {
    Forget,    // gone, or not the host's to end: no longer watched
    TellAgain, // its window is told to close again (it may come only now)
    Force,     // the host's own, past the limit: ended by force
    Wait,      // ended by force, not gone yet
};
EndingStep NextEndingStep(const EndingLook& look);

// --- Talking to the host ---------------------------------------------------------

// True when the command line is the one by which a saver's "/p Tevrin"
// starts the host: the bare lower-case name, nothing more. Such a start
// previews nothing of its own; the saver's preview arrives.
bool StartedForAPreview(std::string_view commandLine);

// The class of the host's main window: savers find the host by it.
constexpr char kHostClass[] = "tevrin";

// A running host is known by its window answering this question (a
// message of the host's own range) with this value; a window of the name
// that does not answer, or a kernel object of any name, is no host.
constexpr unsigned kHostQuestion = 0x8000 + 3;  // WM_APP + 3
constexpr std::uintptr_t kHostAnswer = 0x54657672;  // "Tevr"

// Two hosts that start at the same moment find each other; the one that
// started later gives way. Start times are the processes' creation times
// (100 ns units); equal ones are told apart by the process id.
struct HostStart {
    std::uint64_t created;
    std::uint32_t process;
};
bool GivesWayTo(const HostStart& self, const HostStart& other);

// What a second start hands the running host through WM_COPYDATA: this tag
// and the full path of a saver file, with or without a terminator.
constexpr std::uint32_t kOpenFileTag = 0x54765246;  // "FRvT"
constexpr std::size_t kLongestPath = 1024;
// The path from a WM_COPYDATA record, checked as untrusted input: the tag,
// a size from 1 to kLongestPath, no terminator inside, a path a saver may
// be started from. Unset otherwise.
std::optional<std::string> PathFromCopyData(std::uint32_t tag, const void* data, std::size_t size);

// --- Messages from the queue --------------------------------------------------

// The system's timer message for controls (caret, scrolling), dispatched
// like WM_TIMER.
constexpr unsigned kSystemTimer = 0x0118;

// True when a message taken from the host thread's queue, by any loop (its
// own, a message box's, a menu's), is turned into nothing before it is
// dispatched. Another program can post anything; these would act:
//   - a timer message with a procedure: the dispatch calls that address;
//   - a command: the controls send theirs, they never post them;
//   - the task-list system command: the system's default answer starts a
//     program by its bare name.
// Everything else reaches the windows as on plain Win32.
bool DroppedFromQueue(unsigned message, std::uintptr_t wParam, std::uintptr_t lParam);

// String `index` (0 to 15) of a string-table block as the resource data
// holds it: sixteen counted UTF-16 strings one after the other. Unset when
// the block ends before the string does, or the string is empty.
std::optional<std::u16string> StringFromBlock(const std::uint8_t* data, std::size_t size, unsigned index);

}  // namespace host
