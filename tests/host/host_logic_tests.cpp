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

struct ArgumentCase {
    const char* commandLine;
    const char* file;
};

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

std::vector<std::uint8_t> Image(std::size_t size, std::uint32_t header, const std::string& signature)
{
    std::vector<std::uint8_t> bytes(size, 0);
    if (size >= 2) {
        bytes[0] = 'M';
        bytes[1] = 'Z';
    }
    if (size >= 0x40) {
        for (int i = 0; i < 4; ++i)
            bytes[0x3C + i] = static_cast<std::uint8_t>(header >> (8 * i));
    }
    for (std::size_t i = 0; i < signature.size() && header + i < size; ++i)
        bytes[header + i] = static_cast<std::uint8_t>(signature[i]);
    return bytes;
}

struct ImageCase {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool program;
};

TEST(HostLogicTest, OnlyProgramImagesCount)
{
    std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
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

TEST(HostLogicTest, FileTitleDropsFolderAndExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Savers\\Ribbons.scr", "Ribbons"}, {"C:/x/a.b.scr", "a.b"}, {"plain", "plain"},
        {"C:\\x\\.scr", ".scr"},                 {"C:\\x.y\\noext", "noext"}, {"", ""},
    };
    for (const auto& [path, title] : cases)
        EXPECT_EQ(host::FileTitle(path), title) << path;
}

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
    EXPECT_EQ(host::IndexOfPath(listed, "c:\\windows\\C.SCR"), std::optional<std::size_t>(3));
    EXPECT_EQ(host::IndexOfPath(listed, "C:\\Windows\\d.scr"), std::nullopt);
    EXPECT_TRUE(host::OrderedSavers({}).empty());
}

TEST(HostLogicTest, CommandLinesQuoteThePathAndNameTheWindow)
{
    const std::string path = "C:\\My Savers\\a.scr";
    EXPECT_EQ(host::PreviewCommand(path, 0x1A2B), "\"C:\\My Savers\\a.scr\" /p 6699");
    EXPECT_EQ(host::SettingsCommand(path, 65536), "\"C:\\My Savers\\a.scr\" /c:65536");
    EXPECT_EQ(host::SaverCommand(path), "\"C:\\My Savers\\a.scr\" /s");
    EXPECT_EQ(host::PasswordCommand(path, 4294967295u), "\"C:\\My Savers\\a.scr\" /a 4294967295");
}

struct MinutesCase {
    std::optional<std::string> seconds;
    unsigned minutes;
};

TEST(HostLogicTest, StoredValuesReadAsTheHostShowsThem)
{
    const MinutesCase minutes[] = {
        {std::nullopt, 15}, {"", 15},      {"600", 10},        {"601", 11},       {"59", 1},
        {"0", 1},           {"1", 1},      {"599940", 9999},   {"999999999", 9999}, {"1000000000", 15},
        {"-60", 15},        {" 60", 15},   {"60s", 15},        {"0x3C", 15},
    };
    for (const MinutesCase& c : minutes)
        EXPECT_EQ(host::MinutesFromSeconds(c.seconds), c.minutes) << c.seconds.value_or("(unset)");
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
    for (const auto& [text, value] : typed)
        EXPECT_EQ(host::MinutesFromText(text), value) << text;
    EXPECT_EQ(host::SecondsText(7), "420");
    EXPECT_EQ(host::SecondsText(0), "60");
    EXPECT_EQ(host::SecondsText(100000), "599940");
}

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
    EXPECT_STREQ(host::AreaNoteText(AreaNote::None), "");
    EXPECT_STREQ(host::AreaNoteText(AreaNote::Starting), "Starting preview\xE2\x80\xA6");
    EXPECT_STREQ(host::AreaNoteText(AreaNote::Ended), "The preview has ended.");
    EXPECT_STREQ(host::AreaNoteText(AreaNote::Missing), "This screen saver shows no preview.");
}

struct ApplyCase {
    const char* what;
    host::ShownValues shown;
    bool canApply;
};

// Apply and OK are enabled only when valid values differ from the stored.
TEST(HostLogicTest, ApplyOnlyWhenSomethingChanged)
{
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

struct PlanCase {
    const char* what;
    host::ShownValues shown;
    std::vector<host::ValueWrite> writes;
};

// What Apply writes: "(None)" turns the saver off as the system does.
TEST(HostLogicTest, ApplyWritesAsTheSystemStores)
{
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
    EXPECT_EQ(host::PathFromCopyData(host::kOpenFileTag, nullptr, 5), std::nullopt);
}

// A string-table block: counted strings, each given as the length it
// claims and the number of units the block holds of it.
std::vector<std::uint8_t> Block(const std::vector<std::pair<unsigned, unsigned>>& strings)
{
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
    std::vector<std::pair<unsigned, unsigned>> full(16, {0, 0});
    full[1] = {3, 3};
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
