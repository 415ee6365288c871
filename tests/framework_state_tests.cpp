// The framework's start-up and tear-down, its DLL entry with the
// install-directory check, the resource check and the diagnostics, with the
// real message boxes and the real debugger output of the process.
#include "config/monitor_control.h"
#include "framework/diagnostics.h"
#include "framework/framework_state.h"
#include "framework/prefs.h"
#include "support/framework_prefs.h"
#include "support/win32_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

void SetDebug(BOOL debug)
{
    ChangePrefs([&](SaverPrefs& prefs) { prefs.debug = debug; });
}

// What the install-directory message must end with: the Windows directory's
// "zorvik.dll", lower case, its drive replaced by two spaces.
std::string ExpectedLibraryPathShown()
{
    char directory[MAX_PATH] = {};
    GetWindowsDirectoryA(directory, MAX_PATH);
    std::string path = directory;
    if (path.back() != '\\')
        path += '\\';
    path += "zorvik.dll";
    path.replace(0, 2, "  ");
    CharLowerBuffA(path.data(), static_cast<DWORD>(path.size()));
    return path;
}

TEST(FrameworkStartTest, FirstPublicCallStartsOnceAndNeverAgainAfterClose)
{
    SystemAgentDetected = 7;
    MonitorShared().cornerWarningShown = TRUE;
    delete ScrCopyPrefs();  // the first public call
    const FrameworkState& framework = Framework();
    EXPECT_TRUE(framework.frameworkStarted);
    EXPECT_TRUE(framework.prefsDefaulted);
    EXPECT_EQ(framework.resourceInstance, GetModuleHandleA(nullptr));
    EXPECT_EQ(SystemAgentDetected, 0);
    EXPECT_FALSE(MonitorShared().cornerWarningShown);

    // A start-up clears these: they stay as set when no second start happens.
    SystemAgentDetected = 7;
    MonitorShared().cornerWarningShown = TRUE;
    delete ScrCopyPrefs();
    EXPECT_EQ(SystemAgentDetected, 7);

    CloseFrameworkIfStarted();
    EXPECT_FALSE(framework.frameworkStarted);
    delete ScrCopyPrefs();
    EXPECT_FALSE(framework.frameworkStarted);
    EXPECT_EQ(SystemAgentDetected, 7);
    EXPECT_TRUE(MonitorShared().cornerWarningShown);
}

TEST(FrameworkStartTest, OutsideDllModeAMisplacedModuleShowsNothingAndStartsAnyway)
{
    MessageBoxWatcher boxes;
    SystemAgentDetected = 7;
    EnsureStarted();
    EXPECT_TRUE(Framework().frameworkStarted);
    EXPECT_EQ(SystemAgentDetected, 0);  // the later steps ran
    EXPECT_TRUE(boxes.Seen().empty());
}

TEST(FrameworkStartTest, CloseLogsAndReportsSuccessAlsoWhenNothingIsStarted)
{
    SetDebug(TRUE);
    DebugOutputCapture output;
    EXPECT_TRUE(CloseFramework());
    EXPECT_EQ(output.Texts(), Lines({"Zorvik: closing process...", "Zorvik: successfully unregistered controls"}));
    EXPECT_FALSE(Framework().frameworkStarted);

    output.Clear();
    EXPECT_TRUE(CloseFramework());
    EXPECT_EQ(output.Texts(), Lines({"Zorvik: closing process...", "nothing to close!"}));
}

TEST(FrameworkDllEntryTest, AttachInTheWrongDirectoryShowsWhereItBelongsAndFails)
{
    MessageBoxWatcher boxes;
    SystemAgentDetected = 7;
    EXPECT_FALSE(FrameworkDllEntry(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr));

    ASSERT_EQ(boxes.Seen().size(), 1u);
    const SeenBox& box = boxes.Seen()[0];
    EXPECT_EQ(DescribeBox(box), "Zorvik has been incorrectly installed.\r\nIt must be placed in the windows directory\r\n" +
                                    ExpectedLibraryPathShown() + " | Zorvik | no icon | OK");
    EXPECT_EQ(box.owner, nullptr);

    const FrameworkState& framework = Framework();
    EXPECT_TRUE(framework.dllMode);
    EXPECT_TRUE(framework.frameworkStarted);  // set first, and kept
    EXPECT_FALSE(framework.prefsDefaulted);   // nothing after the check ran
    EXPECT_EQ(SystemAgentDetected, 7);
}

TEST(FrameworkDllEntryTest, ThreadNotificationsDoNothingAndDetachCloses)
{
    MessageBoxWatcher boxes;
    FrameworkDllEntry(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
    const FrameworkState& framework = Framework();
    ASSERT_TRUE(framework.frameworkStarted);

    EXPECT_FALSE(FrameworkDllEntry(GetModuleHandleA(nullptr), DLL_THREAD_ATTACH, nullptr));
    EXPECT_FALSE(FrameworkDllEntry(GetModuleHandleA(nullptr), DLL_THREAD_DETACH, nullptr));
    EXPECT_TRUE(framework.frameworkStarted);

    // In DLL mode the public calls start nothing of their own.
    EnsureStarted();
    EXPECT_FALSE(framework.prefsDefaulted);

    // The attach stopped at the install-directory check, before the monitor
    // classes were registered: the close runs, but unregistering them fails.
    EXPECT_FALSE(FrameworkDllEntry(GetModuleHandleA(nullptr), DLL_PROCESS_DETACH, nullptr));
    EXPECT_FALSE(framework.frameworkStarted);
    EXPECT_EQ(boxes.Seen().size(), 1u);  // the attach's install-directory box only
}

TEST(FrameworkDllEntryTest, LibraryPathRuleIgnoresDriveAndCase)
{
    struct Case {
        const char* modulePath;
        const char* windowsDirectory;
        const char* shown;  // "" when the library is where it belongs
    };
    const Case cases[] = {
        {"C:\\WINDOWS\\zorvik.dll", "C:\\Windows", ""},
        {"D:\\windows\\ZORVIK.DLL", "C:\\WINDOWS", ""},
        {"C:\\zorvik.dll", "C:\\", ""},
        {"C:\\Windows\\System\\zorvik.dll", "C:\\Windows", "  \\windows\\zorvik.dll"},
        {"C:\\Windows\\zorvik2.dll", "C:\\WinNT", "  \\winnt\\zorvik.dll"},
        {"C:\\Program Files\\Saver\\saver.scr", "E:\\OS\\", "  \\os\\zorvik.dll"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MisplacedLibraryPath(c.modulePath, c.windowsDirectory), c.shown)
            << c.modulePath << " in " << c.windowsDirectory;
}

TEST(FrameworkResourcesTest, MissingFrameworkIconIsReportedOnce)
{
    EnsureStarted();
    // A module without the framework's resources.
    const HMODULE bare = GetModuleHandleA("kernel32.dll");
    ASSERT_EQ(FindResourceA(bare, MAKEINTRESOURCEA(199), MAKEINTRESOURCEA(14)), nullptr);  // RT_GROUP_ICON
    Framework().resourceInstance = bare;

    MessageBoxWatcher boxes;
    CheckFrameworkResources();
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(DescribeBox(boxes.Seen()[0]), "You _MUST_ include the Zorvik resources (zorvik.res) | Zorvik | no icon | OK");
    EXPECT_EQ(boxes.Seen()[0].owner, nullptr);
}

TEST(DiagnosticsTest, SilentOutsideDebugMode)
{
    EnsureStarted();
    ASSERT_FALSE(CurrentPrefs().debug);
    DebugOutputCapture output;
    MessageBoxWatcher boxes;
    DebugLog("a line");
    DebugLogPrefixed("full DefSaverProc", "a line");
    DebugMessageBox(nullptr, "a box", "caption");
    EXPECT_TRUE(output.Lines().empty());
    EXPECT_TRUE(boxes.Seen().empty());
}

TEST(DiagnosticsTest, DebugModeWritesLinesWithTheirEndingsAndShowsBoxes)
{
    SetDebug(TRUE);
    DebugOutputCapture output;
    DebugLog("Zorvik: closing process...");
    DebugLogPrefixed("preview DefSaverProc", "WM_KEYUP: ignoring it");
    EXPECT_EQ(output.Lines(), Lines({"Zorvik: closing process...___________  \n\r",
                                     "preview DefSaverProc: WM_KEYUP: ignoring it_________  \n\r"}));

    const HWND owner = CreateWindowA("STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    MessageBoxWatcher boxes;
    DebugMessageBox(owner, "Failed to register monitor class", "Zorvik DLL");
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(DescribeBox(boxes.Seen()[0]), "Failed to register monitor class | Zorvik DLL | no icon | OK");
    EXPECT_EQ(boxes.Seen()[0].owner, owner);
    DestroyWindow(owner);
}

// A log line lives in a 200-byte buffer: a longer text is cut, and the line
// still ends with its full ending.
TEST(DiagnosticsTest, LongTextsAreCutToTheLineBuffer)
{
    SetDebug(TRUE);
    DebugOutputCapture output;
    const std::string text(300, 'x');
    DebugLog(text.c_str());
    DebugLogPrefixed(std::string(250, 'p').c_str(), "text");
    const Lines lines = output.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(199 - 15, 'x') + "___________  \n\r");
    EXPECT_EQ(lines[1], std::string(199 - 13, 'p') + "_________  \n\r");
}

// The line's own rule, for any buffer: it fits, it ends with its ending, and
// a buffer too small for the ending keeps the ending's tail (the line break).
TEST(DiagnosticsTest, ALineFitsItsBufferAndEndsWithItsEnding)
{
    const char ending[] = "___________  \n\r";
    struct Row {
        size_t size;
        const char* prefix;
        const char* text;
        std::string line;
    };
    const Row rows[] = {
        {1, nullptr, "text", ""},
        {2, nullptr, "text", "\r"},
        {3, "prefix", "text", "\n\r"},
        {16, nullptr, "text", ending},
        {17, nullptr, "text", std::string("t") + ending},
        {23, "prefix", "text", std::string("prefix:") + ending},
        {kLogLineSize, "prefix", "text", std::string("prefix: text") + ending},
        {kLogLineSize, nullptr, "", ending},
    };
    for (const Row& row : rows) {
        std::vector<char> line(row.size + 1, '#');  // one more, to see nothing is written past the size
        FormatLogLine(line.data(), row.size, row.prefix, row.text, ending);
        EXPECT_EQ(std::string(line.data()), row.line) << "size " << row.size;
        EXPECT_EQ(line[row.size], '#') << "size " << row.size;
    }
    char untouched = '#';
    FormatLogLine(&untouched, 0, nullptr, "text", ending);
    EXPECT_EQ(untouched, '#');
}

}  // namespace
