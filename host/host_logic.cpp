/*
 * Holds the host's decisions that need no window. These include reading the command line, checking
 * program images byte by byte, ordering the saver list and building the savers' command lines.
 * They also cover converting the wait between stored seconds and shown minutes, and choosing which
 * controls are enabled, what Apply writes and what the preview area says. Each function takes
 * plain values, such as DesktopValues, ShownValues and snapshots of the preview process, and
 * returns a value or a step. Every window call and every write is left to its callers.
 */
#include "host/host_logic.h"

#include "config/desktop_values.h"

#include <algorithm>
#include <cctype>

namespace host {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

char Lower(char c)
{
    // The char is cast to unsigned char first, because std::tolower is undefined for negative
    // values other than EOF.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string LowerCase(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
    return lower;
}

std::string_view Trimmed(std::string_view text)
{
    // Only spaces and tabs count as blanks here; line breaks are kept.
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::uint32_t ReadU32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    // Reads a little-endian 32-bit value. The caller must have checked that four bytes exist at
    // `at`.
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

}  // namespace

std::string FileArgument(std::string_view commandLine)
{
    // Returns what follows the program's name, with one pair of outer quotes removed. For example,
    // `"C:\a b\host.exe"  "D:\x.scr"` gives D:\x.scr, and `host.exe /s` gives /s.
    std::string_view rest = Trimmed(commandLine);
    // Past the program's own name: quoted up to the closing quote, or up to
    // the first blank.
    if (!rest.empty() && rest.front() == '"') {
        const std::size_t close = rest.find('"', 1);
        // An opening quote with no closing quote leaves nothing, so the argument is empty.
        rest = close == std::string_view::npos ? std::string_view() : rest.substr(close + 1);
    } else {
        std::size_t end = 0;
        while (end < rest.size() && !IsBlank(rest[end]))
            ++end;
        rest = rest.substr(end);
    }
    rest = Trimmed(rest);
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
        rest = rest.substr(1, rest.size() - 2);
    return std::string(rest);
}

bool IsProgramImage(const std::vector<std::uint8_t>& bytes)
{
    constexpr std::size_t kHeaderOffsetAt = 0x3C;
    // The file must begin with MZ and be long enough to hold the header offset stored at 0x3C.
    if (bytes.size() < kHeaderOffsetAt + 4 || bytes[0] != 'M' || bytes[1] != 'Z')
        return false;
    const std::uint32_t header = ReadU32(bytes, kHeaderOffsetAt);
    // This is written as a subtraction so that a huge offset cannot wrap around when four is added
    // to it.
    if (header > bytes.size() || bytes.size() - header < 4)
        return false;
    return bytes[header] == 'P' && bytes[header + 1] == 'E' && bytes[header + 2] == 0 && bytes[header + 3] == 0;
}

namespace {

std::uint16_t ReadU16(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// True when `size` bytes from `at` lie within the bytes.
bool Holds(const std::vector<std::uint8_t>& bytes, std::uint64_t at, std::uint64_t size)
{
    return at <= bytes.size() && size <= bytes.size() - at;
}

// Where a relative virtual address of the image lies in its file, within
// `size` bytes of the section that holds it; unset outside every section.
std::optional<std::size_t> FileOffset(const std::vector<std::uint8_t>& bytes, std::size_t sections,
                                      unsigned count, std::uint32_t rva, std::uint32_t size)
{
    constexpr std::size_t kSectionBytes = 40;
    for (unsigned i = 0; i < count; ++i) {
        // Each section entry is 40 bytes. Its virtual address is at +12, its size in the file at
        // +16, and its file offset at +20.
        const std::size_t at = sections + i * kSectionBytes;
        if (!Holds(bytes, at, kSectionBytes))
            return std::nullopt;
        const std::uint32_t address = ReadU32(bytes, at + 12);
        const std::uint32_t rawSize = ReadU32(bytes, at + 16);
        const std::uint32_t rawAt = ReadU32(bytes, at + 20);
        // The first section whose data in the file covers `rva` decides the answer. The check is
        // against the raw size, not the virtual size.
        if (rva < address || rva - address >= rawSize)
            continue;
        const std::uint64_t offset = std::uint64_t{rawAt} + (rva - address);
        // Within the section's data in the file, and within the file.
        if (std::uint64_t{rva - address} + size > rawSize || !Holds(bytes, offset, size))
            return std::nullopt;
        return static_cast<std::size_t>(offset);
    }
    return std::nullopt;
}

}  // namespace

bool ImageExports(const std::vector<std::uint8_t>& bytes, std::string_view name)
{
    if (!IsProgramImage(bytes))
        return false;
    // The optional header follows the 4-byte signature and the 20-byte file header. The section
    // count is at +2 of the file header, and the optional header's size is at +16.
    const std::size_t header = ReadU32(bytes, 0x3C);
    constexpr std::size_t kFileHeaderBytes = 20;
    const std::size_t optional = header + 4 + kFileHeaderBytes;
    if (!Holds(bytes, header + 4, kFileHeaderBytes) || !Holds(bytes, optional, 2))
        return false;
    const unsigned sectionCount = ReadU16(bytes, header + 4 + 2);
    const std::size_t optionalSize = ReadU16(bytes, header + 4 + 16);
    // The export directory is the first of the data directories, whose
    // place depends on the image's width.
    const std::uint16_t magic = ReadU16(bytes, optional);
    // The data directories start at 96 for the 0x10B magic and at 112 for the 0x20B magic. Any
    // other magic gives 0 and the check fails.
    const std::size_t directories = magic == 0x10B ? 96 : magic == 0x20B ? 112 : 0;
    if (directories == 0 || optionalSize < directories + 8 || !Holds(bytes, optional, optionalSize) ||
        ReadU32(bytes, optional + directories - 4) < 1)  // NumberOfRvaAndSizes
        return false;
    const std::uint32_t exportRva = ReadU32(bytes, optional + directories);
    const std::size_t sections = optional + optionalSize;
    constexpr std::uint32_t kExportBytes = 40;
    const auto exports = FileOffset(bytes, sections, sectionCount, exportRva, kExportBytes);
    // An export address of zero means the image has no export directory.
    if (!exportRva || !exports)
        return false;
    // In the export directory, the number of names is at +24 and the address of the name table is
    // at +32.
    const std::uint32_t nameCount = ReadU32(bytes, *exports + 24);
    const std::uint32_t namesRva = ReadU32(bytes, *exports + 32);
    // The bound means nameCount * 4 can never exceed the file's size, so the table's size does not
    // wrap around.
    if (nameCount > bytes.size() / 4)
        return false;
    const auto names = FileOffset(bytes, sections, sectionCount, namesRva, nameCount * 4);
    if (!names)
        return false;
    for (std::uint32_t i = 0; i < nameCount; ++i) {
        const std::uint32_t nameRva = ReadU32(bytes, *names + 4 * i);
        // The name and its terminator, in one section.
        const auto at = FileOffset(bytes, sections, sectionCount, nameRva, static_cast<std::uint32_t>(name.size() + 1));
        // The name must match exactly, with case counted, and a NUL must follow it, so a longer
        // export that starts with `name` does not count.
        if (at && std::string_view(reinterpret_cast<const char*>(bytes.data()) + *at, name.size()) == name &&
            bytes[*at + name.size()] == 0)
            return true;
    }
    return false;
}

bool IsWineOwnImage(const std::vector<std::uint8_t>& bytes)
{
    constexpr std::size_t kMarkAt = 0x40;
    // Looks for either of two fixed marks at offset 0x40. A file too short to hold a mark does not
    // match it.
    for (std::string_view mark : {std::string_view("Wine builtin DLL"), std::string_view("Wine placeholder DLL")}) {
        if (Holds(bytes, kMarkAt, mark.size()) &&
            std::string_view(reinterpret_cast<const char*>(bytes.data()) + kMarkAt, mark.size()) == mark)
            return true;
    }
    return false;
}

bool RouterShowsPasswordDialog(const std::vector<std::uint8_t>& router)
{
    // True only when the router image has neither mark and does export the named function.
    return !IsWineOwnImage(router) && ImageExports(router, "PwdChangePasswordA");
}

std::string FileTitle(std::string_view path)
{
    // Only the last path part is kept, and its last extension is dropped. For example,
    // C:\dir\a.b.scr gives a.b. A leading dot, as in .scr, is kept.
    const std::size_t slash = path.find_last_of("\\/");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0)
        name = name.substr(0, dot);
    return std::string(name);
}

std::vector<SaverEntry> OrderedSavers(std::vector<SaverEntry> savers)
{
    std::vector<SaverEntry> unique;
    for (SaverEntry& saver : savers) {
        // Paths are compared without case, and the first entry for a path wins. The check is
        // quadratic in the list's length.
        if (!IndexOfPath(unique, saver.path))
            unique.push_back(std::move(saver));
    }
    // The sort is stable and by name without case, with ties broken by path without case. This
    // makes the order independent of the input order apart from exact duplicates.
    std::stable_sort(unique.begin(), unique.end(), [](const SaverEntry& a, const SaverEntry& b) {
        const std::string nameA = LowerCase(a.name);
        const std::string nameB = LowerCase(b.name);
        if (nameA != nameB)
            return nameA < nameB;
        return LowerCase(a.path) < LowerCase(b.path);
    });
    return unique;
}

std::optional<std::size_t> IndexOfPath(const std::vector<SaverEntry>& savers, std::string_view path)
{
    const std::string wanted = LowerCase(path);
    for (std::size_t i = 0; i < savers.size(); ++i) {
        // Case is lowered through std::tolower, one char at a time, so only single-byte letters
        // fold.
        if (LowerCase(savers[i].path) == wanted)
            return i;
    }
    return std::nullopt;
}

std::string PreviewCommand(std::string_view path, std::uintptr_t area)
{
    // Each mode adds its switch to the saver's own command line, with the window handle written as
    // a decimal number.
    return desktop::SaverCommandLine(path, "/p " + std::to_string(area));
}

std::string SettingsCommand(std::string_view path, std::uintptr_t owner)
{
    return desktop::SaverCommandLine(path, "/c:" + std::to_string(owner));
}

std::string SaverCommand(std::string_view path)
{
    return desktop::SaverCommandLine(path, "/s");
}

std::string PasswordCommand(std::string_view path, std::uintptr_t owner)
{
    return desktop::SaverCommandLine(path, "/a " + std::to_string(owner));
}

unsigned MinutesFromSeconds(const std::optional<std::string>& seconds)
{
    const std::optional<std::uint32_t> value = desktop::SecondsFromText(seconds);
    if (!value)
        return kDefaultMinutes;
    // Seconds are rounded up to whole minutes, then clamped. For example, 61 s gives 1 + 1 = 2,
    // and 600 s gives 10. An unreadable value gives kDefaultMinutes.
    const std::uint32_t minutes = *value / 60 + (*value % 60 != 0 ? 1 : 0);
    return static_cast<unsigned>(std::clamp<std::uint32_t>(minutes, kMinMinutes, kMaxMinutes));
}

std::optional<unsigned> MinutesFromText(std::string_view text)
{
    // Reuses the seconds parser only to read the number, then refuses any value outside
    // kMinMinutes to kMaxMinutes instead of clamping it.
    const std::optional<std::uint32_t> value = desktop::SecondsFromText(std::string(Trimmed(text)));
    if (!value || *value < kMinMinutes || *value > kMaxMinutes)
        return std::nullopt;
    return static_cast<unsigned>(*value);
}

std::string SecondsText(unsigned minutes)
{
    // The minutes are clamped first, then widened before multiplying. For example, 10 gives "600".
    return std::to_string(static_cast<unsigned long>(std::clamp(minutes, kMinMinutes, kMaxMinutes)) * 60);
}

bool FlagFromText(const std::optional<std::string>& text)
{
    return desktop::FlagFromText(text);
}

bool CanApply(const DesktopValues& stored, const ShownValues& shown)
{
    if (!shown.minutes)
        return false;
    // An unset shown saver never counts as a change, and the comparison ignores case.
    const bool saverChanged = shown.saver && LowerCase(*shown.saver) != LowerCase(stored.saver);
    return saverChanged || *shown.minutes != stored.minutes || shown.secure != stored.secure;
}

ControlStates EnabledControls(const DesktopValues& stored, const ShownValues& shown, bool passwordDialog)
{
    const bool chosen = shown.saver && !shown.saver->empty();
    const bool none = shown.saver && shown.saver->empty();
    // The states come in ControlStates' field order. An empty shown saver means none is chosen,
    // while an unset one counts as neither chosen nor none.
    return {CanApply(stored, shown), chosen, chosen && passwordDialog, !none};
}

OkStep StepForOk(const DesktopValues& stored, const ShownValues& shown)
{
    // Text that is not a valid number of minutes stops OK before anything is written.
    if (!shown.minutes)
        return OkStep::SayMinutes;
    return CanApply(stored, shown) ? OkStep::ApplyAndClose : OkStep::Close;
}

const char* StatusAfterChange(const ShownValues& shown)
{
    return shown.minutes ? "" : kMinutesStatus;
}

bool ValueWrite::operator==(const ValueWrite& other) const
{
    return std::string_view(name) == other.name && text == other.text;
}

std::vector<ValueWrite> PlanApply(const ShownValues& shown)
{
    // The timeout and the secure flag are written every time. A shown timeout that is not valid
    // falls back to the default minutes.
    std::vector<ValueWrite> writes = {
        {desktop::kTimeoutValue, SecondsText(shown.minutes.value_or(kDefaultMinutes))},
        {desktop::kSecureValue, std::string(shown.secure ? "1" : "0")},
    };
    if (shown.saver && !shown.saver->empty()) {
        writes.push_back({desktop::kSaverValue, *shown.saver});
        writes.push_back({desktop::kActiveValue, std::string("1")});
    } else if (shown.saver) {
        writes.push_back({desktop::kSaverValue, std::nullopt});
        writes.push_back({desktop::kActiveValue, std::string("0")});
    }
    return writes;
}

std::string AreaNoteText(AreaNote note, std::string_view file)
{
    switch (note) {
    case AreaNote::None:
        return "";
    case AreaNote::NoSaver:
        return "No screen saver is chosen.";
    case AreaNote::SaverGone: {
        // Only the file's last path part is shown in the message.
        const std::size_t slash = file.find_last_of("\\/");
        const std::string_view name = slash == std::string_view::npos ? file : file.substr(slash + 1);
        return "The chosen screen saver (" + std::string(name) + ") was not found.";
    }
    case AreaNote::Starting:
        return "Starting preview\xE2\x80\xA6";  // UTF-8: the area draws it as such
    case AreaNote::NotStarted:
        return "This screen saver could not be started.";
    case AreaNote::Ended:
        return "The preview has ended.";
    case AreaNote::Missing:
        return "This screen saver shows no preview.";
    }
    return "";
}

AreaNote NoteWithoutSaver(const ShownValues& shown, const DesktopValues& stored)
{
    // SaverGone is used only when nothing is shown while a saver is stored; every other case is
    // NoSaver.
    return !shown.saver && !stored.saver.empty() ? AreaNote::SaverGone : AreaNote::NoSaver;
}

PreviewVerdict JudgePreview(const PreviewLook& look)
{
    // While the preview has a window, no note is shown. The flag in the verdict is set only once
    // the process has ended.
    if (look.hasWindow)
        return {AreaNote::None, false};
    if (look.processEnded)
        return {look.sawWindow ? AreaNote::Ended : AreaNote::Missing, true};
    return {look.sawWindow ? AreaNote::Ended : AreaNote::Starting, false};
}

bool AreaShowsNote(AreaNote note, bool areaHasWindow)
{
    return note != AreaNote::None && !areaHasWindow;
}

EndingStep NextEndingStep(const EndingLook& look)
{
    // The checks run in order: an exit is final, a forced end is waited out, then the process is
    // told again until kPreviewEndLimitMs. After that, only a preview started here is forced.
    if (look.exited)
        return EndingStep::Forget;
    if (look.forced)
        return EndingStep::Wait;
    if (look.sinceMs < kPreviewEndLimitMs)
        return EndingStep::TellAgain;
    return look.startedHere ? EndingStep::Force : EndingStep::Forget;
}

bool GivesWayTo(const HostStart& self, const HostStart& other)
{
    // The earlier start wins, and a tie goes to the lower process value. Both hosts reach the same
    // answer, so exactly one gives way.
    if (other.created != self.created)
        return other.created < self.created;
    return other.process < self.process;
}

bool DroppedFromQueue(unsigned message, std::uintptr_t wParam, std::uintptr_t lParam)
{
    constexpr unsigned kTimer = 0x0113;          // WM_TIMER
    constexpr unsigned kCommand = 0x0111;        // WM_COMMAND
    constexpr unsigned kSystemCommand = 0x0112;  // WM_SYSCOMMAND
    constexpr std::uintptr_t kTaskList = 0xF130; // SC_TASKLIST
    // Timer messages are dropped only when they carry a callback in lParam. Every command is
    // dropped.
    if (message == kTimer || message == kSystemTimer)
        return lParam != 0;
    if (message == kCommand)
        return true;
    // The low four bits of a system command are the system's own.
    return message == kSystemCommand && (wParam & 0xFFF0) == kTaskList;
}

bool StartedForAPreview(std::string_view commandLine)
{
    // Matches only one fixed word, with case and surrounding blanks ignored.
    return LowerCase(Trimmed(commandLine)) == "tevrin";
}

std::optional<std::string> PathFromCopyData(std::uint32_t tag, const void* data, std::size_t size)
{
    // The tag, a non-null pointer, and a size from 1 to kLongestPath bytes are all required.
    if (tag != kOpenFileTag || !data || size == 0 || size > kLongestPath)
        return std::nullopt;
    std::string_view text(static_cast<const char*>(data), size);
    // One trailing NUL is allowed. Any other NUL, or a path desktop::IsStartablePath refuses,
    // gives no path.
    if (text.back() == '\0')
        text.remove_suffix(1);
    if (text.find('\0') != std::string_view::npos || !desktop::IsStartablePath(text))
        return std::nullopt;
    return std::string(text);
}

std::optional<std::u16string> StringFromBlock(const std::uint8_t* data, std::size_t size, unsigned index)
{
    constexpr unsigned kStringsPerBlock = 16;
    if (!data || index >= kStringsPerBlock)
        return std::nullopt;
    // Walks a block of 16 counted strings. Each string is a little-endian 16-bit length followed
    // by that many little-endian UTF-16 units. For example, the bytes [0,0][2,0]['h',0,'i',0] hold
    // an empty string and then "hi", so index 1 gives "hi".
    std::size_t at = 0;
    for (unsigned i = 0;; ++i) {
        // Also written as a subtraction, so that a block that ends early gives no string instead
        // of a read past `size`.
        if (at > size || size - at < 2)
            return std::nullopt;
        const std::size_t length = static_cast<std::size_t>(data[at]) | static_cast<std::size_t>(data[at + 1]) << 8;
        at += 2;
        // Counted in UTF-16 units; the block must hold all of them.
        if (length > (size - at) / 2)
            return std::nullopt;
        if (i == index) {
            // An empty entry gives no string.
            if (length == 0)
                return std::nullopt;
            std::u16string text(length, u'\0');
            for (std::size_t k = 0; k < length; ++k)
                text[k] = static_cast<char16_t>(data[at + 2 * k] | data[at + 2 * k + 1] << 8);
            return text;
        }
        at += 2 * length;
    }
}

}  // namespace host
