#include "host_bed.h"

#include "support/fake_saver.h"

#include <tlhelp32.h>

#include <algorithm>

namespace host_bed {

using namespace testbed;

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

namespace {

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

}  // namespace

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
void Press(WORD key, WORD held)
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

namespace {

LRESULT ListIndexOf(HWND list, const std::string& name)
{
    wchar_t wide[256] = {};
    MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, wide, 256);
    return SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(wide));
}

}  // namespace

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

// Waits until the list holds `count` entries (it fills after the window is
// ready).
bool ListFilled(HWND host, LRESULT count)
{
    return WaitFor([&] { return SendMessageA(GetDlgItem(host, kSaverList), CB_GETCOUNT, 0, 0) == count; });
}

bool Enabled(HWND host, int id)
{
    return IsWindowEnabled(GetDlgItem(host, id)) != FALSE;
}

TestProgram::~TestProgram()
{
    if (HWND host = FindProcessWindow(Id(), kHostClass, nullptr)) {
        CloseHost(host);
        WaitForExit();
    }
}

void HostTest::SetUp()
{
    ASSERT_EQ(FindWindowA(kHostClass, nullptr), nullptr) << "a host runs already";
    ASSERT_TRUE(folder_.Made());
    saver_.Remove();
    timeout_.Remove();
    secure_.Remove();
}

HWND HostTest::StartHost(std::unique_ptr<TestProgram>& process, const std::string& arguments, bool wholeLine)
{
    process = std::make_unique<TestProgram>(folder_ / "tevrin.exe", wholeLine ? "" : arguments, folder_.Path(),
                                            wholeLine ? arguments.c_str() : nullptr);
    EXPECT_TRUE(process->Started());
    const HWND host = WaitFor(HostWindow);
    EXPECT_NE(host, nullptr) << "no host window";
    return host;
}

void HostTest::Lay(const std::vector<std::pair<std::string, const char*>>& savers)
{
    ASSERT_TRUE(folder_.Copy(kTevrin, "tevrin.exe"));
    for (const auto& [from, name] : savers)
        ASSERT_TRUE(folder_.Copy(from, name)) << from;
}

void HostTest::Choose(const char* file)
{
    const std::string path = folder_ / file;
    ASSERT_TRUE(saver_.Set(REG_SZ, path.c_str(), static_cast<DWORD>(path.size() + 1)));
}

}  // namespace host_bed
