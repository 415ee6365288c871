// The shared desktop settings: the rules that turn stored data into values
// and a saver's command line, as tables; then reading the real registry and
// starting a real (fake) saver.
#include "config/desktop_settings.h"
#include "support/fake_saver.h"
#include "support/registry_value.h"
#include "support/win32_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// One row of the table: the registry type and raw bytes go in, and `text` is what TextFromStored
// should give back, or nullopt where the data is not taken as text.
struct StoredCase {
    const char* what;
    std::uint32_t type;
    std::string data;
    std::optional<std::string> text;
};

TEST(DesktopValuesTest, StoredDataAsText)
{
    // The rows show that the first zero ends the text ("a\0b\0" gives "a"), that REG_EXPAND_SZ
    // comes back unexpanded, and that non-text types give nullopt. Exactly kLongestText characters
    // pass, while one more gives nullopt. The ""s suffix keeps the embedded zeros in the
    // std::string.
    const StoredCase cases[] = {
        {"text with its terminator", REG_SZ, "C:\\a.scr\0"s, "C:\\a.scr"},
        {"text without a terminator", REG_SZ, "C:\\a.scr", "C:\\a.scr"},
        {"cut at the first terminator", REG_SZ, "a\0b\0"s, "a"},
        {"expandable text, not yet expanded", REG_EXPAND_SZ, "%WINDIR%\\a.scr\0"s, "%WINDIR%\\a.scr"},
        {"empty", REG_SZ, "", ""},
        {"number", REG_DWORD, "\x07\0\0\0"s, std::nullopt},
        {"binary", REG_BINARY, "1\0"s, std::nullopt},
        {"several texts", REG_MULTI_SZ, "a\0b\0\0"s, std::nullopt},
        {"longest taken", REG_SZ, std::string(desktop::kLongestText, 'x'), std::string(desktop::kLongestText, 'x')},
        {"too long", REG_SZ, std::string(desktop::kLongestText + 1, 'x'), std::nullopt},
    };
    for (const StoredCase& c : cases) {
        // All rows share one EXPECT, so SCOPED_TRACE names the row that failed.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(desktop::TextFromStored(c.type, c.data), c.text);
    }
}

TEST(DesktopValuesTest, SecondsAndFlagsFromText)
{
    // Only plain decimal digits are taken, and leading zeros are allowed ("000060" gives 60).
    // Signs, spaces, hex and words are refused. 999999999 is the largest accepted, so "1000000000"
    // gives nullopt.
    const std::pair<std::optional<std::string>, std::optional<std::uint32_t>> seconds[] = {
        {std::nullopt, std::nullopt}, {"", std::nullopt},     {"600", 600u},          {"0", 0u},
        {"000060", 60u},              {"999999999", 999999999u}, {"1000000000", std::nullopt},
        {"-60", std::nullopt},        {" 60", std::nullopt},  {"60 ", std::nullopt}, {"0x3C", std::nullopt},
        {"ten", std::nullopt},
    };
    for (const auto& [text, value] : seconds)
        EXPECT_EQ(desktop::SecondsFromText(text), value) << text.value_or("(unset)");
    // A flag is set only by all-digit text that is not all zeros. "01" and "2" set it, while "00",
    // "-1", "1 " and "yes" do not.
    const std::pair<std::optional<std::string>, bool> flags[] = {
        {std::nullopt, false}, {"", false},  {"0", false},    {"00", false},  {"1", true},
        {"2", true},           {"01", true}, {"yes", false}, {"1 ", false}, {"-1", false},
    };
    for (const auto& [text, set] : flags)
        EXPECT_EQ(desktop::FlagFromText(text), set) << text.value_or("(unset)");
}

TEST(DesktopValuesTest, OnlyFullPathsAreStartable)
{
    // Drive-rooted paths are accepted with either slash, as are UNC paths naming a server, a share
    // and a file. Refused are bare or relative names, drive-relative "C:a.scr", root-relative
    // "\a.scr", a drive or share with no file, an empty server segment, and paths holding a quote
    // or a newline.
    const std::pair<const char*, bool> cases[] = {
        {"C:\\Windows\\a.scr", true},
        {"c:/savers/a b.scr", true},
        {"\\\\server\\share\\a.scr", true},
        {"\\\\server\\share\\dir\\a.scr", true},
        {"a.scr", false},
        {"tevrin", false},
        {"savers\\a.scr", false},
        {"C:a.scr", false},
        {"\\a.scr", false},
        {"C:\\", false},
        {"\\\\server\\share", false},
        {"\\\\server\\share\\", false},
        {"\\\\server\\\\a.scr", false},
        {"C:\\x\" /s \"y.scr", false},
        {"C:\\a.scr\n", false},
        {"", false},
    };
    for (const auto& [path, startable] : cases)
        EXPECT_EQ(desktop::IsStartablePath(path), startable) << path;
}

TEST(DesktopValuesTest, CommandLineQuotesThePath)
{
    // The path is quoted even when it has no spaces, and an empty option leaves no trailing space.
    EXPECT_EQ(desktop::SaverCommandLine("C:\\My Savers\\a.scr", "/s"), "\"C:\\My Savers\\a.scr\" /s");
    EXPECT_EQ(desktop::SaverCommandLine("C:\\a.scr", "/p 6699"), "\"C:\\a.scr\" /p 6699");
    EXPECT_EQ(desktop::SaverCommandLine("C:\\a.scr", ""), "\"C:\\a.scr\"");
}

// Each field is tied to one value under kDesktopKey, and the tests below set and remove the stored
// values through these fields.
class DesktopSettingsTest : public testing::Test {
protected:
    KeptRegistryValue saver_{desktop::kDesktopKey, desktop::kSaverValue};
    KeptRegistryValue timeout_{desktop::kDesktopKey, desktop::kTimeoutValue};
    KeptRegistryValue active_{desktop::kDesktopKey, desktop::kActiveValue};
    KeptRegistryValue secure_{desktop::kDesktopKey, desktop::kSecureValue};
};

// The size passed counts the terminating zero, so the value is stored as a registry string
// normally is.
bool SetText(const KeptRegistryValue& value, DWORD type, const std::string& text)
{
    return value.Set(type, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

// The agent expanded an expandable SCRNSAVE.EXE and the host took it as
// unset: both now read it through here.
TEST_F(DesktopSettingsTest, ReadsTheStoredValuesWithVariablesExpanded)
{
    ASSERT_TRUE(SetEnvironmentVariableA("VINTRELLE_SAVERS", "C:\\Savers"));
    ASSERT_TRUE(SetText(saver_, REG_EXPAND_SZ, "%VINTRELLE_SAVERS%\\a.scr"));
    ASSERT_TRUE(SetText(timeout_, REG_SZ, "420"));
    ASSERT_TRUE(SetText(active_, REG_SZ, "1"));
    // A REG_DWORD is not text, so the secure flag reads as false despite the stored number 1.
    ASSERT_TRUE(secure_.SetNumber(1));  // not text: unset
    desktop::DesktopSettings settings = desktop::ReadDesktopSettings();
    EXPECT_EQ(settings.saver, "C:\\Savers\\a.scr");
    EXPECT_EQ(settings.timeoutSeconds, std::optional<std::uint32_t>(420));
    EXPECT_TRUE(settings.active);
    EXPECT_FALSE(settings.secure);
    EXPECT_EQ(desktop::ReadSaverPath(), "C:\\Savers\\a.scr");

    // Only REG_EXPAND_SZ gets its variables expanded; the same text stored as REG_SZ comes back
    // literally.
    ASSERT_TRUE(SetText(saver_, REG_SZ, "%VINTRELLE_SAVERS%\\a.scr"));  // plain text stays as it is
    EXPECT_EQ(desktop::ReadSaverPath(), "%VINTRELLE_SAVERS%\\a.scr");
    // The size 9 covers the nine characters of "C:\b.scr" with no zero after them, so the reader
    // must cope with a missing terminator.
    ASSERT_TRUE(saver_.Set(REG_SZ, "C:\\b.scr", 9));  // stored without its terminator
    EXPECT_EQ(desktop::ReadSaverPath(), "C:\\b.scr");
    // Once the values are removed, the saver reads as an empty string and the timeout as unset.
    ASSERT_TRUE(saver_.Remove());
    ASSERT_TRUE(timeout_.Remove());
    settings = desktop::ReadDesktopSettings();
    EXPECT_EQ(settings.saver, "");
    EXPECT_EQ(settings.timeoutSeconds, std::nullopt);
}

TEST_F(DesktopSettingsTest, WritesAndRemovesText)
{
    ASSERT_EQ(desktop::WriteText(desktop::kTimeoutValue, "600"), ERROR_SUCCESS);
    EXPECT_EQ(desktop::ReadText(desktop::kTimeoutValue), std::optional<std::string>("600"));
    EXPECT_EQ(desktop::RemoveValue(desktop::kTimeoutValue), ERROR_SUCCESS);
    EXPECT_EQ(desktop::ReadText(desktop::kTimeoutValue), std::nullopt);
    // Removing a value that is already gone still reports ERROR_SUCCESS.
    EXPECT_EQ(desktop::RemoveValue(desktop::kTimeoutValue), ERROR_SUCCESS) << "removing a missing value";
}

// A saver starts by its full path with the quoted command line; a bare name,
// which the system would look for, starts nothing.
TEST(DesktopStartTest, StartsByFullPathOnly)
{
    char temp[MAX_PATH] = {};
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    // The process id keeps concurrent runs in separate folders, and the space in the name
    // exercises the quoting of the command line.
    const std::string folder = std::string(temp) + "desktop start " + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    const std::string saver = folder + "\\plain.scr";
    const std::string log = folder + "\\plain.log";
    // The fake appends each command line it receives to plain.log beside it. The log is deleted
    // first, so only this test's starts are counted.
    ASSERT_TRUE(CopyFileA(BesideProgram("fake_saver.scr").c_str(), saver.c_str(), FALSE));
    DeleteFileA(log.c_str());

    desktop::SaverStart start = desktop::StartSaver(saver, "/s");
    ASSERT_TRUE(start.process) << "error " << start.error;
    // Waiting for the exit makes sure the fake has written its line before the log is read.
    EXPECT_EQ(WaitForSingleObject(start.process.Get(), 30000), WAIT_OBJECT_0);
    const std::vector<std::string> started = {"\"" + saver + "\" /s"};
    EXPECT_EQ(fake_saver::CommandLines(log), started);

    // With the folder as the current directory, a search for plain.scr would find the file.
    // StartSaver must refuse the bare name with ERROR_BAD_PATHNAME instead.
    SetCurrentDirectoryA(folder.c_str());
    desktop::SaverStart bare = desktop::StartSaver("plain.scr", "/s");
    EXPECT_FALSE(bare.process);
    EXPECT_EQ(bare.error, static_cast<DWORD>(ERROR_BAD_PATHNAME));
    desktop::SaverStart missing = desktop::StartSaver(folder + "\\gone.scr", "/s");
    EXPECT_FALSE(missing.process);
    EXPECT_EQ(missing.error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Moving the current directory out of the folder lets RemoveDirectoryA delete it below.
    SetCurrentDirectoryA(temp);
    // The log must still hold only the line from the first, full-path start.
    EXPECT_EQ(fake_saver::CommandLines(log), started) << "the bare name started something";

    DeleteFileA(saver.c_str());
    DeleteFileA(log.c_str());
    RemoveDirectoryA(folder.c_str());
}

}  // namespace
