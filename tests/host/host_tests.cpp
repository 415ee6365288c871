// The preview host, tevrin.exe, as a process of its own, with real savers:
// the screensaver program and fake savers that record their command lines.
// Each test lays out a fresh folder (the host lists the savers beside it),
// drives the host's controls the way a hand does, and reads back windows,
// processes, logs and registry values.
#include "host_bed.h"

#include "support/fake_saver.h"
#include "support/screen_picture.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace host_bed;
using testbed::kDesktopKey;
using testbed::kDialogClass;
using testbed::kEffectClass;
using testbed::kEffectTitle;
using testbed::kExitCapMs;
using testbed::kHostClass;
using testbed::kKeyHoldMs;
using testbed::kPollMs;
using testbed::kSaverClass;
using testbed::kSaverName;
using testbed::kSheetTitle;
using testbed::kStaysMs;
using testbed::kWindowCapMs;

// --- The list ----------------------------------------------------------------

// "(None)" first, then the savers by string 1 or, without it, by file
// title, ordered by name; files that are no programs are left out; the
// current choice is selected, and the preview area is the main window's
// first child.
TEST_F(HostTest, ListsSaversByNameAndSelectsTheCurrentChoice)
{
    Lay({{kPlainFake, "plain.scr"}, {kNamedFake, "named.scr"}, {kPlainFake, "zeta.scr"}});
    ASSERT_TRUE(folder_.Write("text.scr", "not a program at all"));
    ASSERT_TRUE(folder_.Write("stub.scr", "MZ"));
    ASSERT_TRUE(folder_.Write("empty.scr", ""));
    const std::string choice = folder_ / "zeta.scr";
    ASSERT_TRUE(saver_.Set(REG_SZ, choice.c_str(), static_cast<DWORD>(choice.size() + 1)));

    std::unique_ptr<TestProgram> process;
    HWND host = StartHost(process);
    ASSERT_NE(host, nullptr);

    ASSERT_TRUE(ListFilled(host, 4));
    EXPECT_EQ(ListedNames(host), (std::vector<std::string>{"(None)", kNamedFakeName, "plain", "zeta"}));
    EXPECT_EQ(SelectedName(host), "zeta");
    HWND area = AreaOf(host);
    EXPECT_EQ(ClassOf(area), kAreaClass);
    EXPECT_TRUE(IsWindowVisible(area));
    EXPECT_EQ(GetWindowLongA(area, GWL_STYLE) & WS_CHILD, WS_CHILD);
}

struct StoredCase {
    const char* what;
    StoredValue saver;    // text: a file in the folder, or "" for none
    StoredValue timeout;
    StoredValue secure;
    const char* selected;
    const char* minutes;
    bool checked;
};

void Store(const KeptRegistryValue& kept, const StoredValue& value, const std::string& text)
{
    if (value.type == REG_NONE)
        kept.Remove();
    else if (value.type == REG_DWORD)
        kept.SetNumber(std::stoul(text));
    else
        kept.Set(value.type, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

// The host shows the stored values; an expandable path is expanded; a
// value of another type than text, or text that is no number, reads as
// unset; no choice at all is "(None)".
TEST_F(HostTest, ShowsTheStoredValues)
{
    Lay({{kPlainFake, "plain.scr"}});
    ScratchFolder elsewhere("tevrin_elsewhere");
    ASSERT_TRUE(elsewhere.Copy(kNamedFake, "named.scr"));
    // The host inherits this program's environment.
    ASSERT_TRUE(SetEnvironmentVariableA("TEVRIN_TEST_FOLDER", folder_.Path().c_str()));
    const StoredCase cases[] = {
        {"text values", {REG_SZ, "plain.scr"}, {REG_SZ, "420"}, {REG_SZ, "1"}, "plain", "7", true},
        {"seconds round up", {REG_SZ, "plain.scr"}, {REG_SZ, "61"}, {REG_SZ, "0"}, "plain", "2", false},
        {"choice in another folder", {REG_SZ, "elsewhere"}, {REG_NONE, ""}, {REG_NONE, ""}, kNamedFakeName, "15",
         false},
        {"expandable path", {REG_EXPAND_SZ, "%TEVRIN_TEST_FOLDER%\\plain.scr"}, {REG_NONE, ""}, {REG_NONE, ""},
         "plain", "15", false},
        {"numbers instead of text", {REG_DWORD, "7"}, {REG_DWORD, "420"}, {REG_DWORD, "1"}, "(None)", "15", false},
        {"words instead of numbers", {REG_NONE, ""}, {REG_SZ, "ten"}, {REG_SZ, "yes"}, "(None)", "15", false},
        {"missing choice file", {REG_SZ, "gone.scr"}, {REG_SZ, "60"}, {REG_NONE, ""}, "(no selection)", "1",
         false},
    };
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string saverText = c.saver.text;
        if (saverText == "elsewhere")
            saverText = elsewhere / "named.scr";
        else if (c.saver.type == REG_SZ)
            saverText = folder_ / saverText.c_str();
        Store(saver_, c.saver, saverText);
        Store(timeout_, c.timeout, c.timeout.text);
        Store(secure_, c.secure, c.secure.text);

        std::unique_ptr<TestProgram> process;
        HWND host = StartHost(process);
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(SelectedName(host), c.selected);
        EXPECT_EQ(TextOf(GetDlgItem(host, kMinutesEdit)), c.minutes);
        EXPECT_EQ(SendMessageA(GetDlgItem(host, kSecureCheck), BM_GETCHECK, 0, 0) == BST_CHECKED, c.checked);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(host, kApplyButton))) << "nothing changed yet";
        EndHosts();
    }
}

// --- Started by a saver's preview option ---------------------------------------

// "/p Tevrin" starts the host beside the saver (the only place the saver
// looks: the run-core tests show that the current directory is not), the
// saver's preview goes into the area with that saver selected, and closing
// the host ends the saver with 2.
TEST_F(HostTest, SaverStartsTheHostBesideItAndPreviewsInside)
{
    ScratchFolder saverFolder("tevrin_saver");
    ScratchFolder current("tevrin_current");
    ASSERT_TRUE(saverFolder.Made() && current.Made());
    ASSERT_TRUE(saverFolder.Copy(kVintrelle, "vintrelle.scr"));
    ASSERT_TRUE(saverFolder.Copy(kPlainFake, "plain.scr"));
    ASSERT_TRUE(saverFolder.Copy(kTevrin, "tevrin.exe"));
    // Another saver is the stored choice: the host must not start it.
    const std::string other = saverFolder / "plain.scr";
    ASSERT_TRUE(saver_.Set(REG_SZ, other.c_str(), static_cast<DWORD>(other.size() + 1)));

    TestProgram saver(saverFolder / "vintrelle.scr", "/p Tevrin", current.Path());
    ASSERT_TRUE(saver.Started());
    ASSERT_TRUE(EndDemo(saver.Id()));

    HWND host = WaitFor(HostWindow);
    ASSERT_NE(host, nullptr) << "no host started";
    EXPECT_EQ(ProcessesNamed("tevrin.exe").size(), 1u);
    HWND area = AreaOf(host);
    HWND preview = WaitFor([&] { return PreviewIn(area, kSaverClass, testbed::kPreviewTitle); });
    HWND box = FindProcessWindow(saver.Id(), kDialogClass, "Tevrin", true);
    ASSERT_NE(preview, nullptr) << "no preview in the host's first child"
                                << (box ? "; the saver says: " + WideTextOf(GetDlgItem(box, 0xFFFF)) : "");
    EXPECT_EQ(ProcessOf(preview), saver.Id());
    EXPECT_EQ(ChildCount(area), 1);
    EXPECT_EQ(WaitFor([&] { return SelectedName(host) == kSaverName; }), true)
        << "selected: " << SelectedName(host);
    EXPECT_EQ(fake_saver::CommandLines(saverFolder / "plain.log"), std::vector<std::string>{})
        << "the host started the stored choice";

    PostMessageA(host, WM_CLOSE, 0, 0);
    // Selecting the previewed saver is a change to apply: the host asks.
    if (HWND box = WaitFor([&] { return FindProcessWindow(ProcessOf(host), kDialogClass, "Tevrin", true); }, 5000)) {
        SetForegroundWindow(box);
        WaitFor([&] { return GetForegroundWindow() == box; });
        Press('N');
    }
    const std::optional<DWORD> code = saver.WaitForExit();
    ASSERT_TRUE(code);
    EXPECT_EQ(code, 2u);
    EXPECT_NE(WaitFor([] { return FindWindowA(kHostClass, nullptr) == nullptr; }), false);
}

// With the host running, "/p Tevrin" starts no second host; the preview goes
// into the running one, which selects its saver. Selecting another saver
// then ends that preview (its saver ends with 2) and starts the selected one
// with "/p <area>".
TEST_F(HostTest, RunningHostTakesThePreviewAndSelectionSwitchesIt)
{
    Lay({{kVintrelle, "vintrelle.scr"}, {kPlainFake, "plain.scr"}});
    std::unique_ptr<TestProgram> hostProcess;
    HWND host = StartHost(hostProcess);
    ASSERT_NE(host, nullptr);
    HWND area = AreaOf(host);
    EXPECT_EQ(SelectedName(host), "(None)");
    EXPECT_EQ(NoteOf(area), "No screen saver is chosen.");
    EXPECT_EQ(ChildCount(area), 0) << "the host started a preview of its own";

    TestProgram saver(folder_ / "vintrelle.scr", "/p Tevrin", folder_.Path());
    ASSERT_TRUE(saver.Started());
    ASSERT_TRUE(EndDemo(saver.Id()));
    HWND preview = WaitFor([&] { return PreviewIn(area, kSaverClass, testbed::kPreviewTitle); });
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(ProcessOf(preview), saver.Id());
    EXPECT_EQ(ProcessesNamed("tevrin.exe").size(), 1u);
    EXPECT_EQ(AreaOf(host), area);
    EXPECT_EQ(WaitFor([&] { return SelectedName(host) == kSaverName; }), true)
        << "selected: " << SelectedName(host);

    ASSERT_TRUE(Select(host, "plain"));
    const std::optional<DWORD> code = saver.WaitForExit();
    ASSERT_TRUE(code);
    EXPECT_EQ(code, 2u);
    HWND fake = WaitFor([&] { return FakePreviewIn(area); });
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(WaitFor([&] { return ChildCount(area) == 1; }), true);
    EXPECT_EQ(fake_saver::CommandLines(folder_ / "plain.log"),
              std::vector<std::string>{Quoted(folder_ / "plain.scr") + " /p " + Number(area)});
    EXPECT_TRUE(hostProcess->Running());
}

// At most one preview runs: a saver's "/p Tevrin" preview that arrives while
// the host's own runs takes its place, its saver is selected, and the host's
// own saver ends.
TEST_F(HostTest, ArrivingPreviewReplacesTheRunningOne)
{
    Lay({{kVintrelle, "vintrelle.scr"}, {kPlainFake, "plain.scr"}});
    std::unique_ptr<TestProgram> hostProcess;
    HWND host = StartHost(hostProcess, Quoted(folder_ / "plain.scr"));
    ASSERT_NE(host, nullptr);
    HWND area = AreaOf(host);
    HWND own = WaitFor([&] { return FakePreviewIn(area); });
    ASSERT_NE(own, nullptr);
    const HANDLE ownSaver = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, ProcessOf(own));
    ASSERT_NE(ownSaver, nullptr);

    TestProgram saver(folder_ / "vintrelle.scr", "/p Tevrin", folder_.Path());
    ASSERT_TRUE(saver.Started());
    ASSERT_TRUE(EndDemo(saver.Id()));
    HWND preview = WaitFor([&] { return PreviewIn(area, kSaverClass, testbed::kPreviewTitle); });
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(WaitFor([&] { return WaitForSingleObject(ownSaver, 0) == WAIT_OBJECT_0; }, kExitCapMs), true);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(ownSaver, &code));
    EXPECT_EQ(code, 2u);
    CloseHandle(ownSaver);
    EXPECT_EQ(WaitFor([&] { return ChildCount(area) == 1; }), true);
    EXPECT_EQ(GetWindow(area, GW_CHILD), preview);
    EXPECT_EQ(WaitFor([&] { return SelectedName(host) == kSaverName; }), true)
        << "selected: " << SelectedName(host);
    EXPECT_TRUE(saver.Running());
}

// A second start brings the running host to the front and ends.
TEST_F(HostTest, SecondStartFrontsTheRunningHost)
{
    Lay({});
    std::unique_ptr<TestProgram> first;
    HWND host = StartHost(first);
    ASSERT_NE(host, nullptr);
    HWND other = CreateWindowExA(0, "STATIC", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 300, 200, 100, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    SetForegroundWindow(other);
    ASSERT_NE(WaitFor([&] { return GetForegroundWindow() == other; }), false);

    TestProgram second(folder_ / "tevrin.exe", "", folder_.Path());
    const std::optional<DWORD> code = second.WaitForExit();
    ASSERT_TRUE(code);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(WaitFor([&] { return GetForegroundWindow() == host; }), true);
    EXPECT_EQ(ProcessesNamed("tevrin.exe").size(), 1u);
    EXPECT_TRUE(first->Running());
    DestroyWindow(other);
}

// A second start with a file hands it to the running host, which selects it
// and previews it in place of the preview that ran.
TEST_F(HostTest, SecondStartWithAFileSwitchesTheRunningHost)
{
    Lay({{kPlainFake, "plain.scr"}, {kNamedFake, "named.scr"}});
    std::unique_ptr<TestProgram> first;
    HWND host = StartHost(first, Quoted(folder_ / "plain.scr"));
    ASSERT_NE(host, nullptr);
    HWND area = AreaOf(host);
    HWND plain = WaitFor([&] { return FakePreviewIn(area); });
    ASSERT_NE(plain, nullptr);
    const HANDLE plainProcess = OpenProcess(SYNCHRONIZE, FALSE, ProcessOf(plain));

    TestProgram second(folder_ / "tevrin.exe", "named.scr", folder_.Path());
    const std::optional<DWORD> code = second.WaitForExit();
    ASSERT_TRUE(code);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(WaitFor([&] { return SelectedName(host) == kNamedFakeName; }), true)
        << "selected: " << SelectedName(host);
    EXPECT_EQ(WaitFor([&] { return fake_saver::CommandLines(folder_ / "named.log").size() == 1; }), true);
    EXPECT_EQ(fake_saver::CommandLines(folder_ / "named.log"),
              std::vector<std::string>{Quoted(folder_ / "named.scr") + " /p " + Number(area)});
    EXPECT_EQ(WaitFor([&] { return WaitForSingleObject(plainProcess, 0) == WAIT_OBJECT_0; }), true);
    CloseHandle(plainProcess);
    EXPECT_NE(WaitFor([&]() -> HWND {
                  HWND window = FakePreviewIn(area);
                  return window && ProcessOf(window) != ProcessOf(plain) ? window : nullptr;
              }),
              nullptr);
    EXPECT_EQ(ProcessesNamed("tevrin.exe").size(), 1u);
}

// Anything else handed over is refused: no saver, no second host.
TEST_F(HostTest, HandedOverDataIsChecked)
{
    Lay({{kPlainFake, "plain.scr"}});
    std::unique_ptr<TestProgram> first;
    HWND host = StartHost(first);
    ASSERT_NE(host, nullptr);
    const std::string text = folder_ / "text.scr";
    ASSERT_TRUE(folder_.Write("text.scr", "not a program"));
    const std::string relative = "plain.scr";
    const std::string inner = folder_ / "plain.scr" + std::string(1, '\0') + "junk";
    struct Sent {
        const char* what;
        ULONG_PTR tag;
        std::string data;
        LRESULT answer;
    };
    const Sent sent[] = {
        {"another tag", 7, folder_ / "plain.scr", FALSE},
        {"relative path", 0x54765246, relative, FALSE},
        {"terminator inside", 0x54765246, inner, FALSE},
        {"not a program", 0x54765246, text, TRUE},
    };
    for (const Sent& s : sent) {
        SCOPED_TRACE(s.what);
        COPYDATASTRUCT record = {s.tag, static_cast<DWORD>(s.data.size()), const_cast<char*>(s.data.data())};
        DWORD_PTR answer = 2;
        ASSERT_NE(SendMessageTimeoutA(host, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record), SMTO_ABORTIFHUNG,
                                      5000, &answer),
                  0);
        EXPECT_EQ(static_cast<LRESULT>(answer), s.answer);
    }
    EXPECT_EQ(WaitFor([&] { return StatusOf(host) == "\"text\" is not a screen saver."; }), true)
        << StatusOf(host);
    EXPECT_EQ(SelectedName(host), "(None)");
    EXPECT_EQ(fake_saver::CommandLines(folder_ / "plain.log"), std::vector<std::string>{});
    EXPECT_TRUE(first->Running());
}

// --- Its own previews ----------------------------------------------------------

// A saver named on the command line is selected and previewed in the area.
TEST_F(HostTest, FileArgumentSelectsAndPreviews)
{
    Lay({{kPlainFake, "plain.scr"}, {kNamedFake, "named.scr"}});
    std::unique_ptr<TestProgram> process;
    HWND host = StartHost(process, Quoted(folder_ / "plain.scr"));
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(SelectedName(host), "plain");
    HWND area = AreaOf(host);
    HWND preview = WaitFor([&] { return FakePreviewIn(area); });
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(fake_saver::CommandLines(folder_ / "plain.log"),
              std::vector<std::string>{Quoted(folder_ / "plain.scr") + " /p " + Number(area)});

    // Closing the host closes the preview, which ends its saver's run. (The
    // file is a change from the stored choice: the host asks, and No closes.)
    const HANDLE saver = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, ProcessOf(preview));
    ASSERT_NE(saver, nullptr);
    PostMessageA(host, WM_CLOSE, 0, 0);
    HWND box = WaitFor([&] { return FindProcessWindow(process->Id(), kDialogClass, "Tevrin", true); });
    ASSERT_NE(box, nullptr) << "no question before closing with a change";
    SetForegroundWindow(box);
    WaitFor([&] { return GetForegroundWindow() == box; });
    Press('N');
    EXPECT_EQ(WaitFor([&] { return WaitForSingleObject(saver, 0) == WAIT_OBJECT_0; }, kExitCapMs), true);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(saver, &code));
    EXPECT_EQ(code, 2u);
    CloseHandle(saver);
    const std::optional<DWORD> hostCode = process->WaitForExit();
    EXPECT_TRUE(hostCode);
    EXPECT_EQ(hostCode, 0u);
    EXPECT_EQ(ReadStored("SCRNSAVE.EXE").type, static_cast<DWORD>(REG_NONE)) << "No applied the change";
}

// A file named by a relative path is taken from where the host was started
// (the host works in the system folder afterwards).
TEST_F(HostTest, RelativeFileIsTakenFromWhereTheHostStarted)
{
    Lay({});
    ScratchFolder started("tevrin_started");
    ASSERT_TRUE(started.Made());
    ASSERT_TRUE(started.Copy(kNamedFake, "away.scr"));
    TestProgram process(folder_ / "tevrin.exe", "away.scr", started.Path());
    ASSERT_TRUE(process.Started());
    HWND host = WaitFor(HostWindow);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(WaitFor([&] { return SelectedName(host) == kNamedFakeName; }), true) << SelectedName(host);
    EXPECT_EQ(WaitFor([&] { return fake_saver::CommandLines(started / "away.log").size() == 1; }), true);
    EXPECT_EQ(fake_saver::CommandLines(started / "away.log"),
              std::vector<std::string>{Quoted(started / "away.scr") + " /p " + Number(AreaOf(host))});
}

// A saver file put where the system keeps them, while a test runs.
class PlacedSaver {
public:
    PlacedSaver(const std::string& from, const std::string& path) : path_(path)
    {
        placed_ = CopyFileA(from.c_str(), path.c_str(), FALSE) != 0;
    }
    ~PlacedSaver()
    {
        if (placed_)
            DeleteFileA(path_.c_str());
    }
    PlacedSaver(const PlacedSaver&) = delete;
    PlacedSaver& operator=(const PlacedSaver&) = delete;
    bool Placed() const { return placed_; }

private:
    std::string path_;
    bool placed_ = false;
};

std::string SystemFolder(UINT(WINAPI* call)(LPSTR, UINT))
{
    char folder[MAX_PATH] = {};
    const UINT length = call(folder, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(folder, length) : std::string();
}

// The savers of the Windows and the system directory are listed beside the
// host's own, wherever the host was started from.
TEST_F(HostTest, ListsSaversOfTheWindowsAndSystemDirectories)
{
    Lay({{kPlainFake, "own.scr"}});
    const PlacedSaver windows(kPlainFake, SystemFolder(GetWindowsDirectoryA) + "\\tevrin_test_windows.scr");
    const PlacedSaver system(kPlainFake, SystemFolder(GetSystemDirectoryA) + "\\tevrin_test_system.scr");
    ASSERT_TRUE(windows.Placed() && system.Placed());
    ScratchFolder started("tevrin_started");
    ASSERT_TRUE(started.Made());
    TestProgram process(folder_ / "tevrin.exe", "", started.Path());
    ASSERT_TRUE(process.Started());
    HWND host = WaitFor(HostWindow);
    ASSERT_NE(host, nullptr);
    const auto listed = [&](const char* name) {
        const std::vector<std::string> names = ListedNames(host);
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    EXPECT_EQ(WaitFor([&] { return listed("own") && listed("tevrin_test_windows") && listed("tevrin_test_system"); }),
              true);
}

// A plain start previews the stored choice at once.
TEST_F(HostTest, PlainStartPreviewsTheStoredChoice)
{
    Lay({{kPlainFake, "plain.scr"}});
    const std::string path = folder_ / "plain.scr";
    ASSERT_TRUE(saver_.Set(REG_SZ, path.c_str(), static_cast<DWORD>(path.size() + 1)));
    std::unique_ptr<TestProgram> process;
    HWND host = StartHost(process);
    ASSERT_NE(host, nullptr);
    HWND area = AreaOf(host);
    EXPECT_NE(WaitFor([&] { return FakePreviewIn(area); }), nullptr);
    EXPECT_EQ(WaitFor([&] { return NoteOf(area).empty(); }), true) << NoteOf(area);
    EXPECT_EQ(fake_saver::CommandLines(folder_ / "plain.log"),
              std::vector<std::string>{Quoted(path) + " /p " + Number(area)});
}

// The white pixels on the screen within a window: nothing of the area's
// line (white on black) shows through a preview that paints nothing of its
// own (under Wine, another program's preview is not drawn in the area).
std::size_t WhitePixelsIn(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    const ScreenPicture picture = TakeScreenPicture(rect);
    if (!picture.Taken())
        return static_cast<std::size_t>(-1);
    std::size_t white = 0;
    for (std::uint32_t pixel : picture.pixels)
        white += (pixel & 0xC0C0C0) == 0xC0C0C0 ? 1 : 0;
    return white;
}

// The age of a process, from its start.
DWORD AgeMs(HANDLE process)
{
    FILETIME created = {}, exited = {}, kernel = {}, user = {}, now = {};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        return 0;
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& time) {
        return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    return static_cast<DWORD>((ticks(now) - ticks(created)) / 10000);
}

// A saver that takes long to make its preview (it shows its demo first) is
// "starting", however long it takes; when its preview comes the line goes.
TEST_F(HostTest, LatePreviewIsStartingAndNeverPaintedOver)
{
    Lay({{kPlainFake, "late.scr"}});
    const HANDLE show = CreateEventA(nullptr, TRUE, FALSE, fake_saver::kShowEvent);
    ASSERT_NE(show, nullptr);
    ResetEvent(show);
    std::unique_ptr<TestProgram> process;
    HWND host = StartHost(process, Quoted(folder_ / "late.scr"));
    ASSERT_NE(host, nullptr);
    HWND area = AreaOf(host);
    EXPECT_EQ(WaitFor([&] { return NoteOf(area) == "Starting preview\xE2\x80\xA6"; }), true) << NoteOf(area);
    const std::vector<DWORD> late = ProcessesNamed("late.scr");
    ASSERT_EQ(late.size(), 1u);
    const HANDLE saver = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, late[0]);
    ASSERT_NE(saver, nullptr);
    // Past the moment when the area used to give up on it.
    ASSERT_EQ(WaitFor([&] { return AgeMs(saver) >= 6000; }, 20000), true);
    EXPECT_EQ(NoteOf(area), "Starting preview\xE2\x80\xA6");

    SetEvent(show);
    HWND preview = WaitFor([&] { return FakePreviewIn(area); });
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(WaitFor([&] { return NoteOf(area).empty(); }), true) << NoteOf(area);
    EXPECT_EQ(WaitFor([&] { return WhitePixelsIn(area) == 0; }), true) << WhitePixelsIn(area) << " white pixels";
    CloseHandle(saver);
    CloseHandle(show);
}

// The screensaver's preview comes after its demo, which covers the host
// first: once it is in the area, nothing of the line shows through it.
TEST_F(HostTest, PreviewAfterTheDemoShowsNoNote)
{
    Lay({{kVintrelle, "vintrelle.scr"}});
    Choose("vintrelle.scr");
    std::unique_ptr<TestProgram> process;
    HWND host = StartHost(process);
    ASSERT_NE(host, nullptr);
    HWND area = AreaOf(host);
    const DWORD saver = WaitFor([] {
        const std::vector<DWORD> savers = ProcessesNamed("vintrelle.scr");
        return savers.empty() ? DWORD{0} : savers[0];
    });
    ASSERT_NE(saver, 0u);
    ASSERT_TRUE(EndDemo(saver));
    ASSERT_NE(WaitFor([&] { return PreviewIn(area, kSaverClass, testbed::kPreviewTitle); }), nullptr);
    EXPECT_EQ(WaitFor([&] { return WhitePixelsIn(area) == 0; }), true) << WhitePixelsIn(area) << " white pixels";
}

struct NoteCase {
    const char* file;
    const char* note;
    bool keepsRunning;  // the saver runs on without a window
};

// A saver that ends without a preview leaves a line that says so; one that
// runs without making one says it is starting. The host keeps running.
TEST_F(HostTest, MissingPreviewLeavesANote)
{
    Lay({{kPlainFake, "crash.scr"}, {kPlainFake, "noview.scr"}});
    const NoteCase cases[] = {
        {"crash.scr", "This screen saver shows no preview.", false},
        {"noview.scr", "Starting preview\xE2\x80\xA6", true},
    };
    for (const NoteCase& c : cases) {
        SCOPED_TRACE(c.file);
        std::unique_ptr<TestProgram> process;
        HWND host = StartHost(process, Quoted(folder_ / c.file));
        ASSERT_NE(host, nullptr);
        HWND area = AreaOf(host);
        EXPECT_EQ(WaitFor([&] { return NoteOf(area) == c.note; }), true) << "the area says \"" << NoteOf(area) << '"';
        if (c.keepsRunning) {
            // Once the saver waits for messages it has made every window it makes.
            const std::vector<DWORD> savers = ProcessesNamed(c.file);
            ASSERT_EQ(savers.size(), 1u);
            const HANDLE saver = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, savers[0]);
            ASSERT_NE(saver, nullptr);
            EXPECT_EQ(WaitForInputIdle(saver, kWindowCapMs), 0u);
            CloseHandle(saver);
            PumpMessages(0);
        }
        EXPECT_EQ(ChildCount(area), 0);
        EXPECT_TRUE(process->Running());
        EndHosts();
    }
}

// A preview whose window will not close is ended when another is selected,
// and the selected one starts at once: the host does not wait for it.
TEST_F(HostTest, StubbornPreviewIsEndedWithoutWaiting)
{
    Lay({{kPlainFake, "stubborn.scr"}, {kPlainFake, "plain.scr"}});
    std::unique_ptr<TestProgram> process;
    HWND host = StartHost(process, Quoted(folder_ / "stubborn.scr"));
    ASSERT_NE(host, nullptr);
    HWND area = AreaOf(host);
    HWND stubborn = WaitFor([&] { return FakePreviewIn(area); });
    ASSERT_NE(stubborn, nullptr);
    const HANDLE stubbornProcess = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, ProcessOf(stubborn));
    ASSERT_NE(stubbornProcess, nullptr);

    ASSERT_TRUE(Select(host, "plain"));
    EXPECT_EQ(WaitFor([&] { return WaitForSingleObject(stubbornProcess, 0) == WAIT_OBJECT_0; }), true);
    HWND plain = WaitFor([&]() -> HWND {
        HWND window = FakePreviewIn(area);
        return window && window != stubborn ? window : nullptr;
    });
    ASSERT_NE(plain, nullptr);
    // The new saver started before the stubborn one was ended.
    const HANDLE plainProcess = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, ProcessOf(plain));
    ASSERT_NE(plainProcess, nullptr);
    FILETIME created = {}, unused = {}, ended = {};
    ASSERT_TRUE(GetProcessTimes(plainProcess, &created, &unused, &unused, &unused));
    ASSERT_TRUE(GetProcessTimes(stubbornProcess, &unused, &ended, &unused, &unused));
    EXPECT_LT(CompareFileTime(&created, &ended), 0) << "the host waited for the old preview to end";
    // Ended by the host, not closed by itself as a well-behaved preview is.
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(stubbornProcess, &code));
    EXPECT_EQ(code, 1u) << "the preview closed when told to: it was not stubborn";
    CloseHandle(plainProcess);
    CloseHandle(stubbornProcess);
    EXPECT_EQ(ChildCount(area), 1);
    EXPECT_TRUE(process->Running());
}

// --- The buttons -----------------------------------------------------------------

struct ButtonCase {
    const char* button;
    int id;
    const char* option;  // "%" stands for the main window's number
};

// Settings, Preview and Password, clicked, start the selected saver with
// their options (Password where the saver has a dialog to show: a router
// beside it).
TEST_F(HostTest, ButtonsStartTheSaverWithTheirOptions)
{
    Lay({{kPlainFake, "plain.scr"}, {kFakeRouter, "MPR.DLL"}});
    const std::string path = folder_ / "plain.scr";
    ASSERT_TRUE(saver_.Set(REG_SZ, path.c_str(), static_cast<DWORD>(path.size() + 1)));
    std::unique_ptr<TestProgram> process;
    HWND host = StartHost(process);
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(SelectedName(host), "plain");
    std::vector<std::string> expected = {Quoted(path) + " /p " + Number(AreaOf(host))};
    ASSERT_EQ(WaitFor([&] { return fake_saver::CommandLines(folder_ / "plain.log").size() == 1; }), true);
    const ButtonCase cases[] = {
        {"Settings", kSettingsButton, "/c:%"},
        {"Preview", kPreviewButton, "/s"},
        {"Password", kPasswordButton, "/a %"},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.button);
        std::string option = c.option;
        if (const std::size_t at = option.find('%'); at != std::string::npos)
            option.replace(at, 1, Number(host));
        expected.push_back(Quoted(path) + " " + option);
        ASSERT_TRUE(ClickOn(GetDlgItem(host, c.id)));
        EXPECT_EQ(WaitFor([&] { return fake_saver::CommandLines(folder_ / "plain.log").size() == expected.size(); }),
                  true);
    }
    EXPECT_EQ(fake_saver::CommandLines(folder_ / "plain.log"), expected);
}

struct PasswordCase {
    const char* what;
    const char* router;  // what lies beside the saver as MPR.DLL ("": nothing)
    bool offered;
};

// "Password..." is offered where the saver's password option has a dialog to
// show: a change-password router that exports its function, looked for
// where the saver looks. Elsewhere (Wine's own router is a stub) it is
// grey, and its tooltip says why.
TEST_F(HostTest, PasswordIsOfferedOnlyWithADialogToShow)
{
    const std::string notARouter = BesideProgram("fake_saver.scr");  // a program without the export
    const PasswordCase cases[] = {
        {"no router beside it", "", false},
        {"a router beside it", "router", true},
        {"a program without the export", "program", false},
    };
    for (const PasswordCase& c : cases) {
        SCOPED_TRACE(c.what);
        Lay({{kPlainFake, "plain.scr"}});
        DeleteFileA((folder_ / "MPR.DLL").c_str());
        if (*c.router) {
            ASSERT_TRUE(folder_.Copy(std::string(c.router) == "router" ? kFakeRouter : notARouter, "MPR.DLL"));
        }
        Choose("plain.scr");
        std::unique_ptr<TestProgram> process;
        HWND host = StartHost(process);
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(Enabled(host, kPasswordButton), c.offered);
        EXPECT_TRUE(Enabled(host, kSettingsButton));
        if (!c.offered) {
            // The pointer rests on the grey button: the tooltip comes.
            RECT button = {};
            GetWindowRect(GetDlgItem(host, kPasswordButton), &button);
            ASSERT_TRUE(Front(host));
            ASSERT_TRUE(SettleCursor({(button.left + button.right) / 2, (button.top + button.bottom) / 2}));
            HWND tip = WaitFor([&] { return FindProcessWindow(process->Id(), TOOLTIPS_CLASSA, nullptr, true); });
            ASSERT_NE(tip, nullptr) << "no tooltip";
            EXPECT_EQ(WideTextOf(tip), "This system has no password dialog for screen savers.");
            SettleCursor({0, 0});
        }
        EndHosts();
    }
}

// One settings session at a time: Settings pressed again while the saver's
// settings are open (quickly, before they show) starts no second one; once
// they have closed, it starts the next.
TEST_F(HostTest, OneSettingsSessionAtATime)
{
    Lay({{kPlainFake, "plain.scr"}});
    Choose("plain.scr");
    // The fake's settings stay open until told.
    ASSERT_TRUE(SetEnvironmentVariableA(fake_saver::kHoldVariable, "1"));
    const HANDLE quit = CreateEventA(nullptr, TRUE, FALSE, fake_saver::kQuitEvent);
    ASSERT_NE(quit, nullptr);
    ResetEvent(quit);
    std::unique_ptr<TestProgram> process;
    HWND host = StartHost(process);
    SetEnvironmentVariableA(fake_saver::kHoldVariable, nullptr);
    ASSERT_NE(host, nullptr);
    const auto settingsStarts = [&] {
        std::size_t count = 0;
        for (const std::string& line : fake_saver::ArgumentLines(folder_ / "plain.log"))
            count += line.rfind("/c:", 0) == 0 ? 1 : 0;
        return count;
    };
    ASSERT_TRUE(Front(host));
    Press('T', VK_MENU);
    Press('T', VK_MENU);
    EXPECT_EQ(WaitFor([&] { return settingsStarts() >= 1; }), true);
    DWORD_PTR answer = 0;
    ASSERT_NE(SendMessageTimeoutA(host, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer), 0);  // both keys handled
    EXPECT_FALSE(PumpMessagesUntil([&] { return settingsStarts() > 1; }, kStaysMs)) << "a second session started";

    // The session ends; the next press opens a new one.
    SetEvent(quit);
    EXPECT_EQ(WaitFor([] { return ProcessesNamed("plain.scr").size() <= 1; }), true);  // the preview's alone
    ASSERT_TRUE(Front(host));
    Press('T', VK_MENU);
    EXPECT_EQ(WaitFor([&] { return settingsStarts() == 2; }), true) << settingsStarts();
    CloseHandle(quit);
}

// The screensaver's settings sheet, opened from the host, is owned by it.
TEST_F(HostTest, SettingsSheetIsOwnedByTheHost)
{
    Lay({{kVintrelle, "vintrelle.scr"}});
    const std::string path = folder_ / "vintrelle.scr";
    ASSERT_TRUE(saver_.Set(REG_SZ, path.c_str(), static_cast<DWORD>(path.size() + 1)));
    std::unique_ptr<TestProgram> process;
    // Started as a saver's "/p Tevrin" starts it: no preview (and no demo) of
    // its own.
    HWND host = StartHost(process, "tevrin", true);
    ASSERT_NE(host, nullptr);
    const std::vector<DWORD> before = ProcessesNamed("vintrelle.scr");
    ASSERT_TRUE(ClickOn(GetDlgItem(host, kSettingsButton)));
    const DWORD settings = WaitFor([&]() -> DWORD {
        for (DWORD id : ProcessesNamed("vintrelle.scr")) {
            if (std::find(before.begin(), before.end(), id) == before.end())
                return id;
        }
        return 0;
    });
    ASSERT_NE(settings, 0u);
    const HANDLE settingsProcess = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, settings);
    ASSERT_TRUE(EndDemo(settings));
    HWND sheet = WaitFor([&] { return FindProcessWindow(settings, kDialogClass, kSheetTitle, true); });
    ASSERT_NE(sheet, nullptr);
    bool ownedByHost = false;
    for (HWND owner = GetWindow(sheet, GW_OWNER); owner; owner = GetWindow(owner, GW_OWNER))
        ownedByHost = ownedByHost || owner == host;
    EXPECT_TRUE(ownedByHost);
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    PostMessageA(sheet, WM_NULL, 0, 0);
    if (settingsProcess) {
        if (WaitFor([&] { return WaitForSingleObject(settingsProcess, 0) == WAIT_OBJECT_0; }, kExitCapMs) == false)
            TerminateProcess(settingsProcess, 0xDEAD);
        CloseHandle(settingsProcess);
    }
}

// A saver that cannot be started is said in the window's line.
TEST_F(HostTest, FailedStartIsSaid)
{
    Lay({{kPlainFake, "plain.scr"}});
    std::unique_ptr<TestProgram> process;
    HWND host = StartHost(process, Quoted(folder_ / "plain.scr"));
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(ListFilled(host, 2));
    // The file goes after it was listed.
    EXPECT_EQ(WaitFor([&] { return FakePreviewIn(AreaOf(host)) != nullptr; }), true);
    ASSERT_TRUE(MoveFileA((folder_ / "plain.scr").c_str(), (folder_ / "moved.scr").c_str()));
    ASSERT_TRUE(ClickOn(GetDlgItem(host, kPreviewButton)));
    EXPECT_EQ(WaitFor([&] { return StatusOf(host) == "Could not start \"plain\" (error 2)."; }), true)
        << StatusOf(host);
}

// --- Apply, OK, Cancel ---------------------------------------------------------------

// Records the setting-change notices that reach a window of the test.
std::vector<std::string> g_notices;
LRESULT CALLBACK NoticeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETTINGCHANGE)
        g_notices.push_back(lParam ? reinterpret_cast<const char*>(lParam) : "(null)");
    return DefWindowProcA(window, message, wParam, lParam);
}

// Apply, enabled by a change, writes the choice, the wait and the password
// setting as the system stores them, says so, tells every window, and a
// second start shows them.
TEST_F(HostTest, ApplyWritesTheValuesAndASecondStartShowsThem)
{
    Lay({{kPlainFake, "plain.scr"}, {kNamedFake, "named.scr"}});
    WNDCLASSA noticeClass = {};
    noticeClass.lpfnWndProc = NoticeProc;
    noticeClass.hInstance = GetModuleHandleA(nullptr);
    noticeClass.lpszClassName = "HostTestNotices";
    ASSERT_NE(RegisterClassA(&noticeClass), 0);
    HWND listener = CreateWindowExA(0, "HostTestNotices", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                    GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(listener, nullptr);

    std::unique_ptr<TestProgram> process;
    HWND host = StartHost(process);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(SelectedName(host), "(None)");
    EXPECT_FALSE(Enabled(host, kApplyButton));
    EXPECT_TRUE(Enabled(host, IDOK)) << "OK is always there";
    ASSERT_TRUE(Select(host, "plain"));
    EXPECT_EQ(WaitFor([&] { return Enabled(host, kApplyButton); }), true);
    ASSERT_TRUE(TypeMinutes(host, "7"));
    ASSERT_TRUE(Front(host));
    Press('R', VK_MENU);  // the password check box
    ASSERT_EQ(WaitFor([&] { return SendMessageA(GetDlgItem(host, kSecureCheck), BM_GETCHECK, 0, 0) == BST_CHECKED; }),
              true);
    g_notices.clear();
    Press('A', VK_MENU);

    const std::string path = folder_ / "plain.scr";
    EXPECT_EQ(WaitFor([&] { return ReadStored("SCRNSAVE.EXE") == StoredValue{REG_SZ, path}; }), true);
    const std::pair<const char*, StoredValue> expected[] = {
        {"SCRNSAVE.EXE", {REG_SZ, path}},
        {"ScreenSaveTimeOut", {REG_SZ, "420"}},
        {"ScreenSaverIsSecure", {REG_SZ, "1"}},
        {"ScreenSaveActive", {REG_SZ, "1"}},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(ReadStored(name), value) << name;
    EXPECT_EQ(WaitFor([&] { return StatusOf(host) == "The settings were applied."; }), true) << StatusOf(host);
    EXPECT_FALSE(Enabled(host, kApplyButton)) << "nothing left to apply";
    EXPECT_TRUE(Enabled(host, IDOK));
    EXPECT_EQ(WaitFor([&] { return std::find(g_notices.begin(), g_notices.end(), "Windows") != g_notices.end(); }),
              true)
        << "no setting-change notice for \"Windows\"";
    // The line is old news with the next change, which Apply follows.
    Press('R', VK_MENU);
    EXPECT_EQ(WaitFor([&] { return StatusOf(host).empty() && Enabled(host, kApplyButton); }), true) << StatusOf(host);

    EndHosts();
    host = StartHost(process);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(SelectedName(host), "plain");
    EXPECT_EQ(TextOf(GetDlgItem(host, kMinutesEdit)), "7");
    EXPECT_EQ(SendMessageA(GetDlgItem(host, kSecureCheck), BM_GETCHECK, 0, 0), BST_CHECKED);
    DestroyWindow(listener);
}

// "(None)" turns the saver off as the system does: no SCRNSAVE.EXE and
// ScreenSaveActive 0.
TEST_F(HostTest, NoneTurnsTheSaverOff)
{
    Lay({{kPlainFake, "plain.scr"}});
    const std::string path = folder_ / "plain.scr";
    ASSERT_TRUE(saver_.Set(REG_SZ, path.c_str(), static_cast<DWORD>(path.size() + 1)));
    std::unique_ptr<TestProgram> process;
    HWND host = StartHost(process);
    ASSERT_NE(host, nullptr);
    HWND area = AreaOf(host);
    HWND preview = WaitFor([&] { return FakePreviewIn(area); });
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(Select(host, "(None)"));
    EXPECT_EQ(WaitFor([&] { return ChildCount(area) == 0 && NoteOf(area) == "No screen saver is chosen."; }), true);
    EXPECT_FALSE(Enabled(host, kSettingsButton));
    // Without a saver there is no wait and no password to ask for: the row
    // is grey, and its letter leads nowhere.
    for (int id : {kWaitLabel, kMinutesEdit, kMinutesSpin, kMinutesLabel, kSecureCheck})
        EXPECT_FALSE(Enabled(host, id)) << "control " << id;
    Press('W', VK_MENU);
    EXPECT_FALSE(PumpMessagesUntil([&] { return FocusOf(host) == GetDlgItem(host, kMinutesEdit); }, kStaysMs))
        << "the grey box took the focus";
    Press('A', VK_MENU);
    // The system's own record may write ScreenSaveActive first: both are waited for.
    EXPECT_EQ(WaitFor([&] {
                  return ReadStored("ScreenSaveActive") == StoredValue{REG_SZ, "0"} &&
                         ReadStored("SCRNSAVE.EXE").type == REG_NONE;
              }),
              true)
        << "ScreenSaveActive " << ReadStored("ScreenSaveActive").text << ", SCRNSAVE.EXE "
        << ReadStored("SCRNSAVE.EXE").text;
    EndHosts();
    host = StartHost(process);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(SelectedName(host), "(None)");
    EXPECT_FALSE(Enabled(host, kMinutesEdit));
    ASSERT_TRUE(Select(host, "plain"));
    EXPECT_EQ(WaitFor([&] { return Enabled(host, kMinutesEdit) && Enabled(host, kSecureCheck); }), true);
}

// A stored choice whose file has gone is named in the area, and nothing is
// selected. Apply then writes the wait and keeps the stored choice.
TEST_F(HostTest, ApplyWithoutSelectionKeepsTheStoredChoice)
{
    Lay({{kPlainFake, "plain.scr"}});
    const std::string gone = folder_ / "gone.scr";
    ASSERT_TRUE(saver_.Set(REG_SZ, gone.c_str(), static_cast<DWORD>(gone.size() + 1)));
    std::unique_ptr<TestProgram> process;
    HWND host = StartHost(process);
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(SelectedName(host), "(no selection)");
    EXPECT_EQ(NoteOf(AreaOf(host)), "The chosen screen saver (gone.scr) was not found.");
    ASSERT_TRUE(TypeMinutes(host, "3"));
    Press('A', VK_MENU);

    EXPECT_EQ(WaitFor([&] { return ReadStored("ScreenSaveTimeOut") == StoredValue{REG_SZ, "180"}; }), true);
    EXPECT_EQ(ReadStored("SCRNSAVE.EXE"), (StoredValue{REG_SZ, gone}));
    EXPECT_EQ(ReadStored("ScreenSaverIsSecure"), (StoredValue{REG_SZ, "0"}));
}

// Minutes out of range are said, not changed into another number, and
// cannot be applied; the spin control stays within the range.
TEST_F(HostTest, MinutesOutOfRangeAreSaid)
{
    Lay({{kPlainFake, "plain.scr"}});
    Choose("plain.scr");
    std::unique_ptr<TestProgram> process;
    HWND host = StartHost(process);
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(TypeMinutes(host, "0"));
    EXPECT_EQ(WaitFor([&] { return StatusOf(host) == "Enter a number of minutes from 1 to 9999."; }), true)
        << StatusOf(host);
    EXPECT_FALSE(Enabled(host, kApplyButton));
    EXPECT_EQ(TextOf(GetDlgItem(host, kMinutesEdit)), "0");
    Press('A', VK_MENU);
    ASSERT_TRUE(TypeMinutes(host, "12"));
    EXPECT_EQ(WaitFor([&] { return StatusOf(host).empty(); }), true) << StatusOf(host);
    EXPECT_TRUE(Enabled(host, kApplyButton));
    EXPECT_EQ(ReadStored("ScreenSaveTimeOut").type, static_cast<DWORD>(REG_NONE)) << "the 0 was applied";
    // The spin control's range.
    HWND spin = GetDlgItem(host, kMinutesSpin);
    DWORD range = static_cast<DWORD>(SendMessageA(spin, UDM_GETRANGE, 0, 0));
    EXPECT_EQ(HIWORD(range), 1u);
    EXPECT_EQ(LOWORD(range), 9999u);
    ASSERT_TRUE(Front(host));
    ASSERT_TRUE(FocusByMnemonic(host, 'W', kMinutesEdit));
    Press(VK_UP);
    EXPECT_EQ(WaitFor([&] { return TextOf(GetDlgItem(host, kMinutesEdit)) == "13"; }), true)
        << TextOf(GetDlgItem(host, kMinutesEdit));
    EndHosts();
}

struct CloseCase {
    const char* what;
    const char* typed;    // the minutes typed first ("": none)
    WORD key;             // what the user does then: a key
    bool viaClose;        // ... after closing the window, else in the window
    bool closes;
    const char* timeout;  // ScreenSaveTimeOut afterwards ("" for none)
    const char* status;   // the status line when the window stays
};

// OK is always there: it applies what changed and closes; Cancel closes
// without applying; closing the window with changes asks. Minutes that are
// no number keep the window, and say so.
TEST_F(HostTest, ClosingWithAndWithoutChanges)
{
    Lay({{kPlainFake, "plain.scr"}});
    Choose("plain.scr");
    constexpr char kSayMinutes[] = "Enter a number of minutes from 1 to 9999.";
    const CloseCase cases[] = {
        {"close, Yes", "8", VK_RETURN, true, true, "480", ""},
        {"close, No", "8", 'N', true, true, "", ""},
        {"close, Cancel", "8", VK_ESCAPE, true, false, "", ""},
        {"close, Yes with no number", "0", VK_RETURN, true, false, "", kSayMinutes},
        {"OK", "8", VK_RETURN, false, true, "480", ""},
        {"OK with nothing changed", "", VK_RETURN, false, true, "", ""},
        {"OK with no number", "0", VK_RETURN, false, false, "", kSayMinutes},
        {"Cancel", "8", VK_ESCAPE, false, true, "", ""},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.what);
        timeout_.Remove();
        std::unique_ptr<TestProgram> process;
        HWND host = StartHost(process);
        ASSERT_NE(host, nullptr);
        if (*c.typed) {
            ASSERT_TRUE(TypeMinutes(host, c.typed));
        }
        if (c.viaClose) {
            PostMessageA(host, WM_CLOSE, 0, 0);
            HWND box = WaitFor([&] { return FindProcessWindow(process->Id(), kDialogClass, "Tevrin", true); });
            ASSERT_NE(box, nullptr);
            SetForegroundWindow(box);
            ASSERT_EQ(WaitFor([&] { return GetForegroundWindow() == box; }), true);
        } else {
            // Away from the edit, so that Enter is the window's.
            ASSERT_TRUE(FocusByMnemonic(host, 'S', kSaverList));
        }
        Press(c.key);
        if (c.closes) {
            const std::optional<DWORD> code = process->WaitForExit();
            EXPECT_TRUE(code);
        } else {
            EXPECT_EQ(WaitFor([&] { return FindProcessWindow(process->Id(), kDialogClass, "Tevrin", true) == nullptr; }),
                      true);
            EXPECT_EQ(WaitFor([&] { return StatusOf(host) == c.status; }), true) << StatusOf(host);
            EXPECT_TRUE(process->Running());
            EXPECT_TRUE(IsWindowVisible(host));
        }
        const StoredValue timeout = ReadStored("ScreenSaveTimeOut");
        EXPECT_EQ(timeout.type == REG_NONE ? "" : timeout.text, c.timeout);
        if (process->Running()) {
            ASSERT_TRUE(TypeMinutes(host, "15"));
            PostMessageA(host, WM_CLOSE, 0, 0);
            const std::optional<DWORD> code = process->WaitForExit();
            EXPECT_TRUE(code);
        }
    }
}

// --- Layout -------------------------------------------------------------------------

// The system's measures at some dots per inch, as the host asks for them
// (the test itself runs at the dots per inch it started with).
struct Measures {
    UINT dpi;
    LOGFONTA font = {};
    int edge = 0;
    int scrollWidth = 0;
    int checkWidth = 0;
};

Measures MeasuresAt(UINT dpi)
{
    Measures measures{dpi};
    const HMODULE user = GetModuleHandleA("user32.dll");
    using ParametersForDpi = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
    using MetricForDpi = int(WINAPI*)(int, UINT);
    const auto parameters = reinterpret_cast<ParametersForDpi>(
        reinterpret_cast<void*>(GetProcAddress(user, "SystemParametersInfoForDpi")));
    const auto metric =
        reinterpret_cast<MetricForDpi>(reinterpret_cast<void*>(GetProcAddress(user, "GetSystemMetricsForDpi")));
    NONCLIENTMETRICSW wide = {};
    wide.cbSize = sizeof wide;
    if (parameters && metric && parameters(SPI_GETNONCLIENTMETRICS, sizeof wide, &wide, 0, dpi)) {
        measures.font.lfHeight = wide.lfMessageFont.lfHeight;
        measures.font.lfWeight = wide.lfMessageFont.lfWeight;
        measures.font.lfCharSet = wide.lfMessageFont.lfCharSet;
        WideCharToMultiByte(CP_ACP, 0, wide.lfMessageFont.lfFaceName, -1, measures.font.lfFaceName, LF_FACESIZE,
                            nullptr, nullptr);
        measures.edge = metric(SM_CXEDGE, dpi);
        measures.scrollWidth = metric(SM_CXVSCROLL, dpi);
        measures.checkWidth = metric(SM_CXMENUCHECK, dpi);
    }
    return measures;
}

// The size a text takes in the dialog font at those measures (mnemonic marks left out).
SIZE TextSize(const Measures& measures, const std::string& text)
{
    HFONT font = CreateFontIndirectA(&measures.font);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, font);
    RECT rect = {0, 0, 0, 0};
    DrawTextA(dc, text.empty() ? "M" : text.c_str(), -1, &rect, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(font);
    return {text.empty() ? 0 : rect.right - rect.left, rect.bottom - rect.top};
}

RECT ClientRectIn(HWND parent, HWND control)
{
    RECT rect = {};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

class HostLayoutTest : public HostTest, public testing::WithParamInterface<UINT> {
protected:
    // The desktop's dots per inch as Wine reads them at each program's start.
    KeptRegistryValue logPixels_{kDesktopKey, "LogPixels"};
};

// At 96, 120 and 144 dots per inch (100, 125 and 150 %) every text fits
// its control (labels, buttons, the check box beside its box, every saver's
// name beside the list's arrow), no control overlaps another or leaves the
// window, and the monitor picture with its preview area grows in
// proportion. The window's picture lands among the test's screenshots.
TEST_P(HostLayoutTest, EverythingFitsAtEachSize)
{
    const UINT dpi = GetParam();
    ASSERT_TRUE(logPixels_.SetNumber(dpi));
    const Measures measures = MeasuresAt(dpi);
    ASSERT_NE(measures.font.lfHeight, 0) << "no measures at " << dpi << " dots per inch";
    Lay({{kVintrelle, "vintrelle.scr"}, {kPlainFake, "plain.scr"}});
    Choose("plain.scr");
    std::unique_ptr<TestProgram> process;
    HWND host = StartHost(process);
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(ListFilled(host, 3));

    struct Room {
        int id;
        int taken;  // what the control's own parts take besides the text
    };
    const int edge = measures.edge;
    const Room rooms[] = {
        {kSettingsButton, 2 * edge}, {kPreviewButton, 2 * edge},  {kPasswordButton, 2 * edge},
        {kApplyButton, 2 * edge},    {IDOK, 2 * edge},             {IDCANCEL, 2 * edge},
        {kWaitLabel, 0},             {kMinutesLabel, 0},           {kSaverLabel, 0},
        {kSecureCheck, measures.checkWidth + edge},
    };
    for (const Room& room : rooms) {
        HWND control = GetDlgItem(host, room.id);
        const std::string text = WideTextOf(control);
        SCOPED_TRACE(text);
        RECT client = {};
        GetClientRect(control, &client);
        const SIZE size = TextSize(measures, text);
        EXPECT_GE(client.right - room.taken, size.cx);
        EXPECT_GE(client.bottom, size.cy);
    }
    HWND list = GetDlgItem(host, kSaverList);
    RECT listRect = {};
    GetClientRect(list, &listRect);
    const int room = listRect.right - measures.scrollWidth - 2 * edge;
    for (const std::string& name : ListedNames(host)) {
        SCOPED_TRACE(name);
        EXPECT_GE(room, TextSize(measures, name).cx);
    }

    // Inside the window, and apart.
    RECT client = {};
    GetClientRect(host, &client);
    std::vector<std::pair<int, RECT>> placed;
    for (HWND child = GetWindow(host, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child))
            continue;
        RECT rect = ClientRectIn(host, child);
        if (child == list)
            rect.bottom = rect.top + (listRect.bottom - listRect.top);  // the closed list, not its drop
        const int id = GetDlgCtrlID(child);
        EXPECT_TRUE(rect.left >= 0 && rect.top >= 0 && rect.right <= client.right && rect.bottom <= client.bottom)
            << "control " << id << " leaves the window";
        for (const auto& [other, otherRect] : placed) {
            // The arrows sit on the border of their box, as they are made to.
            if ((id == kMinutesSpin && other == kMinutesEdit) || (id == kMinutesEdit && other == kMinutesSpin))
                continue;
            RECT common = {};
            EXPECT_FALSE(IntersectRect(&common, &rect, &otherRect)) << "controls " << id << " and " << other;
        }
        placed.push_back({id, rect});
    }
    // The preview area: the monitor picture's screen (153 x 113 at 96).
    RECT area = {};
    GetClientRect(AreaOf(host), &area);
    EXPECT_NEAR(area.right, MulDiv(153, static_cast<int>(dpi), 96), 1);
    EXPECT_NEAR(area.bottom, MulDiv(113, static_cast<int>(dpi), 96), 1);

    char directory[MAX_PATH] = {};
    if (GetEnvironmentVariableA("VINTRELLE_SCREENSHOT_DIR", directory, MAX_PATH) > 0) {
        // Once its preview is in and the window has painted.
        WaitFor([&] { return FakePreviewIn(AreaOf(host)) != nullptr; });
        RedrawWindow(host, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        PumpMessages(kPollMs);
        const std::string file = std::string(directory) + "\\tevrin_" + std::to_string(dpi) + ".png";
        EXPECT_TRUE(TakeWindowScreenPicture(host).SavePng(file));
    }
}

INSTANTIATE_TEST_SUITE_P(Dpi, HostLayoutTest, testing::Values(96u, 120u, 144u),
                         [](const testing::TestParamInfo<UINT>& info) { return std::to_string(info.param); });

}  // namespace
