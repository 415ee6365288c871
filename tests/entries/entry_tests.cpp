// The execute entries. In-process: what an entry does around its run (the
// test program's own command line names no mode, so the run ends at once
// with 2), the classes it registers and DefHostProc. As a client program
// (entry_client, started with a real screensaver command line): the modes
// each entry runs and what the client's callbacks or host window receive.
#include "config/about.h"
#include "config/config_dialog.h"
#include "fake_components.h"
#include "framework/framework_state.h"
#include "framework/owned.h"
#include "framework/prefs.h"
#include "framework/run_core.h"
#include "framework/zorvik.h"
#include "resources/zorvik_res.h"
#include "support/named_rows.h"
#include "support/framework_prefs.h"
#include "support/program_run.h"
#include "support/registry_value.h"
#include "support/test_constants.h"
#include "support/win32_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using named_rows::PrintTo;
using named_rows::RowName;

using testbed::kDialogClass;
using testbed::kExitCapMs;
using testbed::kPreviewTitle;
using testbed::kSaverClass;
using testbed::kSaverTitle;
using testbed::kSheetTitle;
using testbed::kStaysMs;
using testbed::kWindowCapMs;

// The saver class a client that draws itself registers.
constexpr char kDummyClass[] = "DummyScreenSaverClass";
constexpr char kAboutTitle[] = "About Zorvik";

std::string ThisDirectory()
{
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path, length);
    dir.erase(dir.find_last_of("\\/") + 1);
    return dir;
}

std::string HexText(const void* handle)
{
    char text[32] = {};
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(handle)));
    return text;
}

std::string NumberText(HWND window)
{
    return std::to_string(static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
}

// The in-process runs rely on a test command line that names no mode.
bool CommandLineNamesNoMode()
{
    return ChooseMode(GetCommandLineA()).mode == RunMode::None;
}

// --- one run of the client program ----------------------------------------------

// One line of the client's report: "event key=value ..."; a bare word is
// kept under "value".
struct Event {
    std::string name;
    std::map<std::string, std::string> fields;
    std::string operator[](const std::string& key) const
    {
        const auto found = fields.find(key);
        return found == fields.end() ? "(missing)" : found->second;
    }
};

using Settings = std::vector<std::pair<std::string, std::string>>;

const char* const kClientVariables[] = {"ENTRY_VARIANT", "ENTRY_PREFS",       "ENTRY_NESTED",
                                        "ENTRY_MAKE",    "ENTRY_CONFIG",      "ENTRY_ABOUT",
                                        "ENTRY_CHANGEPW", "ENTRY_HOST_ANSWER", "ENTRY_DLGPREVIEW",
                                        "ENTRY_HOST_WINDOW", "ENTRY_USE",      "ENTRY_PLAIN"};

// The client started with `arguments` behind its quoted name. It inherits
// WINEDLLOVERRIDES=mpr=n from the test's start, so the fake MPR.DLL beside it
// loads and tells whether the system's password change ran. Whatever
// happens, the destructor leaves no process behind.
class ClientRun {
public:
    ClientRun(const std::string& arguments, const Settings& settings)
        : report_(SetUpReport(settings)), run_(ThisDirectory() + ENTRY_CLIENT, arguments)
    {
    }

    ~ClientRun()
    {
        run_.End();
        DeleteFileA(report_.c_str());
    }

    ClientRun(const ClientRun&) = delete;
    ClientRun& operator=(const ClientRun&) = delete;

    bool Started() const { return run_.Started(); }
    bool Running() const { return run_.Running(); }

    // The exit code, or -1 when the client did not end in time.
    long ExitCode() const
    {
        // The end of a run can wait out a timer worker's 10 s limit (a
        // window destroyed under it); the cap leaves room for that on a
        // busy machine.
        const std::optional<DWORD> code = run_.WaitForExit(kWindowCapMs);
        return code ? static_cast<long>(*code) : -1;
    }

    // A visible top-level window of the client, or null when none came in time.
    HWND WaitForWindow(const char* className, const char* title) const
    {
        return run_.WaitForWindow(className, title, true, kWindowCapMs);
    }

    // The same, looked for once.
    HWND FindWindowNow(const char* className, const char* title) const
    {
        return FindProcessWindow(run_.Id(), className, title, true);
    }

    std::vector<Event> Events(const std::string& name = {}) const
    {
        std::vector<Event> events;
        std::ifstream file(report_);
        std::string line;
        while (std::getline(file, line)) {
            std::istringstream words(line);
            Event event;
            words >> event.name;
            std::string word;
            while (words >> word) {
                const auto equals = word.find('=');
                if (equals == std::string::npos)
                    event.fields["value"] = word;
                else
                    event.fields[word.substr(0, equals)] = word.substr(equals + 1);
            }
            if (name.empty() || event.name == name)
                events.push_back(event);
        }
        return events;
    }

    // The only event of that name, or an empty one (and a failure).
    Event Only(const std::string& name) const
    {
        const auto events = Events(name);
        EXPECT_EQ(events.size(), 1u) << "events named " << name;
        return events.size() == 1 ? events[0] : Event{};
    }

    // Waits until the client has reported an event of that name.
    bool WaitForEvent(const std::string& name) const
    {
        return PumpMessagesUntil([&] { return !Events(name).empty() || !Running(); }, kWindowCapMs) && !Events(name).empty();
    }

    // The report's lines of one kind, in order, without the kind: for
    // "use arrived msg=8014", UseLines("use") holds "arrived msg=8014".
    std::vector<std::string> Lines(const std::string& kind) const
    {
        std::vector<std::string> lines;
        std::ifstream file(report_);
        std::string line;
        const std::string prefix = kind + " ";
        while (std::getline(file, line)) {
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line.substr(prefix.size()));
        }
        return lines;
    }

    // The client's own module instance, as it reported it.
    std::string Instance() const { return Only("self")["instance"]; }

    // The host messages in the order received: "8067/0" for message 0x8067 with wParam 0.
    std::vector<std::string> HostMessages() const
    {
        std::vector<std::string> seen;
        for (const Event& event : Events("host"))
            seen.push_back(event["msg"] + "/" + event["wparam"]);
        return seen;
    }

private:
    // A fresh report file, named to the client in its environment with the
    // settings of this run; none of an earlier run's settings stays.
    static std::string SetUpReport(const Settings& settings)
    {
        char temp[MAX_PATH] = {};
        char file[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        GetTempFileNameA(temp, "ent", 0, file);
        for (const char* name : kClientVariables)
            SetEnvironmentVariableA(name, nullptr);
        SetEnvironmentVariableA(FAKE_CHANGE_WINDOW, nullptr);
        SetEnvironmentVariableA("ENTRY_REPORT", file);
        for (const auto& [name, value] : settings)
            SetEnvironmentVariableA(name.c_str(), value.c_str());
        return file;
    }

    std::string report_;
    ProgramRun run_;
};

// A window of the test that the client's previews and password change use
// as their parent.
class ParentWindow {
public:
    ParentWindow()
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "EntryTestParent";
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        RegisterClassA(&windowClass);
        window_ = CreateWindowExA(0, "EntryTestParent", "Entry test parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60,
                                  40, 330, 250, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        PumpMessages(50);
    }
    ~ParentWindow() { DestroyWindow(window_); }
    ParentWindow(const ParentWindow&) = delete;
    ParentWindow& operator=(const ParentWindow&) = delete;

    HWND Get() const { return window_; }
    SIZE OuterSize() const
    {
        RECT outer = {};
        GetWindowRect(window_, &outer);
        return {outer.right - outer.left, outer.bottom - outer.top};
    }

    HWND WaitForPreview(const ClientRun& run) const
    {
        HWND preview = nullptr;
        PumpMessagesUntil(
            [&] {
                // Found only once shown: the creation sets WS_VISIBLE last.
                preview = FindWindowExA(window_, nullptr, kDummyClass, kPreviewTitle);
                return (preview && IsWindowVisible(preview)) || !run.Running();
            },
            kWindowCapMs);
        return preview;
    }

private:
    HWND window_ = nullptr;
};

// Ends the framework's sheet as the user's Cancel does.
void CancelSheet(HWND sheet)
{
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    PostMessageA(sheet, WM_NULL, 0, 0);
}

RECT WindowRect(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    return rect;
}

::testing::AssertionResult RectIs(const RECT& rect, LONG left, LONG top, LONG width, LONG height)
{
    if (rect.left == left && rect.top == top && rect.right - rect.left == width && rect.bottom - rect.top == height)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rect (" << rect.left << "," << rect.top << ") "
                                         << rect.right - rect.left << "x" << rect.bottom - rect.top << ", expected ("
                                         << left << "," << top << ") " << width << "x" << height;
}

// --- in-process: the entries around their run -------------------------------------

HINSTANCE LoadClientModule()
{
    return LoadLibraryA((ThisDirectory() + "..\\" + CLIENT_MODULE).c_str());
}

LRESULT CALLBACK TestSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}
LRESULT CALLBACK OtherSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}
INT_PTR CALLBACK TestPageProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}
INT_PTR CALLBACK OtherPageProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

struct InitSeen {
    int calls = 0;
    HINSTANCE instance = nullptr;
    bool running = true;
    bool classRegistered = true;
};
InitSeen g_init;

BOOL WINAPI RecordingInit(HINSTANCE instance)
{
    ++g_init.calls;
    g_init.instance = instance;
    g_init.running = Framework().modesRunning;
    WNDCLASSA existing = {};
    g_init.classRegistered = GetClassInfoA(instance, kSaverClass, &existing) != 0;
    ChangePrefs([](SaverPrefs& prefs) {
        prefs.debugWindow = 1;
        lstrcpyA(prefs.text1, "set by the client's start-up");
    });
    return TRUE;
}

class EntryInProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!CommandLineNamesNoMode())
            GTEST_SKIP() << "the test's command line names a mode: " << GetCommandLineA();
    }
};

TEST_F(EntryInProcessTest, EveryEntryCalledDuringARunAnswers2AndChangesNothing)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    EnsureStarted();
    UseClientAbout = 7;
    ClientConfigDlgProc = TestPageProc;
    g_init = {};
    Framework().modesRunning = true;

    EXPECT_EQ(ScrMain(instance, TestSaverProc, OtherPageProc, RecordingInit, 0), 2);
    EXPECT_EQ(ScrMainCallbacks(instance, nullptr, nullptr, nullptr, nullptr), 2);
    EXPECT_EQ(ScrMainHost(instance, nullptr), 2);

    Framework().modesRunning = false;
    WNDCLASSA found = {};
    EXPECT_FALSE(GetClassInfoA(instance, kSaverClass, &found));
    EXPECT_FALSE(GetClassInfoA(instance, kDummyClass, &found));
    EXPECT_EQ(g_init.calls, 0);
    EXPECT_EQ(UseClientAbout, 7);
    EXPECT_EQ(ClientConfigDlgProc, TestPageProc);
}

TEST_F(EntryInProcessTest, ScrMainLooksForTheClientsAboutTemplateAndKeepsThePageProcedure)
{
    HINSTANCE clientModule = LoadClientModule();
    ASSERT_NE(clientModule, nullptr);
    ASSERT_NE(FindResourceA(clientModule, MAKEINTRESOURCEA(2004), RT_DIALOG), nullptr);
    HINSTANCE ownModule = GetModuleHandleA(nullptr);
    ASSERT_EQ(FindResourceA(ownModule, MAKEINTRESOURCEA(2004), RT_DIALOG), nullptr);

    const struct {
        HINSTANCE instance;
        DLGPROC page;
        LONG useClientAbout;
    } runs[] = {
        {clientModule, TestPageProc, 1},
        {ownModule, nullptr, 0},
        {clientModule, OtherPageProc, 1},
    };
    for (const auto& run : runs) {
        UseClientAbout = 5;
        EXPECT_EQ(ScrMain(run.instance, TestSaverProc, run.page, nullptr, 0), 2);
        EXPECT_EQ(UseClientAbout, run.useClientAbout);
        EXPECT_EQ(ClientConfigDlgProc, run.page);
        EXPECT_FALSE(Framework().modesRunning);
    }
}

TEST_F(EntryInProcessTest, InitCallbackRunsOnceBeforeTheRunAndItsPreferencesStay)
{
    HINSTANCE clientModule = LoadClientModule();
    ASSERT_NE(clientModule, nullptr);
    g_init = {};
    EXPECT_EQ(ScrMain(clientModule, TestSaverProc, nullptr, RecordingInit, 0), 2);
    EXPECT_EQ(g_init.calls, 1);
    EXPECT_EQ(g_init.instance, clientModule);
    EXPECT_FALSE(g_init.running);
    EXPECT_FALSE(g_init.classRegistered);
    EXPECT_EQ(CurrentPrefs().debugWindow, 1);
    EXPECT_STREQ(CurrentPrefs().text1, "set by the client's start-up");
}

TEST_F(EntryInProcessTest, ScrMainRegistersTheSaverClassAroundTheClientProcedureOnce)
{
    HINSTANCE clientModule = LoadClientModule();
    ASSERT_NE(clientModule, nullptr);
    ASSERT_EQ(ScrMain(clientModule, TestSaverProc, nullptr, nullptr, 0), 2);

    WNDCLASSEXA saverClass = {};
    saverClass.cbSize = sizeof saverClass;
    ASSERT_TRUE(GetClassInfoExA(clientModule, kSaverClass, &saverClass));
    EXPECT_EQ(saverClass.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(saverClass.lpfnWndProc, TestSaverProc);
    EXPECT_EQ(saverClass.cbClsExtra, 0);
    EXPECT_EQ(saverClass.cbWndExtra, 0);
    EXPECT_EQ(saverClass.hIcon, nullptr);
    EXPECT_EQ(saverClass.hIconSm, nullptr);
    EXPECT_EQ(saverClass.hCursor, nullptr);
    EXPECT_EQ(saverClass.hbrBackground, GetStockObject(NULL_BRUSH));
    EXPECT_EQ(saverClass.lpszMenuName, nullptr);

    // A later call keeps the class of the first, with its procedure.
    EXPECT_EQ(ScrMain(clientModule, OtherSaverProc, nullptr, nullptr, 0), 2);
    ASSERT_TRUE(GetClassInfoExA(clientModule, kSaverClass, &saverClass));
    EXPECT_EQ(saverClass.lpfnWndProc, TestSaverProc);

    HWND window = CreateWindowExA(0, kSaverClass, "probe", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, clientModule,
                                  nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(reinterpret_cast<HINSTANCE>(GetClassLongPtrA(window, GCLP_HMODULE)), clientModule);
    DestroyWindow(window);
}

// Which entry registers "DummyScreenSaverClass" first, and the brush it gets.
struct DummyCase {
    const char* first;
    int brush;
};

void PrintTo(const DummyCase& c, std::ostream* out)
{
    *out << c.first << " first";
}

class EntryDummyClassTest : public EntryInProcessTest, public ::testing::WithParamInterface<DummyCase> {};

LONG CallEntry(const std::string& entry, HINSTANCE instance)
{
    return entry == "callbacks" ? ScrMainCallbacks(instance, nullptr, nullptr, nullptr, nullptr)
                                : ScrMainHost(instance, nullptr);
}

TEST_P(EntryDummyClassTest, FirstVariantRegistersTheClassWithItsBrush)
{
    HINSTANCE instance = LoadClientModule();
    ASSERT_NE(instance, nullptr);
    const std::string first = GetParam().first;
    const std::string second = first == "callbacks" ? "host" : "callbacks";
    for (const std::string& entry : {first, second}) {
        SCOPED_TRACE("after " + entry);
        EXPECT_EQ(CallEntry(entry, instance), 2);
        WNDCLASSEXA dummy = {};
        dummy.cbSize = sizeof dummy;
        ASSERT_TRUE(GetClassInfoExA(instance, kDummyClass, &dummy));
        EXPECT_EQ(dummy.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
        EXPECT_EQ(dummy.lpfnWndProc, DefSaverProc);
        EXPECT_EQ(dummy.cbClsExtra, 0);
        EXPECT_EQ(dummy.cbWndExtra, 0);
        EXPECT_EQ(dummy.hIcon, nullptr);
        EXPECT_EQ(dummy.hIconSm, nullptr);
        EXPECT_EQ(dummy.hCursor, nullptr);
        EXPECT_EQ(dummy.lpszMenuName, nullptr);
        EXPECT_EQ(dummy.hbrBackground, GetStockObject(GetParam().brush));
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, EntryDummyClassTest,
                         ::testing::Values(DummyCase{"callbacks", NULL_BRUSH}, DummyCase{"host", GRAY_BRUSH}),
                         [](const auto& info) { return std::string(info.param.first) + "First"; });

// --- DefHostProc, watched at the program's import of DefWindowProcA --------------

struct DefaultCall {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<DefaultCall> g_defaultCalls;
WNDPROC g_realDefWindowProc = nullptr;

LRESULT WINAPI RecordingDefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_defaultCalls.push_back({window, message, wParam, lParam});
    return g_realDefWindowProc(window, message, wParam, lParam);
}

// Points this program's import of user32!DefWindowProcA (the framework is
// linked in, so its calls go through it) at `replacement`; answers the
// entry's previous value, or null when it was not found.
void* ReplaceImport(const char* function, void* replacement)
{
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const auto& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress); import->Name;
         ++import) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + import->Name), "user32.dll") != 0)
            continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
        auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++addresses) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0)
                continue;
            DWORD protection = 0;
            VirtualProtect(&addresses->u1.Function, sizeof(ULONG_PTR), PAGE_READWRITE, &protection);
            void* previous = reinterpret_cast<void*>(addresses->u1.Function);
            addresses->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&addresses->u1.Function, sizeof(ULONG_PTR), protection, &protection);
            return previous;
        }
    }
    return nullptr;
}

TEST(EntryDefHostProcTest, HostMessagesAnswer0AndEverythingElseGoesToTheDefaultProcedure)
{
    HWND window = CreateWindowExA(0, "STATIC", "Host", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    g_realDefWindowProc = reinterpret_cast<WNDPROC>(
        ReplaceImport("DefWindowProcA", reinterpret_cast<void*>(RecordingDefWindowProc)));
    ASSERT_NE(g_realDefWindowProc, nullptr);

    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool passedOn;
    };
    std::vector<Case> cases;
    for (UINT message = 0x8062; message <= 0x806F; ++message)
        cases.push_back({message, 0x1234, 0x5678, message < SCRM_HOSTPREVIEWDLG || message > 0x806D});
    // One the default procedure answers with something other than 0: the text length.
    cases.push_back({WM_GETTEXTLENGTH, 0, 0, true});

    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "message 0x" << std::hex << c.message);
        g_defaultCalls.clear();
        const LRESULT answer = DefHostProc(window, c.message, c.wParam, c.lParam);
        const std::vector<DefaultCall> calls = g_defaultCalls;
        if (!c.passedOn) {
            EXPECT_EQ(answer, 0);
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].window, window);
        EXPECT_EQ(calls[0].message, c.message);
        EXPECT_EQ(calls[0].wParam, c.wParam);
        EXPECT_EQ(calls[0].lParam, c.lParam);
        EXPECT_EQ(answer, g_realDefWindowProc(window, c.message, c.wParam, c.lParam));
    }
    EXPECT_EQ(DefHostProc(window, WM_GETTEXTLENGTH, 0, 0), 4);
    ReplaceImport("DefWindowProcA", reinterpret_cast<void*>(g_realDefWindowProc));
    EXPECT_TRUE(Framework().frameworkStarted);
    DestroyWindow(window);
}

// --- ScrMain as a client runs it ----------------------------------------------------

TEST(EntryScrMainRunTest, InitPreferencesShapeTheSaverAndCallsDuringTheRunAreRefused)
{
    const ClientRun run("/s", {{"ENTRY_VARIANT", "main"}, {"ENTRY_PREFS", "debugWindow"}, {"ENTRY_NESTED", "1"}});
    ASSERT_TRUE(run.Started());
    HWND saver = run.WaitForWindow(kSaverClass, kSaverTitle);
    ASSERT_NE(saver, nullptr);
    const int width = GetSystemMetrics(SM_CXSCREEN) / 6;
    const int height = GetSystemMetrics(SM_CYSCREEN) / 6;
    EXPECT_TRUE(RectIs(WindowRect(saver), 0, 0, width, height));
    const LONG style = GetWindowLongA(saver, GWL_STYLE);
    EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    EXPECT_EQ(style & WS_POPUP, 0);
    EXPECT_EQ(GetWindowLongA(saver, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);

    PostMessageA(saver, WM_CLOSE, 0, 0);
    EXPECT_EQ(run.ExitCode(), 2);
    const Event init = run.Only("init");
    EXPECT_EQ(init["instance"], run.Instance());
    EXPECT_EQ(init["running"], "0");
    EXPECT_EQ(init["classbefore"], "0");
    EXPECT_EQ(init["debugwindow"], "1");
    EXPECT_EQ(run.Only("create")["kind"], "0");
    const Event nested = run.Only("nested");
    EXPECT_EQ(nested["main"], "2");
    EXPECT_EQ(nested["callbacks"], "2");
    EXPECT_EQ(nested["host"], "2");
    EXPECT_EQ(nested["init"], "0");
    EXPECT_EQ(nested["setprefs"], "refused");
    EXPECT_EQ(run.Only("result")["value"], "2");
}

// --- ScrMainCallbacks ------------------------------------------------------------------

TEST(EntryCallbacksRunTest, WithoutCallbacksTheSaverWindowIsTheFrameworksAndClosesOnInput)
{
    const ClientRun run("/s", {{"ENTRY_VARIANT", "callbacks"}});
    ASSERT_TRUE(run.Started());
    HWND saver = run.WaitForWindow(kDummyClass, kSaverTitle);
    ASSERT_NE(saver, nullptr);
    // The whole desk, every monitor.
    EXPECT_TRUE(RectIs(WindowRect(saver), GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                       GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)));
    EXPECT_EQ(GetWindowLongA(saver, GWL_STYLE) & (WS_POPUP | WS_VISIBLE), static_cast<LONG>(WS_POPUP | WS_VISIBLE));
    EXPECT_NE(GetWindowLongA(saver, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);

    // A key closes it: DefSaverProc is the class's whole procedure.
    PostMessageA(saver, WM_KEYDOWN, 'K', 0);
    EXPECT_EQ(run.ExitCode(), 2);
    EXPECT_TRUE(run.Events("make").empty());
    EXPECT_EQ(run.Only("dummyclass")["brush"], "null");
}

TEST(EntryCallbacksRunTest, WithoutCallbacksThePreviewFillsTheNamedWindow)
{
    const ParentWindow parent;
    const ClientRun run("/p " + NumberText(parent.Get()), {{"ENTRY_VARIANT", "callbacks"}});
    ASSERT_TRUE(run.Started());
    HWND preview = parent.WaitForPreview(run);
    ASSERT_NE(preview, nullptr);
    POINT origin = {0, 0};
    ClientToScreen(parent.Get(), &origin);
    EXPECT_TRUE(RectIs(WindowRect(preview), origin.x, origin.y, parent.OuterSize().cx, parent.OuterSize().cy));
    EXPECT_EQ(GetWindowLongA(preview, GWL_STYLE) & (WS_CHILD | WS_VISIBLE), static_cast<LONG>(WS_CHILD | WS_VISIBLE));

    PostMessageA(preview, WM_CLOSE, 0, 0);
    EXPECT_EQ(run.ExitCode(), 2);
}

TEST(EntryCallbacksRunTest, WithoutCallbacksTheFrameworkRunsTheSheetAndItsAboutBox)
{
    const ClientRun run("/c", {{"ENTRY_VARIANT", "callbacks"}});
    ASSERT_TRUE(run.Started());
    HWND sheet = run.WaitForWindow(kDialogClass, kSheetTitle);
    ASSERT_NE(sheet, nullptr);
    PostMessageA(sheet, WM_SYSCOMMAND, IDM_ABOUT, 0);
    HWND about = run.WaitForWindow(kDialogClass, kAboutTitle);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(GetWindow(about, GW_OWNER), sheet);
    PostMessageA(about, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(PumpMessagesUntil([&] { return !IsWindow(about); }, kExitCapMs));
    CancelSheet(sheet);
    EXPECT_EQ(run.ExitCode(), 0);
}

TEST(EntryCallbacksRunTest, WithoutCallbacksThePasswordChangeIsTheSystems)
{
    const ParentWindow parent;
    const ClientRun run("/a " + NumberText(parent.Get()), {{"ENTRY_VARIANT", "callbacks"}});
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.ExitCode(), 1);
    EXPECT_EQ(run.Only("mpr")["window"], HexText(parent.Get()));
}

// What ClientMakeWindow receives for each window, and what its answer does.
struct MakeCase {
    const char* name;
    const char* option;  // "/p" gets the parent's number behind it
    const char* prefs;
    const char* make;
};

class EntryMakeWindowTest : public ::testing::TestWithParam<MakeCase> {};

TEST_P(EntryMakeWindowTest, ClientMakeWindowGetsTheFilledStructure)
{
    const MakeCase& c = GetParam();
    const ParentWindow parent;
    const bool preview = std::strcmp(c.option, "/p") == 0;
    const std::string arguments = preview ? "/p " + NumberText(parent.Get()) : c.option;
    const ClientRun run(arguments, {{"ENTRY_VARIANT", "callbacks"}, {"ENTRY_MAKE", c.make}, {"ENTRY_PREFS", c.prefs}});
    ASSERT_TRUE(run.Started());
    const bool made = std::strcmp(c.make, "make") == 0;
    if (made) {
        HWND window = preview ? parent.WaitForPreview(run) : run.WaitForWindow(kDummyClass, kSaverTitle);
        ASSERT_NE(window, nullptr);
        PostMessageA(window, WM_CLOSE, 0, 0);
    }
    EXPECT_EQ(run.ExitCode(), 2);

    const bool debugWindow = std::strcmp(c.prefs, "debugWindow") == 0;
    // The saver covers the whole desk; its debug window is a sixth of the primary monitor.
    const int primaryWidth = GetSystemMetrics(SM_CXSCREEN);
    const int primaryHeight = GetSystemMetrics(SM_CYSCREEN);
    const bool wholeDesk = !preview && !debugWindow;
    const Event make = run.Only("make");
    const char* kind = preview ? "2" : "0";
    EXPECT_EQ(make["kind"], kind);
    EXPECT_EQ(make["paramkind"], kind);
    EXPECT_EQ(make["paramreserved"], "0");
    EXPECT_EQ(make["x"], std::to_string(wholeDesk ? GetSystemMetrics(SM_XVIRTUALSCREEN) : 0));
    EXPECT_EQ(make["y"], std::to_string(wholeDesk ? GetSystemMetrics(SM_YVIRTUALSCREEN) : 0));
    EXPECT_EQ(make["class"], kDummyClass);
    EXPECT_EQ(make["instance"], run.Instance());
    EXPECT_EQ(make["menu"], "0");
    char style[16];
    char exStyle[16];
    if (preview) {
        EXPECT_EQ(make["cx"], std::to_string(parent.OuterSize().cx));
        EXPECT_EQ(make["cy"], std::to_string(parent.OuterSize().cy));
        std::snprintf(style, sizeof style, "%lx", static_cast<unsigned long>(WS_CHILD | WS_VISIBLE));
        std::snprintf(exStyle, sizeof exStyle, "0");
        EXPECT_EQ(make["name"], kPreviewTitle);
        EXPECT_EQ(make["parent"], HexText(parent.Get()));
    } else {
        EXPECT_EQ(make["cx"], std::to_string(debugWindow ? primaryWidth / 6 : GetSystemMetrics(SM_CXVIRTUALSCREEN)));
        EXPECT_EQ(make["cy"], std::to_string(debugWindow ? primaryHeight / 6 : GetSystemMetrics(SM_CYVIRTUALSCREEN)));
        std::snprintf(style, sizeof style, "%lx",
                      static_cast<unsigned long>(debugWindow ? WS_OVERLAPPEDWINDOW | WS_VISIBLE
                                                             : WS_POPUP | WS_VISIBLE));
        std::snprintf(exStyle, sizeof exStyle, "%lx", static_cast<unsigned long>(debugWindow ? 0 : WS_EX_TOPMOST));
        EXPECT_EQ(make["name"], kSaverTitle);
        EXPECT_EQ(make["parent"], "0");
    }
    EXPECT_EQ(make["style"], style);
    EXPECT_EQ(make["exstyle"], exStyle);
}

INSTANTIATE_TEST_SUITE_P(Windows, EntryMakeWindowTest,
                         ::testing::Values(MakeCase{"Saver", "/s", "", "make"},
                                           MakeCase{"DebugSaver", "/s", "debugWindow", "make"},
                                           MakeCase{"SystemPreview", "/p", "", "make"},
                                           MakeCase{"SaverRefused", "/s", "", "null"},
                                           MakeCase{"PreviewRefused", "/p", "", "null"}),
                         RowName<MakeCase>);

TEST(EntryCallbacksRunTest, ShowAboutAnswering9ShowsTheFrameworksAboutBoxAnd0NothingMore)
{
    for (const char* answer : {"9", "0"}) {
        SCOPED_TRACE(std::string("ClientShowAbout answers ") + answer);
        const ClientRun run("/c", {{"ENTRY_VARIANT", "callbacks"}, {"ENTRY_ABOUT", answer}});
        ASSERT_TRUE(run.Started());
        HWND sheet = run.WaitForWindow(kDialogClass, kSheetTitle);
        ASSERT_NE(sheet, nullptr);
        if (std::strcmp(answer, "9") == 0) {
            PostMessageA(sheet, WM_SYSCOMMAND, IDM_ABOUT, 0);
            HWND about = run.WaitForWindow(kDialogClass, kAboutTitle);
            ASSERT_NE(about, nullptr);
            EXPECT_EQ(GetWindow(about, GW_OWNER), sheet);
            PostMessageA(about, WM_COMMAND, IDOK, 0);
            ASSERT_TRUE(PumpMessagesUntil([&] { return !IsWindow(about); }, kExitCapMs));
        } else {
            // Sent: when it returns, the callback and whatever followed it are over.
            DWORD_PTR unused = 0;
            ASSERT_NE(SendMessageTimeoutA(sheet, WM_SYSCOMMAND, IDM_ABOUT, 0, SMTO_NORMAL, kExitCapMs, &unused), 0);
            EXPECT_EQ(run.FindWindowNow(nullptr, kAboutTitle), nullptr);
        }
        EXPECT_EQ(run.Only("about")["owner"], HexText(sheet));
        CancelSheet(sheet);
        EXPECT_EQ(run.ExitCode(), 0);
    }
}

TEST(EntryCallbacksRunTest, ChangePasswordAnswerIsTheResultUnless9AsksForTheSystemsDialog)
{
    const struct {
        const char* answer;
        long result;
        bool systemCalled;
    } cases[] = {{"5", 5, false}, {"0", 0, false}, {"9", 1, true}};
    const ParentWindow parent;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("ClientChangePassword answers ") + c.answer);
        const ClientRun run("/a " + NumberText(parent.Get()),
                            {{"ENTRY_VARIANT", "callbacks"}, {"ENTRY_CHANGEPW", c.answer}});
        ASSERT_TRUE(run.Started());
        EXPECT_EQ(run.ExitCode(), c.result);
        EXPECT_EQ(run.Only("changepw")["parent"], HexText(parent.Get()));
        EXPECT_EQ(run.Only("mpr")["window"], c.systemCalled ? HexText(parent.Get()) : "none");
    }
}

TEST(EntryCallbacksRunTest, ExecuteUserDialogFromTheCommandLineGetsFlag0AndMayRunTheSheet)
{
    for (const char* answer : {"7", "9"}) {
        SCOPED_TRACE(std::string("ClientExecuteUserDialog answers ") + answer);
        const ClientRun run("/c", {{"ENTRY_VARIANT", "callbacks"}, {"ENTRY_CONFIG", answer}});
        ASSERT_TRUE(run.Started());
        if (std::strcmp(answer, "9") == 0) {
            HWND sheet = run.WaitForWindow(kDialogClass, kSheetTitle);
            ASSERT_NE(sheet, nullptr);
            CancelSheet(sheet);
            EXPECT_EQ(run.ExitCode(), 0);
        } else {
            EXPECT_EQ(run.ExitCode(), 7);
        }
        const Event config = run.Only("config");
        EXPECT_EQ(config["notify"], "0");
        EXPECT_EQ(config["ownerclass"], kDialogClass);
        EXPECT_EQ(config["headerparent"], config["owner"]);
        EXPECT_EQ(config["pages"], "1");
    }
}

TEST(EntryCallbacksRunTest, ExecuteUserDialogOverARunningSaverGetsFlag1)
{
    const KeptRegistryValue activeConfig("Software\\Microsoft\\Windows\\CurrentVersion\\Screen Savers",
                                         "Active Config");
    const KeptRegistryValue usePassword("Control Panel\\Desktop", "ScreenSaveUsePassword");
    ASSERT_TRUE(activeConfig.SetNumber(1) && usePassword.Remove());
    const ClientRun run("/s", {{"ENTRY_VARIANT", "callbacks"}, {"ENTRY_PREFS", "allowActiveConfig"},
                               {"ENTRY_CONFIG", "7"}});
    ASSERT_TRUE(run.Started());
    HWND saver = run.WaitForWindow(kDummyClass, kSaverTitle);
    ASSERT_NE(saver, nullptr);
    PostMessageA(saver, WM_KEYDOWN, VK_SHIFT, 0);
    ASSERT_TRUE(run.WaitForEvent("config"));
    const Event config = run.Only("config");
    EXPECT_EQ(config["notify"], "1");
    EXPECT_EQ(config["ownerclass"], kDialogClass);
    EXPECT_TRUE(IsWindow(saver));

    PostMessageA(saver, WM_CLOSE, 0, 0);
    EXPECT_EQ(run.ExitCode(), 2);
}

// The fake PASSWORD.CPL beside the client under the system's name, answering
// `answer`, for the life of the object. The client inherits the answer.
class ClientPasswordComponent {
public:
    explicit ClientPasswordComponent(int answer) : path_(ThisDirectory() + "PASSWORD.CPL")
    {
        placed_ = CopyFileA((ThisDirectory() + FAKE_PASSWORD_CPL_FILE).c_str(), path_.c_str(), FALSE) != FALSE;
        SetEnvironmentVariableA(FAKE_VERIFY_ANSWER, std::to_string(answer).c_str());
    }
    ~ClientPasswordComponent()
    {
        SetEnvironmentVariableA(FAKE_VERIFY_ANSWER, nullptr);
        if (placed_)
            DeleteFileA(path_.c_str());
    }
    ClientPasswordComponent(const ClientPasswordComponent&) = delete;
    ClientPasswordComponent& operator=(const ClientPasswordComponent&) = delete;

    bool Placed() const { return placed_; }

    // Takes the component away, once no question of the saver holds it
    // loaded (a file in use cannot go). False when it is still there.
    bool Remove(DWORD capMs)
    {
        return !placed_ || PumpMessagesUntil([&] {
                   placed_ = DeleteFileA(path_.c_str()) == FALSE && GetLastError() != ERROR_FILE_NOT_FOUND;
                   return !placed_;
               }, capMs);
    }

private:
    std::string path_;
    bool placed_ = false;
};

// A row's name for the test's name: the move or use without its hyphens.
std::string MoveName(const char* move)
{
    std::string name;
    for (const char* c = move; *c; ++c) {
        if (*c != '-')
            name += *c;
    }
    return name;
}

// --- A client's own uses ----------------------------------------------------------

// What a client does with plain Win32 on its own thread stays its own under
// the framework: each row runs one use of entry_client (its "A client's own
// uses") as a saver run, and where plain Win32 can run the same code (in a
// plain window with a plain loop) once more that way, and the two must
// report the same. Both end with 2, the code of the quit a destroyed window
// posts.
struct ClientUse {
    const char* use;
    std::vector<std::string> reported;  // the use's lines, in order
    bool plainToo;                      // plain Win32 runs it as well
};

const ClientUse kClientUses[] = {
    // Numbers inside the framework's range that it gives no meaning, above
    // it, and of WM_USER: all arrive.
    {"post-app", {"arrived msg=8014", "arrived msg=8070", "arrived msg=405"}, true},
    {"own-quit", {"ownquit code=5"}, true},
    // The framework's quit reaches the client's loop, which hands it on.
    {"handed-quit", {"timer id=7", "handed code=2"}, true},
    // Its window's end ends the run although the framework never saw its creation.
    {"own-creation", {}, true},
    {"settimer", {"timer id=7"}, true},
    // From its tick: the written answers (the component asked, the close
    // request ignored while its dialog is up).
    {"tick-dialog", {"verify answer=1 asked=1", "alive"}, false},
    {"tick-config", {"activeconfig answer=1"}, false},
};

void PrintTo(const ClientUse& use, std::ostream* out)
{
    *out << use.use;
}

// One use run to its end, as a saver (or plainly): the use's lines, and
// the exit code through `exitCode`. A sheet the use opens is cancelled.
std::vector<std::string> RunClientUse(const char* use, bool plain, long& exitCode)
{
    const Settings settings = plain ? Settings{{"ENTRY_PLAIN", "1"}, {"ENTRY_USE", use}}
                                    : Settings{{"ENTRY_VARIANT", "main"}, {"ENTRY_USE", use}};
    const ClientRun run(plain ? "" : "/s", settings);
    EXPECT_TRUE(run.Started());
    PumpMessagesUntil(
        [&] {
            if (HWND sheet = run.FindWindowNow(kDialogClass, kSheetTitle))
                CancelSheet(sheet);
            return !run.Running();
        },
        kWindowCapMs);
    exitCode = run.ExitCode();
    return run.Lines("use");
}

class EntryClientUseTest : public ::testing::TestWithParam<ClientUse> {
protected:
    void SetUp() override
    {
        // No stray pointer movement closes the saver; the tick's question asks the component.
        ASSERT_TRUE(threshold_.SetNumber(999999) && delay_.SetNumber(0) && usePassword_.SetNumber(1));
        ASSERT_TRUE(password_.Placed());
    }

    KeptRegistryValue threshold_{"Software\\Microsoft\\Windows\\CurrentVersion\\Screen Savers", "Mouse Threshold"};
    KeptRegistryValue delay_{"Software\\Microsoft\\Windows\\CurrentVersion\\Screen Savers", "Password Delay"};
    KeptRegistryValue usePassword_{"Control Panel\\Desktop", "ScreenSaveUsePassword"};
    ClientPasswordComponent password_{1};
};

TEST_P(EntryClientUseTest, KeepsWhatPlainWin32GivesOnItsOwnThread)
{
    const ClientUse& use = GetParam();
    long saverExit = 0;
    EXPECT_EQ(RunClientUse(use.use, false, saverExit), use.reported) << "under the framework";
    EXPECT_EQ(saverExit, 2);
    if (use.plainToo) {
        long plainExit = 0;
        EXPECT_EQ(RunClientUse(use.use, true, plainExit), use.reported) << "on plain Win32";
        EXPECT_EQ(plainExit, 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Uses, EntryClientUseTest, ::testing::ValuesIn(kClientUses),
                         [](const ::testing::TestParamInfo<ClientUse>& info) { return MoveName(info.param.use); });

// The one thing a client gives up, as docs/framework.md says: a timer
// message carrying a procedure is dropped on the run's thread, since
// another program can post one with any address. Its plain timer still comes.
TEST(EntryClientUseTest, ATimerProcedureNeverRunsUnderTheFramework)
{
    long exitCode = 0;
    EXPECT_EQ(RunClientUse("timer-callback", false, exitCode), std::vector<std::string>{"backup id=9"});
    EXPECT_EQ(exitCode, 2);
    EXPECT_EQ(RunClientUse("timer-callback", true, exitCode), std::vector<std::string>{"callback id=7"});
    EXPECT_EQ(exitCode, 2);
}

// A client page that shows a preview in a plain window, opened through the
// active configuration over a running saver: closing the sheet destroys that
// preview, and the saver runs on. The next input asks for the password, and
// the saver's dismissal ends the run with the saver window gone.
TEST(EntryMainRunTest, APagePreviewInTheActiveConfigurationLeavesTheSaverRunning)
{
    const char* const kSavers = "Software\\Microsoft\\Windows\\CurrentVersion\\Screen Savers";
    const KeptRegistryValue activeConfig(kSavers, "Active Config");
    const KeptRegistryValue delay(kSavers, "Password Delay");
    const KeptRegistryValue threshold(kSavers, "Mouse Threshold");
    const KeptRegistryValue usePassword("Control Panel\\Desktop", "ScreenSaveUsePassword");
    ASSERT_TRUE(activeConfig.SetNumber(1) && delay.SetNumber(0) && threshold.SetNumber(999999) &&
                usePassword.SetNumber(1));
    const ClientPasswordComponent password(1);
    ASSERT_TRUE(password.Placed());
    const ClientRun run("/s", {{"ENTRY_VARIANT", "main"}, {"ENTRY_PREFS", "allowActiveConfig"},
                               {"ENTRY_PAGE", "preview"}});
    ASSERT_TRUE(run.Started());
    HWND saver = run.WaitForWindow(kSaverClass, kSaverTitle);
    ASSERT_NE(saver, nullptr);

    // Shift: the password (due at once), then the sheet with the client's page first.
    PostMessageA(saver, WM_KEYDOWN, VK_SHIFT, 0);
    ASSERT_TRUE(run.WaitForEvent("pagepreview"));
    EXPECT_EQ(run.Only("pagepreview")["made"], "1");
    HWND sheet = run.WaitForWindow(kDialogClass, kSheetTitle);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(run.Events("verify").size(), 1u);

    CancelSheet(sheet);
    ASSERT_TRUE(PumpMessagesUntil([&] { return !IsWindow(sheet) || !run.Running(); }, kExitCapMs));
    // Whatever a lost saver would do, it does by now: its run would end.
    EXPECT_FALSE(PumpMessagesUntil([&] { return !run.Running(); }, 1000)) << "the saver's run ended with the sheet";
    EXPECT_TRUE(IsWindow(saver));
    EXPECT_EQ(run.Events("verify").size(), 1u) << "asked for the password without input";

    PostMessageA(saver, WM_KEYDOWN, 'A', 0);
    const DWORD keyAt = GetTickCount();
    EXPECT_EQ(run.ExitCode(), 2);
    std::printf("run ended %lu ms after the key\n", static_cast<unsigned long>(GetTickCount() - keyAt));
    const auto verified = run.Events("verify");
    ASSERT_EQ(verified.size(), 2u) << "the input did not ask for the password";
    EXPECT_EQ(verified[1]["window"], HexText(saver));
    EXPECT_EQ(run.Only("saverleft")["window"], "0");
    EXPECT_EQ(run.Only("result")["value"], "2");
}

// --- A neighbour's moves ------------------------------------------------------------------

// Another program on the desktop makes one move (message_burst.cpp names
// them) at the given windows, and ends.
bool NeighbourMoves(const char* move, const std::vector<HWND>& windows)
{
    std::string arguments = "move ";
    arguments += move;
    for (HWND window : windows) {
        arguments += ' ';
        arguments += NumberText(window);
    }
    // The test answers what the neighbour's moves send its way meanwhile.
    return RunToEnd(ThisDirectory() + "..\\" MESSAGE_BURST_PROGRAM, arguments, kExitCapMs) == DWORD{0};
}

struct SaverMove {
    const char* name;     // the move, as message_burst.cpp names it
    DWORD delaySeconds;   // the password delay of the run: waited out before the move
    bool lockComponent = false;  // the test locks PASSWORD.CPL after the first question, until the run ends
};

const SaverMove kSaverMoves[] = {
    {"quit-thread", 0},        // a quit posted to the saver's thread
    {"quit-window", 0},        // ... or to its window
    {"child-close", 0},        // the style of a preview, then a close
    {"hide-destroy", 0},       // hidden, then a WM_DESTROY sent
    {"removeprop-posts", 0},   // the timer property gone, then a settings notice and the active configuration posted
    {"timer-callback", 0},     // a timer message whose lParam is an address to call
    {"timer-ime", 0},          // ... at the saver thread's input-method window
    // The timer property gone, then a WM_CREATE sent: a delay started anew
    // would let the next key through unasked.
    {"removeprop-create", 2},
    {"switch-off", 0},         // the desktop's password switch turned off under the saver
    {"switch-gone", 0},        // ... or deleted
    {"component-locked", 0, true},  // PASSWORD.CPL locked once the saver has asked: it keeps the one it loaded
    {"hide-minimize", 0},      // minimized and hidden
    {"move-resize", 0},        // moved, made small and sent behind
    {"reparent", 0},           // made the child of another program's window
    {"reparent-destroy", 0},   // ... which is destroyed at once, with the saver in it
};

void PrintTo(const SaverMove& move, std::ostream* out)
{
    *out << move.name;
}

// What is wrong with the saver window's place: empty when it is shown,
// top-level, top-most, not minimized and where it was made (over the whole
// desktop).
std::string PlaceLost(HWND saver)
{
    RECT place = {};
    if (!saver || !GetWindowRect(saver, &place))
        return "no saver window";
    const RECT desktop = {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                          GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                          GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    std::string lost;
    if (!IsWindowVisible(saver))
        lost += " hidden";
    if (IsIconic(saver))
        lost += " minimized";
    if (GetAncestor(saver, GA_PARENT) != GetDesktopWindow())
        lost += " inside another window";
    if (!(GetWindowLongA(saver, GWL_EXSTYLE) & WS_EX_TOPMOST))
        lost += " not top-most";
    if (!EqualRect(&place, &desktop)) {
        lost += " at " + std::to_string(place.left) + "," + std::to_string(place.top) + "-" +
                std::to_string(place.right) + "," + std::to_string(place.bottom);
    }
    return lost;
}

// The saver window of the run (a new one, when another program destroyed
// the first), once it is back in its place; null when it did not come back.
HWND SaverInItsPlace(const ClientRun& run)
{
    HWND found = nullptr;
    PumpMessagesUntil(
        [&] {
            found = run.FindWindowNow(kSaverClass, kSaverTitle);
            return PlaceLost(found).empty() || !run.Running();
        },
        kWindowCapMs);
    const std::string lost = PlaceLost(found);
    EXPECT_EQ(lost, "") << "the saver's place";
    return lost.empty() ? found : nullptr;
}

// The fake PASSWORD.CPL answers this registry value when it is there, so
// that a test can change its answer under a saver that holds it loaded.
class ComponentAnswer {
public:
    explicit ComponentAnswer(DWORD answer) { Set(answer); }
    ~ComponentAnswer()
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, FAKE_VERIFY_ANSWER_KEY, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, FAKE_VERIFY_ANSWER_VALUE);
            RegCloseKey(key);
        }
    }
    ComponentAnswer(const ComponentAnswer&) = delete;
    ComponentAnswer& operator=(const ComponentAnswer&) = delete;

    bool Set(DWORD answer)
    {
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, FAKE_VERIFY_ANSWER_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            nullptr) != ERROR_SUCCESS)
            return false;
        const bool set = RegSetValueExA(key, FAKE_VERIFY_ANSWER_VALUE, 0, REG_DWORD,
                                        reinterpret_cast<const BYTE*>(&answer), sizeof answer) == ERROR_SUCCESS;
        RegCloseKey(key);
        return set;
    }
};

class EntrySaverMoveTest : public ::testing::TestWithParam<SaverMove> {};

// A saver run with a password component that always answers "wrong", so
// that any end of the run is a way past the password. After the neighbour's
// move the saver still runs, over the whole desktop, a key asks for the
// password, and the wrong answer keeps the saver; once the component
// answers "right", a key closes it.
TEST_P(EntrySaverMoveTest, NeitherEndsTheSaverNorGetsPastThePassword)
{
    const SaverMove& move = GetParam();
    const char* const kSavers = "Software\\Microsoft\\Windows\\CurrentVersion\\Screen Savers";
    const KeptRegistryValue delay(kSavers, "Password Delay");
    const KeptRegistryValue threshold(kSavers, "Mouse Threshold");
    const KeptRegistryValue activeConfig(kSavers, "Active Config");
    const KeptRegistryValue usePassword("Control Panel\\Desktop", "ScreenSaveUsePassword");
    ASSERT_TRUE(delay.SetNumber(move.delaySeconds) && threshold.SetNumber(999999) && activeConfig.SetNumber(1) &&
                usePassword.SetNumber(1));
    const ClientPasswordComponent password(0);
    ASSERT_TRUE(password.Placed());
    ComponentAnswer answer(0);
    const ClientRun run("/s", {{"ENTRY_VARIANT", "main"}, {"ENTRY_PREFS", "allowActiveConfig"}});
    ASSERT_TRUE(run.Started());
    HWND saver = run.WaitForWindow(kSaverClass, kSaverTitle);
    ASSERT_NE(saver, nullptr);
    if (move.delaySeconds) {
        // Until the password is due.
        const DWORD dueMs = move.delaySeconds * 1000 + 500;
        const DWORD seenAt = GetTickCount();
        PumpMessagesUntil([&] { return GetTickCount() - seenAt > dueMs; }, dueMs + 1000);
    }

    // The saver has handled everything sent to it so far, and answered.
    const auto backInItsLoop = [&] {
        DWORD_PTR ignored = 0;
        return SendMessageTimeoutA(saver, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kExitCapMs, &ignored) != 0;
    };
    if (!move.lockComponent) {
        ASSERT_TRUE(NeighbourMoves(move.name, {saver}));
    }
    // A move that took the focus away has had the saver ask already: its
    // wrong answer keeps the saver, which is back in its place meanwhile.
    saver = SaverInItsPlace(run);
    ASSERT_NE(saver, nullptr) << "the saver lost its place, or the run ended";
    backInItsLoop();
    const size_t asked = run.Events("verify").size();
    // The key comes behind whatever the neighbour posted.
    PostMessageA(saver, WM_KEYDOWN, 'A', 0);
    EXPECT_TRUE(
        PumpMessagesUntil([&] { return run.Events("verify").size() > asked || !run.Running(); }, kWindowCapMs));
    EXPECT_GT(run.Events("verify").size(), asked) << "the key asked for no password";
    // The wrong answer handled: the saver is back in its loop.
    backInItsLoop();
    ASSERT_TRUE(run.Running()) << "the run ended";
    ASSERT_TRUE(IsWindow(saver));
    EXPECT_EQ(run.FindWindowNow(kDialogClass, kSheetTitle), nullptr) << "the settings opened";
    OwnedHandle lock;
    if (move.lockComponent) {
        // Opened without sharing, the file cannot be loaded again: the right
        // answer below must come from the component the saver holds.
        lock = OwnedHandle(CreateFileA((ThisDirectory() + "PASSWORD.CPL").c_str(), GENERIC_READ, 0, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
        ASSERT_NE(lock.Get(), INVALID_HANDLE_VALUE);
    }

    // The framework's own end is still there: the right password ends the
    // run. (A saver that another program hid asks again at each change of
    // the focus, so keys come until it has closed.)
    ASSERT_TRUE(answer.Set(1));
    EXPECT_TRUE(PumpMessagesUntil(
        [&] {
            PostMessageA(saver, WM_KEYDOWN, 'A', 0);
            return !run.Running();
        },
        kWindowCapMs));
    EXPECT_EQ(run.ExitCode(), 2);
}

INSTANTIATE_TEST_SUITE_P(Moves, EntrySaverMoveTest, ::testing::ValuesIn(kSaverMoves),
                         [](const ::testing::TestParamInfo<SaverMove>& info) { return MoveName(info.param.name); });

struct ConfigurationMove {
    const char* name;  // the move, as message_burst.cpp names it
    bool endsIt;       // as on plain Win32, the move ends the dialog
};

const ConfigurationMove kConfigurationMoves[] = {
    {"host-procedure", false},  // the host's window long that held the sheet's procedure, then a message to the sheet
    {"host-flag", false},       // the host's window long that held its flag's address, then a change on the page
    {"page-pointers", false},   // WM_NOTIFY and WM_HELP posted with bad addresses, WM_INITDIALOG sent with one
    {"timer-callback", false},  // timer messages whose lParam is an address to call, at host, sheet and page
    {"timer-controls", false},  // ... at every control of the sheet and its page
    // A quit posted to the dialog's thread ends the sheet's loop, as every
    // dialog's on Win32; each change was written when it was made.
    {"quit-thread", true},
};

void PrintTo(const ConfigurationMove& move, std::ostream* out)
{
    *out << move.name;
}

// The first child of `parent` of that class.
HWND ChildOfClass(HWND parent, const char* className)
{
    return FindWindowExA(parent, nullptr, className, nullptr);
}

class EntryConfigurationMoveTest : public ::testing::TestWithParam<ConfigurationMove> {};

// The configuration dialog hears the same neighbour at its hidden host, the
// sheet and the General page: after the move it still runs, and Cancel
// still ends it with 0; nothing calls an address or crashes it.
TEST_P(EntryConfigurationMoveTest, NeitherCrashesNorHijacksTheConfiguration)
{
    const ConfigurationMove& move = GetParam();
    const char* const kSavers = "Software\\Microsoft\\Windows\\CurrentVersion\\Screen Savers";
    const KeptRegistryValue delay(kSavers, "Password Delay");
    const KeptRegistryValue delayIndex(kSavers, "Password Delay Index");
    const ClientRun run("", {{"ENTRY_VARIANT", "main"}});
    ASSERT_TRUE(run.Started());
    const HWND sheet = run.WaitForWindow(kDialogClass, kSheetTitle);
    ASSERT_NE(sheet, nullptr);
    const HWND host = GetWindow(sheet, GW_OWNER);
    const HWND page = ChildOfClass(sheet, kDialogClass);
    ASSERT_NE(host, nullptr);
    ASSERT_NE(page, nullptr);

    ASSERT_TRUE(NeighbourMoves(move.name, {host, sheet, page}));
    if (move.endsIt) {
        EXPECT_TRUE(PumpMessagesUntil([&] { return !run.Running(); }, kWindowCapMs)) << "the dialog went on";
        EXPECT_EQ(run.Only("result")["value"], "0") << "ended as by Cancel: nothing confirmed";
        return;
    }
    EXPECT_FALSE(PumpMessagesUntil([&] { return !run.Running(); }, kStaysMs)) << "the run ended";
    ASSERT_TRUE(IsWindow(sheet));
    CancelSheet(sheet);
    EXPECT_EQ(run.ExitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Moves, EntryConfigurationMoveTest, ::testing::ValuesIn(kConfigurationMoves),
                         [](const ::testing::TestParamInfo<ConfigurationMove>& info) {
                             return MoveName(info.param.name);
                         });

// A window that a preview lives in, made by a thread of the test that plays
// the other program: it destroys the window as soon as the preview has been
// made inside it (from the window's parent notice, while the preview's
// creation is still under way), as soon as it finds the preview there
// (looking without pause), or once the preview shows.
enum class PreviewEnd { AtCreation, AsSoonAsFound, OnceShown };

class DoomedWindow {
public:
    DoomedWindow(bool child, PreviewEnd end) : end_(end)
    {
        worker_ = std::thread([this, child] { Run(child); });
        PumpMessagesUntil([this] { return ready_.load(); }, kWindowCapMs);
    }
    ~DoomedWindow()
    {
        stop_ = true;
        worker_.join();
    }
    DoomedWindow(const DoomedWindow&) = delete;
    DoomedWindow& operator=(const DoomedWindow&) = delete;

    HWND Home() const { return home_; }
    bool Gone() const { return gone_.load(); }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // The preview's creation tells its parent, from the preview's thread.
        if (message == WM_PARENTNOTIFY && LOWORD(wParam) == WM_CREATE && window == t_doomed) {
            t_doomed = nullptr;
            DestroyWindow(window);
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    void Run(bool child)
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "EntryTestDoomed";
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        RegisterClassA(&windowClass);
        const HWND top = CreateWindowExA(0, "EntryTestDoomed", "Doomed", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 40,
                                         330, 250, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        home_ = child ? CreateWindowExA(0, "EntryTestDoomed", "", WS_CHILD | WS_VISIBLE, 10, 10, 200, 150, top,
                                        nullptr, GetModuleHandleA(nullptr), nullptr)
                      : top;
        if (end_ == PreviewEnd::AtCreation)
            t_doomed = home_;
        ready_ = true;
        while (!stop_) {
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&message);
            if (!gone_ && end_ != PreviewEnd::AtCreation) {
                const HWND preview = FindWindowExA(home_, nullptr, kSaverClass, nullptr);
                if (preview && (end_ == PreviewEnd::AsSoonAsFound || IsWindowVisible(preview)))
                    DestroyWindow(home_);
            }
            gone_ = !IsWindow(home_);
            // Without pause only while looking for the preview.
            if (gone_ || end_ != PreviewEnd::AsSoonAsFound)
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
        t_doomed = nullptr;
        if (IsWindow(top))
            DestroyWindow(top);
    }

    static inline thread_local HWND t_doomed = nullptr;
    PreviewEnd end_;
    HWND home_ = nullptr;
    std::atomic<bool> ready_{false};
    std::atomic<bool> gone_{false};
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

struct DoomedCase {
    const char* name;
    bool child;
    PreviewEnd end;
    int runs;
};

const DoomedCase kDoomedCases[] = {
    {"TopLevelOnceShown", false, PreviewEnd::OnceShown, 1},
    {"ChildOnceShown", true, PreviewEnd::OnceShown, 1},
    {"TopLevelAtCreation", false, PreviewEnd::AtCreation, 20},
    {"ChildAtCreation", true, PreviewEnd::AtCreation, 20},
    {"TopLevelAsSoonAsFound", false, PreviewEnd::AsSoonAsFound, 20},
    {"ChildAsSoonAsFound", true, PreviewEnd::AsSoonAsFound, 20},
};

class EntryPreviewEndTest : public ::testing::TestWithParam<DoomedCase> {};

// A preview ends its run with 2 whenever the window it lives in goes, also
// when that happens while the preview is still being made.
TEST_P(EntryPreviewEndTest, EndsWith2WhenItsWindowGoes)
{
    const DoomedCase& c = GetParam();
    constexpr DWORD kPreviewEndMs = 5000;
    for (int i = 0; i < c.runs; ++i) {
        SCOPED_TRACE("run " + std::to_string(i + 1));
        DoomedWindow window(c.child, c.end);
        const ClientRun run("/p " + NumberText(window.Home()), {{"ENTRY_VARIANT", "main"}});
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(PumpMessagesUntil([&] { return window.Gone() || !run.Running(); }, kWindowCapMs));
        ASSERT_TRUE(PumpMessagesUntil([&] { return !run.Running(); }, kPreviewEndMs))
            << "the preview still runs " << kPreviewEndMs << " ms after its window went";
        EXPECT_EQ(run.ExitCode(), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, EntryPreviewEndTest, ::testing::ValuesIn(kDoomedCases),
                         [](const ::testing::TestParamInfo<DoomedCase>& info) { return info.param.name; });

// --- ScrMainHost ---------------------------------------------------------------------------

struct HostCase {
    const char* name;
    const char* option;   // "/p" gets the parent's number behind it
    const char* answers;  // ENTRY_HOST_ANSWER
    std::vector<std::string> messages;
};

class EntryHostWindowTest : public ::testing::TestWithParam<HostCase> {};

TEST_P(EntryHostWindowTest, HostGetsTheWindowMessagesInOrder)
{
    const HostCase& c = GetParam();
    const ParentWindow parent;
    const bool preview = std::strcmp(c.option, "/p") == 0;
    const ClientRun run(preview ? "/p " + NumberText(parent.Get()) : c.option,
                        {{"ENTRY_VARIANT", "host"}, {"ENTRY_HOST_ANSWER", c.answers}, {"ENTRY_DLGPREVIEW", "1"}});
    ASSERT_TRUE(run.Started());
    HWND window = preview ? parent.WaitForPreview(run) : run.WaitForWindow(kDummyClass, kSaverTitle);
    ASSERT_NE(window, nullptr);
    // A host that made the system preview itself also asks for one through CreatePreview.
    const bool dialogPreview = preview && std::strlen(c.answers) > 0;
    if (dialogPreview) {
        ASSERT_TRUE(run.WaitForEvent("dlgpreview"));
    }
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(run.ExitCode(), 2);
    EXPECT_EQ(run.HostMessages(), c.messages);
    if (dialogPreview) {
        EXPECT_EQ(run.Only("dlgpreview")["made"], "1");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, EntryHostWindowTest,
    ::testing::Values(HostCase{"OnlyWindowSaver", "/s", "window", {"8067/0", "8068/0"}},
                      HostCase{"OnlyWindowPreviews",
                               "/p",
                               "window",
                               {"8065/2", "8066/2", "8068/2", "8064/1", "8066/1", "8068/1"}},
                      HostCase{"PreviewSys", "/p", "previewsys", {"8065/2", "8064/1", "8066/1", "8068/1"}},
                      HostCase{"DefaultSaver", "/s", "", {"8067/0", "8068/0"}},
                      // The framework makes the preview: no dialog preview follows.
                      HostCase{"DefaultPreview", "/p", "", {"8065/2", "8066/2", "8068/2"}}),
    RowName<HostCase>);

TEST(EntryHostRunTest, DefaultHostSaverHasTheGrayClassBackground)
{
    const ClientRun run("/s", {{"ENTRY_VARIANT", "host"}});
    ASSERT_TRUE(run.Started());
    HWND saver = run.WaitForWindow(kDummyClass, kSaverTitle);
    ASSERT_NE(saver, nullptr);
    const HDC screen = GetDC(nullptr);
    const bool gray = PumpMessagesUntil(
        [&] {
            return GetPixel(screen, GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2) ==
                   RGB(128, 128, 128);
        },
        kWindowCapMs);
    ReleaseDC(nullptr, screen);
    EXPECT_TRUE(gray);
    PostMessageA(saver, WM_CLOSE, 0, 0);
    EXPECT_EQ(run.ExitCode(), 2);
    EXPECT_EQ(run.Only("dummyclass")["brush"], "gray");
}

TEST(EntryHostRunTest, HostHandleThatNamesNoWindowGetsTheFrameworksWindows)
{
    const ClientRun run("/s", {{"ENTRY_VARIANT", "host"}, {"ENTRY_HOST_WINDOW", "none"}});
    ASSERT_TRUE(run.Started());
    HWND saver = run.WaitForWindow(kDummyClass, kSaverTitle);
    ASSERT_NE(saver, nullptr);
    PostMessageA(saver, WM_CLOSE, 0, 0);
    EXPECT_EQ(run.ExitCode(), 2);
    EXPECT_TRUE(run.Events("host").empty());
}

TEST(EntryHostRunTest, DefaultHostIsAskedForTheSheetAndAboutBoxAndGetsTheFrameworks)
{
    const ClientRun run("/c", {{"ENTRY_VARIANT", "host"}});
    ASSERT_TRUE(run.Started());
    HWND sheet = run.WaitForWindow(kDialogClass, kSheetTitle);
    ASSERT_NE(sheet, nullptr);
    // Asked first with the hidden configuration host (a dialog of the client's
    // that is not the sheet) and the sheet's header.
    const auto config = run.Events("host");
    ASSERT_EQ(config.size(), 1u);
    EXPECT_EQ(config[0]["msg"], "8069");
    EXPECT_EQ(config[0]["lparamset"], "1");
    const HWND owner = reinterpret_cast<HWND>(std::strtoull(config[0]["wparam"].c_str(), nullptr, 16));
    char ownerClass[32] = {};
    GetClassNameA(owner, ownerClass, sizeof ownerClass);
    EXPECT_STREQ(ownerClass, kDialogClass);
    EXPECT_NE(owner, sheet);
    EXPECT_FALSE(IsWindowVisible(owner));

    PostMessageA(sheet, WM_SYSCOMMAND, IDM_ABOUT, 0);
    HWND about = run.WaitForWindow(kDialogClass, kAboutTitle);
    ASSERT_NE(about, nullptr);
    PostMessageA(about, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(PumpMessagesUntil([&] { return !IsWindow(about); }, kExitCapMs));
    CancelSheet(sheet);
    EXPECT_EQ(run.ExitCode(), 0);

    const auto host = run.Events("host");
    ASSERT_EQ(host.size(), 2u);
    EXPECT_EQ(host[1]["msg"], "806a");
    EXPECT_EQ(host[1]["wparam"], HexText(sheet));
    EXPECT_EQ(host[1]["lparamset"], "0");
}

TEST(EntryHostRunTest, HostAnsweringThePasswordChangeMakesTheRunReturn1)
{
    const struct {
        const char* answers;
        bool systemCalled;
    } cases[] = {{"changepw=5", false}, {"changepw=-1", false}, {"", true}};
    const ParentWindow parent;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("host answers: ") + c.answers);
        const ClientRun run("/a " + NumberText(parent.Get()),
                            {{"ENTRY_VARIANT", "host"}, {"ENTRY_HOST_ANSWER", c.answers}});
        ASSERT_TRUE(run.Started());
        EXPECT_EQ(run.ExitCode(), 1);
        EXPECT_EQ(run.HostMessages(), std::vector<std::string>{"806b/" + HexText(parent.Get())});
        EXPECT_EQ(run.Only("mpr")["window"], c.systemCalled ? HexText(parent.Get()) : "none");
    }
}

}  // namespace
