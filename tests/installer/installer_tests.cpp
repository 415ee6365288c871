// The Windows Installer packages of this build (made by make_packages.sh,
// the fixture these tests require), installed, changed, upgraded and
// removed by msiexec as administrators run it: silently, with the features
// named on its command line. Every test runs in a Wine prefix of its own
// (in_own_prefix.sh), so each starts on a machine that never saw the
// package, and what it installs reaches no other test.
#include "framework/owned.h"
#include "support/named_rows.h"
#include "support/program_run.h"
#include "support/test_constants.h"
#include "support/win32_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <msi.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr char kUpgradeCode[] = "{F6C170BF-98D0-43B9-8780-7C5FF4A4203A}";
constexpr char kProductName[] = "Tobren's Vintrelle Screen Saver";
constexpr char kPublisher[] = "Tobren";
constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char kRunName[] = "Vintrelle Hot Corners";
constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr char kShortcutName[] = "Screen Saver Settings.lnk";
constexpr char kAgentShortcutName[] = "Hot Corners.lnk";
// The hot-corner agent's hidden window.
constexpr char kAgentClass[] = "VintrelleHovlenAgent";
constexpr char kAgentLog[] = "hovlen.log";
using testbed::kAgentKey;
using testbed::kDesktopKey;
using testbed::kEffectClass;
using testbed::kEffectTitle;
using testbed::kHostClass;
using testbed::kHostSaverList;
using testbed::kPollMs;
using testbed::kPreviewTitle;
using testbed::kSaverName;
using testbed::kSaversKey;

// Bounds for conditions, never speed checks: an install under emulation
// takes long, and so does a cold start of the saver's first GL frame, so
// the window and exit caps are twice the shared ones.
constexpr DWORD kInstallCapMs = 240000;
// Below ctest's bound for the test, so that a stuck test fails on its own
// and its prefix is cleaned up.
constexpr DWORD kTestCapMs = 840000;
constexpr DWORD kWindowCapMs = 60000;
constexpr DWORD kExitCapMs = 30000;
constexpr DWORD kNoExitCode = 0xFFFFFFFF;

const std::string kWork = WindowsPath(INSTALLER_WORK);
const std::string kPackage = kWork + "\\vintrelle.msi";
const std::string kNextPackage = kWork + "\\vintrelle-next.msi";
const std::string kX86Package = kWork + "\\vintrelle-x86.msi";

std::string Lower(std::string text)
{
    CharLowerBuffA(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

std::optional<std::string> ReadFileBytes(const std::string& path)
{
    const HANDLE opened =
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const OwnedHandle file(opened);
    std::string bytes;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    return bytes;
}

std::string WithoutTrailingBackslash(std::string path)
{
    if (path.size() > 3 && path.back() == '\\')
        path.pop_back();
    return path;
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// --- Where the pieces go -------------------------------------------------

std::string SystemFolder()
{
    char path[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryA(path, MAX_PATH);
    return std::string(path, length);
}

std::string ShellFolder(int csidl)
{
    char path[MAX_PATH] = {};
    return SUCCEEDED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)) ? path : "";
}

std::string AgentFolder()
{
    return ShellFolder(CSIDL_PROGRAM_FILES) + "\\Vintrelle";
}

// The Start menu's programs for everyone; Wine's Windows Installer puts
// the shortcuts of a per-machine package into the installing user's one
// instead (measured with Wine 8).
std::string StartMenuFolder()
{
    return ShellFolder(UnderWine() ? CSIDL_PROGRAMS : CSIDL_COMMON_PROGRAMS);
}

std::string ShortcutPath(const char* name = kShortcutName)
{
    return StartMenuFolder() + "\\" + name;
}

enum class Feature { Saver, HotCorners, Kit };
enum class Place { System, Agent, Kit };

// A file of the release and where the package puts it.
struct Piece {
    const char* release;  // below the release folder, as the install step lays it out
    Place place;
    const char* installed;  // below its place
    Feature feature;
};

const Piece kPieces[] = {
    {"bin\\vintrelle.scr", Place::System, "vintrelle.scr", Feature::Saver},
    {"bin\\tevrin.exe", Place::System, "tevrin.exe", Feature::Saver},
    {"bin\\Hovlen.dll", Place::System, "Hovlen.dll", Feature::Saver},
    {"bin\\hovlen.exe", Place::Agent, "hovlen.exe", Feature::HotCorners},
    {"include\\zorvik.h", Place::Kit, "include\\zorvik.h", Feature::Kit},
    {"include\\zorvik_client_res.h", Place::Kit, "include\\zorvik_client_res.h", Feature::Kit},
    {"lib\\libzorvik_framework.a", Place::Kit, "lib\\libzorvik_framework.a", Feature::Kit},
    {"lib\\zorvik_resources.obj", Place::Kit, "lib\\zorvik_resources.obj", Feature::Kit},
    {"lib\\libzorvik.dll.a", Place::Kit, "lib\\libzorvik.dll.a", Feature::Kit},
    {"lib\\cmake\\Zorvik\\ZorvikConfig.cmake", Place::Kit, "lib\\cmake\\Zorvik\\ZorvikConfig.cmake", Feature::Kit},
    {"lib\\cmake\\Zorvik\\ZorvikConfigVersion.cmake", Place::Kit, "lib\\cmake\\Zorvik\\ZorvikConfigVersion.cmake",
     Feature::Kit},
    {"bin\\zorvik.dll", Place::Kit, "bin\\zorvik.dll", Feature::Kit},
    {"docs\\framework.md", Place::Kit, "docs\\framework.md", Feature::Kit},
};

std::string InstalledPath(const Piece& piece)
{
    switch (piece.place) {
    case Place::System:
        return SystemFolder() + "\\" + piece.installed;
    case Place::Agent:
        return AgentFolder() + "\\" + piece.installed;
    case Place::Kit:
        break;
    }
    return AgentFolder() + "\\Kit\\" + piece.installed;
}

// The file as the package of this version ("release") or of the next
// ("next") holds it.
std::string PackagedPath(const char* build, const Piece& piece)
{
    return kWork + "\\" + build + "\\" + piece.release;
}

// --- The registry --------------------------------------------------------

// `view` chooses the 32-bit or 64-bit registry (KEY_WOW64_...), 0 this program's.
std::optional<std::string> ReadText(HKEY root, const std::string& path, const char* name, REGSAM view = 0)
{
    OwnedKey key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE | view, key.Put()) != ERROR_SUCCESS)
        return std::nullopt;
    char data[1024] = {};
    DWORD size = sizeof data - 1;
    DWORD type = 0;
    if (RegQueryValueExA(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    return std::string(data);
}

std::optional<std::string> RunValue()
{
    return ReadText(HKEY_LOCAL_MACHINE, kRunKey, kRunName);
}

bool WriteNumber(const char* path, const char* name, DWORD value)
{
    OwnedKey key;
    return RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Put(), nullptr) ==
               ERROR_SUCCESS &&
           RegSetValueExA(key.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
               ERROR_SUCCESS;
}

bool WriteText(const char* path, const char* name, const std::string& text)
{
    OwnedKey key;
    return RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Put(), nullptr) ==
               ERROR_SUCCESS &&
           RegSetValueExA(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

// --- Windows Installer ---------------------------------------------------

// Runs msiexec with these arguments, each run logged into the work folder
// (outside the prefix) under `log`; its exit code.
DWORD Msiexec(const std::string& arguments, const std::string& log)
{
    return RunToEnd("msiexec.exe", arguments + " /l*v \"" + kWork + "\\" + log + ".log\"", kInstallCapMs)
        .value_or(kNoExitCode);
}

std::string TestName()
{
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
        if (c == '/')
            c = '_';
    return name;
}

// A silent install (or change) of a package, with the features named.
DWORD Install(const std::string& package, const std::string& properties, const char* step)
{
    return Msiexec("/i \"" + package + "\" /qn " + properties, TestName() + "-" + step);
}

DWORD Remove(const std::string& package, const char* step)
{
    return Msiexec("/x \"" + package + "\" /qn", TestName() + "-" + step);
}

// The products installed under the package's upgrade code.
std::vector<std::string> InstalledProducts()
{
    std::vector<std::string> products;
    char code[39] = {};
    for (DWORD i = 0; MsiEnumRelatedProductsA(kUpgradeCode, 0, i, code) == ERROR_SUCCESS; ++i)
        products.push_back(code);
    return products;
}

std::string ProductInfo(const std::string& product, const char* property)
{
    char value[512] = {};
    DWORD size = sizeof value;
    return MsiGetProductInfoA(product.c_str(), property, value, &size) == ERROR_SUCCESS ? value : "";
}

// --- The shortcut --------------------------------------------------------

// What the shortcut starts, resolved by the shell as a click resolves it.
struct ShortcutTarget {
    std::string path;
    std::string arguments;
    std::string folder;
};

std::optional<ShortcutTarget> ReadShortcut(const std::string& file)
{
    if (FAILED(CoInitialize(nullptr)))
        return std::nullopt;
    std::optional<ShortcutTarget> target;
    IShellLinkA* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* persisted = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persisted)))) {
            wchar_t wide[MAX_PATH] = {};
            MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, MAX_PATH);
            char path[MAX_PATH] = {};
            char arguments[MAX_PATH] = {};
            char folder[MAX_PATH] = {};
            if (SUCCEEDED(persisted->Load(wide, STGM_READ)) &&
                SUCCEEDED(link->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH)) &&
                SUCCEEDED(link->GetArguments(arguments, MAX_PATH)) &&
                SUCCEEDED(link->GetWorkingDirectory(folder, MAX_PATH)))
                target = ShortcutTarget{path, arguments, folder};
            persisted->Release();
        }
        link->Release();
    }
    CoUninitialize();
    return target;
}

// --- What the machine holds ----------------------------------------------

// Every file and folder of drive C and every key and value of the machine's
// and the current user's registry, each as a line: what it is, and how it
// is (a file's size, a value's type and data).
using Snapshot = std::map<std::string, std::string>;

void AddFiles(Snapshot& snapshot, const std::string& folder)
{
    WIN32_FIND_DATAA found = {};
    const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            snapshot["folder " + path] = "";
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                AddFiles(snapshot, path);
        } else {
            snapshot["file " + path] =
                std::to_string((static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow) +
                " bytes";
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

std::string DescribeData(DWORD type, const std::vector<BYTE>& data)
{
    static const char kHex[] = "0123456789abcdef";
    std::string text = "type " + std::to_string(type) + ":";
    for (const BYTE byte : data) {
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
    }
    return text;
}

// Links between keys (the current control set, the 32-bit views) are
// taken as they are, not followed: each key is seen once, and no loop of
// links can hold the walk.
void AddKeys(Snapshot& snapshot, HKEY root, const std::string& shown, const std::string& path)
{
    OwnedKey key;
    if (RegOpenKeyExA(root, path.empty() ? nullptr : path.c_str(), REG_OPTION_OPEN_LINK,
                      KEY_READ | KEY_WOW64_64KEY, key.Put()) != ERROR_SUCCESS)
        return;
    const std::string here = path.empty() ? shown : shown + "\\" + path;
    snapshot["key " + here] = "";
    for (DWORD i = 0;; ++i) {
        char name[16384];
        DWORD nameLength = sizeof name;
        DWORD type = 0;
        DWORD size = 0;
        const LONG status = RegEnumValueA(key.Get(), i, name, &nameLength, nullptr, &type, nullptr, &size);
        if (status != ERROR_SUCCESS) {
            if (status != ERROR_NO_MORE_ITEMS)
                snapshot["key " + here] = "values unreadable from " + std::to_string(i) + ": " + std::to_string(status);
            break;
        }
        std::vector<BYTE> data(size);
        DWORD dataSize = size;
        nameLength = sizeof name;
        RegEnumValueA(key.Get(), i, name, &nameLength, nullptr, &type, data.data(), &dataSize);
        data.resize(dataSize);
        snapshot["value " + here + "\\[" + name + "]"] = DescribeData(type, data);
    }
    std::vector<std::string> subkeys;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD nameLength = sizeof name;
        if (RegEnumKeyExA(key.Get(), i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        subkeys.push_back(name);
    }
    for (const std::string& subkey : subkeys)
        AddKeys(snapshot, root, shown, path.empty() ? subkey : path + "\\" + subkey);
}

Snapshot TakeSnapshot()
{
    Snapshot snapshot;
    AddFiles(snapshot, "C:");
    AddKeys(snapshot, HKEY_LOCAL_MACHINE, "HKLM", "");
    AddKeys(snapshot, HKEY_CURRENT_USER, "HKCU", "");
    return snapshot;
}

// What Windows Installer keeps for itself after a removal: the cache of the
// packages it installed and the (empty) keys of its records; a product's
// record left behind would hold values, and counts.
bool KeptByWindowsInstaller(const std::string& line)
{
    static const char* const kOwnPlaces[] = {
        "+ folder c:\\windows\\installer",
        "+ file c:\\windows\\installer\\",
        "+ key hklm\\software\\classes\\installer",
        "+ key hklm\\software\\microsoft\\windows\\currentversion\\installer\\",
    };
    const std::string lower = Lower(line);
    for (const char* place : kOwnPlaces)
        if (lower.rfind(place, 0) == 0)
            return true;
    return false;
}

// What the system changes by itself whatever runs: the display driver's
// records of its device and monitor, rewritten when a program starts to
// draw (the agent the install starts does), and the key where Wine keeps
// the system parameters of the session.
bool ChangedByTheSystem(const std::string& line)
{
    static const char* const kSystemPlaces[] = {
        "~ value hklm\\system\\currentcontrolset\\control\\class\\",
        "~ value hklm\\system\\controlset001\\control\\class\\",
        "~ value hklm\\system\\currentcontrolset\\enum\\display\\",
        "~ value hklm\\system\\controlset001\\enum\\display\\",
        "+ key hkcu\\software\\wine\\temporary system parameters",
    };
    const std::string lower = Lower(line);
    for (const char* place : kSystemPlaces)
        if (lower.rfind(place, 0) == 0)
            return true;
    return false;
}

// Lines "+ what = how" (there only after), "- what = how" (only before)
// and "~ what = before -> after".
std::vector<std::string> Differences(const Snapshot& before, const Snapshot& after)
{
    std::vector<std::string> lines;
    for (const auto& [what, how] : before) {
        const auto now = after.find(what);
        if (now == after.end())
            lines.push_back("- " + what + " = " + how);
        else if (now->second != how)
            lines.push_back("~ " + what + " = " + how + " -> " + now->second);
    }
    for (const auto& [what, how] : after)
        if (!before.count(what))
            lines.push_back("+ " + what + " = " + how);
    return lines;
}

// The differences that neither Windows Installer's own records nor the
// system's own changes explain.
std::vector<std::string> DifferencesLeft(const Snapshot& before, const Snapshot& after)
{
    std::vector<std::string> lines;
    for (const std::string& line : Differences(before, after))
        if (!KeptByWindowsInstaller(line) && !ChangedByTheSystem(line))
            lines.push_back(line);
    return lines;
}

// --- The agent -----------------------------------------------------------

std::string ProcessPath(DWORD id)
{
    const OwnedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    char path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    return process && QueryFullProcessImageNameA(process.Get(), 0, path, &size) ? std::string(path, size) : "";
}

// The processes behind the agent windows of this session, each once.
std::set<DWORD> RunningAgents()
{
    std::set<DWORD> agents;
    for (HWND window = FindWindowExA(nullptr, nullptr, kAgentClass, nullptr); window;
         window = FindWindowExA(nullptr, window, kAgentClass, nullptr)) {
        DWORD id = 0;
        GetWindowThreadProcessId(window, &id);
        agents.insert(id);
    }
    return agents;
}

// The one agent that runs the program at `path`, once it is there: its
// process number, 0 when none came (or another agent runs beside it).
DWORD WaitForAgent(const std::string& path)
{
    DWORD found = 0;
    PumpMessagesUntil(
        [&] {
            const std::set<DWORD> agents = RunningAgents();
            found = agents.size() == 1 && Lower(ProcessPath(*agents.begin())) == Lower(path) ? *agents.begin() : 0;
            return found != 0;
        },
        kWindowCapMs);
    return found;
}

// Every install with the hot corners starts an agent, which would outlive
// the test (and keep the output that the runner waits on open): at the end
// of each test program, the agents of its own Wine server (the prefix is
// the test's alone) are ended, also one still on its way to its window.
class AgentsEnd : public testing::Environment {
public:
    void TearDown() override
    {
        const HANDLE made = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (made == INVALID_HANDLE_VALUE)
            return;
        const OwnedHandle snapshot(made);
        PROCESSENTRY32 entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32First(snapshot.Get(), &entry); more; more = Process32Next(snapshot.Get(), &entry)) {
            if (lstrcmpiA(entry.szExeFile, "hovlen.exe") != 0)
                continue;
            const OwnedHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
            if (process && TerminateProcess(process.Get(), 1))
                WaitForSingleObject(process.Get(), kExitCapMs);
        }
    }
};
testing::Environment* const kAgentsEnd = testing::AddGlobalTestEnvironment(new AgentsEnd);

// The agent's log, in the temporary folder of the user who installed.
std::string AgentLogPath()
{
    char folder[MAX_PATH] = {};
    const DWORD length = GetTempPathA(MAX_PATH, folder);
    return std::string(folder, length) + kAgentLog;
}

// --- Checks --------------------------------------------------------------

// Each piece of the features installed is in its place with the bytes of
// that build's package; every other piece is absent.
void ExpectPieces(const std::set<Feature>& features, const char* build)
{
    for (const Piece& piece : kPieces) {
        const std::string path = InstalledPath(piece);
        if (!features.count(piece.feature)) {
            EXPECT_FALSE(Exists(path)) << path << " is there, but its feature is not installed";
            continue;
        }
        const std::optional<std::string> installed = ReadFileBytes(path);
        ASSERT_TRUE(installed) << path << " is missing";
        const std::optional<std::string> packaged = ReadFileBytes(PackagedPath(build, piece));
        ASSERT_TRUE(packaged) << "the package's file " << PackagedPath(build, piece) << " is missing";
        EXPECT_TRUE(*installed == *packaged) << path << " is not the file of the " << build << " package";
    }
    // The quiet start: beside a user's own logon start of the agent, it opens nothing.
    const std::string agent = "\"" + AgentFolder() + "\\hovlen.exe\" /start";
    if (features.count(Feature::HotCorners))
        EXPECT_EQ(agent, RunValue().value_or("(none)")) << "the machine's Run key does not start the agent";
    else
        EXPECT_FALSE(RunValue()) << "a Run value without the agent: " << *RunValue();
}

void ExpectNothingInstalled()
{
    for (const Piece& piece : kPieces)
        EXPECT_FALSE(Exists(InstalledPath(piece))) << InstalledPath(piece) << " is still there";
    EXPECT_FALSE(RunValue()) << "the Run value is still there";
    EXPECT_FALSE(Exists(ShortcutPath())) << "the shortcut is still there";
    EXPECT_FALSE(Exists(ShortcutPath(kAgentShortcutName))) << "the agent's shortcut is still there";
    EXPECT_TRUE(RunningAgents().empty()) << "an agent still runs";
    EXPECT_FALSE(Exists(AgentFolder())) << "the program files folder is still there";
    EXPECT_TRUE(InstalledProducts().empty()) << "the product is still registered";
}

// --- Programs ------------------------------------------------------------

// True when the window is in the foreground with the keyboard focus.
bool HasFocus(HWND window)
{
    GUITHREADINFO gui = {};
    gui.cbSize = sizeof gui;
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &gui) && gui.hwndFocus == window;
}

// Ends the demo with which every run of the screensaver begins: Escape,
// held as a hand holds it, once the effect window has the focus, pressed
// again while the window stays (under emulation a frame can take longer
// than the key is held). True once the effect window has gone.
bool EndDemo(const ProgramRun& saver)
{
    constexpr DWORD kGoneCapMs = 5000;
    const DWORD start = GetTickCount();
    bool seen = false;
    while (GetTickCount() - start < kWindowCapMs) {
        const HWND effect = FindProcessWindow(saver.Id(), kEffectClass, kEffectTitle, true);
        if (!effect) {
            if (seen || !saver.Running())
                return seen;
            PumpMessages(kPollMs);
            continue;
        }
        seen = true;
        SetForegroundWindow(effect);
        if (!HasFocus(effect)) {
            PumpMessages(kPollMs);
            continue;
        }
        saver.PressKey(VK_ESCAPE);
        PumpMessagesUntil([&] { return !IsWindow(effect); }, kGoneCapMs);
    }
    return false;
}

// The items of Tevrin's list of savers, asked in the wide form: across
// processes Wine hands the narrow form's text over in the wrong form.
std::vector<std::string> ListedSavers(HWND host)
{
    std::vector<std::string> names;
    const HWND list = GetDlgItem(host, kHostSaverList);
    const LRESULT count = SendMessageA(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t wide[256] = {};
        char text[512] = {};
        if (SendMessageW(list, CB_GETLBTEXTLEN, i, 0) < 256 &&
            SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(wide)) >= 0)
            WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
        names.push_back(text);
    }
    return names;
}

bool PackagesMade()
{
    return Exists(kPackage) && Exists(kNextPackage);
}

#define REQUIRE_PACKAGES() \
    if (!PackagesMade())   \
    GTEST_SKIP() << "no packages in " << kWork << " (is wixl installed?)"

// --- A fresh install -----------------------------------------------------

// The package installed silently, with its default features, before each test.
class InstalledTest : public testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PACKAGES();
        ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), Install(kPackage, "", "install"));
    }

    Watchdog watchdog_{kTestCapMs};
};

// The Start menu's entries as a listing, where the tests leave their
// pictures: Wine shows no Start menu of its own.
void ListStartMenu()
{
    char directory[MAX_PATH] = {};
    if (GetEnvironmentVariableA("VINTRELLE_SCREENSHOT_DIR", directory, MAX_PATH) == 0)
        return;
    std::string listing = "Start menu (" + StartMenuFolder() + "):\n";
    WIN32_FIND_DATAA found = {};
    const HANDLE search = FindFirstFileA((StartMenuFolder() + "\\*.lnk").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::optional<ShortcutTarget> target = ReadShortcut(StartMenuFolder() + "\\" + found.cFileName);
            listing += std::string("  ") + found.cFileName + ": ";
            listing += target ? "\"" + target->path + "\" " + target->arguments + " (in " + target->folder + ")"
                              : std::string("(unreadable)");
            listing += "\n";
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    const std::string file = std::string(directory) + "\\start_menu.txt";
    const HANDLE out = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(out, listing.data(), static_cast<DWORD>(listing.size()), &written, nullptr);
    CloseHandle(out);
}

// The saver, the preview host and the hot-corner library in the system
// folder, the agent under the program files folder and started at every
// logon, the shortcuts to the preview host and the agent's settings, no
// kit, and the product in the list of installed programs, with no help
// link (the build names none).
TEST_F(InstalledTest, PutsEachPieceWhereTheSystemLooksForIt)
{
    ExpectPieces({Feature::Saver, Feature::HotCorners}, "release");

    const std::optional<ShortcutTarget> shortcut = ReadShortcut(ShortcutPath());
    ASSERT_TRUE(shortcut) << "no shortcut " << ShortcutPath();
    EXPECT_EQ(Lower(SystemFolder() + "\\tevrin.exe"), Lower(shortcut->path));
    EXPECT_EQ("", shortcut->arguments);
    EXPECT_EQ(Lower(SystemFolder()), Lower(WithoutTrailingBackslash(shortcut->folder)));
    const std::optional<ShortcutTarget> agentShortcut = ReadShortcut(ShortcutPath(kAgentShortcutName));
    ASSERT_TRUE(agentShortcut) << "no shortcut " << ShortcutPath(kAgentShortcutName);
    EXPECT_EQ(Lower(AgentFolder() + "\\hovlen.exe"), Lower(agentShortcut->path));
    EXPECT_EQ("/settings", agentShortcut->arguments);
    EXPECT_EQ(Lower(SystemFolder()), Lower(WithoutTrailingBackslash(agentShortcut->folder)));
    ListStartMenu();

    const std::vector<std::string> products = InstalledProducts();
    ASSERT_EQ(1u, products.size());
    const std::string entry = kUninstallKey + products[0];
    EXPECT_EQ(kProductName, ReadText(HKEY_LOCAL_MACHINE, entry, "DisplayName").value_or("(none)"));
    EXPECT_EQ(INSTALLER_VERSION, ReadText(HKEY_LOCAL_MACHINE, entry, "DisplayVersion").value_or("(none)"));
    EXPECT_EQ(kPublisher, ReadText(HKEY_LOCAL_MACHINE, entry, "Publisher").value_or("(none)"));
    EXPECT_EQ("", ReadText(HKEY_LOCAL_MACHINE, entry, "HelpLink").value_or(""));
    EXPECT_EQ("", ReadText(HKEY_LOCAL_MACHINE, entry, "URLInfoAbout").value_or(""));
    // Installed for every user of the machine.
    char version[64] = {};
    DWORD size = sizeof version;
    EXPECT_EQ(static_cast<UINT>(ERROR_SUCCESS),
              MsiGetProductInfoExA(products[0].c_str(), nullptr, MSIINSTALLCONTEXT_MACHINE,
                                   INSTALLPROPERTY_VERSIONSTRING, version, &size));
    EXPECT_STREQ(INSTALLER_VERSION, version);
}

// The installed saver runs from the system folder: its preview fills a
// window of this test and ends with 2 when the window goes.
TEST_F(InstalledTest, SaverPreviewsFromTheSystemFolder)
{
    TestWindow parent;
    ASSERT_NE(nullptr, parent.Get());
    const ProgramRun saver(SystemFolder() + "\\vintrelle.scr",
                           "/p " + std::to_string(reinterpret_cast<std::uintptr_t>(parent.Get())));
    ASSERT_TRUE(saver.Started());
    ASSERT_TRUE(EndDemo(saver)) << "the saver's demo did not end on Escape";
    const HWND preview = saver.WaitFor(
        [&]() -> HWND {
            const HWND child = FindWindowExA(parent.Get(), nullptr, nullptr, kPreviewTitle);
            return child && IsWindowVisible(child) ? child : nullptr;
        },
        kWindowCapMs);
    ASSERT_NE(nullptr, preview) << "no preview inside the window";
    EXPECT_EQ(saver.Id(), ProcessOf(preview));
    parent.Destroy();
    EXPECT_EQ(2u, saver.WaitForExit(kExitCapMs).value_or(kNoExitCode));
}

// "Screen Saver Settings" opens Tevrin, whose list names the installed saver.
TEST_F(InstalledTest, SettingsShortcutOpensTevrinListingTheSaver)
{
    const std::optional<ShortcutTarget> shortcut = ReadShortcut(ShortcutPath());
    ASSERT_TRUE(shortcut) << "no shortcut " << ShortcutPath();
    const ProgramRun host(shortcut->path, "", shortcut->folder);
    ASSERT_TRUE(host.Started()) << "the shortcut's target does not start: " << shortcut->path;
    const HWND window = host.WaitForWindow(kHostClass, nullptr, true, kWindowCapMs);
    ASSERT_NE(nullptr, window) << "no Tevrin window";
    // The list fills in after the window is ready: "(None)" comes first.
    std::vector<std::string> listed;
    PumpMessagesUntil(
        [&] {
            listed = ListedSavers(window);
            return std::find(listed.begin(), listed.end(), kSaverName) != listed.end();
        },
        kWindowCapMs);
    EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), kSaverName))
        << "listed: " << testing::PrintToString(listed);
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(host.WaitForExit(kExitCapMs)) << "Tevrin did not close";
}

// The install's last step starts the installing user's agent from the
// installed file; "Hot Corners" then opens that agent's settings.
TEST_F(InstalledTest, StartsTheAgentWhoseShortcutOpensItsSettings)
{
    const DWORD agent = WaitForAgent(AgentFolder() + "\\hovlen.exe");
    ASSERT_NE(0u, agent) << "no agent runs the installed file";
    const std::optional<ShortcutTarget> shortcut = ReadShortcut(ShortcutPath(kAgentShortcutName));
    ASSERT_TRUE(shortcut) << "no shortcut " << ShortcutPath(kAgentShortcutName);
    EXPECT_EQ(0u, RunToEnd(shortcut->path, shortcut->arguments, kExitCapMs, shortcut->folder).value_or(kNoExitCode));
    HWND settings = nullptr;
    PumpMessagesUntil([&] { return (settings = FindProcessWindow(agent, nullptr, "Hot corners", true)) != nullptr; },
                      kWindowCapMs);
    ASSERT_NE(nullptr, settings) << "the agent's settings did not open";
    PostMessageA(settings, WM_CLOSE, 0, 0);
    EXPECT_EQ(std::set<DWORD>{agent}, RunningAgents()) << "the shortcut started a second agent";
}

// An administrator changes the features of the installed copy: the agent
// goes with its Run value and comes back, the saver stays.
TEST_F(InstalledTest, FeaturesChangeOnTheInstalledCopy)
{
    const std::string agentFile = AgentFolder() + "\\hovlen.exe";
    ASSERT_NE(0u, WaitForAgent(agentFile)) << "no agent runs the installed file";
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), Install(kPackage, "REMOVE=HotCorners", "remove-corners"));
    ExpectPieces({Feature::Saver}, "release");
    EXPECT_FALSE(Exists(AgentFolder())) << "the agent's folder stays without the agent";
    EXPECT_TRUE(RunningAgents().empty()) << "the agent runs on without its feature";
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), Install(kPackage, "ADDLOCAL=HotCorners,Kit", "add-corners-kit"));
    ExpectPieces({Feature::Saver, Feature::HotCorners, Feature::Kit}, "release");
    EXPECT_NE(0u, WaitForAgent(agentFile)) << "the agent did not start again with its feature";
    EXPECT_EQ(1u, InstalledProducts().size());
}

// --- Features chosen at install time ------------------------------------

struct FeatureChoice {
    const char* name;
    const char* properties;  // on msiexec's command line
    std::set<Feature> installed;
};
using named_rows::PrintTo;
using named_rows::RowName;

const FeatureChoice kFeatureChoices[] = {
    {"AddLocalWithoutHotCorners", "ADDLOCAL=Saver", {Feature::Saver}},
    {"RemoveHotCorners", "REMOVE=HotCorners", {Feature::Saver}},
    {"AddLocalKitWithoutHotCorners", "ADDLOCAL=Saver,Kit", {Feature::Saver, Feature::Kit}},
    {"AddLocalAll", "ADDLOCAL=ALL", {Feature::Saver, Feature::HotCorners, Feature::Kit}},
};

class FeatureChoiceTest : public testing::TestWithParam<FeatureChoice> {
protected:
    Watchdog watchdog_{kTestCapMs};
};

// Each choice installs what it names and nothing else; msiexec /x then
// takes all of it away.
TEST_P(FeatureChoiceTest, InstallsWhatItNamesAndRemovesIt)
{
    REQUIRE_PACKAGES();
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), Install(kPackage, GetParam().properties, "install"));
    ExpectPieces(GetParam().installed, "release");
    EXPECT_TRUE(Exists(ShortcutPath()));
    const bool corners = GetParam().installed.count(Feature::HotCorners) > 0;
    EXPECT_EQ(corners, Exists(ShortcutPath(kAgentShortcutName)));
    if (corners)
        EXPECT_NE(0u, WaitForAgent(AgentFolder() + "\\hovlen.exe")) << "no agent runs the installed file";
    else
        EXPECT_TRUE(RunningAgents().empty()) << "an agent runs without its feature";
    // Removed while the agent runs: no restart asked for, nothing left.
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), Remove(kPackage, "remove"));
    ExpectNothingInstalled();
}

INSTANTIATE_TEST_SUITE_P(Choices, FeatureChoiceTest, testing::ValuesIn(kFeatureChoices), RowName<FeatureChoice>);

// --- Upgrade and removal -------------------------------------------------

// The package of the next version replaces this one: one product, of the
// next version, one copy of each file, each of the next build, and nothing
// of the older one left on the disk. The older package then refuses to go
// back over the newer one.
TEST(UpgradeTest, NextVersionReplacesThisOne)
{
    REQUIRE_PACKAGES();
    const Watchdog watchdog(kTestCapMs);
    Snapshot before;
    AddFiles(before, "C:");
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), Install(kPackage, "ADDLOCAL=ALL", "install"));
    const std::string agentFile = AgentFolder() + "\\hovlen.exe";
    const DWORD olderAgent = WaitForAgent(agentFile);
    ASSERT_NE(0u, olderAgent) << "no agent runs the installed file";
    // Upgraded while the agent runs: no restart asked for (3010), no file
    // left in its place; the next version's agent runs instead.
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), Install(kNextPackage, "ADDLOCAL=ALL", "upgrade"));
    const DWORD nextAgent = WaitForAgent(agentFile);
    EXPECT_NE(0u, nextAgent) << "no agent runs the upgraded file";
    EXPECT_NE(olderAgent, nextAgent) << "the older agent still runs";

    const std::vector<std::string> products = InstalledProducts();
    ASSERT_EQ(1u, products.size());
    EXPECT_EQ(INSTALLER_NEXT_VERSION, ProductInfo(products[0], INSTALLPROPERTY_VERSIONSTRING));
    ExpectPieces({Feature::Saver, Feature::HotCorners, Feature::Kit}, "next");

    Snapshot after;
    AddFiles(after, "C:");
    // The agent's log is the installing user's, like the user's settings.
    std::set<std::string> expected = {"file " + Lower(ShortcutPath()), "file " + Lower(ShortcutPath(kAgentShortcutName)),
                                      "file " + Lower(AgentLogPath())};
    for (const Piece& piece : kPieces)
        expected.insert("file " + Lower(InstalledPath(piece)));
    std::vector<std::string> unexpected;
    for (const std::string& line : DifferencesLeft(before, after)) {
        const std::string what = Lower(line.substr(2, line.find(" = ") - 2));
        const bool folder = what.rfind("folder ", 0) == 0;
        if (line[0] != '+' || !(folder || expected.count(what)))
            unexpected.push_back(line);
    }
    EXPECT_TRUE(unexpected.empty()) << "besides one copy of each file:\n" << testing::PrintToString(unexpected);

    EXPECT_NE(static_cast<DWORD>(ERROR_SUCCESS), Install(kPackage, "", "downgrade"));
    ASSERT_EQ(1u, InstalledProducts().size());
    EXPECT_EQ(INSTALLER_NEXT_VERSION, ProductInfo(InstalledProducts()[0], INSTALLPROPERTY_VERSIONSTRING));
}

// An upgrade keeps a feature left out of the older copy out: the hot
// corners do not come back to every logon of a machine that refused them.
TEST(UpgradeTest, FeaturesLeftOutStayOut)
{
    REQUIRE_PACKAGES();
    const Watchdog watchdog(kTestCapMs);
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), Install(kPackage, "ADDLOCAL=Saver", "install"));
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), Install(kNextPackage, "", "upgrade"));
    ExpectPieces({Feature::Saver}, "next");
    EXPECT_EQ(1u, InstalledProducts().size());
}

#ifdef _WIN64
// On 64-bit Windows the x86 package puts the saver, the preview host and the
// library into the 32-bit system folder and the agent under the 32-bit
// program files, with its Run value in the 32-bit registry; the x64
// package of the same version then replaces it: one copy, in the 64-bit
// places.
TEST(ArchitectureTest, X86PackageUsesTheThirtyTwoBitPlacesAndTheX64OneReplacesIt)
{
    REQUIRE_PACKAGES();
    ASSERT_TRUE(Exists(kX86Package)) << kX86Package;
    const Watchdog watchdog(kTestCapMs);
    char wow64[MAX_PATH] = {};
    ASSERT_NE(0u, GetSystemWow64DirectoryA(wow64, MAX_PATH));
    const std::string agent32 = ShellFolder(CSIDL_PROGRAM_FILESX86) + "\\Vintrelle\\hovlen.exe";
    static const char* const kSystemFiles[] = {"vintrelle.scr", "tevrin.exe", "Hovlen.dll"};

    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), Install(kX86Package, "", "install-x86"));
    for (const char* file : kSystemFiles) {
        EXPECT_TRUE(Exists(std::string(wow64) + "\\" + file)) << file << " is not in " << wow64;
        EXPECT_FALSE(Exists(SystemFolder() + "\\" + file)) << file << " is in the 64-bit system folder";
    }
    EXPECT_TRUE(Exists(agent32)) << agent32;
    EXPECT_EQ("\"" + agent32 + "\" /start",
              ReadText(HKEY_LOCAL_MACHINE, kRunKey, kRunName, KEY_WOW64_32KEY).value_or("(none)"));
    EXPECT_FALSE(ReadText(HKEY_LOCAL_MACHINE, kRunKey, kRunName, KEY_WOW64_64KEY)) << "a 64-bit Run value";

    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), Install(kPackage, "", "install-x64"));
    EXPECT_EQ(1u, InstalledProducts().size());
    ExpectPieces({Feature::Saver, Feature::HotCorners}, "release");
    for (const char* file : kSystemFiles)
        EXPECT_FALSE(Exists(std::string(wow64) + "\\" + file)) << file << " stays in " << wow64;
    EXPECT_FALSE(Exists(agent32)) << agent32 << " stays";
    EXPECT_FALSE(ReadText(HKEY_LOCAL_MACHINE, kRunKey, kRunName, KEY_WOW64_32KEY)) << "the 32-bit Run value stays";
}
#endif

// Another program's value in the machine's Run key, for the life of the owner.
class OtherRunValue {
public:
    OtherRunValue()
    {
        static const char kCommand[] = "C:\\Program Files\\Other\\other.exe";
        OwnedKey key;
        written_ = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Put(),
                                   nullptr) == ERROR_SUCCESS &&
                   RegSetValueExA(key.Get(), kName, 0, REG_SZ, reinterpret_cast<const BYTE*>(kCommand),
                                  sizeof kCommand) == ERROR_SUCCESS;
    }
    ~OtherRunValue()
    {
        OwnedKey key;
        if (written_ && RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_SET_VALUE, key.Put()) == ERROR_SUCCESS)
            RegDeleteValueA(key.Get(), kName);
    }
    OtherRunValue(const OtherRunValue&) = delete;
    OtherRunValue& operator=(const OtherRunValue&) = delete;

    bool Written() const { return written_; }

private:
    static constexpr char kName[] = "Other Program";
    bool written_ = false;
};

// Removal leaves the machine's files and registry as they were before the
// install, apart from what Windows Installer keeps for itself; what the
// user set meanwhile (the framework's, the desktop's and the agent's
// settings) stays.
TEST(RemovalTest, LeavesTheMachineAsItWasButTheUsersSettings)
{
    REQUIRE_PACKAGES();
    const Watchdog watchdog(kTestCapMs);
    // Another program starts at every logon, as on any machine: the Run key
    // is not the package's to take away.
    const OtherRunValue other;
    ASSERT_TRUE(other.Written());
    const DWORD snapshotStart = GetTickCount();
    const Snapshot before = TakeSnapshot();
    std::printf("snapshot: %zu entries in %lu ms\n", before.size(),
                static_cast<unsigned long>(GetTickCount() - snapshotStart));
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), Install(kPackage, "ADDLOCAL=ALL", "install"));
    ASSERT_NE(0u, WaitForAgent(AgentFolder() + "\\hovlen.exe")) << "no agent runs the installed file";

    Snapshot userBefore;
    AddKeys(userBefore, HKEY_CURRENT_USER, "HKCU", "");
    ASSERT_TRUE(WriteNumber(kSaversKey, "Mouse Threshold", 50));
    ASSERT_TRUE(WriteText(kDesktopKey, "SCRNSAVE.EXE", SystemFolder() + "\\vintrelle.scr"));
    ASSERT_TRUE(WriteNumber(kAgentKey, "Dwell Time", 400));
    Snapshot userAfter;
    AddKeys(userAfter, HKEY_CURRENT_USER, "HKCU", "");
    const std::vector<std::string> settings = DifferencesLeft(userBefore, userAfter);

    // Removed while the agent runs: it ends, and no restart is asked for.
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), Remove(kPackage, "remove"));
    EXPECT_TRUE(RunningAgents().empty()) << "an agent still runs";
    Snapshot after = TakeSnapshot();
    // The agent's log stays with the user's settings: it is the user's.
    const size_t logs = std::erase_if(after, [](const auto& entry) {
        return Lower(entry.first) == Lower("file " + AgentLogPath());
    });
    EXPECT_EQ(1u, logs) << "the agent wrote no log at " << AgentLogPath();
    EXPECT_EQ(settings, DifferencesLeft(before, after));
}

}  // namespace
