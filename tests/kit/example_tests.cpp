// The example clients as built against the installed kit (by
// build_examples.sh, the fixture these tests require), run as a user's
// system runs a screensaver: each with a command line of its own, watched
// and driven from outside through their windows and the input queue.
#include "support/program_run.h"
#include "support/registry_value.h"
#include "support/screen_picture.h"
#include "support/test_constants.h"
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

using namespace testbed;

// Control ids that tell the pages apart: the full example's speed box and
// monitor, the General page's sensitivity box.
constexpr int kFullSpeedBox = 2010;
constexpr int kFullMonitor = 2011;
constexpr int kGeneralSensitivity = 3632;

std::string KitFile(const char* relative)
{
    return WindowsPath(std::string(KIT_WORK) + "/" + relative);
}

void ExpectExitsWith(const ProgramRun& run, DWORD expected)
{
    const std::optional<DWORD> code = run.WaitForExit();
    ASSERT_TRUE(code) << "the program did not end";
    EXPECT_EQ(expected, *code);
}

// True once the window shows colour (the examples' colours: anything
// neither black nor grey) and then a different picture: the example draws,
// and what it draws moves.
bool DrawsAndMoves(const ProgramRun& run, HWND window)
{
    RECT area = {};
    if (!GetWindowRect(window, &area))
        return false;
    const ScreenPicture first = run.WaitFor([&] {
        ScreenPicture p = TakeScreenPicture(area);
        return p.Coloured() > 0 ? std::optional<ScreenPicture>(std::move(p)) : std::nullopt;
    }).value_or(ScreenPicture{});
    if (first.Coloured() == 0)
        return false;
    return run.WaitFor([&] { return TakeScreenPicture(area).Fingerprint() != first.Fingerprint(); });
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

HWND VisibleWindowOf(const ProgramRun& run, const char* title)
{
    return FindProcessWindow(run.Id(), nullptr, title, true);
}

// /s: the full-screen saver draws and moves, and a key ends it with 2.
TEST_P(ExampleTest, SaverDrawsAndAKeyClosesIt)
{
    ASSERT_TRUE(threshold_.SetNumber(kKeyboardOnly) && noPassword_.SetNumber(0));
    ProgramRun run(Program(), "/s");
    ASSERT_TRUE(run.Started());
    const HWND saver = run.WaitFor([&] { return VisibleWindowOf(run, kSaverTitle); });
    ASSERT_NE(nullptr, saver) << "no visible saver window";
    RECT area = {};
    ASSERT_TRUE(GetWindowRect(saver, &area));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), area.right - area.left);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), area.bottom - area.top);
    EXPECT_TRUE(DrawsAndMoves(run, saver)) << "the saver shows no moving picture";
    ASSERT_TRUE(run.WaitFor([&] { return GetForegroundWindow() == saver; }));
    ASSERT_TRUE(run.PressKey('A'));
    ExpectExitsWith(run, 2);
}

// /p <window>: the preview fills the named window, draws and moves there,
// and ends with 2 when the window goes.
TEST_P(ExampleTest, PreviewsInTheNamedWindow)
{
    TestWindow host;
    ASSERT_NE(nullptr, host.Get());
    ProgramRun run(Program(), "/p " + std::to_string(reinterpret_cast<std::uintptr_t>(host.Get())));
    ASSERT_TRUE(run.Started());
    const HWND preview = run.WaitFor([&] {
        const HWND child = FindWindowExA(host.Get(), nullptr, nullptr, kPreviewTitle);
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
    ProgramRun run(Program(), "/c");
    ASSERT_TRUE(run.Started());
    const HWND sheet = run.WaitFor([&] { return VisibleWindowOf(run, kSheetTitle); });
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
        EXPECT_STREQ(kPreviewTitle, title);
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
    ProgramRun run(KitFile("bare/minimal_bare.scr"), "/c");
    ASSERT_TRUE(run.Started());
    const HWND box = run.WaitFor([&] { return FindProcessWindow(run.Id(), kDialogClass, "Zorvik", true); });
    ASSERT_NE(nullptr, box) << "no message box captioned \"Zorvik\"";
    char text[256] = {};
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    EXPECT_STREQ("You _MUST_ include the Zorvik resources (zorvik.res)", text);
    EXPECT_EQ(nullptr, GetWindow(box, GW_OWNER));
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    // Without its templates the dialog cannot open: the run ends, with no sheet.
    ASSERT_TRUE(run.WaitForExit()) << "the client did not end after the box";
    EXPECT_EQ(nullptr, FindProcessWindow(run.Id(), nullptr, kSheetTitle, false));
}

}  // namespace
