// The screensaver password operations against the real registry of the
// private Wine prefix and against small fake system components: whether
// closing needs the password, the verification through PASSWORD.CPL and the
// change-password dialog through MPR.DLL.
#include "fake_components.h"
#include "framework/zorvik.h"
#include "saver/passwords.h"
#include "saver/saver_window_state.h"
#include "support/framework_prefs.h"
#include "support/test_constants.h"
#include "support/win32_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

using testbed::kDesktopKey;
using testbed::kUsePasswordValue;

constexpr char kTimerLine[] = "NeedPassword? Checking the timer";
constexpr char kWithinDelayLine[] = "Nope, we're within the delay...";
constexpr char kRegistryLine[] = "NeedPassword?: checking the registry";
constexpr char kNeededLine[] = "NeedPassword: yes, we do need the password";
constexpr char kNotNeededLine[] = "NeedPassword: no, we don't need the password";
constexpr char kNoValueLine[] = "NeedPassword: failed to get 'usepw' value from registry. Aborting";
constexpr char kSwitchOnLine[] = "NeedPassword: yes, the switch asks for the password";
constexpr char kSwitchOffLine[] = "NeedPassword: no, the switch is off";

constexpr char kVerifyStartLine[] = "DoVerifyPwDialog: using Master Password Router";
constexpr char kVerifyNoLibraryLine[] = "DoVerifyPwDialog: unable to load pwdprovider library. Aborting";
constexpr char kVerifyNoExportLine[] = "DoVerifyPwDialog: could not get verifypw proc address. Staying";
constexpr char kVerifyNoLoadLine[] = "DoVerifyPwDialog: the pwdprovider library is there but does not load. Staying";
constexpr char kVerifyCallLine[] = "DoVerifyPwDialog: about to do VerifyScreenSavePwd...";
constexpr char kVerifiedLine[] = "DoVerifyPwDialog: verifypwd returned TRUE!. Returing IDOK";
constexpr char kRefusedLine[] = "DoVerifyPwDialog: verifypwd returned FALSE. Returning IDCANCEL";

constexpr const char* kRecords[] = {FAKE_VERIFY_WINDOW, FAKE_VERIFY_CURSOR, FAKE_CHANGE_PROVIDER,
                                    FAKE_CHANGE_WINDOW, FAKE_CHANGE_FLAGS,  FAKE_CHANGE_RESERVED};

// --- Helpers ---------------------------------------------------------------

// What a fake left in the environment; empty when it recorded nothing.
std::string Recorded(const char* name)
{
    char text[256] = {};
    const DWORD length = GetEnvironmentVariableA(name, text, sizeof text);
    return length > 0 && length < sizeof text ? text : std::string();
}

std::string Hex(unsigned long long value)
{
    char text[32] = {};
    std::snprintf(text, sizeof text, "%llx", value);
    return text;
}

std::string Hex(HWND window)
{
    return Hex(reinterpret_cast<UINT_PTR>(window));
}

void SetPrefs(bool neverPassword)
{
    ChangePrefs([&](SaverPrefs& prefs) {
        prefs.debug = 1;  // the log lines are what the tests compare
        prefs.neverPassword = neverPassword;
    });
}

// Leaves junk where the next call's locals will lie, so a buffer read before
// it is written shows.
__attribute__((noinline)) void DirtyStack()
{
    volatile unsigned char junk[512];
    for (size_t i = 0; i < sizeof junk; ++i)
        junk[i] = 0xA5;
}

// The desktop's "ScreenSaveUsePassword" of the real HKCU, put back as it was
// (or removed again) when the test ends.
class DesktopPasswordSetting {
public:
    DesktopPasswordSetting()
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
            return;
        DWORD size = sizeof saved_;
        existed_ = RegQueryValueExA(key, kUsePasswordValue, nullptr, &type_, saved_, &size) == ERROR_SUCCESS;
        size_ = size;
        RegCloseKey(key);
    }
    ~DesktopPasswordSetting()
    {
        if (existed_)
            Set(type_, saved_, size_);
        else
            Remove();
    }
    DesktopPasswordSetting(const DesktopPasswordSetting&) = delete;
    DesktopPasswordSetting& operator=(const DesktopPasswordSetting&) = delete;

    static void Set(DWORD type, const void* data, DWORD size)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        const LONG written = RegSetValueExA(key, kUsePasswordValue, 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(key);
        ASSERT_EQ(written, ERROR_SUCCESS);
    }
    static void SetDword(DWORD value) { Set(REG_DWORD, &value, sizeof value); }
    static void Remove()
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
            return;
        RegDeleteValueA(key, kUsePasswordValue);
        RegCloseKey(key);
    }

private:
    bool existed_ = false;
    DWORD type_ = 0;
    BYTE saved_[256] = {};
    DWORD size_ = 0;
};

// A plain top-level window standing for the saver, or the dialog's parent.
class TestWindow {
public:
    TestWindow()
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kClassName;
        RegisterClassA(&windowClass);
        window_ = CreateWindowExA(0, kClassName, "Password test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300,
                                  200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    ~TestWindow()
    {
        if (window_)
            DestroyWindow(window_);
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND Get() const { return window_; }

private:
    static constexpr char kClassName[] = "PasswordTestWindow";
    HWND window_ = nullptr;
};

// A fake copied to `path` under a system component's name for the life of
// the object.
class PlacedFile {
public:
    PlacedFile(const std::string& fake, std::string path) : path_(std::move(path))
    {
        placed_ = CopyFileA(BesideProgram(fake).c_str(), path_.c_str(), FALSE) != FALSE;
    }
    ~PlacedFile()
    {
        if (placed_)
            DeleteFileA(path_.c_str());
    }
    PlacedFile(const PlacedFile&) = delete;
    PlacedFile& operator=(const PlacedFile&) = delete;

    bool Placed() const { return placed_; }

private:
    std::string path_;
    bool placed_ = false;
};

// Debug mode on, a window, the desktop setting saved, no fake in place and
// nothing recorded from an earlier run.
class PasswordTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Left behind by a run that ended abruptly, they would decide for the fake.
        DeleteFileA(BesideProgram("PASSWORD.CPL").c_str());
        DeleteFileA(BesideProgram("MPR.DLL").c_str());
        for (const char* name : kRecords)
            SetEnvironmentVariableA(name, nullptr);
        SetEnvironmentVariableA(FAKE_VERIFY_ANSWER, nullptr);
        SetPrefs(false);
        ASSERT_NE(window_.Get(), nullptr);
        log_.Clear();
    }

    // The call's answer and the log lines it wrote, taken before a failed
    // check adds GoogleTest's own text to the debugger output.
    struct Outcome {
        int result;
        Lines log;
    };
    template <typename Call>
    Outcome Logged(Call call)
    {
        log_.Clear();
        const int result = call();
        return {result, log_.Texts()};
    }

    Watchdog watchdog_{20000};
    DesktopPasswordSetting desktopSetting_;
    TestWindow window_;
    DebugOutputCapture log_;
};

// --- NeedPassword ----------------------------------------------------------

struct DelayCase {
    const char* name;
    LONG delaySeconds;
    DWORD startTicks;
    DWORD elapsedMs;  // now = startTicks + elapsedMs, wrapping as the tick count does
    BOOL usePassword; // the desktop's switch as read when the saver started
    int expected;
    bool pastDelay;
};

const DelayCase kDelayCases[] = {
    {"last millisecond of a 60 s delay, switch on", 60, 1000000, 59999, 1, 0, false},
    {"60 s delay over, switch on", 60, 1000000, 60000, 1, 1, true},
    {"60 s delay over, switch off", 60, 1000000, 60000, 0, 0, true},
    {"long past a 60 s delay", 60, 1000000, 86400000, 1, 1, true},
    {"no delay, at once", 0, 1000000, 0, 1, 1, true},
    {"no delay, switch off", 0, 1000000, 0, 0, 0, true},
    // Compared unsigned, -1 would be 4294967295 seconds, and the password
    // never asked: a negative delay counts as none.
    {"negative delay, at once", -1, 1000000, 0, 1, 1, true},
    {"most negative delay", -2147483647 - 1, 1000000, 0, 1, 1, true},
    // Seconds are compared, not milliseconds: 5000000 s in milliseconds does not fit 32 bits.
    {"delay of 58 days, 10 days on", 5000000, 1000000, 864000000, 1, 0, false},
    // The tick count wraps during the delay.
    {"wrapping, last millisecond of the delay", 60, 0xFFFFF000, 59999, 1, 0, false},
    {"wrapping, delay over", 60, 0xFFFFF000, 60000, 1, 1, true},
};

TEST_F(PasswordTest, NeedPasswordHoldsBackUntilTheDelayHasPassed)
{
    for (const DelayCase& c : kDelayCases) {
        SCOPED_TRACE(c.name);
        SaverWindow().startTicks = c.startTicks;
        SaverWindow().passwordDelay = c.delaySeconds;
        SaverWindow().usePassword = c.usePassword;

        const Outcome outcome = Logged([&] { return NeedPasswordAt(c.startTicks + c.elapsedMs); });
        EXPECT_EQ(outcome.result, c.expected);

        const Lines expectedLog =
            c.pastDelay ? Lines{kTimerLine, c.expected ? kNeededLine : kNotNeededLine} : Lines{kTimerLine, kWithinDelayLine};
        EXPECT_EQ(outcome.log, expectedLog);
    }
}

TEST_F(PasswordTest, NeedPasswordTakesTheCurrentTickCount)
{
    SaverWindow().usePassword = TRUE;
    SaverWindow().passwordDelay = 60;

    SaverWindow().startTicks = GetTickCount();
    const Outcome justStarted = Logged([&] { return NeedPassword(); });
    EXPECT_EQ(justStarted.result, 0);
    EXPECT_EQ(justStarted.log, (Lines{kTimerLine, kWithinDelayLine}));

    SaverWindow().startTicks = GetTickCount() - 65000;
    const Outcome delayOver = Logged([&] { return NeedPassword(); });
    EXPECT_EQ(delayOver.result, 1);
    EXPECT_EQ(delayOver.log, (Lines{kTimerLine, kNeededLine}));
}

// The switch held for the run: what the desktop says later does not count.
TEST_F(PasswordTest, NeedPasswordFollowsTheSwitchAsItWasReadNotAsItIsNow)
{
    SaverWindow().passwordDelay = 0;
    SaverWindow().startTicks = 5000;
    DesktopPasswordSetting::SetDword(1);
    SaverWindow().usePassword = ReadPasswordSwitch();
    DesktopPasswordSetting::SetDword(0);
    EXPECT_EQ(NeedPasswordAt(5000), 1);
    DesktopPasswordSetting::Remove();
    EXPECT_EQ(NeedPasswordAt(5000), 1);
}

struct SettingCase {
    const char* name;
    bool present;
    DWORD type;
    std::vector<BYTE> data;
    int expected;
    const char* lastLine;
};

const SettingCase kSettingCases[] = {
    {"4-byte integer 1", true, REG_DWORD, {1, 0, 0, 0}, 1, kSwitchOnLine},
    {"4-byte integer 0", true, REG_DWORD, {0, 0, 0, 0}, 0, kSwitchOffLine},
    {"4-byte integer 0x100: any of the four bytes", true, REG_DWORD, {0, 1, 0, 0}, 1, kSwitchOnLine},
    {"4-byte integer 0x1000000", true, REG_DWORD, {0, 0, 0, 1}, 1, kSwitchOnLine},
    // A longer value is no switch of this kind: it cannot be read, and a
    // setting that cannot be read never locks the user in.
    {"8 bytes 1", true, REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}, 0, kNoValueLine},
    {"8 bytes 0", true, REG_QWORD, {0, 0, 0, 0, 0, 0, 0, 0}, 0, kNoValueLine},
    {"absent", false, REG_NONE, {}, 0, kNoValueLine},
    {"1 byte 0: no stray bytes decide", true, REG_BINARY, {0}, 0, kSwitchOffLine},
    {"1 byte 1", true, REG_BINARY, {1}, 1, kSwitchOnLine},
    {"no bytes at all", true, REG_BINARY, {}, 0, kSwitchOffLine},
    // The type is not looked at: the text "0" is a nonzero byte.
    {"text \"0\"", true, REG_SZ, {'0', 0}, 1, kSwitchOnLine},
};

TEST_F(PasswordTest, ReadPasswordSwitchFollowsTheDesktopSetting)
{
    for (const SettingCase& c : kSettingCases) {
        SCOPED_TRACE(c.name);
        if (c.present)
            DesktopPasswordSetting::Set(c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
        else
            DesktopPasswordSetting::Remove();

        const Outcome outcome = Logged([&] {
            DirtyStack();
            return ReadPasswordSwitch();
        });
        EXPECT_EQ(outcome.result, c.expected);
        EXPECT_EQ(outcome.log, (Lines{kRegistryLine, c.lastLine}));
    }
}

// --- DoVerifyPwDialog ------------------------------------------------------

struct VerifyCase {
    const char* answer;  // what the fake's VerifyScreenSavePwd returns
    int expected;
    const char* lastLine;
};

const VerifyCase kVerifyCases[] = {
    {"1", IDOK, kVerifiedLine},
    {"0", IDCANCEL, kRefusedLine},
    {"2", IDOK, kVerifiedLine},  // any nonzero answer, not only TRUE
    {"-1", IDOK, kVerifiedLine},
};

TEST_F(PasswordTest, VerifyAsksThePasswordComponentOverTheSaver)
{
    PlacedFile component(FAKE_PASSWORD_CPL_FILE, BesideProgram("PASSWORD.CPL"));
    ASSERT_TRUE(component.Placed());
    // The saver hid the cursor when it started; the component's dialog needs it.
    ShowCursor(FALSE);

    for (const VerifyCase& c : kVerifyCases) {
        SCOPED_TRACE(std::string("component answers ") + c.answer);
        SetEnvironmentVariableA(FAKE_VERIFY_ANSWER, c.answer);
        SetEnvironmentVariableA(FAKE_VERIFY_WINDOW, nullptr);
        SetEnvironmentVariableA(FAKE_VERIFY_CURSOR, nullptr);
        const int cursorBefore = CursorDisplayCount();

        const Outcome outcome = Logged([&] { return DoVerifyPwDialog(window_.Get()); });
        EXPECT_EQ(outcome.result, c.expected);

        EXPECT_EQ(Recorded(FAKE_VERIFY_WINDOW), Hex(window_.Get()));
        EXPECT_EQ(Recorded(FAKE_VERIFY_CURSOR), std::to_string(cursorBefore + 1)) << "shown during the call";
        EXPECT_EQ(CursorDisplayCount(), cursorBefore) << "hidden again after it";
        EXPECT_EQ(GetModuleHandleA("PASSWORD.CPL"), nullptr) << "released after the call";
        EXPECT_EQ(outcome.log, (Lines{kVerifyStartLine, kVerifyCallLine, c.lastLine}));
    }
    ShowCursor(TRUE);
}

// A component that is there but lacks its function, or will not load (held
// locked by another program), keeps the user in: only one that is not there
// at all lets the user leave.
TEST_F(PasswordTest, VerifyKeepsTheUserInWhenTheComponentIsThereButUnusable)
{
    {
        PlacedFile component(FAKE_PASSWORD_CPL_NOEXPORT_FILE, BesideProgram("PASSWORD.CPL"));
        ASSERT_TRUE(component.Placed());
        const int cursorBefore = CursorDisplayCount();

        const Outcome outcome = Logged([&] { return DoVerifyPwDialog(window_.Get()); });
        EXPECT_EQ(outcome.result, IDCANCEL);

        EXPECT_EQ(outcome.log, (Lines{kVerifyStartLine, kVerifyNoExportLine}));
        EXPECT_EQ(GetModuleHandleA("PASSWORD.CPL"), nullptr) << "released on the failure path too";
        EXPECT_EQ(CursorDisplayCount(), cursorBefore);
    }
    PlacedFile component(FAKE_PASSWORD_CPL_FILE, BesideProgram("PASSWORD.CPL"));
    ASSERT_TRUE(component.Placed());
    SetEnvironmentVariableA(FAKE_VERIFY_ANSWER, "1");
    const HANDLE lock = CreateFileA(BesideProgram("PASSWORD.CPL").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    const Outcome locked = Logged([&] { return DoVerifyPwDialog(window_.Get()); });
    CloseHandle(lock);
    EXPECT_EQ(locked.result, IDCANCEL);
    EXPECT_EQ(locked.log, (Lines{kVerifyStartLine, kVerifyNoLoadLine}));
    EXPECT_EQ(Recorded(FAKE_VERIFY_WINDOW), "") << "the component ran";
}

// During a run the component is loaded at the first question and kept, so
// that nobody can take it away, or lock it, between one question and the next.
TEST_F(PasswordTest, ARunHoldsTheComponentFromItsFirstQuestionToItsEnd)
{
    PlacedFile component(FAKE_PASSWORD_CPL_FILE, BesideProgram("PASSWORD.CPL"));
    ASSERT_TRUE(component.Placed());
    SetEnvironmentVariableA(FAKE_VERIFY_ANSWER, "0");
    HoldPasswordComponent(true);
    EXPECT_EQ(DoVerifyPwDialog(window_.Get()), IDCANCEL);
    EXPECT_NE(GetModuleHandleA("PASSWORD.CPL"), nullptr) << "let go after the question";

    const HANDLE lock = CreateFileA(BesideProgram("PASSWORD.CPL").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    0, nullptr);
    SetEnvironmentVariableA(FAKE_VERIFY_WINDOW, nullptr);
    SetEnvironmentVariableA(FAKE_VERIFY_ANSWER, "1");
    EXPECT_EQ(DoVerifyPwDialog(window_.Get()), IDOK) << "whatever happened to its file meanwhile";
    EXPECT_EQ(Recorded(FAKE_VERIFY_WINDOW), Hex(window_.Get()));
    if (lock != INVALID_HANDLE_VALUE)
        CloseHandle(lock);

    HoldPasswordComponent(false);
    EXPECT_EQ(GetModuleHandleA("PASSWORD.CPL"), nullptr) << "kept after the run";
}

TEST_F(PasswordTest, VerifyLetsTheUserLeaveWithoutTheComponent)
{
    const int cursorBefore = CursorDisplayCount();

    const Outcome outcome = Logged([&] { return DoVerifyPwDialog(window_.Get()); });
    EXPECT_EQ(outcome.result, IDOK);

    EXPECT_EQ(outcome.log, (Lines{kVerifyStartLine, kVerifyNoLibraryLine}));
    EXPECT_EQ(CursorDisplayCount(), cursorBefore);
}

// A PASSWORD.CPL planted in the directory the saver happens to be started in
// must not stand in for the system's: here it would keep the user in.
TEST_F(PasswordTest, VerifyIgnoresAComponentInTheCurrentDirectory)
{
    char temp[MAX_PATH] = {};
    ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);
    const std::string plantDirectory = std::string(temp) + "password-plant-" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryA(plantDirectory.c_str(), nullptr));
    char previous[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, previous);
    {
        PlacedFile planted(FAKE_PASSWORD_CPL_FILE, plantDirectory + "\\PASSWORD.CPL");
        ASSERT_TRUE(planted.Placed());
        SetEnvironmentVariableA(FAKE_VERIFY_ANSWER, "0");
        ASSERT_TRUE(SetCurrentDirectoryA(plantDirectory.c_str()));

        const Outcome outcome = Logged([&] { return DoVerifyPwDialog(window_.Get()); });
        EXPECT_EQ(outcome.result, IDOK);

        EXPECT_EQ(outcome.log, (Lines{kVerifyStartLine, kVerifyNoLibraryLine}));
        EXPECT_EQ(Recorded(FAKE_VERIFY_WINDOW), "") << "the planted file ran";
        // The plant is within reach of the platform's own search, so the
        // check above means something.
        const HMODULE naive = LoadLibraryA("PASSWORD.CPL");
        EXPECT_NE(naive, nullptr) << "the plant is not where the platform's search looks";
        if (naive)
            FreeLibrary(naive);

        SetCurrentDirectoryA(previous);
    }
    RemoveDirectoryA(plantDirectory.c_str());
}

// --- DoChangePwDialog ------------------------------------------------------

TEST_F(PasswordTest, ChangeRunsTheRoutersDialogForTheScreensaverPassword)
{
    PlacedFile router(FAKE_MPR_FILE, BesideProgram("MPR.DLL"));
    ASSERT_TRUE(router.Placed());
    ASSERT_EQ(GetModuleHandleA("MPR.DLL"), nullptr);

    const Outcome outcome = Logged([&] { return DoChangePwDialog(window_.Get()); });
    EXPECT_EQ(outcome.result, 1);

    EXPECT_EQ(Recorded(FAKE_CHANGE_PROVIDER), "SCRSAVE");
    EXPECT_EQ(Recorded(FAKE_CHANGE_WINDOW), Hex(window_.Get()));
    EXPECT_EQ(Recorded(FAKE_CHANGE_FLAGS), "0");
    EXPECT_EQ(Recorded(FAKE_CHANGE_RESERVED), "0");
    EXPECT_EQ(GetModuleHandleA("MPR.DLL"), nullptr) << "released after the call";
    EXPECT_EQ(outcome.log, Lines{}) << "the change writes no log lines";
}

TEST_F(PasswordTest, ChangeFailsWhenTheRouterLacksTheFunction)
{
    PlacedFile router(FAKE_MPR_NOEXPORT_FILE, BesideProgram("MPR.DLL"));
    ASSERT_TRUE(router.Placed());

    const Outcome outcome = Logged([&] { return DoChangePwDialog(window_.Get()); });
    EXPECT_EQ(outcome.result, 2);

    EXPECT_EQ(GetModuleHandleA("MPR.DLL"), nullptr) << "released on the failure path too";
    EXPECT_EQ(outcome.log, Lines{});
}

TEST_F(PasswordTest, ChangeFailsWithoutTheRouter)
{
    // Under the tests' load-order override Wine's own mpr.dll in the system
    // directory cannot load, so no router is to be had anywhere. Where the
    // system has a real one, its dialog would come up: nothing to test there.
    char system[MAX_PATH] = {};
    ASSERT_NE(GetSystemDirectoryA(system, MAX_PATH), 0u);
    if (const HMODULE systemRouter = LoadLibraryA((std::string(system) + "\\MPR.DLL").c_str())) {
        FreeLibrary(systemRouter);
        GTEST_SKIP() << "the system directory holds a loadable MPR.DLL";
    }

    const Outcome outcome = Logged([&] { return DoChangePwDialog(window_.Get()); });
    EXPECT_EQ(outcome.result, 2);

    EXPECT_EQ(outcome.log, Lines{});
}

TEST_F(PasswordTest, ChangeOnlyTellsWhenTheSaverNeverRequiresAPassword)
{
    PlacedFile router(FAKE_MPR_FILE, BesideProgram("MPR.DLL"));
    ASSERT_TRUE(router.Placed());
    SetPrefs(true);
    MessageBoxWatcher boxes;
    bool routerLoaded = true;
    boxes.onShow = [&](const SeenBox&) { routerLoaded = GetModuleHandleA("MPR.DLL") != nullptr; };

    const Outcome outcome = Logged([&] { return DoChangePwDialog(window_.Get()); });
    EXPECT_EQ(outcome.result, IDOK);

    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(DescribeBox(boxes.Seen()[0]), "This screensaver never requires a password | Password | no icon | OK");
    EXPECT_EQ(boxes.Seen()[0].owner, window_.Get());
    EXPECT_FALSE(routerLoaded) << "MPR.DLL loaded while the box was up";
    EXPECT_EQ(GetModuleHandleA("MPR.DLL"), nullptr);
    EXPECT_EQ(Recorded(FAKE_CHANGE_PROVIDER), "") << "the router's dialog ran";
}

}  // namespace
