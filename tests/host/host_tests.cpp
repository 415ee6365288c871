// The preview host, tevrin.exe, as a process of its own, with real savers:
// the screensaver program and fake savers that record their command lines.
// Each test lays out a fresh folder (the host lists the savers beside it),
// drives the host's controls the way their own notifications do, and reads
// back windows, processes, logs and registry values.
#include "support/registry_value.h"
#include "support/win32_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr char kHostClass[] = "tevrin";
constexpr char kAreaClass[] = "TevrinPreviewArea";
constexpr char kSaverClass[] = "QoScreenSaverClass";
constexpr char kSaverPreviewTitle[] = "SaverPreview";
constexpr char kFakeClass[] = "FakeSaverPreview";
constexpr char kFakeTitle[] = "FakePreview";
constexpr char kEffectClass[] = "OpenGL";
constexpr char kEffectTitle[] = "Tobren's Vintrelle Screen Saver";
constexpr char kSheetTitle[] = "Screen Saver Properties";
constexpr char kVintrelleName[] = "Tobren's Vintrelle Screen Saver";
constexpr char kNamedFakeName[] = "Fake Saver With A Name";
constexpr char kDesktopKey[] = "Control Panel\\Desktop";

// The host's controls.
constexpr int kSaverList = 101;
constexpr int kSettingsButton = 102;
constexpr int kPreviewButton = 103;
constexpr int kMinutesEdit = 104;
constexpr int kSecureCheck = 106;
constexpr int kPasswordButton = 107;
constexpr int kApplyButton = 108;

// Bounds for conditions, never speed checks: a cold Wine start and the
// saver's first GL frame are slow on a loaded machine.
constexpr DWORD kWindowCapMs = 30000;
constexpr DWORD kExitCapMs = 15000;
constexpr DWORD kKeyHoldMs = 300;
constexpr DWORD kPollMs = 20;

// Built files: the host and the screensaver two folders up, the fakes here.
const std::string kTevrin = BesideProgram("..\\..\\host\\tevrin.exe");
const std::string kVintrelle = BesideProgram("..\\..\\vintrelle.scr");
const std::string kPlainFake = BesideProgram("fake_saver.scr");
const std::string kNamedFake = BesideProgram("named_saver.scr");

std::string FullPath(const std::string& path)
{
    char full[MAX_PATH] = {};
    const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return std::string(full, length);
}

std::string Number(HWND window)
{
    return std::to_string(static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
}

std::string TextOf(HWND window)
{
    char text[256] = {};
    DWORD_PTR length = 0;
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                        &length);
    return text;
}

std::string ReadFileText(const std::string& path)
{
    std::string text;
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return text;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        text.append(buffer, read);
    CloseHandle(file);
    return text;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Pumps this thread's messages until `condition` gives something, at most
// `capMs`; what it gave last.
template <typename Condition>
auto WaitFor(Condition condition, DWORD capMs = kWindowCapMs) -> decltype(condition())
{
    const DWORD start = GetTickCount();
    for (;;) {
        auto value = condition();
        if (value || GetTickCount() - start >= capMs)
            return value;
        PumpMessages(kPollMs);
    }
}

// The processes running from a file of that name (any case).
std::vector<DWORD> ProcessesNamed(const char* file)
{
    std::vector<DWORD> found;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        if (lstrcmpiA(entry.szExeFile, file) == 0)
            found.push_back(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return found;
}

// A fresh folder under the temporary directory, emptied and removed again.
class Folder {
public:
    explicit Folder(const char* tag)
    {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        // Process numbers come back; a folder left by an earlier run must
        // not be taken over.
        for (int attempt = 0; attempt < 100 && !made_; ++attempt) {
            path_ = FullPath(std::string(temp) + "tevrin_" + tag + "_" + std::to_string(GetCurrentProcessId()) + "_" +
                             std::to_string(attempt));
            made_ = CreateDirectoryA(path_.c_str(), nullptr) != 0;
        }
    }
    ~Folder()
    {
        WIN32_FIND_DATAA found = {};
        const HANDLE search = FindFirstFileA((path_ + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                DeleteFileA((path_ + "\\" + found.cFileName).c_str());
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        RemoveDirectoryA(path_.c_str());
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    bool Made() const { return made_; }
    const std::string& Path() const { return path_; }
    std::string operator/(const char* name) const { return path_ + "\\" + name; }
    bool Copy(const std::string& from, const char* name) const
    {
        return CopyFileA(from.c_str(), (*this / name).c_str(), FALSE) != 0;
    }
    bool Write(const char* name, const std::string& bytes) const
    {
        const HANDLE file =
            CreateFileA((*this / name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        DWORD written = 0;
        const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0;
        CloseHandle(file);
        return ok && written == bytes.size();
    }

private:
    std::string path_;
    bool made_ = false;
};

// A program started by the test; ended on the way out if it still runs.
class Process {
public:
    Process(const std::string& program, const std::string& arguments, const std::string& directory)
    {
        std::string line = "\"" + program + "\"";
        if (!arguments.empty())
            line += " " + arguments;
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        started_ = CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  directory.c_str(), &startup, &info_) != 0;
    }
    ~Process()
    {
        if (!started_)
            return;
        // A host is closed as the user closes it, so that it ends its
        // preview; only then is anything left ended by force.
        if (HWND host = FindProcessWindow(info_.dwProcessId, kHostClass, nullptr)) {
            PostMessageA(host, WM_CLOSE, 0, 0);
            WaitFor([&] { return !Running(); }, kExitCapMs);
        }
        if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(info_.hProcess, 0xDEAD);
            WaitForSingleObject(info_.hProcess, kExitCapMs);
        }
        CloseHandle(info_.hThread);
        CloseHandle(info_.hProcess);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Started() const { return started_; }
    DWORD Id() const { return info_.dwProcessId; }
    bool Running() const { return started_ && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }
    // True with the exit code once the process has ended within the cap.
    bool WaitForExit(DWORD& code) const
    {
        if (!started_ || WaitFor([&] { return !Running(); }, kExitCapMs) == false)
            return false;
        return GetExitCodeProcess(info_.hProcess, &code) != 0;
    }

private:
    PROCESS_INFORMATION info_ = {};
    bool started_ = false;
};

// The host's main window, once it is visible.
HWND HostWindow()
{
    HWND host = FindWindowA(kHostClass, nullptr);
    return host && IsWindowVisible(host) ? host : nullptr;
}

HWND AreaOf(HWND host)
{
    return GetWindow(host, GW_CHILD);
}

// A visible window of that class and title inside the area.
HWND PreviewIn(HWND area, const char* className, const char* title)
{
    HWND preview = FindWindowExA(area, nullptr, className, title);
    return preview && IsWindowVisible(preview) ? preview : nullptr;
}

int ChildCount(HWND parent)
{
    int count = 0;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        ++count;
    return count;
}

// An item of the list. Asked in the wide form: across processes Wine hands
// the narrow form's text over in the wrong form.
std::string ListItem(HWND list, LRESULT index)
{
    wchar_t wide[256] = {};
    if (SendMessageW(list, CB_GETLBTEXTLEN, index, 0) >= 256 ||
        SendMessageW(list, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(wide)) < 0)
        return "(unreadable)";
    char text[512] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    return text;
}

std::vector<std::string> ListedNames(HWND host)
{
    std::vector<std::string> names;
    HWND list = GetDlgItem(host, kSaverList);
    const LRESULT count = SendMessageA(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        names.push_back(ListItem(list, i));
    return names;
}

std::string SelectedName(HWND host)
{
    HWND list = GetDlgItem(host, kSaverList);
    const LRESULT index = SendMessageA(list, CB_GETCURSEL, 0, 0);
    return index < 0 ? "(none)" : ListItem(list, index);
}

// What a click on a button of the host sends it.
void Click(HWND host, int id)
{
    PostMessageA(host, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(host, id)));
}

// Selects the saver of that name as the user does: the list's selection
// changes and the list tells the host.
bool Select(HWND host, const std::string& name)
{
    HWND list = GetDlgItem(host, kSaverList);
    wchar_t wide[256] = {};
    MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, wide, 256);
    const LRESULT index = SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(wide));
    if (index < 0)
        return false;
    SendMessageA(list, CB_SETCURSEL, index, 0);
    PostMessageA(host, WM_COMMAND, MAKEWPARAM(kSaverList, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    return true;
}

// Ends the demo with which every run of the screensaver begins: Escape, held
// as a hand holds it, once the effect window is shown and has the focus.
bool EndDemo(DWORD process)
{
    const HWND effect = WaitFor([&]() -> HWND {
        HWND window = FindProcessWindow(process, kEffectClass, kEffectTitle, true);
        GUITHREADINFO gui = {};
        gui.cbSize = sizeof gui;
        if (window && GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &gui) && gui.hwndFocus == window)
            return window;
        return nullptr;
    });
    if (!effect)
        return false;
    SetForegroundWindow(effect);
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = VK_ESCAPE;
    const bool down = SendInput(1, &input, sizeof input) == 1;
    PumpMessages(kKeyHoldMs);
    input.ki.dwFlags = KEYEVENTF_KEYUP;
    const bool up = SendInput(1, &input, sizeof input) == 1;
    return down && up && WaitFor([&] { return FindProcessWindow(process, kEffectClass, kEffectTitle) == nullptr; });
}

// Ends every host that runs, whoever started it.
void EndHosts()
{
    while (HWND host = FindWindowA(kHostClass, nullptr)) {
        const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, ProcessOf(host));
        PostMessageA(host, WM_CLOSE, 0, 0);
        if (process) {
            if (WaitForSingleObject(process, kExitCapMs) == WAIT_TIMEOUT)
                TerminateProcess(process, 0xDEAD);
            WaitForSingleObject(process, kExitCapMs);
            CloseHandle(process);
        } else {
            return;
        }
    }
}

// A registry value of the desktop's screensaver settings, as a type and text.
struct StoredValue {
    DWORD type = REG_NONE;
    std::string text;  // REG_SZ: the text; REG_DWORD: the number in decimal
    bool operator==(const StoredValue&) const = default;
};
void PrintTo(const StoredValue& value, std::ostream* out)
{
    *out << (value.type == REG_SZ ? "REG_SZ " : value.type == REG_DWORD ? "REG_DWORD " : "type ")
         << (value.type == REG_SZ || value.type == REG_DWORD ? "" : std::to_string(value.type) + " ") << '"'
         << value.text << '"';
}

StoredValue ReadStored(const char* name)
{
    StoredValue value;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return value;
    BYTE data[1024] = {};
    DWORD size = sizeof data - 1;
    if (RegQueryValueExA(key, name, nullptr, &value.type, data, &size) == ERROR_SUCCESS) {
        if (value.type == REG_DWORD && size == 4)
            value.text = std::to_string(*reinterpret_cast<DWORD*>(data));
        else
            value.text = reinterpret_cast<char*>(data);
    } else {
        value.type = REG_NONE;
    }
    RegCloseKey(key);
    return value;
}

class HostTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(FindWindowA(kHostClass, nullptr), nullptr) << "a host runs already";
        ASSERT_TRUE(folder_.Made());
        saver_.Remove();
        timeout_.Remove();
        secure_.Remove();
    }
    void TearDown() override { EndHosts(); }

    // Starts the host from the folder, with the folder as current directory,
    // and waits until it is visible and ready for input.
    HWND StartHost(std::unique_ptr<Process>& process, const std::string& arguments = "")
    {
        process = std::make_unique<Process>(folder_ / "tevrin.exe", arguments, folder_.Path());
        EXPECT_TRUE(process->Started());
        const HWND host = WaitFor(HostWindow);
        EXPECT_NE(host, nullptr) << "no host window";
        return host;
    }

    // Lays out the folder: the host and the given savers beside it.
    void Lay(const std::vector<std::pair<std::string, const char*>>& savers)
    {
        ASSERT_TRUE(folder_.Copy(kTevrin, "tevrin.exe"));
        for (const auto& [from, name] : savers)
            ASSERT_TRUE(folder_.Copy(from, name)) << from;
    }

    Folder folder_{"host"};
    Watchdog watchdog_{120000};
    KeptRegistryValue saver_{kDesktopKey, "SCRNSAVE.EXE"};
    KeptRegistryValue timeout_{kDesktopKey, "ScreenSaveTimeOut"};
    KeptRegistryValue secure_{kDesktopKey, "ScreenSaverIsSecure"};
    KeptRegistryValue active_{kDesktopKey, "ScreenSaveActive"};
};

// --- The list ----------------------------------------------------------------

// Savers are listed by string 1 or, without it, by file title, ordered by
// name; files that are no programs are left out; the current choice is
// selected, and the preview area is the main window's first child.
TEST_F(HostTest, ListsSaversByNameAndSelectsTheCurrentChoice)
{
    Lay({{kVintrelle, "vintrelle.scr"}, {kPlainFake, "plain.scr"}, {kNamedFake, "named.scr"}});
    ASSERT_TRUE(folder_.Write("text.scr", "not a program at all"));
    ASSERT_TRUE(folder_.Write("stub.scr", "MZ"));
    ASSERT_TRUE(folder_.Write("empty.scr", ""));
    const std::string choice = folder_ / "vintrelle.scr";
    ASSERT_TRUE(saver_.Set(REG_SZ, choice.c_str(), static_cast<DWORD>(choice.size() + 1)));

    std::unique_ptr<Process> process;
    HWND host = StartHost(process);
    ASSERT_NE(host, nullptr);

    EXPECT_EQ(ListedNames(host), (std::vector<std::string>{kNamedFakeName, "plain", kVintrelleName}));
    EXPECT_EQ(SelectedName(host), kVintrelleName);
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

// The host shows the stored values; a value of another type than text, or
// text that is no number, reads as unset.
TEST_F(HostTest, ShowsTheStoredValues)
{
    Lay({{kPlainFake, "plain.scr"}});
    Folder elsewhere("elsewhere");
    ASSERT_TRUE(elsewhere.Copy(kNamedFake, "named.scr"));
    const StoredCase cases[] = {
        {"text values", {REG_SZ, "plain.scr"}, {REG_SZ, "420"}, {REG_SZ, "1"}, "plain", "7", true},
        {"seconds round up", {REG_SZ, "plain.scr"}, {REG_SZ, "61"}, {REG_SZ, "0"}, "plain", "2", false},
        {"choice in another folder", {REG_SZ, "elsewhere"}, {REG_NONE, ""}, {REG_NONE, ""}, kNamedFakeName, "15",
         false},
        {"numbers instead of text", {REG_DWORD, "7"}, {REG_DWORD, "420"}, {REG_DWORD, "1"}, "(none)", "15", false},
        {"words instead of numbers", {REG_NONE, ""}, {REG_SZ, "ten"}, {REG_SZ, "yes"}, "(none)", "15", false},
        {"missing choice file", {REG_SZ, "gone.scr"}, {REG_SZ, "60"}, {REG_NONE, ""}, "(none)", "1", false},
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

        std::unique_ptr<Process> process;
        HWND host = StartHost(process);
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(SelectedName(host), c.selected);
        EXPECT_EQ(TextOf(GetDlgItem(host, kMinutesEdit)), c.minutes);
        EXPECT_EQ(SendMessageA(GetDlgItem(host, kSecureCheck), BM_GETCHECK, 0, 0) == BST_CHECKED, c.checked);
        EndHosts();
    }
}

// --- Started by a saver's preview option ---------------------------------------

struct LaunchCase {
    const char* where;
    bool besideSaver;  // else only in the saver's current directory
};
void PrintTo(const LaunchCase& c, std::ostream* out)
{
    *out << c.where;
}

class HostLaunchTest : public HostTest, public testing::WithParamInterface<LaunchCase> {};

// "/p Tevrin" starts the host (found beside the saver, or in the current
// directory), the saver's preview goes into the area, and closing the host
// ends the saver with 2.
TEST_P(HostLaunchTest, SaverStartsTheHostAndPreviewsInside)
{
    Folder saverFolder("saver");
    Folder current("current");
    ASSERT_TRUE(saverFolder.Made() && current.Made());
    ASSERT_TRUE(saverFolder.Copy(kVintrelle, "vintrelle.scr"));
    ASSERT_TRUE((GetParam().besideSaver ? saverFolder : current).Copy(kTevrin, "tevrin.exe"));

    Process saver(saverFolder / "vintrelle.scr", "/p Tevrin", current.Path());
    ASSERT_TRUE(saver.Started());
    ASSERT_TRUE(EndDemo(saver.Id()));

    HWND host = WaitFor(HostWindow);
    ASSERT_NE(host, nullptr) << "no host started";
    EXPECT_EQ(ProcessesNamed("tevrin.exe").size(), 1u);
    HWND area = AreaOf(host);
    HWND preview = WaitFor([&] { return PreviewIn(area, kSaverClass, kSaverPreviewTitle); });
    ASSERT_NE(preview, nullptr) << "no preview in the host's first child";
    EXPECT_EQ(ProcessOf(preview), saver.Id());
    EXPECT_EQ(ChildCount(area), 1);

    PostMessageA(host, WM_CLOSE, 0, 0);
    DWORD code = 0;
    ASSERT_TRUE(saver.WaitForExit(code));
    EXPECT_EQ(code, 2u);
    EXPECT_NE(WaitFor([] { return FindWindowA(kHostClass, nullptr) == nullptr; }), false);
}

INSTANTIATE_TEST_SUITE_P(Places, HostLaunchTest,
                         testing::Values(LaunchCase{"beside the saver", true},
                                         LaunchCase{"in the current directory", false}),
                         [](const testing::TestParamInfo<LaunchCase>& info) {
                             return info.param.besideSaver ? std::string("BesideTheSaver")
                                                           : std::string("InTheCurrentDirectory");
                         });

// With the host running, "/p Tevrin" starts no second host; the preview goes
// into the running one. Selecting another saver then ends that preview (its
// saver ends with 2) and starts the selected one with "/p <area>".
TEST_F(HostTest, RunningHostTakesThePreviewAndSelectionSwitchesIt)
{
    Lay({{kVintrelle, "vintrelle.scr"}, {kPlainFake, "plain.scr"}});
    std::unique_ptr<Process> hostProcess;
    HWND host = StartHost(hostProcess);
    ASSERT_NE(host, nullptr);
    HWND area = AreaOf(host);
    EXPECT_EQ(ChildCount(area), 0) << "the host started a preview of its own";

    Process saver(folder_ / "vintrelle.scr", "/p Tevrin", folder_.Path());
    ASSERT_TRUE(saver.Started());
    ASSERT_TRUE(EndDemo(saver.Id()));
    HWND preview = WaitFor([&] { return PreviewIn(area, kSaverClass, kSaverPreviewTitle); });
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(ProcessOf(preview), saver.Id());
    EXPECT_EQ(ProcessesNamed("tevrin.exe").size(), 1u);
    EXPECT_EQ(AreaOf(host), area);

    ASSERT_TRUE(Select(host, "plain"));
    DWORD code = 0;
    ASSERT_TRUE(saver.WaitForExit(code));
    EXPECT_EQ(code, 2u);
    HWND fake = WaitFor([&] { return PreviewIn(area, kFakeClass, kFakeTitle); });
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(ChildCount(area), 1);
    EXPECT_EQ(Lines(ReadFileText(folder_ / "plain.log")),
              std::vector<std::string>{"\"" + folder_ / "plain.scr" + "\" /p " + Number(area)});
    EXPECT_TRUE(hostProcess->Running());
}

// At most one preview runs: a saver's "/p Tevrin" preview that arrives while
// the host's own runs takes its place, and the host's own saver ends.
TEST_F(HostTest, ArrivingPreviewReplacesTheRunningOne)
{
    Lay({{kVintrelle, "vintrelle.scr"}, {kPlainFake, "plain.scr"}});
    std::unique_ptr<Process> hostProcess;
    HWND host = StartHost(hostProcess, "\"" + folder_ / "plain.scr" + "\"");
    ASSERT_NE(host, nullptr);
    HWND area = AreaOf(host);
    HWND own = WaitFor([&] { return PreviewIn(area, kFakeClass, kFakeTitle); });
    ASSERT_NE(own, nullptr);
    const HANDLE ownSaver = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, ProcessOf(own));
    ASSERT_NE(ownSaver, nullptr);

    Process saver(folder_ / "vintrelle.scr", "/p Tevrin", folder_.Path());
    ASSERT_TRUE(saver.Started());
    ASSERT_TRUE(EndDemo(saver.Id()));
    HWND preview = WaitFor([&] { return PreviewIn(area, kSaverClass, kSaverPreviewTitle); });
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(WaitFor([&] { return WaitForSingleObject(ownSaver, 0) == WAIT_OBJECT_0; }, kExitCapMs), true);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(ownSaver, &code));
    EXPECT_EQ(code, 2u);
    CloseHandle(ownSaver);
    EXPECT_EQ(WaitFor([&] { return ChildCount(area) == 1; }), true);
    EXPECT_EQ(GetWindow(area, GW_CHILD), preview);
    EXPECT_TRUE(saver.Running());
}

// A second start brings the running host to the front and ends.
TEST_F(HostTest, SecondStartFrontsTheRunningHost)
{
    Lay({});
    std::unique_ptr<Process> first;
    HWND host = StartHost(first);
    ASSERT_NE(host, nullptr);
    HWND other = CreateWindowExA(0, "STATIC", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 300, 200, 100, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    SetForegroundWindow(other);
    ASSERT_NE(WaitFor([&] { return GetForegroundWindow() == other; }), false);

    Process second(folder_ / "tevrin.exe", "", folder_.Path());
    DWORD code = 1;
    ASSERT_TRUE(second.WaitForExit(code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(WaitFor([&] { return GetForegroundWindow() == host; }), true);
    EXPECT_EQ(ProcessesNamed("tevrin.exe").size(), 1u);
    EXPECT_TRUE(first->Running());
    DestroyWindow(other);
}

// --- Its own previews ----------------------------------------------------------

// A saver named on the command line is selected and previewed in the area.
TEST_F(HostTest, FileArgumentSelectsAndPreviews)
{
    Lay({{kPlainFake, "plain.scr"}, {kNamedFake, "named.scr"}});
    std::unique_ptr<Process> process;
    HWND host = StartHost(process, "\"" + folder_ / "plain.scr" + "\"");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(SelectedName(host), "plain");
    HWND area = AreaOf(host);
    HWND preview = WaitFor([&] { return PreviewIn(area, kFakeClass, kFakeTitle); });
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(Lines(ReadFileText(folder_ / "plain.log")),
              std::vector<std::string>{"\"" + folder_ / "plain.scr" + "\" /p " + Number(area)});

    // Closing the host closes the preview, which ends its saver's run.
    const HANDLE saver = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, ProcessOf(preview));
    ASSERT_NE(saver, nullptr);
    PostMessageA(host, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitFor([&] { return WaitForSingleObject(saver, 0) == WAIT_OBJECT_0; }, kExitCapMs), true);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(saver, &code));
    EXPECT_EQ(code, 2u);
    CloseHandle(saver);
    DWORD hostCode = 1;
    EXPECT_TRUE(process->WaitForExit(hostCode));
    EXPECT_EQ(hostCode, 0u);
}

struct NoteCase {
    const char* file;
    const char* note;
};

// A saver that ends without a preview or never makes one leaves the area
// empty with a line that says so; the host keeps running.
TEST_F(HostTest, MissingPreviewLeavesANote)
{
    Lay({{kPlainFake, "crash.scr"}, {kPlainFake, "noview.scr"}});
    const NoteCase cases[] = {
        {"crash.scr", "The preview has ended."},
        {"noview.scr", "This screen saver shows no preview."},
    };
    for (const NoteCase& c : cases) {
        SCOPED_TRACE(c.file);
        std::unique_ptr<Process> process;
        HWND host = StartHost(process, "\"" + folder_ / c.file + "\"");
        ASSERT_NE(host, nullptr);
        HWND area = AreaOf(host);
        EXPECT_EQ(WaitFor([&] { return TextOf(area) == c.note; }), true) << "the area says \"" << TextOf(area) << '"';
        EXPECT_EQ(ChildCount(area), 0);
        EXPECT_TRUE(process->Running());
        EndHosts();
    }
}

// A preview whose window will not close is ended when another is selected,
// and the selected one comes up.
TEST_F(HostTest, StubbornPreviewIsEnded)
{
    Lay({{kPlainFake, "stubborn.scr"}, {kPlainFake, "plain.scr"}});
    std::unique_ptr<Process> process;
    HWND host = StartHost(process, "\"" + folder_ / "stubborn.scr" + "\"");
    ASSERT_NE(host, nullptr);
    HWND area = AreaOf(host);
    HWND stubborn = WaitFor([&] { return PreviewIn(area, kFakeClass, kFakeTitle); });
    ASSERT_NE(stubborn, nullptr);
    const HANDLE stubbornProcess = OpenProcess(SYNCHRONIZE, FALSE, ProcessOf(stubborn));
    ASSERT_NE(stubbornProcess, nullptr);

    ASSERT_TRUE(Select(host, "plain"));
    EXPECT_EQ(WaitFor([&] { return WaitForSingleObject(stubbornProcess, 0) == WAIT_OBJECT_0; }), true);
    CloseHandle(stubbornProcess);
    HWND plain = WaitFor([&]() -> HWND {
        HWND window = PreviewIn(area, kFakeClass, kFakeTitle);
        return window && window != stubborn ? window : nullptr;
    });
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(ChildCount(area), 1);
    EXPECT_TRUE(process->Running());
}

// --- The buttons -----------------------------------------------------------------

struct ButtonCase {
    const char* button;
    int id;
    const char* option;  // "%" stands for the main window's number
};

// Settings, Preview and Password start the selected saver with their options.
TEST_F(HostTest, ButtonsStartTheSaverWithTheirOptions)
{
    Lay({{kPlainFake, "plain.scr"}});
    const std::string path = folder_ / "plain.scr";
    ASSERT_TRUE(saver_.Set(REG_SZ, path.c_str(), static_cast<DWORD>(path.size() + 1)));
    std::unique_ptr<Process> process;
    HWND host = StartHost(process);
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(SelectedName(host), "plain");
    const ButtonCase cases[] = {
        {"Settings", kSettingsButton, "/c:%"},
        {"Preview", kPreviewButton, "/s"},
        {"Password", kPasswordButton, "/a %"},
    };
    std::vector<std::string> expected;
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.button);
        std::string option = c.option;
        if (const std::size_t at = option.find('%'); at != std::string::npos)
            option.replace(at, 1, Number(host));
        expected.push_back("\"" + path + "\" " + option);
        Click(host, c.id);
        EXPECT_EQ(WaitFor([&] { return Lines(ReadFileText(folder_ / "plain.log")).size() == expected.size(); }),
                  true);
    }
    EXPECT_EQ(Lines(ReadFileText(folder_ / "plain.log")), expected);
    EXPECT_EQ(ChildCount(AreaOf(host)), 0) << "a button started a preview";
}

// The screensaver's settings sheet, opened from the host, is owned by it.
TEST_F(HostTest, SettingsSheetIsOwnedByTheHost)
{
    Lay({{kVintrelle, "vintrelle.scr"}});
    const std::string path = folder_ / "vintrelle.scr";
    ASSERT_TRUE(saver_.Set(REG_SZ, path.c_str(), static_cast<DWORD>(path.size() + 1)));
    std::unique_ptr<Process> process;
    HWND host = StartHost(process);
    ASSERT_NE(host, nullptr);
    const std::vector<DWORD> before = ProcessesNamed("vintrelle.scr");
    SetForegroundWindow(host);
    Click(host, kSettingsButton);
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
    HWND sheet = WaitFor([&] { return FindProcessWindow(settings, "#32770", kSheetTitle, true); });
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

// --- Apply -----------------------------------------------------------------------

// Records the setting-change notices that reach a window of the test.
std::vector<std::string> g_notices;
LRESULT CALLBACK NoticeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETTINGCHANGE)
        g_notices.push_back(lParam ? reinterpret_cast<const char*>(lParam) : "(null)");
    return DefWindowProcA(window, message, wParam, lParam);
}

// Apply writes the choice, the wait and the password setting as the system
// stores them, tells every window, and a second start shows them.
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

    std::unique_ptr<Process> process;
    HWND host = StartHost(process);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(SelectedName(host), "(none)");
    ASSERT_TRUE(Select(host, "plain"));
    SendMessageA(GetDlgItem(host, kMinutesEdit), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("7"));
    SendMessageA(GetDlgItem(host, kSecureCheck), BM_SETCHECK, BST_CHECKED, 0);
    g_notices.clear();
    Click(host, kApplyButton);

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
    EXPECT_EQ(WaitFor([&] { return std::find(g_notices.begin(), g_notices.end(), "Windows") != g_notices.end(); }),
              true)
        << "no setting-change notice for \"Windows\"";

    EndHosts();
    host = StartHost(process);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(SelectedName(host), "plain");
    EXPECT_EQ(TextOf(GetDlgItem(host, kMinutesEdit)), "7");
    EXPECT_EQ(SendMessageA(GetDlgItem(host, kSecureCheck), BM_GETCHECK, 0, 0), BST_CHECKED);
    DestroyWindow(listener);
}

// With nothing selected (the stored choice is a file that has gone), Apply
// writes the wait and keeps the stored choice.
TEST_F(HostTest, ApplyWithoutSelectionKeepsTheStoredChoice)
{
    Lay({{kPlainFake, "plain.scr"}});
    const std::string gone = folder_ / "gone.scr";
    ASSERT_TRUE(saver_.Set(REG_SZ, gone.c_str(), static_cast<DWORD>(gone.size() + 1)));
    std::unique_ptr<Process> process;
    HWND host = StartHost(process);
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(SelectedName(host), "(none)");
    SendMessageA(GetDlgItem(host, kMinutesEdit), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("3"));
    Click(host, kApplyButton);

    EXPECT_EQ(WaitFor([&] { return ReadStored("ScreenSaveTimeOut") == StoredValue{REG_SZ, "180"}; }), true);
    EXPECT_EQ(ReadStored("SCRNSAVE.EXE"), (StoredValue{REG_SZ, gone}));
    EXPECT_EQ(ReadStored("ScreenSaverIsSecure"), (StoredValue{REG_SZ, "0"}));
}

}  // namespace
