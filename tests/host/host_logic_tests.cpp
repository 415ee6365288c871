// The preview host's rules as values: its command line, which files are
// programs, how savers are named and ordered, the command lines it starts
// them with, the stored values and what it does with a preview it watches.
#include "host/host_logic.h"
#include "host/preview_slot.h"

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
    const std::pair<const char*, unsigned> typed[] = {
        {"7", 7}, {" 12 ", 12}, {"0", 1}, {"10000", 9999}, {"", 15}, {"x", 15}, {"1234567890", 15},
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

// What the host does at each look at the preview it started.
TEST(HostLogicTest, PreviewVerdicts)
{
    using host::AreaNote;
    const DWORD end = host::kPreviewEndLimitMs;
    const DWORD missing = host::kPreviewMissingMs;
    const VerdictCase cases[] = {
        {"window shown", {true, false, true, 100, 0}, {AreaNote::None, false, false}},
        {"window shown, process ended", {true, true, true, 100, 0}, {AreaNote::None, false, false}},
        {"starting", {false, false, false, missing - 1, 0}, {AreaNote::Starting, false, false}},
        {"never a window", {false, false, false, missing, 0}, {AreaNote::Missing, false, false}},
        {"ended without a window", {false, true, false, 10, 0}, {AreaNote::Ended, false, true}},
        {"window closed, process ended", {false, true, true, 10, 5}, {AreaNote::Ended, false, true}},
        {"window closed, process lingers", {false, false, true, 10, end - 1}, {AreaNote::Ended, false, false}},
        {"window closed long ago", {false, false, true, 10, end}, {AreaNote::Ended, true, true}},
    };
    for (const VerdictCase& c : cases) {
        SCOPED_TRACE(c.what);
        const host::PreviewVerdict verdict = host::JudgePreview(c.look);
        EXPECT_EQ(verdict.note, c.verdict.note);
        EXPECT_EQ(verdict.endProcess, c.verdict.endProcess);
        EXPECT_EQ(verdict.forget, c.verdict.forget);
    }
    EXPECT_STREQ(host::AreaNoteText(AreaNote::None), "");
    EXPECT_STREQ(host::AreaNoteText(AreaNote::Ended), "The preview has ended.");
    EXPECT_STREQ(host::AreaNoteText(AreaNote::Missing), "This screen saver shows no preview.");
}

}  // namespace
