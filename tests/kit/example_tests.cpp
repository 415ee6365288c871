// The example clients as built against the installed kit (by
// build_examples.sh, the fixture these tests require), run as a user's
// system runs a screensaver: each with a command line of its own, watched
// and driven from outside through their windows and the input queue.
#include "framework/owned.h"
#include "support/registry_value.h"
#include "support/win32_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr char kSaversKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Screen Savers";
constexpr char kDesktopKey[] = "Control Panel\\Desktop";
constexpr DWORD kKeyboardOnly = 999999;
constexpr DWORD kWindowTimeoutMs = 30000;
constexpr DWORD kExitTimeoutMs = 15000;
constexpr DWORD kPollMs = 50;
constexpr DWORD kKeyHoldMs = 200;
constexpr DWORD kStaysMs = 1000;
// Control ids that tell the pages apart: the full example's speed box and
// monitor, the General page's sensitivity box.
constexpr int kFullSpeedBox = 2010;
constexpr int kFullMonitor = 2011;
constexpr int kGeneralSensitivity = 3632;

// A path of the build machine as this Windows program sees it.
std::string WindowsPath(const std::string& path)
{
    std::string windows = "Z:" + path;
    for (char& c : windows)
        if (c == '/')
            c = '\\';
    return windows;
}

std::string KitFile(const char* relative)
{
    return WindowsPath(std::string(KIT_WORK) + "/" + relative);
}

// One run of a program; the destructor ends it when a test left it running.
class ExampleRun {
public:
    ExampleRun(const std::string& program, const std::string& arguments)
    {
        std::string commandLine = "\"" + program + "\" " + arguments;
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info = {};
        if (CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                           &info)) {
            process_.Reset(info.hProcess);
            CloseHandle(info.hThread);
            id_ = info.dwProcessId;
        }
    }
    ~ExampleRun()
    {
        if (Running()) {
            TerminateProcess(process_.Get(), 0xDEAD);
            WaitForSingleObject(process_.Get(), kExitTimeoutMs);
        }
    }
    ExampleRun(const ExampleRun&) = delete;
    ExampleRun& operator=(const ExampleRun&) = delete;

    bool Started() const { return static_cast<bool>(process_); }
    DWORD Id() const { return id_; }
    bool Running() const { return process_ && WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT; }

    // Waits up to `ms` answering this thread's messages (a preview's parent
    // lives here); false as soon as the program has ended.
    bool StillRunningAfter(DWORD ms) const
    {
        const DWORD start = GetTickCount();
        for (;;) {
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&message);
            const DWORD elapsed = GetTickCount() - start;
            if (elapsed >= ms)
                return Running();
            const HANDLE process = process_.Get();
            if (MsgWaitForMultipleObjects(1, &process, FALSE, ms - elapsed, QS_ALLINPUT) == WAIT_OBJECT_0)
                return false;
        }
    }

    // Polls `found` until it answers something, while the program runs.
    template <typename Find>
    auto WaitFor(Find found) const -> decltype(found())
    {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < kWindowTimeoutMs) {
            if (auto result = found())
                return result;
            if (!StillRunningAfter(kPollMs))
                return found();
        }
        return {};
    }

    // The exit code once the program has ended within the bound.
    bool WaitForExit(DWORD& code) const
    {
        return !StillRunningAfter(kExitTimeoutMs) && GetExitCodeProcess(process_.Get(), &code);
    }

private:
    OwnedHandle process_;
    DWORD id_ = 0;
};

void ExpectExitsWith(const ExampleRun& run, DWORD expected)
{
    DWORD code = 0;
    ASSERT_TRUE(run.WaitForExit(code)) << "the program did not end";
    EXPECT_EQ(expected, code);
}

// What an area of the screen shows: its pixels of the examples' colours
// (anything neither black nor grey) and a fingerprint of the whole.
struct Picture {
    std::size_t coloured = 0;
    std::uint64_t fingerprint = 0;
};

Picture TakePicture(const RECT& area)
{
    Picture picture;
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    const HDC screen = GetDC(nullptr);
    const OwnedMemoryDC memory(CreateCompatibleDC(screen));
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const OwnedBitmap bitmap(CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (width > 0 && height > 0 && memory && bitmap && bits) {
        SelectionSlot selected(memory.Get());
        selected.Select(bitmap.Get());
        if (BitBlt(memory.Get(), 0, 0, width, height, screen, area.left, area.top, SRCCOPY)) {
            GdiFlush();
            picture.fingerprint = 14695981039346656037ull;  // FNV-1a
            const auto* pixel = static_cast<const std::uint32_t*>(bits);
            for (int i = 0; i < width * height; ++i) {
                const std::uint32_t rgb = pixel[i] & 0x00FFFFFF;
                const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
                if (r != g || g != b)
                    ++picture.coloured;
                picture.fingerprint = (picture.fingerprint ^ rgb) * 1099511628211ull;
            }
        }
    }
    ReleaseDC(nullptr, screen);
    return picture;
}

// True once the window shows colour and then a different picture: the
// example draws, and what it draws moves.
bool DrawsAndMoves(const ExampleRun& run, HWND window)
{
    RECT area = {};
    if (!GetWindowRect(window, &area))
        return false;
    const Picture first = run.WaitFor([&] {
        const Picture p = TakePicture(area);
        return p.coloured > 0 ? std::optional<Picture>(p) : std::nullopt;
    }).value_or(Picture{});
    if (first.coloured == 0)
        return false;
    return run.WaitFor([&] { return TakePicture(area).fingerprint != first.fingerprint; });
}

bool PressKey(const ExampleRun& run, WORD key)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    const bool down = SendInput(1, &input, sizeof input) == 1;
    run.StillRunningAfter(kKeyHoldMs);
    input.ki.dwFlags = KEYEVENTF_KEYUP;
    return SendInput(1, &input, sizeof input) == 1 && down;
}

// zorvik.dll in the Windows directory, where it must be to load, for the
// life of the owner; a test that needs none installs none.
class InstalledLibrary {
public:
    explicit InstalledLibrary(bool wanted)
    {
        if (!wanted)
            return;
        char directory[MAX_PATH] = {};
        GetWindowsDirectoryA(directory, MAX_PATH);
        path_ = std::string(directory) + "\\zorvik.dll";
        installed_ = CopyFileA(KitFile("kit/bin/zorvik.dll").c_str(), path_.c_str(), TRUE) != 0;
    }
    ~InstalledLibrary()
    {
        if (installed_)
            DeleteFileA(path_.c_str());
    }
    InstalledLibrary(const InstalledLibrary&) = delete;
    InstalledLibrary& operator=(const InstalledLibrary&) = delete;

    bool Ready(bool wanted) const { return !wanted || installed_; }

private:
    std::string path_;
    bool installed_ = false;
};

// A plain window of the test, for a preview to live in.
class HostWindow {
public:
    HostWindow()
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
        windowClass.lpszClassName = "ExampleTestHost";
        RegisterClassA(&windowClass);
        window_ = CreateWindowExA(0, windowClass.lpszClassName, "Example test", WS_POPUP | WS_VISIBLE, 100, 100, 240,
                                  180, nullptr, nullptr, windowClass.hInstance, nullptr);
    }
    ~HostWindow() { Destroy(); }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND Get() const { return window_; }
    void Destroy()
    {
        if (window_)
            DestroyWindow(window_);
        window_ = nullptr;
    }

private:
    HWND window_ = nullptr;
};

// One example program as the tests run it.
struct Example {
    const char* name;      // the test's name for it
    const char* file;      // below the kit check's folder
    bool usesLibrary;      // needs zorvik.dll in the Windows directory
    bool hasOwnPage;       // its page comes first on the sheet
    const char* previewClass;  // the class of its saver and preview windows
};

const Example kExamples[] = {
    {"minimal", "examples/minimal.scr", false, false, "QoScreenSaverClass"},
    {"full", "examples/full.scr", false, true, "ZorvikFullExample"},
    {"full_dll", "examples/full_dll.scr", true, true, "ZorvikFullExample"},
};

void PrintTo(const Example& example, std::ostream* os)
{
    *os << example.name;
}

class ExampleTest : public ::testing::TestWithParam<Example> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(library_.Ready(GetParam().usesLibrary)) << "zorvik.dll could not be installed";
    }

    std::string Program() const { return KitFile(GetParam().file); }

    Watchdog watchdog_{120000};
    InstalledLibrary library_{GetParam().usesLibrary};
    // Keys close the saver, the mouse does not, and no password is asked.
    KeptRegistryValue threshold_{kSaversKey, "Mouse Threshold"};
    KeptRegistryValue noPassword_{kDesktopKey, "ScreenSaveUsePassword"};
};

HWND VisibleWindowOf(const ExampleRun& run, const char* title)
{
    return FindProcessWindow(run.Id(), nullptr, title, true);
}

// /s: the full-screen saver draws and moves, and a key ends it with 2.
TEST_P(ExampleTest, SaverDrawsAndAKeyClosesIt)
{
    ASSERT_TRUE(threshold_.SetNumber(kKeyboardOnly) && noPassword_.SetNumber(0));
    ExampleRun run(Program(), "/s");
    ASSERT_TRUE(run.Started());
    const HWND saver = run.WaitFor([&] { return VisibleWindowOf(run, "SaverWindow"); });
    ASSERT_NE(nullptr, saver) << "no visible saver window";
    RECT area = {};
    ASSERT_TRUE(GetWindowRect(saver, &area));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), area.right - area.left);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), area.bottom - area.top);
    EXPECT_TRUE(DrawsAndMoves(run, saver)) << "the saver shows no moving picture";
    ASSERT_TRUE(run.WaitFor([&] { return GetForegroundWindow() == saver; }));
    ASSERT_TRUE(PressKey(run, 'A'));
    ExpectExitsWith(run, 2);
}

// /p <window>: the preview fills the named window, draws and moves there,
// and ends with 2 when the window goes.
TEST_P(ExampleTest, PreviewsInTheNamedWindow)
{
    HostWindow host;
    ASSERT_NE(nullptr, host.Get());
    ExampleRun run(Program(), "/p " + std::to_string(reinterpret_cast<std::uintptr_t>(host.Get())));
    ASSERT_TRUE(run.Started());
    const HWND preview = run.WaitFor([&] {
        const HWND child = FindWindowExA(host.Get(), nullptr, nullptr, "SaverPreview");
        return child && IsWindowVisible(child) ? child : nullptr;
    });
    ASSERT_NE(nullptr, preview) << "no preview inside the window";
    DWORD owner = 0;
    GetWindowThreadProcessId(preview, &owner);
    EXPECT_EQ(run.Id(), owner);
    RECT inside = {};
    RECT covered = {};
    ASSERT_TRUE(GetWindowRect(host.Get(), &inside) && GetWindowRect(preview, &covered));
    EXPECT_TRUE(EqualRect(&inside, &covered));
    char className[64] = {};
    GetClassNameA(preview, className, sizeof className);
    EXPECT_STREQ(GetParam().previewClass, className);
    // Wine shows nothing that a window of another process paints inside a
    // window of this one (measured: the host's grey stays on the screen), so
    // the picture is looked at only on Windows; under Wine the same preview
    // code is seen drawing inside the sheet's monitor control.
    if (!UnderWine()) {
        EXPECT_TRUE(DrawsAndMoves(run, preview)) << "the preview shows no moving picture";
    }
    // It stays until its window goes.
    EXPECT_TRUE(run.StillRunningAfter(kStaysMs));
    host.Destroy();
    ExpectExitsWith(run, 2);
}

// The page the sheet shows now, told by a control only it has.
enum class Page { None, Own, General };

Page CurrentPage(HWND sheet)
{
    const HWND page = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    if (!page)
        return Page::None;
    if (GetDlgItem(page, kFullSpeedBox))
        return Page::Own;
    if (GetDlgItem(page, kGeneralSensitivity))
        return Page::General;
    return Page::None;
}

// /c: the sheet opens on the example's own page (with a live preview in its
// monitor control), the General page comes second, and Cancel ends with 0.
TEST_P(ExampleTest, SheetShowsItsOwnPageThenTheGeneralPage)
{
    const Example& example = GetParam();
    ExampleRun run(Program(), "/c");
    ASSERT_TRUE(run.Started());
    const HWND sheet = run.WaitFor([&] { return VisibleWindowOf(run, "Screen Saver Properties"); });
    ASSERT_NE(nullptr, sheet) << "no configuration sheet";
    const HWND tabs = FindWindowExA(sheet, nullptr, WC_TABCONTROLA, nullptr);
    ASSERT_NE(nullptr, tabs);
    EXPECT_EQ(example.hasOwnPage ? 2 : 1, SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
    EXPECT_EQ(0, SendMessageA(tabs, TCM_GETCURSEL, 0, 0));

    if (example.hasOwnPage) {
        EXPECT_TRUE(run.WaitFor([&] { return CurrentPage(sheet) == Page::Own; })) << "the sheet opens elsewhere";
        const HWND page = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        const HWND monitor = GetDlgItem(page, kFullMonitor);
        ASSERT_NE(nullptr, monitor);
        const HWND screen = GetWindow(monitor, GW_CHILD);
        const HWND preview = screen ? GetWindow(screen, GW_CHILD) : nullptr;
        ASSERT_NE(nullptr, preview) << "no preview inside the page's monitor control";
        char title[32] = {};
        GetWindowTextA(preview, title, sizeof title);
        EXPECT_STREQ("SaverPreview", title);
        EXPECT_TRUE(DrawsAndMoves(run, preview)) << "the page's preview shows no moving picture";
        SendMessageA(sheet, PSM_SETCURSEL, 1, 0);
    }
    EXPECT_TRUE(run.WaitFor([&] { return CurrentPage(sheet) == Page::General; })) << "the General page is not next";

    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    ExpectExitsWith(run, 0);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleTest, ::testing::ValuesIn(kExamples),
                         [](const ::testing::TestParamInfo<Example>& info) { return info.param.name; });

// A client linked without the framework's resources is told so, in the
// framework's exact words, when its configuration dialog opens.
TEST(BareClientTest, WarnsAboutTheMissingResourcesWhenTheDialogOpens)
{
    const Watchdog watchdog(120000);
    ExampleRun run(KitFile("bare/minimal_bare.scr"), "/c");
    ASSERT_TRUE(run.Started());
    const HWND box = run.WaitFor([&] { return FindProcessWindow(run.Id(), "#32770", "Zorvik", true); });
    ASSERT_NE(nullptr, box) << "no message box captioned \"Zorvik\"";
    char text[256] = {};
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    EXPECT_STREQ("You _MUST_ include the Zorvik resources (zorvik.res)", text);
    EXPECT_EQ(nullptr, GetWindow(box, GW_OWNER));
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    // Without its templates the dialog cannot open: the run ends, with no sheet.
    DWORD code = 0;
    ASSERT_TRUE(run.WaitForExit(code)) << "the client did not end after the box";
    EXPECT_EQ(nullptr, FindProcessWindow(run.Id(), nullptr, "Screen Saver Properties", false));
}

}  // namespace
