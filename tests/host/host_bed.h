// What the preview host's tests share: the built files, the host's control
// numbers, a test's hands (real keys and clicks through the system's
// queue), ways to read the host's windows from outside, and the fixture
// that lays out a fresh folder (the host lists the savers beside it) and
// keeps the desktop's stored values.
#pragma once

#include "support/program_run.h"
#include "support/registry_value.h"
#include "support/scratch_folder.h"
#include "support/test_constants.h"
#include "support/win32_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace host_bed {

inline constexpr char kAreaClass[] = "TevrinPreviewArea";
inline constexpr char kNamedFakeName[] = "Fake Saver With A Name";

// The host's controls.
inline constexpr int kSaverList = testbed::kHostSaverList;
inline constexpr int kSettingsButton = 102;
inline constexpr int kPreviewButton = 103;
inline constexpr int kMinutesEdit = 104;
inline constexpr int kMinutesSpin = 105;
inline constexpr int kSecureCheck = 106;
inline constexpr int kPasswordButton = 107;
inline constexpr int kApplyButton = 108;
inline constexpr int kWaitLabel = 109;
inline constexpr int kMinutesLabel = 110;
inline constexpr int kStatusLine = 111;
inline constexpr int kSaverLabel = 112;

// Built files: the host and the screensaver two folders up, the fakes here,
// the fake change-password router beside the password tests.
inline const std::string kTevrin = BesideProgram("..\\..\\host\\tevrin.exe");
inline const std::string kVintrelle = BesideProgram("..\\..\\vintrelle.scr");
inline const std::string kPlainFake = BesideProgram("fake_saver.scr");
inline const std::string kNamedFake = BesideProgram("named_saver.scr");
inline const std::string kFakeRouter = BesideProgram("..\\passwords\\" FAKE_MPR_FILE);

// Pumps this thread's messages until `condition` gives something, at most
// `capMs`; what it gave last.
template <typename Condition>
auto WaitFor(Condition condition, DWORD capMs = testbed::kWindowCapMs) -> decltype(condition())
{
    const DWORD start = GetTickCount();
    for (;;) {
        auto value = condition();
        if (value || GetTickCount() - start >= capMs)
            return value;
        PumpMessages(testbed::kPollMs);
    }
}

// A path in quotes, as the host and the tests put it on a command line.
std::string Quoted(const std::string& path);
// A window's number as a command line gives it.
std::string Number(HWND window);
std::string TextOf(HWND window);
std::string WideTextOf(HWND window);  // UTF-8
std::string ReadFileText(const std::string& path);
// The processes running from a file of that name (any case).
std::vector<DWORD> ProcessesNamed(const char* file);

// A program started by the test. A host among them is closed as the user
// closes it, so that it ends its preview; what is left is ended by force.
class TestProgram : public ProgramRun {
public:
    using ProgramRun::ProgramRun;
    ~TestProgram();
    TestProgram(const TestProgram&) = delete;
    TestProgram& operator=(const TestProgram&) = delete;
};

// The host's main window, once it is visible.
HWND HostWindow();
HWND AreaOf(HWND host);
// A visible window of that class and title inside the area.
HWND PreviewIn(HWND area, const char* className, const char* title);
// The fake saver's preview inside the area.
HWND FakePreviewIn(HWND area);
int ChildCount(HWND parent);
std::vector<std::string> ListedNames(HWND host);
// The selected item's text, read again until the list held still around it.
std::string SelectedName(HWND host);
// Waits until the list holds `count` entries (it fills after the window is ready).
bool ListFilled(HWND host, LRESULT count);
bool Enabled(HWND host, int id);
// The line under the options, and the area's note (UTF-8).
std::string StatusOf(HWND host);
std::string NoteOf(HWND area);

// --- The user's hands: real input through the system's queue --------------------

// A key pressed and let go, with a key held around it (0: none).
void Press(WORD key, WORD held = 0);
// The window of the host's thread that has the focus.
HWND FocusOf(HWND host);
// Brings the host to the front with the focus in it, as a click on its caption would.
bool Front(HWND host);
// Alt and the underlined letter of a label: the focus goes to `id`.
bool FocusByMnemonic(HWND host, char letter, int id);
// A click with the left button in the middle of a control.
bool ClickOn(HWND control);
// Selects the saver of that name as the user does: Alt+S and the arrow keys.
bool Select(HWND host, const std::string& name);
// Types the minutes as the user does: Alt+W, the old text deleted.
bool TypeMinutes(HWND host, const std::string& text);
// Ends the demo with which every run of the screensaver begins.
bool EndDemo(DWORD process);
// Closes a host as the user does; a change not applied is left so (No).
void CloseHost(HWND host);
// Ends every host that runs, whoever started it.
void EndHosts();

// A registry value of the desktop's screensaver settings, as a type and text.
struct StoredValue {
    DWORD type = REG_NONE;
    std::string text;  // REG_SZ: the text; REG_DWORD: the number in decimal
    bool operator==(const StoredValue&) const = default;
};
void PrintTo(const StoredValue& value, std::ostream* out);
StoredValue ReadStored(const char* name);

class HostTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override { EndHosts(); }

    // Starts the host from the folder, with the folder as current directory,
    // and waits until it is visible and ready for input.
    // With `wholeLine`, `arguments` is the whole command line ("tevrin" is
    // how a saver's "/p Tevrin" starts it).
    HWND StartHost(std::unique_ptr<TestProgram>& process, const std::string& arguments = "", bool wholeLine = false);
    // Lays out the folder: the host and the given savers beside it.
    void Lay(const std::vector<std::pair<std::string, const char*>>& savers);
    // Makes a file of the folder the stored choice.
    void Choose(const char* file);

    ScratchFolder folder_{"tevrin_host"};
    Watchdog watchdog_{120000};
    KeptRegistryValue saver_{testbed::kDesktopKey, "SCRNSAVE.EXE"};
    KeptRegistryValue timeout_{testbed::kDesktopKey, "ScreenSaveTimeOut"};
    KeptRegistryValue secure_{testbed::kDesktopKey, "ScreenSaverIsSecure"};
    KeptRegistryValue active_{testbed::kDesktopKey, "ScreenSaveActive"};
};

}  // namespace host_bed
