// The preview host, tevrin.exe, as a process of its own, with real savers:
// the screensaver program and fake savers that record their command lines.
// Each test lays out a fresh folder (the host lists the savers beside it),
// drives the host's controls the way their own notifications do, and reads
// back windows, processes, logs and registry values.
#include "support/fake_saver.h"
#include "support/program_run.h"
#include "support/registry_value.h"
#include "support/scratch_folder.h"
#include "support/test_constants.h"
#include "support/win32_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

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
using testbed::kWindowCapMs;
constexpr char kAreaClass[] = "TevrinPreviewArea";
constexpr char kNamedFakeName[] = "Fake Saver With A Name";

// The host's controls.
constexpr int kSaverList = testbed::kHostSaverList;
constexpr int kSettingsButton = 102;
constexpr int kPreviewButton = 103;
constexpr int kMinutesEdit = 104;
constexpr int kSecureCheck = 106;
constexpr int kPasswordButton = 107;
constexpr int kApplyButton = 108;
constexpr int kStatusLine = 111;

// Built files: the host and the screensaver two folders up, the fakes here.
const std::string kTevrin = BesideProgram("..\\..\\host\\tevrin.exe");
const std::string kVintrelle = BesideProgram("..\\..\\vintrelle.scr");
const std::string kPlainFake = BesideProgram("fake_saver.scr");
const std::string kNamedFake = BesideProgram("named_saver.scr");

// A path in quotes, as the host and the tests put it on a command line.
std::string Quoted(const std::string& path)
{
    std::string quoted;
    quoted += '"';
    quoted += path;
    quoted += '"';
    return quoted;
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


void CloseHost(HWND host);

// A program started by the test. A host among them is closed as the user
// closes it, so that it ends its preview; what is left is ended by force.
class TestProgram : public ProgramRun {
public:
    using ProgramRun::ProgramRun;
    ~TestProgram()
    {
        if (HWND host = FindProcessWindow(Id(), kHostClass, nullptr)) {
            CloseHost(host);
            WaitForExit();
        }
    }
    TestProgram(const TestProgram&) = delete;
    TestProgram& operator=(const TestProgram&) = delete;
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

// The fake saver's preview inside the area.
HWND FakePreviewIn(HWND area)
{
    return PreviewIn(area, fake_saver::kPreviewClass, fake_saver::kPreviewTitle);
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

// The selected item's text. The host refills its list when its search for
// savers ends, which moves the items: the selection and its text are read
// again until the list held still around them.
std::string SelectedName(HWND host)
{
    HWND list = GetDlgItem(host, kSaverList);
    // A host refills its list a few times at most; a list that never holds
    // still gives what it showed last, for the test to report.
    constexpr int kReads = 100;
    std::string name;
    for (int read = 0; read < kReads; ++read) {
        const LRESULT count = SendMessageA(list, CB_GETCOUNT, 0, 0);
        const LRESULT index = SendMessageA(list, CB_GETCURSEL, 0, 0);
        name = index < 0 ? "(no selection)" : ListItem(list, index);
        if (SendMessageA(list, CB_GETCOUNT, 0, 0) == count && SendMessageA(list, CB_GETCURSEL, 0, 0) == index)
            break;
    }
    return name;
}

// --- The user's hands: real input through the system's queue --------------------

// A key pressed and let go, with a key held around it (0: none).
void Press(WORD key, WORD held = 0)
{
    if (held)
        SendKey(held, true);
    SendKey(key, true);
    SendKey(key, false);
    if (held)
        SendKey(held, false);
}

// The window of the host's thread that has the focus.
HWND FocusOf(HWND host)
{
    GUITHREADINFO gui = {};
    gui.cbSize = sizeof gui;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(host, nullptr), &gui))
        return nullptr;
    return gui.hwndFocus;
}

// Brings the host to the front with the focus in it, as a click on its
// caption would.
bool Front(HWND host)
{
    SetForegroundWindow(host);
    return WaitFor([&] {
        const HWND focus = FocusOf(host);
        return GetForegroundWindow() == host && focus && (focus == host || IsChild(host, focus));
    });
}

// Alt and the underlined letter of a label: the focus goes to `id`.
bool FocusByMnemonic(HWND host, char letter, int id)
{
    if (!Front(host))
        return false;
    Press(static_cast<WORD>(letter), VK_MENU);
    return WaitFor([&] { return FocusOf(host) == GetDlgItem(host, id); });
}

// A click with the left button in the middle of a control.
bool ClickOn(HWND control)
{
    RECT rect = {};
    if (!GetWindowRect(control, &rect) || !Front(GetAncestor(control, GA_ROOT)))
        return false;
    if (!SettleCursor({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}))
        return false;
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    return SendInput(2, input, sizeof input[0]) == 2;
}

LRESULT ListIndexOf(HWND list, const std::string& name)
{
    wchar_t wide[256] = {};
    MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, wide, 256);
    return SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(wide));
}

// Selects the saver of that name as the user does: the list gets the focus
// (Alt+S) and the arrow keys move its selection.
bool Select(HWND host, const std::string& name)
{
    HWND list = GetDlgItem(host, kSaverList);
    const LRESULT index = WaitFor([&] { return ListIndexOf(list, name) >= 0; }) ? ListIndexOf(list, name) : -1;
    if (index < 0 || !FocusByMnemonic(host, 'S', kSaverList))
        return false;
    for (int steps = 0; steps < 64; ++steps) {
        const LRESULT current = SendMessageA(list, CB_GETCURSEL, 0, 0);
        if (current == index)
            return true;
        Press(current < 0 || current < index ? VK_DOWN : VK_UP);
        if (!WaitFor([&] { return SendMessageA(list, CB_GETCURSEL, 0, 0) != current; }))
            return false;
    }
    return false;
}

// Types the minutes as the user does: Alt+W, the old text deleted.
bool TypeMinutes(HWND host, const std::string& text)
{
    HWND edit = GetDlgItem(host, kMinutesEdit);
    if (!FocusByMnemonic(host, 'W', kMinutesEdit))
        return false;
    Press(VK_END);
    for (int i = 0; i < 8; ++i)
        Press(VK_BACK);
    for (char c : text)
        Press(static_cast<WORD>(c));
    return WaitFor([&] { return TextOf(edit) == text; });
}

std::string WideTextOf(HWND window)
{
    wchar_t wide[256] = {};
    DWORD_PTR length = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(wide), SMTO_ABORTIFHUNG, 5000, &length);
    char text[512] = {};
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    return text;
}

// The line under the options, and the area's note (UTF-8).
std::string StatusOf(HWND host)
{
    return WideTextOf(GetDlgItem(host, kStatusLine));
}
std::string NoteOf(HWND area)
{
    return WideTextOf(area);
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
    const bool down = SendKey(VK_ESCAPE, true);
    PumpMessages(kKeyHoldMs);
    const bool up = SendKey(VK_ESCAPE, false);
    return down && up && WaitFor([&] { return FindProcessWindow(process, kEffectClass, kEffectTitle) == nullptr; });
}

// Closes a host as the user does; a change not applied is left so (No).
void CloseHost(HWND host)
{
    const DWORD process = ProcessOf(host);
    PostMessageA(host, WM_CLOSE, 0, 0);
    const DWORD start = GetTickCount();
    while (IsWindow(host) && GetTickCount() - start < kExitCapMs) {
        if (HWND box = FindProcessWindow(process, kDialogClass, "Tevrin", true)) {
            SetForegroundWindow(box);
            if (PumpMessagesUntil([&] { return GetForegroundWindow() == box; }, 5000))
                Press('N');
            PumpMessagesUntil([&] { return !IsWindow(box); }, 5000);
        }
        PumpMessages(kPollMs);
    }
}

// Ends every host that runs, whoever started it.
void EndHosts()
{
    while (HWND host = FindWindowA(kHostClass, nullptr)) {
        const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, ProcessOf(host));
        CloseHost(host);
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
    // With `wholeLine`, `arguments` is the whole command line ("tevrin" is
    // how a saver's "/p Tevrin" starts it).
    HWND StartHost(std::unique_ptr<TestProgram>& process, const std::string& arguments = "", bool wholeLine = false)
    {
        process = std::make_unique<TestProgram>(folder_ / "tevrin.exe", wholeLine ? "" : arguments, folder_.Path(),
                                            wholeLine ? arguments.c_str() : nullptr);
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

    ScratchFolder folder_{"tevrin_host"};
    Watchdog watchdog_{120000};
    KeptRegistryValue saver_{kDesktopKey, "SCRNSAVE.EXE"};
    KeptRegistryValue timeout_{kDesktopKey, "ScreenSaveTimeOut"};
    KeptRegistryValue secure_{kDesktopKey, "ScreenSaverIsSecure"};
    KeptRegistryValue active_{kDesktopKey, "ScreenSaveActive"};
};

// --- The list ----------------------------------------------------------------

// Waits until the list holds `count` entries (it fills after the window is
// ready).
bool ListFilled(HWND host, LRESULT count)
{
    return WaitFor([&] { return SendMessageA(GetDlgItem(host, kSaverList), CB_GETCOUNT, 0, 0) == count; });
}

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

// A crafted saver whose string 1 claims 0xFFFF characters, beside the host
// and chosen in the settings, is listed by its file title; the host runs.
TEST_F(HostTest, CraftedStringTableIsReadWithinItsBounds)
{
    Lay({{kPlainFake, "plain.scr"}});
    std::string image = ReadFileText(kNamedFake);
    // String 1 of the first block: its length, then its UTF-16 units.
    std::string wide;
    for (char c : std::string(kNamedFakeName)) {
        wide += c;
        wide += '\0';
    }
    const std::string counted = std::string(1, static_cast<char>(wide.size() / 2)) + '\0' + wide;
    const std::size_t at = image.find(counted);
    ASSERT_NE(at, std::string::npos) << "no string 1 in the named fake";
    image[at] = '\xFF';
    image[at + 1] = '\xFF';
    ASSERT_TRUE(folder_.Write("crafted.scr", image));
    const std::string crafted = folder_ / "crafted.scr";
    ASSERT_TRUE(saver_.Set(REG_SZ, crafted.c_str(), static_cast<DWORD>(crafted.size() + 1)));

    std::unique_ptr<TestProgram> process;
    HWND host = StartHost(process, "tevrin", true);
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(ListFilled(host, 3));
    EXPECT_EQ(ListedNames(host), (std::vector<std::string>{"(None)", "crafted", "plain"}));
    EXPECT_EQ(SelectedName(host), "crafted");
    EXPECT_TRUE(process->Running());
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
    ASSERT_NE(preview, nullptr) << "no preview in the host's first child";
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
    CloseHandle(saver);
    CloseHandle(show);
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
// their options.
TEST_F(HostTest, ButtonsStartTheSaverWithTheirOptions)
{
    Lay({{kPlainFake, "plain.scr"}});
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

bool Enabled(HWND host, int id)
{
    return IsWindowEnabled(GetDlgItem(host, id)) != FALSE;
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
    EXPECT_FALSE(Enabled(host, IDOK));
    ASSERT_TRUE(Select(host, "plain"));
    EXPECT_EQ(WaitFor([&] { return Enabled(host, kApplyButton) && Enabled(host, IDOK); }), true);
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
}

// With nothing selected (the stored choice is a file that has gone), Apply
// writes the wait and keeps the stored choice.
TEST_F(HostTest, ApplyWithoutSelectionKeepsTheStoredChoice)
{
    Lay({{kPlainFake, "plain.scr"}});
    const std::string gone = folder_ / "gone.scr";
    ASSERT_TRUE(saver_.Set(REG_SZ, gone.c_str(), static_cast<DWORD>(gone.size() + 1)));
    std::unique_ptr<TestProgram> process;
    HWND host = StartHost(process);
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(SelectedName(host), "(no selection)");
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
    Lay({});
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
    HWND spin = GetDlgItem(host, 105);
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
    WORD key;          // what the user does with a change made: a key
    bool viaClose;     // ... after closing the window, else in the window
    bool closes;
    const char* timeout;  // ScreenSaveTimeOut afterwards ("" for none)
};

// Closing with changes asks; OK applies and closes, Cancel closes without
// applying.
TEST_F(HostTest, ClosingWithChanges)
{
    Lay({});
    const CloseCase cases[] = {
        {"close, Yes", VK_RETURN, true, true, "480"},
        {"close, No", 'N', true, true, ""},
        {"close, Cancel", VK_ESCAPE, true, false, ""},
        {"OK", VK_RETURN, false, true, "480"},
        {"Cancel", VK_ESCAPE, false, true, ""},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.what);
        timeout_.Remove();
        std::unique_ptr<TestProgram> process;
        HWND host = StartHost(process);
        ASSERT_NE(host, nullptr);
        ASSERT_TRUE(TypeMinutes(host, "8"));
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

// --- Other programs ------------------------------------------------------------------

// Another program sets the check box and the minutes and sends, posts and
// clicks Apply: nothing is written. What the user then does is what counts.
TEST_F(HostTest, ForgedApplyIsIgnored)
{
    Lay({});
    std::unique_ptr<TestProgram> process;
    HWND host = StartHost(process);
    ASSERT_NE(host, nullptr);
    HWND apply = GetDlgItem(host, kApplyButton);
    HWND check = GetDlgItem(host, kSecureCheck);
    SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(GetDlgItem(host, kMinutesEdit), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("9999"));
    const WPARAM click = MAKEWPARAM(kApplyButton, BN_CLICKED);
    SendMessageA(host, WM_COMMAND, click, reinterpret_cast<LPARAM>(apply));
    PostMessageA(host, WM_COMMAND, click, reinterpret_cast<LPARAM>(apply));
    PostMessageA(host, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(host, IDOK)));
    SendMessageA(apply, BM_CLICK, 0, 0);
    PostMessageA(apply, BM_CLICK, 0, 0);
    SendMessageA(host, WM_NULL, 0, 0);
    EXPECT_EQ(ReadStored("ScreenSaverIsSecure").type, static_cast<DWORD>(REG_NONE));
    EXPECT_EQ(ReadStored("ScreenSaveTimeOut").type, static_cast<DWORD>(REG_NONE));

    // The user's own click on the check box and on Apply: the posted
    // forgeries before them in the queue are past by then.
    ASSERT_TRUE(ClickOn(check));
    EXPECT_EQ(WaitFor([&] { return IsWindowEnabled(apply) != FALSE; }), true);
    ASSERT_TRUE(ClickOn(apply));
    EXPECT_EQ(WaitFor([&] { return ReadStored("ScreenSaverIsSecure") == StoredValue{REG_SZ, "1"}; }), true);
    EXPECT_EQ(ReadStored("ScreenSaveTimeOut"), (StoredValue{REG_SZ, "900"})) << "the forged minutes were applied";
    EXPECT_TRUE(process->Running());
}

// A posted timer message with a procedure address is dropped, in the
// window's own loop and in a message box's; the host keeps running.
TEST_F(HostTest, TimerWithAnAddressIsDropped)
{
    Lay({});
    std::unique_ptr<TestProgram> process;
    HWND host = StartHost(process);
    ASSERT_NE(host, nullptr);
    const LPARAM address = static_cast<LPARAM>(0x10);
    PostMessageA(host, WM_TIMER, 1, address);
    PostMessageA(AreaOf(host), WM_TIMER, 7, address);
    PostThreadMessageA(GetWindowThreadProcessId(host, nullptr), WM_TIMER, 9, address);
    PostMessageA(host, WM_NULL, 0, 0);
    // A message box runs its own loop: the question before closing.
    ASSERT_TRUE(TypeMinutes(host, "8"));
    PostMessageA(host, WM_CLOSE, 0, 0);
    HWND box = WaitFor([&] { return FindProcessWindow(process->Id(), kDialogClass, "Tevrin", true); });
    ASSERT_NE(box, nullptr);
    PostMessageA(box, WM_TIMER, 1, address);
    PostThreadMessageA(GetWindowThreadProcessId(host, nullptr), WM_TIMER, 9, address);
    DWORD_PTR answer = 0;
    EXPECT_NE(SendMessageTimeoutA(box, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer), 0);
    SetForegroundWindow(box);
    ASSERT_EQ(WaitFor([&] { return GetForegroundWindow() == box; }), true);
    Press(VK_ESCAPE);
    EXPECT_EQ(WaitFor([&] { return FindProcessWindow(process->Id(), kDialogClass, "Tevrin", true) == nullptr; }), true);
    EXPECT_NE(SendMessageTimeoutA(host, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer), 0);
    EXPECT_TRUE(process->Running());
    ASSERT_TRUE(TypeMinutes(host, "15"));
}

// --- Layout -------------------------------------------------------------------------

// The width a text takes in the system's dialog font (mnemonic marks left out).
int TextWidthInDialogFont(const std::string& text)
{
    NONCLIENTMETRICSA metrics = {};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    HFONT font = CreateFontIndirectA(&metrics.lfMessageFont);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, font);
    RECT rect = {0, 0, 0, 0};
    DrawTextA(dc, text.c_str(), -1, &rect, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(font);
    return rect.right - rect.left;
}

// Every text fits its control: labels, buttons, the check box beside its
// box, and every saver's name beside the list's arrow.
TEST_F(HostTest, NoTextIsClipped)
{
    Lay({{kVintrelle, "vintrelle.scr"}, {kPlainFake, "plain.scr"}});
    std::unique_ptr<TestProgram> process;
    HWND host = StartHost(process, "tevrin", true);
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(ListFilled(host, 3));
    struct Room {
        int id;
        int taken;  // what the control's own parts take besides the text
    };
    const int edge = GetSystemMetrics(SM_CXEDGE);
    const Room rooms[] = {
        {kSettingsButton, 2 * edge}, {kPreviewButton, 2 * edge},  {kPasswordButton, 2 * edge},
        {kApplyButton, 2 * edge},    {IDOK, 2 * edge},             {IDCANCEL, 2 * edge},
        {109, 0},                    {110, 0},                      {112, 0},
        {kSecureCheck, GetSystemMetrics(SM_CXMENUCHECK) + edge},
    };
    for (const Room& room : rooms) {
        HWND control = GetDlgItem(host, room.id);
        const std::string text = WideTextOf(control);
        SCOPED_TRACE(text);
        RECT client = {};
        GetClientRect(control, &client);
        EXPECT_GE(client.right - room.taken, TextWidthInDialogFont(text));
    }
    HWND list = GetDlgItem(host, kSaverList);
    RECT client = {};
    GetClientRect(list, &client);
    const int room = client.right - GetSystemMetrics(SM_CXVSCROLL) - 2 * edge;
    for (const std::string& name : ListedNames(host)) {
        SCOPED_TRACE(name);
        EXPECT_GE(room, TextWidthInDialogFont(name));
    }
}

}  // namespace
