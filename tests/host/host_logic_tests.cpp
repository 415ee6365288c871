// The preview host's rules as values: its command line, which files are
// programs, how savers are named and ordered, the command lines it starts
// them with, the stored values and what it does with a preview it watches.
#include "host/host_logic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using host::SaverEntry;

// Each case pairs a whole command line with the file argument expected after the program name; ""
// means no file is given.
struct ArgumentCase {
    const char* commandLine;
    const char* file;
};

// The program name ends at its closing quote, or at the first space or tab when it is unquoted,
// and leading blanks before it are skipped. What follows loses its surrounding blanks and one pair
// of quotes. An opening quote that never closes makes the whole line the program name, so no file
// is given. A lone quote after the name stays as it is ("\"").
TEST(HostLogicTest, FileArgumentFollowsTheProgramName)
{
    const ArgumentCase cases[] = {
        {"tevrin", ""},
        {"tevrin.exe   ", ""},
        {"\"C:\\Program Files\\tevrin.exe\"", ""},
        {"\"C:\\Program Files\\tevrin.exe\" C:\\Savers\\a.scr", "C:\\Savers\\a.scr"},
        {"\"C:\\Program Files\\tevrin.exe\"   \"C:\\My Savers\\a b.scr\"  ", "C:\\My Savers\\a b.scr"},
        {"tevrin.exe a.scr", "a.scr"},
        {"tevrin.exe\ta.scr", "a.scr"},
        {"  tevrin.exe \"a.scr\"", "a.scr"},
        {"\"unclosed quote a.scr", ""},
        {"tevrin.exe \"", "\""},
        {"", ""},
    };
    for (const ArgumentCase& c : cases) {
        SCOPED_TRACE(c.commandLine);
        EXPECT_EQ(host::FileArgument(c.commandLine), c.file);
    }
}

// Builds `size` zero bytes with "MZ" first. The header offset goes at 0x3C as four little-endian
// bytes, but only when the buffer reaches 0x40. `signature` is copied at that offset as far as the
// buffer holds it. For example, Image(0x83, 0x80, "PE\0\0") writes only bytes 0x80 to 0x82, so the
// signature is cut to three bytes.
std::vector<std::uint8_t> Image(std::size_t size, std::uint32_t header, const std::string& signature)
{
    std::vector<std::uint8_t> bytes(size, 0);
    if (size >= 2) {
        bytes[0] = 'M';
        bytes[1] = 'Z';
    }
    if (size >= 0x40) {
        // Byte i takes bits 8i to 8i+7 of the offset, so 0x80 is written as 0x80, 0, 0, 0.
        for (int i = 0; i < 4; ++i)
            bytes[0x3C + i] = static_cast<std::uint8_t>(header >> (8 * i));
    }
    // The bound on `size` means an offset past the buffer writes nothing. An offset of 0x7FFFFFF0
    // in 512 bytes leaves just "MZ" and the offset itself.
    for (std::size_t i = 0; i < signature.size() && header + i < size; ++i)
        bytes[header + i] = static_cast<std::uint8_t>(signature[i]);
    return bytes;
}

struct ImageCase {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool program;
};

// A program image needs "MZ", an offset field at 0x3C, and all four bytes "PE\0\0" inside the data
// at that offset. With 0x84 bytes and offset 0x80 the signature fits exactly, while 0x83 bytes
// cuts it short. "NE" is refused, and two bytes of "MZ" alone lack the offset field.
TEST(HostLogicTest, OnlyProgramImagesCount)
{
    std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
    // A valid image whose first byte alone is changed, so only the "MZ" mark is missing.
    std::vector<std::uint8_t> noMz = Image(512, 0x80, std::string("PE\0\0", 4));
    noMz[0] = 'Z';
    const ImageCase cases[] = {
        {"program", Image(512, 0x80, std::string("PE\0\0", 4)), true},
        {"signature at the very end", Image(0x84, 0x80, std::string("PE\0\0", 4)), true},
        {"signature cut off", Image(0x83, 0x80, std::string("PE\0\0", 4)), false},
        {"header beyond the bytes", Image(512, 0x7FFFFFF0, std::string("PE\0\0", 4)), false},
        {"header at the end of 32 bits", Image(512, 0xFFFFFFFF, std::string("PE\0\0", 4)), false},
        {"DOS program", Image(512, 0x80, std::string("NE\0\0", 4)), false},
        {"no MZ", noMz, false},
        {"MZ alone", Image(2, 0, ""), false},
        {"text", text, false},
        {"empty", {}, false},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(host::IsProgramImage(c.bytes), c.program);
    }
}

// Everything up to the last backslash or slash is dropped, and then the last extension. A dot in a
// folder name doesn't count ("C:\\x.y\\noext" gives "noext"). A name that is only an extension
// keeps it (".scr").
TEST(HostLogicTest, FileTitleDropsFolderAndExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Savers\\Ribbons.scr", "Ribbons"}, {"C:/x/a.b.scr", "a.b"}, {"plain", "plain"},
        {"C:\\x\\.scr", ".scr"},                 {"C:\\x.y\\noext", "noext"}, {"", ""},
    };
    for (const auto& [path, title] : cases)
        EXPECT_EQ(host::FileTitle(path), title) << path;
}

// Entries are sorted by display name regardless of case. The expected list also fixes the order
// between names that differ only in case. Paths that match regardless of case are one file, and
// the first entry found is kept ("Alpha", not "Alpha again").
TEST(HostLogicTest, SaversAreOrderedByNameAndListedOnce)
{
    const std::vector<SaverEntry> found = {
        {"C:\\Windows\\b.scr", "beta"},
        {"C:\\Savers\\A.scr", "Alpha"},
        {"C:\\SAVERS\\a.SCR", "Alpha again"},  // the same file
        {"C:\\Other\\a.scr", "alpha"},
        {"C:\\Windows\\c.scr", "Beta"},
    };
    const std::vector<SaverEntry> listed = {
        {"C:\\Other\\a.scr", "alpha"},
        {"C:\\Savers\\A.scr", "Alpha"},
        {"C:\\Windows\\b.scr", "beta"},
        {"C:\\Windows\\c.scr", "Beta"},
    };
    EXPECT_EQ(host::OrderedSavers(found), listed);
    // The lookup also ignores case: "c:\\windows\\C.SCR" finds C:\Windows\c.scr at index 3.
    EXPECT_EQ(host::IndexOfPath(listed, "c:\\windows\\C.SCR"), std::optional<std::size_t>(3));
    EXPECT_EQ(host::IndexOfPath(listed, "C:\\Windows\\d.scr"), std::nullopt);
    EXPECT_TRUE(host::OrderedSavers({}).empty());
}

TEST(HostLogicTest, CommandLinesQuoteThePathAndNameTheWindow)
{
    const std::string path = "C:\\My Savers\\a.scr";
    // The window number is written in decimal, so 0x1A2B becomes 6699. "/c:" is joined to its
    // number with no space. 4294967295 shows that the number is printed as unsigned 32 bits.
    EXPECT_EQ(host::PreviewCommand(path, 0x1A2B), "\"C:\\My Savers\\a.scr\" /p 6699");
    EXPECT_EQ(host::SettingsCommand(path, 65536), "\"C:\\My Savers\\a.scr\" /c:65536");
    EXPECT_EQ(host::SaverCommand(path), "\"C:\\My Savers\\a.scr\" /s");
    EXPECT_EQ(host::PasswordCommand(path, 4294967295u), "\"C:\\My Savers\\a.scr\" /a 4294967295");
}

// An unset value (nullopt) stands for a registry value that does not exist, unlike an empty text.
struct MinutesCase {
    std::optional<std::string> seconds;
    unsigned minutes;
};

// Stored seconds become minutes, rounded up and held to 1–9999. For example, 601 s gives 11 and 0
// gives 1. Text that is not plain decimal digits gives 15, as does an unset or empty value.
// 999999999 clamps to 9999, but 1000000000 is past what is read and falls back to 15.
TEST(HostLogicTest, StoredValuesReadAsTheHostShowsThem)
{
    const MinutesCase minutes[] = {
        {std::nullopt, 15}, {"", 15},      {"600", 10},        {"601", 11},       {"59", 1},
        {"0", 1},           {"1", 1},      {"599940", 9999},   {"999999999", 9999}, {"1000000000", 15},
        {"-60", 15},        {" 60", 15},   {"60s", 15},        {"0x3C", 15},
    };
    for (const MinutesCase& c : minutes)
        EXPECT_EQ(host::MinutesFromSeconds(c.seconds), c.minutes) << c.seconds.value_or("(unset)");
    // A flag is set only by plain digits with a nonzero value. "00" is off and "01" is on, while a
    // trailing blank or a sign makes it off.
    const std::pair<std::optional<std::string>, bool> flags[] = {
        {std::nullopt, false}, {"", false}, {"0", false}, {"00", false}, {"1", true},
        {"2", true},           {"01", true}, {"yes", false}, {"1 ", false}, {"-1", false},
    };
    for (const auto& [text, set] : flags)
        EXPECT_EQ(host::FlagFromText(text), set) << text.value_or("(unset)");
    // Typed minutes: 1 to 9999 or no value at all (the window says so);
    // never silently another number.
    const std::pair<const char*, std::optional<unsigned>> typed[] = {
        {"7", 7u},          {" 12 ", 12u},         {"1", 1u},           {"9999", 9999u}, {"0", std::nullopt},
        {"10000", std::nullopt}, {"", std::nullopt}, {"x", std::nullopt}, {"-5", std::nullopt},
        {"1234567890", std::nullopt},
    };
    // Blanks around the digits are allowed. Anything outside 1–9999, including ten digits that
    // would not fit, gives no value rather than a wrapped number.
    for (const auto& [text, value] : typed)
        EXPECT_EQ(host::MinutesFromText(text), value) << text;
    // The text is minutes times 60, with the minutes first held to 1–9999. So 0 gives "60" and
    // 100000 gives "599940" (9999 × 60).
    EXPECT_EQ(host::SecondsText(7), "420");
    EXPECT_EQ(host::SecondsText(0), "60");
    EXPECT_EQ(host::SecondsText(100000), "599940");
}

// Each look holds three flags, in the order the case names read them: a window is there now, the
// process has ended, and a window was seen before.
struct VerdictCase {
    const char* what;
    host::PreviewLook look;
    host::PreviewVerdict verdict;
};

// What the host makes of its preview at each look: missing only once the
// process has ended without a window, however long it takes to make one.
TEST(HostLogicTest, PreviewVerdicts)
{
    using host::AreaNote;
    // `forget` is set exactly when the process has ended and no window stands. A window that
    // closes gives Ended, and a process that ends without ever showing one gives Missing.
    const VerdictCase cases[] = {
        {"window shown", {true, false, true}, {AreaNote::None, false}},
        {"window shown, process ended", {true, true, true}, {AreaNote::None, false}},
        {"running without a window", {false, false, false}, {AreaNote::Starting, false}},
        {"ended without a window", {false, true, false}, {AreaNote::Missing, true}},
        {"window closed, process lingers", {false, false, true}, {AreaNote::Ended, false}},
        {"window closed, process ended", {false, true, true}, {AreaNote::Ended, true}},
    };
    for (const VerdictCase& c : cases) {
        SCOPED_TRACE(c.what);
        const host::PreviewVerdict verdict = host::JudgePreview(c.look);
        EXPECT_EQ(verdict.note, c.verdict.note);
        EXPECT_EQ(verdict.forget, c.verdict.forget);
    }
    // No line under or over a window in the area.
    for (AreaNote note : {AreaNote::None, AreaNote::NoSaver, AreaNote::Starting, AreaNote::NotStarted,
                          AreaNote::Ended, AreaNote::Missing}) {
        EXPECT_FALSE(host::AreaShowsNote(note, true));
        EXPECT_EQ(host::AreaShowsNote(note, false), note != AreaNote::None);
    }
    EXPECT_EQ(host::AreaNoteText(AreaNote::None), "");
    EXPECT_EQ(host::AreaNoteText(AreaNote::Starting), "Starting preview\xE2\x80\xA6");
    EXPECT_EQ(host::AreaNoteText(AreaNote::Ended), "The preview has ended.");
    EXPECT_EQ(host::AreaNoteText(AreaNote::Missing), "This screen saver shows no preview.");
}

struct ApplyCase {
    const char* what;
    host::ShownValues shown;
    bool canApply;
};

// Apply is enabled only when valid values differ from the stored.
TEST(HostLogicTest, ApplyOnlyWhenSomethingChanged)
{
    // Stored values in the order path, minutes, password flag.
    const host::DesktopValues stored = {"C:\\Savers\\a.scr", 10, false};
    const ApplyCase cases[] = {
        {"as stored", {"C:\\Savers\\a.scr", 10u, false}, false},
        {"path in other case", {"c:\\savers\\A.SCR", 10u, false}, false},
        {"nothing selected", {std::nullopt, 10u, false}, false},
        {"another saver", {"C:\\Savers\\b.scr", 10u, false}, true},
        {"(None)", {"", 10u, false}, true},
        {"minutes", {"C:\\Savers\\a.scr", 11u, false}, true},
        {"password", {"C:\\Savers\\a.scr", 10u, true}, true},
        {"invalid minutes", {"C:\\Savers\\b.scr", std::nullopt, true}, false},
    };
    for (const ApplyCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(host::CanApply(stored, c.shown), c.canApply);
    }
    EXPECT_TRUE(host::CanApply({"", 10, false}, {"C:\\a.scr", 10u, false}));
    EXPECT_FALSE(host::CanApply({"", 10, false}, {"", 10u, false}));
}

struct ControlCase {
    const char* what;
    host::ShownValues shown;
    bool passwordDialog;
    // Each states line reads in the order the field's comment gives.
    host::ControlStates states;  // apply, settings (and preview), password, wait (and the check)
};

// What the window offers: the saver's buttons with a saver, Password only
// where there is a dialog to show, the wait and the check not with "(None)".
TEST(HostLogicTest, ControlsFollowTheShownValues)
{
    const host::DesktopValues stored = {"C:\\a.scr", 10, false};
    // "(None)" turns off the saver's buttons, Password, and the wait. Nothing selected turns off
    // only the saver's buttons and Password. Invalid minutes still leave every control but Apply
    // enabled.
    const ControlCase cases[] = {
        {"as stored", {"C:\\a.scr", 10u, false}, true, {false, true, true, true}},
        {"as stored, no password dialog", {"C:\\a.scr", 10u, false}, false, {false, true, false, true}},
        {"another saver", {"C:\\b.scr", 10u, false}, true, {true, true, true, true}},
        {"(None)", {"", 10u, false}, true, {true, false, false, false}},
        {"nothing selected", {std::nullopt, 10u, false}, true, {false, false, false, true}},
        {"invalid minutes", {"C:\\a.scr", std::nullopt, false}, true, {false, true, true, true}},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(host::EnabledControls(stored, c.shown, c.passwordDialog), c.states);
    }
}

struct OkCase {
    const char* what;
    host::ShownValues shown;
    host::OkStep step;
    const char* status;  // the status line after the change that led here
};

// OK is always there: it closes, applying first what changed, and only
// minutes that are no number keep the window (and are said, as long as they
// stand); any other line goes with the next change.
TEST(HostLogicTest, OkAppliesWhatChangedAndCloses)
{
    const host::DesktopValues stored = {"C:\\a.scr", 10, false};
    const OkCase cases[] = {
        {"nothing changed", {"C:\\a.scr", 10u, false}, host::OkStep::Close, ""},
        {"nothing selected", {std::nullopt, 10u, false}, host::OkStep::Close, ""},
        {"a change", {"C:\\a.scr", 10u, true}, host::OkStep::ApplyAndClose, ""},
        {"invalid minutes", {"C:\\a.scr", std::nullopt, false}, host::OkStep::SayMinutes,
         "Enter a number of minutes from 1 to 9999."},
    };
    for (const OkCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(host::StepForOk(stored, c.shown), c.step);
        EXPECT_STREQ(host::StatusAfterChange(c.shown), c.status);
    }
}

// Each look's fields, in the order the case names read them: the preview is gone, the host started
// it, it was already forced, and milliseconds since the host first told it to end.
struct EndingCase {
    const char* what;
    host::EndingLook look;
    host::EndingStep step;
};

// An ending preview is told again until the limit; then only a process the
// host started is ended by force. A window another program put into the
// area (a saver reparented there, say) is never a reason to end anything.
TEST(HostLogicTest, OnlyTheHostsOwnPreviewsAreEndedByForce)
{
    using host::EndingStep;
    // The limit is inclusive: an elapsed time equal to kLimit already moves on to Force or Forget.
    constexpr std::uint32_t kLimit = host::kPreviewEndLimitMs;
    // A gone preview is always forgotten. The host's own preview is told again until the limit,
    // forced once at the limit, and then waited on. A foreign one is forgotten at the limit, and
    // 0xFFFFFFFF shows a huge elapsed time still gives Forget.
    const EndingCase cases[] = {
        {"own, just told", {false, true, false, 0}, EndingStep::TellAgain},
        {"own, before the limit", {false, true, false, kLimit - 1}, EndingStep::TellAgain},
        {"own, at the limit", {false, true, false, kLimit}, EndingStep::Force},
        {"own, forced, not gone yet", {false, true, true, kLimit + 500}, EndingStep::Wait},
        {"own, gone", {true, true, false, 10}, EndingStep::Forget},
        {"own, gone after the force", {true, true, true, kLimit + 500}, EndingStep::Forget},
        {"foreign, before the limit", {false, false, false, kLimit - 1}, EndingStep::TellAgain},
        {"foreign, at the limit", {false, false, false, kLimit}, EndingStep::Forget},
        {"foreign, long after", {false, false, false, 0xFFFFFFFFu}, EndingStep::Forget},
        {"foreign, gone", {true, false, false, 5}, EndingStep::Forget},
    };
    for (const EndingCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(host::NextEndingStep(c.look), c.step);
    }
}

// The area names a stored saver whose file has gone, by its file name.
TEST(HostLogicTest, AGoneSaverIsNamed)
{
    using host::AreaNote;
    // Nothing selected while a stored path exists means that file is gone (SaverGone). "(None)"
    // selected, or nothing stored, gives NoSaver.
    const host::DesktopValues stored = {"C:\\Savers\\Gone.scr", 10, false};
    EXPECT_EQ(host::NoteWithoutSaver({std::nullopt, 10u, false}, stored), AreaNote::SaverGone);
    EXPECT_EQ(host::NoteWithoutSaver({"", 10u, false}, stored), AreaNote::NoSaver);
    EXPECT_EQ(host::NoteWithoutSaver({std::nullopt, 10u, false}, {"", 10, false}), AreaNote::NoSaver);
    // The note shows the file-name part of the path with its case as given.
    EXPECT_EQ(host::AreaNoteText(AreaNote::SaverGone, stored.saver),
              "The chosen screen saver (Gone.scr) was not found.");
    EXPECT_EQ(host::AreaNoteText(AreaNote::SaverGone, "gone.scr"), "The chosen screen saver (gone.scr) was not found.");
    EXPECT_EQ(host::AreaNoteText(AreaNote::NoSaver), "No screen saver is chosen.");
}

// Each start is read as a start time and then an id, following the case names.
struct StartCase {
    const char* what;
    host::HostStart self;
    host::HostStart other;
    bool givesWay;
};

// Two hosts that start together: exactly one gives way to the other.
TEST(HostLogicTest, TheLaterHostGivesWay)
{
    // The earlier start stays and the later one gives way; equal times are settled by the smaller
    // id. The second check makes the rule one-sided: for each pair, exactly one of the two gives
    // way.
    const StartCase cases[] = {
        {"other started earlier", {200, 8}, {100, 9}, true},
        {"other started later", {100, 9}, {200, 8}, false},
        {"same moment, other's id smaller", {100, 9}, {100, 8}, true},
        {"same moment, own id smaller", {100, 8}, {100, 9}, false},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(host::GivesWayTo(c.self, c.other), c.givesWay);
        EXPECT_NE(host::GivesWayTo(c.self, c.other), host::GivesWayTo(c.other, c.self));
    }
}

struct QueueCase {
    const char* what;
    unsigned message;
    std::uintptr_t wParam;
    std::uintptr_t lParam;
    bool dropped;
};

// What another program posts that would act: timer messages that carry a
// procedure, commands, the task list. Everything else passes.
TEST(HostLogicTest, TheQueueDropsWhatWouldAct)
{
    // The numbers are the Win32 messages the names give: WM_TIMER and the system timer are dropped
    // only when lParam carries a procedure, WM_COMMAND always, and WM_SYSCOMMAND only for the task
    // list. The task-list check ignores the low four bits of wParam, so 0xF132 still matches
    // 0xF130. Keys, WM_CLOSE and the host's own message above 0x8000 pass.
    const QueueCase cases[] = {
        {"timer with a procedure", 0x0113, 1, 0x401000, true},
        {"system timer with a procedure", 0x0118, 1, 0x401000, true},
        {"timer without", 0x0113, 1, 0, false},
        {"system timer without (the caret)", 0x0118, 0xFFFF, 0, false},
        {"command", 0x0111, 1, 0, true},
        {"task list", 0x0112, 0xF130, 0, true},
        {"task list with the system's low bits", 0x0112, 0xF132, 0, true},
        {"another system command", 0x0112, 0xF060, 0, false},  // SC_CLOSE
        {"a key", 0x0100, 0x0D, 1, false},
        {"the host's own message", 0x8001, 0, 0, false},
        {"close", 0x0010, 0, 0, false},
    };
    for (const QueueCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(host::DroppedFromQueue(c.message, c.wParam, c.lParam), c.dropped);
    }
}

// A program image with an export directory naming `names`, in one section,
// as a 32-bit or 64-bit linker lays it out; `mark` goes where a program's
// stub would be.
std::vector<std::uint8_t> Router(bool wide, const std::vector<std::string>& names, const std::string& mark = "")
{
    // Lays out 0x400 zero bytes, so every name ends on a zero byte without one being written. The
    // PE header goes at 0x80, and a single section maps RVA 0x1000 to file offset 0x200. put16 and
    // put32 write little-endian values.
    std::vector<std::uint8_t> bytes(0x400, 0);
    auto put16 = [&](std::size_t at, std::uint32_t value) {
        bytes[at] = static_cast<std::uint8_t>(value);
        bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
    };
    auto put32 = [&](std::size_t at, std::uint32_t value) {
        put16(at, value & 0xFFFF);
        put16(at + 2, value >> 16);
    };
    bytes[0] = 'M';
    bytes[1] = 'Z';
    for (std::size_t i = 0; i < mark.size(); ++i)
        bytes[0x40 + i] = static_cast<std::uint8_t>(mark[i]);
    constexpr std::size_t kHeader = 0x80;
    put32(0x3C, kHeader);
    bytes[kHeader] = 'P';
    bytes[kHeader + 1] = 'E';
    // The optional header follows the 4-byte signature and the 20-byte file header. Its data
    // directories start at 96 (PE32) or 112 (PE32+). The field just before them, at directories -
    // 4, gets the directory count of 16.
    const std::size_t optional = kHeader + 24;
    const std::size_t directories = wide ? 112 : 96;
    // 16 directories of 8 bytes each, so 224 bytes for PE32 and 240 for PE32+.
    const std::size_t optionalSize = directories + 16 * 8;
    // Offset 2 of the file header holds the section count and offset 16 the optional header's
    // size; 0x10B and 0x20B are the PE32 and PE32+ magic numbers.
    put16(kHeader + 4 + 2, 1);  // one section
    put16(kHeader + 4 + 16, static_cast<std::uint32_t>(optionalSize));
    put16(optional, wide ? 0x20B : 0x10B);
    put32(optional + directories - 4, 16);
    // The section: addresses from 0x1000 lie in the file from 0x200.
    constexpr std::uint32_t kRva = 0x1000;
    constexpr std::uint32_t kRaw = 0x200;
    const std::size_t section = optional + optionalSize;
    // Section header fields: virtual size, virtual address, raw size and raw file offset, each
    // 0x200 or the mapping above.
    put32(section + 8, 0x200);
    put32(section + 12, kRva);
    put32(section + 16, 0x200);
    put32(section + 20, kRaw);
    // The export directory is the first data directory, 40 bytes long, at RVA 0x1000, which is
    // file offset 0x200.
    put32(optional + directories, kRva);  // the export directory, at the section's start
    put32(optional + directories + 4, 40);
    // The name-pointer table sits right after the export directory, at RVA 0x1028 (file 0x228).
    // The directory's name count is at +24 and the table's RVA at +32. Only the name pointers and
    // their text are written.
    const std::uint32_t table = kRva + 40;
    put32(kRaw + 24, static_cast<std::uint32_t>(names.size()));
    put32(kRaw + 32, table);
    // With the three test names, the text starts at 0x1028 + 12 = 0x1034. "PwdChangePasswordW"
    // takes 18 bytes plus its terminator, so the next name begins at 0x1047.
    std::uint32_t text = table + static_cast<std::uint32_t>(4 * names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        // File offset of pointer i: RVA 0x1028 + 4i maps to 0x228 + 4i, which is kRaw + 40 + 4i.
        put32(kRaw + 40 + 4 * i, text);
        for (std::size_t k = 0; k < names[i].size(); ++k)
            bytes[kRaw + (text - kRva) + k] = static_cast<std::uint8_t>(names[i][k]);
        text += static_cast<std::uint32_t>(names[i].size() + 1);
    }
    return bytes;
}

struct RouterCase {
    const char* what;
    std::vector<std::uint8_t> router;
    bool dialog;
};

// The password dialog exists where the router names PwdChangePasswordA and
// is not Wine's own stub; a crafted file is read within its bytes.
TEST(HostLogicTest, PasswordDialogWhereTheRouterHasOne)
{
    const std::vector<std::string> names = {"PwdChangePasswordW", "PwdChangePasswordA", "WNetAddConnection"};
    // Setting bytes 0 and 3 of the table's RVA turns 0x1028 into 0x7F0010F0. In the same way, the
    // name count 3 becomes 0xFF0000FF.
    std::vector<std::uint8_t> namesOutside = Router(false, names);
    namesOutside[0x200 + 32] = 0xF0;  // the name table far outside the section
    namesOutside[0x200 + 35] = 0x7F;
    std::vector<std::uint8_t> countHuge = Router(true, names);
    countHuge[0x200 + 24] = 0xFF;
    countHuge[0x200 + 27] = 0xFF;
    // The file keeps 0x23C bytes: the three name pointers at 0x228 to 0x233 stay whole, but the
    // first name's text stops after eight characters.
    std::vector<std::uint8_t> cut = Router(false, names);
    cut.resize(0x200 + 60);  // ends inside the name table
    std::vector<std::uint8_t> noDirectories = Router(false, names);
    // 0x80 + 24 + 92 is the low byte of the PE32 directory count (96 - 4). With a count of zero,
    // the filled-in export entry is not read.
    noDirectories[0x80 + 24 + 92] = 0;
    const RouterCase cases[] = {
        {"32-bit router", Router(false, names), true},
        {"64-bit router", Router(true, names), true},
        {"only the wide function", Router(false, {"PwdChangePasswordW"}), false},
        {"a longer name", Router(false, {"PwdChangePasswordAX"}), false},
        {"a shorter name", Router(false, {"PwdChangePassword"}), false},
        {"no exports", Router(true, {}), false},
        {"Wine's own", Router(true, names, "Wine builtin DLL"), false},
        {"Wine's placeholder", Router(false, names, "Wine placeholder DLL"), false},
        {"name table outside", namesOutside, false},
        {"name count beyond the file", countHuge, false},
        {"file cut short", cut, false},
        {"no data directories", noDirectories, false},
        {"not a program", {'M', 'Z', 0, 0}, false},
    };
    for (const RouterCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(host::RouterShowsPasswordDialog(c.router), c.dialog);
    }
    EXPECT_TRUE(host::ImageExports(Router(true, names, "Wine builtin DLL"), "PwdChangePasswordA"));
}

struct PlanCase {
    const char* what;
    host::ShownValues shown;
    std::vector<host::ValueWrite> writes;
};

// What Apply writes: "(None)" turns the saver off as the system does.
TEST(HostLogicTest, ApplyWritesAsTheSystemStores)
{
    // Writes come in this order: the timeout, the secure flag, then the saver and the active flag.
    // "(None)" gives the saver entry no text and sets active to "0". With nothing selected, only
    // the timeout and secure flag are written, so the stored saver stays untouched.
    const PlanCase cases[] = {
        {"a saver",
         {"C:\\a.scr", 7u, true},
         {{"ScreenSaveTimeOut", "420"}, {"ScreenSaverIsSecure", "1"}, {"SCRNSAVE.EXE", "C:\\a.scr"},
          {"ScreenSaveActive", "1"}}},
        {"(None)",
         {"", 9999u, false},
         {{"ScreenSaveTimeOut", "599940"}, {"ScreenSaverIsSecure", "0"}, {"SCRNSAVE.EXE", std::nullopt},
          {"ScreenSaveActive", "0"}}},
        {"nothing selected", {std::nullopt, 1u, false}, {{"ScreenSaveTimeOut", "60"}, {"ScreenSaverIsSecure", "0"}}},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(host::PlanApply(c.shown), c.writes);
    }
}

TEST(HostLogicTest, OnlyTheBareNameMeansAPreviewStart)
{
    // Only the bare name, in any case and with trailing blanks, means a preview start; an
    // extension, a path or an argument does not.
    const std::pair<const char*, bool> cases[] = {
        {"tevrin", true},   {"Tevrin ", true},          {"tevrin.exe", false},
        {"\"C:\\x\\tevrin.exe\"", false}, {"tevrin a.scr", false}, {"", false},
    };
    for (const auto& [line, preview] : cases)
        EXPECT_EQ(host::StartedForAPreview(line), preview) << line;
}

struct CopyCase {
    const char* what;
    std::uint32_t tag;
    std::string data;
    std::optional<std::string> path;
};

// A second start's file, checked as any program's input.
TEST(HostLogicTest, HandedOverFileIsChecked)
{
    using namespace std::string_literals;
    // The tag must be kOpenFileTag, and one trailing terminator is allowed. A terminator inside, a
    // relative path or a quote is refused. The longest path accepted is kLongestPath characters
    // ("C:\\" plus kLongestPath - 3), and one more is refused.
    const CopyCase cases[] = {
        {"path", host::kOpenFileTag, "C:\\Savers\\a.scr", "C:\\Savers\\a.scr"},
        {"path with its terminator", host::kOpenFileTag, "C:\\a.scr\0"s, "C:\\a.scr"},
        {"another tag", 1, "C:\\a.scr", std::nullopt},
        {"empty", host::kOpenFileTag, "", std::nullopt},
        {"terminator alone", host::kOpenFileTag, "\0"s, std::nullopt},
        {"terminator inside", host::kOpenFileTag, "C:\\a.scr\0C:\\b.scr"s, std::nullopt},
        {"relative", host::kOpenFileTag, "a.scr", std::nullopt},
        {"quote inside", host::kOpenFileTag, "C:\\a.scr\" /s \"x", std::nullopt},
        {"longest", host::kOpenFileTag, "C:\\" + std::string(host::kLongestPath - 3, 'a'),
         "C:\\" + std::string(host::kLongestPath - 3, 'a')},
        {"too long", host::kOpenFileTag, "C:\\" + std::string(host::kLongestPath - 2, 'a'), std::nullopt},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(host::PathFromCopyData(c.tag, c.data.data(), c.data.size()), c.path);
    }
    // Null data with a nonzero size is refused rather than read.
    EXPECT_EQ(host::PathFromCopyData(host::kOpenFileTag, nullptr, 5), std::nullopt);
}

// A string-table block: counted strings, each given as the length it
// claims and the number of units the block holds of it.
std::vector<std::uint8_t> Block(const std::vector<std::pair<unsigned, unsigned>>& strings)
{
    // Each string is a 16-bit little-endian count followed by `held` UTF-16 units running a, b, c
    // and so on. Since the count is `claimed`, the two can disagree, which makes crafted blocks
    // possible.
    std::vector<std::uint8_t> bytes;
    for (const auto& [claimed, held] : strings) {
        bytes.push_back(static_cast<std::uint8_t>(claimed & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(claimed >> 8));
        for (unsigned i = 0; i < held; ++i) {
            bytes.push_back(static_cast<std::uint8_t>('a' + i % 26));
            bytes.push_back(0);
        }
    }
    return bytes;
}

struct BlockCase {
    const char* what;
    std::vector<std::uint8_t> block;
    unsigned index;
    std::optional<std::u16string> text;
};

// Strings are read within the resource's size: a crafted length that runs
// past the block gives no string.
TEST(HostLogicTest, StringsStayWithinTheirBlock)
{
    // A block holds 16 strings; here all are empty except string 1, which is "abc".
    std::vector<std::pair<unsigned, unsigned>> full(16, {0, 0});
    full[1] = {3, 3};
    // An empty string gives no value, and index 16 lies past the block. The walk stops with no
    // value whenever a count or a string would run past the end. For example, in {{9, 2}, {3, 3}}
    // (14 bytes), skipping string 0's nine claimed units reaches byte 20. In {0, 0, 3}, string 1's
    // count lacks its second byte. A string that ends exactly at the block's end is read.
    const BlockCase cases[] = {
        {"string 1", Block(full), 1, u"abc"},
        {"empty string 0", Block(full), 0, std::nullopt},
        {"after string 1", Block(full), 2, std::nullopt},
        {"index past the block", Block(full), 16, std::nullopt},
        {"string 1 claims 0xFFFF", Block({{0, 0}, {0xFFFF, 3}}), 1, std::nullopt},
        {"string 0 claims more than the block", Block({{9, 2}, {3, 3}}), 1, std::nullopt},
        {"ends inside a length", {0, 0, 3}, 1, std::nullopt},
        {"ends exactly after string 1", Block({{0, 0}, {2, 2}}), 1, u"ab"},
        {"empty block", {}, 0, std::nullopt},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(host::StringFromBlock(c.block.data(), c.block.size(), c.index), c.text);
    }
}

}  // namespace
