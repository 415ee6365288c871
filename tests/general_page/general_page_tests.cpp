// The General page: its arithmetic, its message answers on a page made from
// template 3601 around a stand-in sheet and host, and its behaviour in a
// running configuration sheet (DoConfigDialog over an owner window of the
// test), against the real registry of the test prefix and fake System Agent
// and hot-corner libraries placed beside the test program.
#include "fake_agents.h"

#include "config/config_dialog.h"
#include "config/general_page.h"
#include "config/general_settings.h"
#include "config/help.h"
#include "config/monitor_control.h"
#include "framework/framework_state.h"
#include "framework/message_trust.h"
#include "framework/mode_callbacks.h"
#include "framework/zorvik.h"
#include "resources/zorvik_res.h"
#include "support/framework_prefs.h"
#include "support/program_run.h"
#include "support/screen_picture.h"
#include "support/test_constants.h"
#include "support/win32_test_support.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <prsht.h>

#include <array>
#include <cctype>
#include <initializer_list>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

constexpr const char* kKeyPath = testbed::kSaversKey;
constexpr const char* kSheetCaption = testbed::kSheetTitle;
constexpr DWORD kChanged = 0xD001;
constexpr DWORD kApplied = 0xE001;
constexpr DWORD kWaitMs = 5000;      // for a window to appear or go: far beyond what it takes
constexpr DWORD kWatchdogMs = 30000;

// The page's log lines.
constexpr char kInitLine[] = "Zorvik: GeneralDlgProc: WM_INITDIALOG. Setting up controls";
constexpr char kDestroyLine[] = "Zorvik: GeneralDlgProc: WM_DESTROY - tidying up";
constexpr char kSetActiveLine[] = "Zorvik: GeneralDlgProc: PSN_SETACTIVE - nothing much";
constexpr char kKillActiveLine[] = "Zorvik: GeneralDlgProc: PSN_KILLACTIVE - Validating. Everything is OK";
constexpr char kApplyLine[] = "Zorvik: GeneralDlgProc: PSN_APPLY - remembering current values";
constexpr char kResetLine[] = "Zorvik: GeneralDlgProc: PSN_RESET - reverting back";
constexpr char kHelpLine[] = "Zorvik: GeneralDlgProc: WM_HELP";
constexpr char kContextMenuLine[] = "Zorvik: GeneralDlgProc: WM_CONTEXTMENU";
constexpr char kChangedLine[] = "Zorvik: GeneralDialog: a control has been changed. Doing registry stuff.";
constexpr char kWriteLine[] = "Zorvik: GeneralDialog: WriteRegistry.";
constexpr char kSageLine[] = "Zorvik: GeneralDialog: Sage being notified of corners";
constexpr char kSystemLine[] = "Zorvik: GeneralDialog: system being notified of changes";

// --- Registry ----------------------------------------------------------------

using Bytes = std::vector<BYTE>;

// A registry value as found: its type and data, or that it is missing.
struct Stored {
    bool exists = false;
    DWORD type = REG_NONE;
    Bytes data;
    bool operator==(const Stored&) const = default;
};

void PrintTo(const Stored& value, std::ostream* out)
{
    if (!value.exists) {
        *out << "(missing)";
        return;
    }
    *out << "type " << value.type << ", " << value.data.size() << " bytes:";
    char hex[4];
    for (BYTE b : value.data) {
        std::snprintf(hex, sizeof hex, " %02X", b);
        *out << hex;
    }
}

Stored Dword(DWORD value)
{
    Bytes bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return {true, REG_DWORD, bytes};
}

Stored Sz(const std::string& text)
{
    return {true, REG_SZ, Bytes(text.c_str(), text.c_str() + text.size() + 1)};
}

const Stored kMissing{};

void DeleteSettingsKey()
{
    RegDeleteKeyA(HKEY_CURRENT_USER, kKeyPath);
}

bool SettingsKeyExists()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

Stored ReadValue(const char* name)
{
    Stored value;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return value;
    BYTE data[64] = {};
    DWORD size = sizeof data;
    if (RegQueryValueExA(key, name, nullptr, &value.type, data, &size) == ERROR_SUCCESS) {
        value.exists = true;
        value.data.assign(data, data + size);
    }
    RegCloseKey(key);
    return value;
}

void WriteValue(const char* name, const Stored& value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const LONG written = RegSetValueExA(key, name, 0, value.type, value.data.data(), static_cast<DWORD>(value.data.size()));
    RegCloseKey(key);
    ASSERT_EQ(written, ERROR_SUCCESS);
}

// The General settings in the registry, in the order they are written.
struct StoredSettings {
    Stored delay, delayIndex, threshold, thresholdIndex, corners, mute, active;
    bool operator==(const StoredSettings&) const = default;
};

void PrintTo(const StoredSettings& s, std::ostream* out)
{
    const std::pair<const char*, const Stored*> fields[] = {
        {"delay", &s.delay}, {"delayIndex", &s.delayIndex}, {"threshold", &s.threshold},
        {"thresholdIndex", &s.thresholdIndex}, {"corners", &s.corners}, {"mute", &s.mute}, {"active", &s.active}};
    for (const auto& [name, value] : fields) {
        *out << "\n  " << name << ": ";
        PrintTo(*value, out);
    }
}

StoredSettings ReadSettings()
{
    return {ReadValue("Password Delay"), ReadValue("Password Delay Index"), ReadValue("Mouse Threshold"),
            ReadValue("Mouse Threshold Index"), ReadValue("Mouse Corners"), ReadValue("Mute Sound"),
            ReadValue("Active Config")};
}

void WriteSettings(const StoredSettings& s)
{
    const std::pair<const char*, const Stored*> fields[] = {
        {"Password Delay", &s.delay}, {"Password Delay Index", &s.delayIndex}, {"Mouse Threshold", &s.threshold},
        {"Mouse Threshold Index", &s.thresholdIndex}, {"Mouse Corners", &s.corners}, {"Mute Sound", &s.mute},
        {"Active Config", &s.active}};
    for (const auto& [name, value] : fields) {
        if (value->exists)
            WriteValue(name, *value);
    }
}

// What the page writes for `delay` seconds and so on, with both gated values offered.
StoredSettings Written(LONG delay, DWORD delayIndex, LONG threshold, DWORD thresholdIndex, const char* corners,
                       DWORD mute = 0, DWORD active = 0)
{
    return {Dword(static_cast<DWORD>(delay)), Dword(delayIndex), Dword(static_cast<DWORD>(threshold)),
            Dword(thresholdIndex), Sz(corners), Dword(mute), Dword(active)};
}

// --- A record of events, in order, shared with the fakes ---------------------

std::string Variable(const char* name)
{
    std::string text(32768, '\0');
    const DWORD length = GetEnvironmentVariableA(name, text.data(), static_cast<DWORD>(text.size()));
    text.resize(length < text.size() ? length : 0);
    return text;
}

void AppendEvent(const std::string& entry)
{
    SetEnvironmentVariableA(FAKE_EVENTS, (Variable(FAKE_EVENTS) + entry + "\n").c_str());
}

Lines Events()
{
    Lines lines;
    const std::string all = Variable(FAKE_EVENTS);
    size_t start = 0;
    for (size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(all.substr(start, end - start));
    return lines;
}

void ClearEvents()
{
    SetEnvironmentVariableA(FAKE_EVENTS, nullptr);
}

Lines EventsStartingWith(const std::string& prefix)
{
    Lines found;
    for (const std::string& line : Events()) {
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    }
    return found;
}

std::string Hex(DWORD value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04lX", static_cast<unsigned long>(value));
    return text;
}

// The object a test window was created for: its creation parameter, kept
// in the window's user data from WM_NCCREATE on.
template <typename T>
T* WindowOwner(HWND window, UINT message, LPARAM lParam)
{
    if (message == WM_NCCREATE)
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
    return reinterpret_cast<T*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// --- GeneralPrefs as compared -------------------------------------------------

struct Prefs {
    LONG size = 24;
    std::array<BYTE, 4> corners{};
    LONG mute = 0;
    LONG threshold = 0;
    LONG delay = 60;
    LONG active = 0;
    bool operator==(const Prefs&) const = default;
};

void PrintTo(const Prefs& p, std::ostream* out)
{
    *out << "{size " << p.size << ", corners " << int(p.corners[0]) << int(p.corners[1]) << int(p.corners[2])
         << int(p.corners[3]) << ", mute " << p.mute << ", threshold " << p.threshold << ", delay " << p.delay
         << ", active " << p.active << "}";
}

Prefs FromRecord(const GeneralPrefs& record)
{
    Prefs p;
    p.size = record.size;
    std::memcpy(p.corners.data(), record.corners, 4);
    p.mute = record.muteSound;
    p.threshold = record.mouseThreshold;
    p.delay = record.passwordDelay;
    p.active = record.activeConfig;
    return p;
}

// A notice as a window received it: the flags and a copy of the record.
struct Notice {
    DWORD flags = 0;
    Prefs prefs;
    bool operator==(const Notice&) const = default;
};

void PrintTo(const Notice& n, std::ostream* out)
{
    *out << Hex(n.flags) << " ";
    PrintTo(n.prefs, out);
}

// --- Test windows -------------------------------------------------------------

// A top-level window that records SCRM_PREFSCHANGED (as relayed to a dialog's
// owner: flags in wParam, the record in lParam) and WM_WININICHANGE. Both go
// into the shared event record too, named by the window's label.
class RecordingWindow {
public:
    explicit RecordingWindow(const char* label) : label_(label)
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = Proc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kClassName;
        RegisterClassA(&windowClass);  // fails harmlessly for the second window
        window_ = CreateWindowExA(0, kClassName, label, WS_OVERLAPPED, 0, 0, 200, 100, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), this);
    }
    ~RecordingWindow()
    {
        if (window_)
            DestroyWindow(window_);
    }
    RecordingWindow(const RecordingWindow&) = delete;
    RecordingWindow& operator=(const RecordingWindow&) = delete;

    HWND Get() const { return window_; }
    std::vector<Notice> Notices() const
    {
        std::lock_guard lock(mutex_);
        return notices_;
    }
    // wParam and text of each WM_WININICHANGE.
    Lines IniChanges() const
    {
        std::lock_guard lock(mutex_);
        return iniChanges_;
    }

private:
    static constexpr char kClassName[] = "GeneralPageTestRecorder";

    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = WindowOwner<RecordingWindow>(window, message, lParam);
        if (self && message == SCRM_PREFSCHANGED) {
            Notice notice{static_cast<DWORD>(wParam), {}};
            if (lParam)
                notice.prefs = FromRecord(*reinterpret_cast<const GeneralPrefs*>(lParam));
            {
                std::lock_guard lock(self->mutex_);
                self->notices_.push_back(notice);
            }
            AppendEvent(self->label_ + ".SCRM_PREFSCHANGED " + Hex(notice.flags));
            return 0;
        }
        if (self && message == WM_WININICHANGE) {
            const std::string text = lParam ? reinterpret_cast<const char*>(lParam) : "(null)";
            {
                std::lock_guard lock(self->mutex_);
                self->iniChanges_.push_back(std::to_string(wParam) + " " + text);
            }
            AppendEvent(self->label_ + ".WM_WININICHANGE " + text);
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    std::string label_;
    HWND window_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<Notice> notices_;
    Lines iniChanges_;
};

// --- Fake components -------------------------------------------------------------

constexpr char kSageName[] = "Sage.DLL";
constexpr char kHovlenName[] = "Hovlen.dll";

// Removes what an earlier run that ended abruptly may have left in place.
void RemoveFakes()
{
    DeleteFileA(BesideProgram(kSageName).c_str());
    DeleteFileA(BesideProgram(kHovlenName).c_str());
}

// A fake in place under a component's name, answering `answer`, for the life of the object.
class PlacedFake {
public:
    PlacedFake(const char* fake, const char* name, const char* answerVariable, LONG answer)
        : path_(BesideProgram(name))
    {
        placed_ = CopyFileA(BesideProgram(fake).c_str(), path_.c_str(), FALSE) != FALSE;
        SetEnvironmentVariableA(answerVariable, std::to_string(answer).c_str());
    }
    ~PlacedFake()
    {
        if (placed_)
            DeleteFileA(path_.c_str());
    }
    PlacedFake(const PlacedFake&) = delete;
    PlacedFake& operator=(const PlacedFake&) = delete;

    bool Placed() const { return placed_; }

private:
    std::string path_;
    bool placed_ = false;
};

// --- Driving a running sheet from a second thread ---------------------------------

// The sheet and its General page as the driver sees them; every call is a
// message to the dialog's thread, which handles it inside its modal loop.
class SheetDriver {
public:
    // Waits for the sheet to be up with its page; false when it never came.
    bool Attach()
    {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < kWaitMs) {
            sheet_ = FindWindowA(nullptr, kSheetCaption);
            if (sheet_ && IsWindowVisible(sheet_)) {
                page_ = reinterpret_cast<HWND>(SendMessageA(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0));
                if (page_)
                    return true;
            }
            Sleep(20);
        }
        return false;
    }

    HWND Sheet() const { return sheet_; }
    HWND Page() const { return page_; }
    HWND Item(int id) const { return GetDlgItem(page_, id); }

    std::string Text(int id) const
    {
        char text[256] = {};
        SendMessageA(Item(id), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        return text;
    }
    bool Visible(int id) const { return (GetWindowLongA(Item(id), GWL_STYLE) & WS_VISIBLE) != 0; }
    bool Enabled(int id) const { return (GetWindowLongA(Item(id), GWL_STYLE) & WS_DISABLED) == 0; }
    DWORD Style(int id) const { return static_cast<DWORD>(GetWindowLongA(Item(id), GWL_STYLE)); }
    LRESULT Selection(int id) const { return SendMessageA(Item(id), CB_GETCURSEL, 0, 0); }
    LRESULT Checked(int id) const { return SendMessageA(Item(id), BM_GETCHECK, 0, 0); }
    Lines Entries(int id) const
    {
        Lines entries;
        const LRESULT count = SendMessageA(Item(id), CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            char text[256] = {};
            SendMessageA(Item(id), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            entries.push_back(text);
        }
        return entries;
    }

    // What the user does: type into the box (the edit reports the change),
    // choose a list entry (the list reports it), click a check box.
    void Type(int id, const char* text) const { SendMessageA(Item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)); }
    void Choose(int id, int index) const
    {
        SendMessageA(Item(id), CB_SETCURSEL, index, 0);
        SendCommand(id, CBN_SELCHANGE);
    }
    void Click(int id) const { SendMessageA(Item(id), BM_CLICK, 0, 0); }
    // A command notification from a control, as the control would send it.
    void SendCommand(int id, WORD code) const
    {
        SendMessageA(page_, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(Item(id)));
    }

    void PressOk() const { Press(PSBTN_OK); }
    void PressCancel() const { Press(PSBTN_CANCEL); }
    void CloseIfOpen() const
    {
        if (sheet_ && IsWindow(sheet_))
            Press(PSBTN_CANCEL);
    }

private:
    void Press(int button) const
    {
        SendMessageA(sheet_, PSM_PRESSBUTTON, button, 0);
        // The sheet's modal loop looks at its end flag only when a message
        // arrives: give it one.
        PostMessageA(sheet_, WM_NULL, 0, 0);
        const DWORD start = GetTickCount();
        while (IsWindow(sheet_) && GetTickCount() - start < kWaitMs)
            Sleep(20);
    }

    HWND sheet_ = nullptr;
    HWND page_ = nullptr;
};

// Runs the configuration dialog over `owner` (notices to the owner on) while
// `script` drives it from a second thread; the sheet is cancelled if the
// script leaves it open. Answers the dialog's result. The dialog's thread is
// guarded as a run guards it: the page's own notices, nested in the driver's
// sends, are told from the driver's by the system's word for each send.
INT_PTR RunSheet(HWND owner, const std::function<void(SheetDriver&)>& script)
{
    const ThreadGuard guard;
    std::thread driver([&] {
        SheetDriver sheet;
        if (sheet.Attach())
            script(sheet);
        else
            ADD_FAILURE() << "the sheet \"" << kSheetCaption << "\" did not appear";
        sheet.CloseIfOpen();
    });
    const INT_PTR result = DoConfigDialog(owner, 1);
    driver.join();
    return result;
}

// Debug mode on, both gated settings offered, no key, no fakes, nothing
// recorded; the main entry's sheet runner in place, as the run core leaves it.
class GeneralPageTest : public testing::Test {
protected:
    void SetUp() override
    {
        DeleteSettingsKey();
        RemoveFakes();
        ClearEvents();
        SetEnvironmentVariableA(FAKE_SAGE_ANSWER, nullptr);
        SetEnvironmentVariableA(FAKE_HOVLEN_ANSWER, nullptr);
        Offer(true, true);
        Framework().clientInstance = GetModuleHandleA(nullptr);
        Callbacks().ExecuteUserDialog = MainExecuteUserDialog;
    }
    void TearDown() override
    {
        DeleteSettingsKey();
        RemoveFakes();
    }

    static void Offer(bool muteSound, bool activeConfig)
    {
        ChangePrefs([&](SaverPrefs& prefs) {
            prefs.debug = 1;
            prefs.offerMuteSound = muteSound;
            prefs.allowActiveConfig = activeConfig;
        });
    }

    Watchdog watchdog_{kWatchdogMs};
    // The monitor control warns once that hot corners need the System Agent.
    MessageBoxWatcher boxes_;
    RecordingWindow owner_{"Owner"};
};

// --- The page's arithmetic ---------------------------------------------------------

TEST(GeneralPageArithmetic, NumbersAreScannedLikePercentI)
{
    const struct {
        const char* text;
        std::optional<LONG> number;
    } cases[] = {
        {"60", 60},      {"0x10", 16}, {"0X1f", 31},  {"010", 8},  {"  42", 42}, {"-7", -7},
        {"+3", 3},       {"12abc", 12}, {"abc", std::nullopt}, {"", std::nullopt}, {" ", std::nullopt},
        // Too large for a LONG: held at the limit.
        {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScanNumber(c.text), c.number) << '"' << c.text << '"';
}

TEST(GeneralPageArithmetic, SensitivityTextsSplitAtTheirLastComma)
{
    const struct {
        const char* text;
        const char* shown;
        std::optional<LONG> threshold;
    } cases[] = {
        {"High,0", "High", 0},
        {"Normal,200", "Normal", 200},
        {"Low, 400", "Low", 400},
        {"Keyboard only (ignore mouse movement),999999", "Keyboard only (ignore mouse movement)", 999999},
        {"Slow, steady, 0x20", "Slow, steady", 32},
        {"No comma", "No comma", std::nullopt},
        {"Nothing after,", "Nothing after", std::nullopt},
        {"Words after,many", "Words after", std::nullopt},
    };
    for (const auto& c : cases) {
        const SensitivityChoice choice = SplitSensitivity(c.text);
        EXPECT_EQ(choice.shown, c.shown) << '"' << c.text << '"';
        EXPECT_EQ(choice.threshold, c.threshold) << '"' << c.text << '"';
    }
}

TEST(GeneralPageArithmetic, DelayIsShownAndReadInItsUnit)
{
    const struct {
        LONG seconds, unit, shown;
    } shown[] = {{90, 0, 90}, {90, 1, 1}, {59, 1, 0}, {300, 1, 5}, {-90, 1, -1}};
    for (const auto& c : shown)
        EXPECT_EQ(DelayShown(c.seconds, c.unit), c.shown) << c.seconds << " s, unit " << c.unit;

    const struct {
        const char* text;
        LONG unit;
        std::optional<LONG> seconds;
    } read[] = {
        {"5", 0, 5}, {"5", 1, 300}, {" 7", 0, 7}, {"minutes", 1, std::nullopt},
        // Typed by a user: decimal ("010" is ten, not eight; "0x10" is 0 and
        // the rest is not read).
        {"010", 0, 10}, {"0x10", 1, 0}, {"08", 0, 8},
        // A negative delay would count as a very long one and turn the
        // password off: refused, the delay stays.
        {"-5", 0, std::nullopt}, {"-71582789", 1, std::nullopt}, {"-0", 0, 0},
        // Minutes whose seconds do not fit a LONG are held at its limit, not
        // wrapped round (71582789 minutes once stored 44 seconds).
        {"35791394", 1, 2147483640}, {"35791395", 1, 2147483647}, {"71582789", 1, 2147483647},
        {"2147483647", 1, 2147483647}, {"99999999999", 1, 2147483647}, {"71582789", 0, 71582789},
    };
    for (const auto& c : read)
        EXPECT_EQ(DelayFromText(c.text, c.unit), c.seconds) << '"' << c.text << "\", unit " << c.unit;
}

TEST(GeneralPageArithmetic, CornersTravelInTheMonitorStyle)
{
    const DWORD base = WS_CHILD | WS_VISIBLE | MS_CORNERS;
    const struct {
        std::array<BYTE, 4> corners;
        DWORD fields;
    } cases[] = {
        {{0, 0, 0, 0}, 0},
        {{1, 2, 0, 0}, MS_CTOPLEFTNOW | MS_CTOPRIGHTNEV},
        {{0, 0, 1, 2}, MS_CBOTRIGHTNOW | MS_CBOTLEFTNEV},
        {{2, 1, 2, 1}, MS_CTOPLEFTNEV | MS_CTOPRIGHTNOW | MS_CBOTRIGHTNEV | MS_CBOTLEFTNOW},
    };
    for (const auto& c : cases) {
        // Old corner bits go, every other bit stays.
        EXPECT_EQ(StyleWithCorners(base | MS_CORNERSMASK, c.corners.data()), base | c.fields);
        std::array<BYTE, 4> read{};
        CornersFromStyle(base | c.fields, read.data());
        EXPECT_EQ(read, c.corners);
    }
    // Both bits of a field read as Default.
    std::array<BYTE, 4> read{};
    CornersFromStyle(base | MS_CTOPLEFTNOW | MS_CTOPLEFTNEV | MS_CBOTLEFTNEV, read.data());
    EXPECT_EQ(read, (std::array<BYTE, 4>{0, 0, 0, 2}));
}

// --- The page's answers, around a stand-in sheet and host --------------------------

// What the host received from the page: wParam and the notice's fields.
struct HostNotice {
    WPARAM wParam = 0;
    HWND sheet = nullptr;
    DWORD flags = 0;
    Prefs prefs;
    bool operator==(const HostNotice&) const = default;
};

void PrintTo(const HostNotice& n, std::ostream* out)
{
    *out << "wParam " << n.wParam << ", sheet " << n.sheet << ", " << Hex(n.flags) << " ";
    PrintTo(n.prefs, out);
}

// The answer WM_INITDIALOG got, through a wrapper around the page procedure.
INT_PTR g_initAnswer = -1;

INT_PTR CALLBACK RecordingPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    const INT_PTR answer = GeneralDlgProc(page, message, wParam, lParam);
    if (message == WM_INITDIALOG)
        g_initAnswer = answer;
    return answer;
}

// A page made from template 3601 inside a stand-in sheet (a plain child
// window) inside a stand-in host (a top-level window that records the
// notices); the page description's parameter is `settings`, and the
// description itself may be left out.
class PageHarness {
public:
    PageHarness(GeneralSettings* settings, bool withDescription = true)
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = HostProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kHostClass;
        RegisterClassA(&windowClass);
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = kSheetClass;
        RegisterClassA(&windowClass);
        host_ = CreateWindowExA(0, kHostClass, "host", WS_OVERLAPPED, 0, 0, 600, 500, nullptr, nullptr,
                                GetModuleHandleA(nullptr), this);
        sheet_ = CreateWindowExA(0, kSheetClass, "sheet", WS_CHILD, 0, 0, 580, 480, host_, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        description_.dwSize = sizeof description_;
        description_.lParam = reinterpret_cast<LPARAM>(settings);
        const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_UPDOWN_CLASS};
        InitCommonControlsEx(&controls);
        g_initAnswer = -1;
        page_ = CreateDialogParamA(Framework().resourceInstance, MAKEINTRESOURCEA(IDD_GENERAL_PAGE), sheet_,
                                   RecordingPageProc,
                                   withDescription ? reinterpret_cast<LPARAM>(&description_) : 0);
    }
    ~PageHarness()
    {
        if (host_)
            DestroyWindow(host_);  // with the sheet and the page
    }
    PageHarness(const PageHarness&) = delete;
    PageHarness& operator=(const PageHarness&) = delete;

    HWND Page() const { return page_; }
    HWND Sheet() const { return sheet_; }
    HWND Item(int id) const { return GetDlgItem(page_, id); }
    const std::vector<HostNotice>& Notices() const { return notices_; }
    void ClearNotices() { notices_.clear(); }

    INT_PTR Notify(UINT code) const
    {
        NMHDR header{sheet_, 0, code};
        return GeneralDlgProc(page_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
    }

private:
    static constexpr char kHostClass[] = "GeneralPageTestHost";
    static constexpr char kSheetClass[] = "GeneralPageTestSheet";

    static LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = WindowOwner<PageHarness>(window, message, lParam);
        if (self && message == SCRM_PREFSCHANGED) {
            const auto* notice = reinterpret_cast<const PrefsChangeNotice*>(lParam);
            HostNotice seen{wParam, nullptr, 0, {}};
            if (notice) {
                seen.sheet = notice->sheet;
                seen.flags = notice->flags;
                if (notice->prefs)
                    seen.prefs = FromRecord(*notice->prefs);
            }
            self->notices_.push_back(seen);
            return TRUE;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    HWND host_ = nullptr;
    HWND sheet_ = nullptr;
    HWND page_ = nullptr;
    PROPSHEETPAGEA description_{};
    std::vector<HostNotice> notices_;
};

// Debug mode on, both gated settings offered, no key, no fakes.
class GeneralPageMessages : public testing::Test {
protected:
    void SetUp() override
    {
        DeleteSettingsKey();
        RemoveFakes();
        ChangePrefs([](SaverPrefs& prefs) {
            prefs.debug = 1;
            prefs.offerMuteSound = 1;
            prefs.allowActiveConfig = 1;
        });
    }
    void TearDown() override { DeleteSettingsKey(); }

    Watchdog watchdog_{kWatchdogMs};
};

// One message to the page and what must come of it.
struct MessageRow {
    const char* what;
    UINT message;
    std::function<std::pair<WPARAM, LPARAM>(const PageHarness&)> arguments;
    INT_PTR answer;
    Lines log;
    std::optional<LONG_PTR> messageResult;  // DWLP_MSGRESULT afterwards, when it matters
    std::vector<DWORD> noticeFlags;         // notices the host receives
};

std::pair<WPARAM, LPARAM> NoArguments(const PageHarness&)
{
    return {0, 0};
}

// What the page asks of the help engine. The stand-in takes the place of
// WinHelpA, since Wine's engine drops these two commands unseen.
struct HelpRequest {
    HWND window;
    std::string file;
    UINT command;
    std::vector<DWORD> table;  // up to and with the closing pair of zeros
    bool operator==(const HelpRequest&) const = default;
};

void PrintTo(const HelpRequest& r, std::ostream* out)
{
    *out << r.file << " command " << r.command << " window " << r.window << " table of " << r.table.size();
}

std::vector<HelpRequest> g_helpRequests;

BOOL WINAPI RecordHelpRequest(HWND window, LPCSTR file, UINT command, ULONG_PTR data)
{
    std::vector<DWORD> table;
    for (auto* pair = reinterpret_cast<const DWORD*>(data);; pair += 2) {
        table.insert(table.end(), pair, pair + 2);
        if (pair[0] == 0 && pair[1] == 0)
            break;
    }
    g_helpRequests.push_back({window, file, command, table});
    return TRUE;
}

TEST_F(GeneralPageMessages, PageWithSettingsAnswersEachMessageAsItsTableSays)
{
    // Help requests go to a recorder, never to the real help viewer; help is
    // asked for only where a help file is there.
    const auto previousEngine = HelpEngine;
    HelpEngine = RecordHelpRequest;
    const std::string helpFile = BesideProgram("zorvik.hlp");
    const HANDLE created = CreateFileA(helpFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    CloseHandle(created);
    GeneralSettings settings;
    DebugOutputCapture log;
    PageHarness harness(&settings);
    ASSERT_NE(harness.Page(), nullptr);
    EXPECT_EQ(g_initAnswer, TRUE);
    EXPECT_EQ(GetWindowLongPtrA(harness.Page(), DWLP_USER), reinterpret_cast<LONG_PTR>(&settings));
    EXPECT_EQ(log.Texts(), Lines{kInitLine});

    // Sheet notifications arrive as WM_NOTIFY with the code in the header.
    static NMHDR header{};
    auto notify = [](UINT code) {
        return [code](const PageHarness& h) {
            header = NMHDR{h.Sheet(), 0, code};
            return std::pair<WPARAM, LPARAM>{0, reinterpret_cast<LPARAM>(&header)};
        };
    };
    static HELPINFO helpInfo{};
    const MessageRow rows[] = {
        // A menu or accelerator command: no control.
        {"WM_COMMAND IDOK without control", WM_COMMAND, [](const PageHarness&) {
             return std::pair<WPARAM, LPARAM>{IDOK, 0}; }, FALSE, {}, {}, {}},
        // A control's notification that changes nothing.
        {"WM_COMMAND EN_KILLFOCUS", WM_COMMAND, [](const PageHarness& h) {
             return std::pair<WPARAM, LPARAM>{MAKEWPARAM(IDC_DELAY, EN_KILLFOCUS),
                                              reinterpret_cast<LPARAM>(h.Item(IDC_DELAY))}; },
         TRUE, {}, {}, {}},
        {"PSN_SETACTIVE", WM_NOTIFY, notify(PSN_SETACTIVE), TRUE, {kSetActiveLine}, {}, {}},
        {"PSN_KILLACTIVE", WM_NOTIFY, notify(PSN_KILLACTIVE), TRUE, {kKillActiveLine}, FALSE, {}},
        {"PSN_HELP", WM_NOTIFY, notify(PSN_HELP), FALSE, {}, {}, {}},
        {"PSN_APPLY", WM_NOTIFY, notify(PSN_APPLY), TRUE, {kApplyLine, kSystemLine}, {}, {kApplied}},
        {"WM_HELP", WM_HELP, [](const PageHarness& h) {
             helpInfo = HELPINFO{sizeof(HELPINFO), HELPINFO_WINDOW, IDC_SENSITIVITY, h.Item(IDC_SENSITIVITY), 0, {}};
             return std::pair<WPARAM, LPARAM>{0, reinterpret_cast<LPARAM>(&helpInfo)}; },
         TRUE, {kHelpLine}, {}, {}},
        {"WM_CONTEXTMENU", WM_CONTEXTMENU, [](const PageHarness& h) {
             return std::pair<WPARAM, LPARAM>{reinterpret_cast<WPARAM>(h.Item(IDC_ACTIVE_CONFIG)), MAKELPARAM(5, 5)}; },
         TRUE, {kContextMenuLine}, {}, {}},
        {"WM_DESTROY", WM_DESTROY, NoArguments, TRUE, {kDestroyLine}, {}, {}},
        {"WM_USER", WM_USER + 1, NoArguments, FALSE, {}, {}, {}},
        {"WM_TIMER", WM_TIMER, NoArguments, FALSE, {}, {}, {}},
        // Nothing differs from the saved copy: nothing to write or announce.
        {"PSN_RESET unchanged", WM_NOTIFY, notify(PSN_RESET), TRUE, {kResetLine}, {}, {}},
        // After Cancel the page lets go of its record: what the controls
        // still show is not read any more.
        {"WM_COMMAND after PSN_RESET", WM_COMMAND, [](const PageHarness& h) {
             return std::pair<WPARAM, LPARAM>{MAKEWPARAM(IDC_DELAY, EN_KILLFOCUS),
                                              reinterpret_cast<LPARAM>(h.Item(IDC_DELAY))}; },
         FALSE, {}, {}, {}},
    };
    for (const MessageRow& row : rows) {
        SCOPED_TRACE(row.what);
        log.Clear();
        harness.ClearNotices();
        SetWindowLongPtrA(harness.Page(), DWLP_MSGRESULT, 0x55);
        const auto [wParam, lParam] = row.arguments(harness);
        EXPECT_EQ(GeneralDlgProc(harness.Page(), row.message, wParam, lParam), row.answer);
        EXPECT_EQ(log.Texts(), row.log);
        if (row.messageResult) {
            EXPECT_EQ(GetWindowLongPtrA(harness.Page(), DWLP_MSGRESULT), *row.messageResult);
        }
        std::vector<DWORD> flags;
        for (const HostNotice& notice : harness.Notices())
            flags.push_back(notice.flags);
        EXPECT_EQ(flags, row.noticeFlags);
    }
    // Nothing changed: nothing was written.
    EXPECT_FALSE(SettingsKeyExists());
    HelpEngine = previousEngine;
    DeleteFileA(helpFile.c_str());
    ASSERT_EQ(g_helpRequests.size(), 2u);  // WM_HELP and WM_CONTEXTMENU
    EXPECT_EQ(g_helpRequests[0].file, helpFile);
}

TEST_F(GeneralPageMessages, ChangeIsWrittenThenAnnouncedToTheHostWithItsNotice)
{
    GeneralSettings settings;
    PageHarness harness(&settings);
    ASSERT_NE(harness.Page(), nullptr);
    DebugOutputCapture log;

    // The edit box reports its new text to the page.
    SetDlgItemTextA(harness.Page(), IDC_DELAY, "45");
    EXPECT_EQ(log.Texts(), (Lines{kChangedLine, kWriteLine, kSageLine}));
    EXPECT_EQ(ReadValue("Password Delay"), Dword(45));
    Prefs changed;
    changed.delay = 45;
    EXPECT_EQ(harness.Notices(), (std::vector<HostNotice>{{0, harness.Sheet(), kChanged, changed}}));

    // Cancel: the saved copy goes back to the registry and is announced.
    log.Clear();
    harness.ClearNotices();
    EXPECT_EQ(harness.Notify(PSN_RESET), TRUE);
    EXPECT_EQ(log.Texts(), (Lines{kResetLine, kWriteLine, kSageLine}));
    EXPECT_EQ(ReadSettings(), Written(60, 0, 0, 0, "----"));
    EXPECT_EQ(harness.Notices(), (std::vector<HostNotice>{{0, harness.Sheet(), kChanged, Prefs{}}}));
    EXPECT_EQ(settings.passwordDelay, 60);
}

TEST_F(GeneralPageMessages, FillingTheControlsCountsNoChange)
{
    // Shown as 1 minute, which reads back as 60 seconds.
    WriteSettings({Dword(90), Dword(1), kMissing, kMissing, kMissing, kMissing, kMissing});
    GeneralSettings settings;
    DebugOutputCapture log;
    PageHarness harness(&settings);
    ASSERT_NE(harness.Page(), nullptr);
    EXPECT_EQ(GetDlgItemInt(harness.Page(), IDC_DELAY, nullptr, TRUE), 1u);
    EXPECT_EQ(log.Texts(), Lines{kInitLine});
    EXPECT_TRUE(harness.Notices().empty());
    EXPECT_EQ(settings.passwordDelay, 90);
    EXPECT_EQ(settings.filling, 0);
    EXPECT_EQ(ReadValue("Password Delay"), Dword(90));
}

// A page whose description is missing, or carries no settings.
TEST_F(GeneralPageMessages, HelpComesFromTheFrameworksFileOrTheSystemsWithThePagesTable)
{
    const std::vector<DWORD> pageTable = {
        3630, 3101, 3631, 3101, 3632, 3101, 3633, 3102, 3634, 3102, 3635, 3102, 3636, 3102,
        3637, 3102, 3638, 3100, 3639, 3100, 3640, 3100, 3641, 3105, 3643, 3106, 0, 0,
    };
    const auto previousEngine = HelpEngine;
    HelpEngine = RecordHelpRequest;
    GeneralSettings settings;
    PageHarness harness(&settings);
    ASSERT_NE(harness.Page(), nullptr);
    auto askHelp = [&](int id) {
        HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, id, harness.Item(id), 0, {}};
        EXPECT_EQ(GeneralDlgProc(harness.Page(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info)), TRUE);
    };
    auto askMenu = [&](int id) {
        EXPECT_EQ(GeneralDlgProc(harness.Page(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(harness.Item(id)),
                                 MAKELPARAM(5, 5)),
                  TRUE);
    };
    const std::string helpFile = BesideProgram("zorvik.hlp");
    const std::string systemFile = BesideProgram("Plus!.HLP");
    DeleteFileA(helpFile.c_str());
    DeleteFileA(systemFile.c_str());

    // Without any help file nothing is asked: a viewer would only say so.
    askHelp(IDC_SENSITIVITY);
    askMenu(IDC_ACTIVE_CONFIG);
    EXPECT_TRUE(g_helpRequests.empty());
    // With the system's file only, every control but the active
    // configuration (whose topic lives only in the framework's file) goes to it.
    CloseHandle(CreateFileA(systemFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    askHelp(IDC_ACTIVE_CONFIG);
    askHelp(IDC_SENSITIVITY);
    askMenu(IDC_MONITOR);
    // With the framework's, every control goes to it.
    CloseHandle(CreateFileA(helpFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    askHelp(IDC_DELAY);
    askMenu(IDC_MUTE_SOUND);
    askMenu(IDC_ACTIVE_CONFIG);
    DeleteFileA(helpFile.c_str());
    DeleteFileA(systemFile.c_str());
    HelpEngine = previousEngine;

    auto request = [&](int id, const std::string& file, UINT command) {
        return HelpRequest{harness.Item(id), file, command, pageTable};
    };
    EXPECT_EQ(g_helpRequests, (std::vector<HelpRequest>{
                                  request(IDC_SENSITIVITY, systemFile, HELP_WM_HELP),
                                  request(IDC_MONITOR, systemFile, HELP_CONTEXTMENU),
                                  request(IDC_DELAY, helpFile, HELP_WM_HELP),
                                  request(IDC_MUTE_SOUND, helpFile, HELP_CONTEXTMENU),
                                  request(IDC_ACTIVE_CONFIG, helpFile, HELP_CONTEXTMENU),
                              }));
}

class InertPage : public GeneralPageMessages, public testing::WithParamInterface<bool> {};

TEST_P(InertPage, KeepsTheTemplateStateAndDoesNothing)
{
    const bool withDescription = GetParam();
    SystemAgentDetected = 7;  // set up pages would overwrite it
    DebugOutputCapture log;
    PageHarness harness(nullptr, withDescription);
    ASSERT_NE(harness.Page(), nullptr);
    EXPECT_EQ(g_initAnswer, TRUE);
    EXPECT_EQ(log.Texts(), Lines{kInitLine});
    EXPECT_EQ(GetWindowLongPtrA(harness.Page(), DWLP_USER), 0);
    EXPECT_EQ(SystemAgentDetected, 7);

    // The template's state: both corner texts and the special password text
    // visible, lists empty, check boxes clear.
    for (int id : {IDC_CORNERS_TEXT, IDC_NO_AGENT_TEXT, IDC_SPECIAL_PASSWORD, IDC_WAIT_LABEL, IDC_MUTE_SOUND,
                   IDC_ACTIVE_CONFIG})
        EXPECT_TRUE(GetWindowLongA(harness.Item(id), GWL_STYLE) & WS_VISIBLE) << id;
    for (int id : {IDC_SENSITIVITY, IDC_DELAY_UNIT})
        EXPECT_EQ(SendMessageA(harness.Item(id), CB_GETCOUNT, 0, 0), 0) << id;
    for (int id : {IDC_MUTE_SOUND, IDC_ACTIVE_CONFIG})
        EXPECT_EQ(IsDlgButtonChecked(harness.Page(), id), BST_UNCHECKED) << id;

    // Commands answer FALSE, sheet notifications TRUE, and nothing happens.
    const std::pair<UINT, INT_PTR> notifications[] = {
        {PSN_SETACTIVE, TRUE}, {PSN_KILLACTIVE, TRUE}, {PSN_APPLY, TRUE}, {PSN_RESET, TRUE}, {PSN_HELP, TRUE}};
    log.Clear();
    for (const auto& [code, answer] : notifications)
        EXPECT_EQ(harness.Notify(code), answer) << code;
    SendMessageA(harness.Item(IDC_DELAY_UNIT), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("minutes"));
    SendMessageA(harness.Item(IDC_DELAY_UNIT), CB_SETCURSEL, 0, 0);
    EXPECT_EQ(GeneralDlgProc(harness.Page(), WM_COMMAND, MAKEWPARAM(IDC_DELAY_UNIT, CBN_SELCHANGE),
                             reinterpret_cast<LPARAM>(harness.Item(IDC_DELAY_UNIT))),
              FALSE);
    SetDlgItemTextA(harness.Page(), IDC_DELAY, "7");
    EXPECT_EQ(log.Texts(), Lines{});
    EXPECT_TRUE(harness.Notices().empty());
    EXPECT_FALSE(SettingsKeyExists());
}

INSTANTIATE_TEST_SUITE_P(DescriptionOrNone, InertPage, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "DescriptionWithoutSettings" : "NoDescription";
                         });

// --- In a running sheet -----------------------------------------------------------

// What the page shows with both gated settings offered or not.
struct Offering {
    const char* name;
    bool muteSound;
    bool activeConfig;
};

void PrintTo(const Offering& o, std::ostream* out)
{
    *out << o.name;
}

class DefaultsView : public GeneralPageTest, public testing::WithParamInterface<Offering> {};

TEST_P(DefaultsView, ShowsTheDefaultsWithoutAKeyAndWritesNothing)
{
    const Offering offering = GetParam();
    Offer(offering.muteSound, offering.activeConfig);
    RunSheet(owner_.Get(), [&](SheetDriver& sheet) {
        // Corners all Default in the corners-type monitor control.
        EXPECT_EQ(sheet.Style(IDC_MONITOR) & (MS_TYPEMASK | MS_CORNERSMASK), MS_CORNERS);
        EXPECT_EQ(sheet.Entries(IDC_SENSITIVITY),
                  (Lines{"High", "Normal", "Low", "Keyboard only (ignore mouse movement)"}));
        EXPECT_EQ(sheet.Selection(IDC_SENSITIVITY), 0);
        EXPECT_EQ(sheet.Text(IDC_DELAY), "60");
        EXPECT_EQ(sheet.Entries(IDC_DELAY_UNIT), (Lines{"seconds", "minutes"}));
        EXPECT_EQ(sheet.Selection(IDC_DELAY_UNIT), 0);
        for (int id : {IDC_WAIT_LABEL, IDC_DELAY, IDC_DELAY_SPIN, IDC_DELAY_UNIT, IDC_DELAY_AFTER})
            EXPECT_TRUE(sheet.Visible(id) && sheet.Enabled(id)) << id;
        EXPECT_FALSE(sheet.Visible(IDC_SPECIAL_PASSWORD));
        // No System Agent: the page says it must be active.
        EXPECT_FALSE(sheet.Visible(IDC_CORNERS_TEXT));
        EXPECT_TRUE(sheet.Visible(IDC_NO_AGENT_TEXT));
        EXPECT_EQ(sheet.Checked(IDC_MUTE_SOUND), BST_UNCHECKED);
        EXPECT_EQ(sheet.Checked(IDC_ACTIVE_CONFIG), BST_UNCHECKED);
        EXPECT_EQ(sheet.Visible(IDC_MUTE_SOUND), offering.muteSound);
        EXPECT_EQ(sheet.Enabled(IDC_MUTE_SOUND), offering.muteSound);
        EXPECT_EQ(sheet.Visible(IDC_ACTIVE_CONFIG), offering.activeConfig);
        EXPECT_EQ(sheet.Enabled(IDC_ACTIVE_CONFIG), offering.activeConfig);
    });
    EXPECT_EQ(SystemAgentDetected, 0);
    // Opening and cancelling write and announce nothing.
    EXPECT_FALSE(SettingsKeyExists());
    EXPECT_TRUE(owner_.Notices().empty());
}

INSTANTIATE_TEST_SUITE_P(Offerings, DefaultsView,
                         testing::Values(Offering{"MuteSoundOnly", true, false},
                                         Offering{"ActiveConfigOnly", false, true}),
                         [](const testing::TestParamInfo<Offering>& info) { return info.param.name; });

TEST_F(GeneralPageTest, StoredMinutesShowWholeMinutesAndTheFirstCommandStoresThem)
{
    WriteSettings({Dword(90), Dword(1), kMissing, kMissing, kMissing, kMissing, kMissing});
    RunSheet(owner_.Get(), [&](SheetDriver& sheet) {
        EXPECT_EQ(sheet.Text(IDC_DELAY), "1");
        EXPECT_EQ(sheet.Selection(IDC_DELAY_UNIT), 1);
        // Any command notification reads the controls: 1 minute. The sheet's
        // focus on its first control may have sent the first one already.
        sheet.SendCommand(IDC_SENSITIVITY, CBN_SETFOCUS);
        EXPECT_EQ(ReadSettings(), Written(60, 1, 0, 0, "----"));
        Prefs stored;
        stored.delay = 60;
        EXPECT_EQ(owner_.Notices(), (std::vector<Notice>{{kChanged, stored}}));
        sheet.PressCancel();
    });
}

TEST_F(GeneralPageTest, ChangingTheUnitMultipliesTheNumberInTheBox)
{
    RunSheet(owner_.Get(), [&](SheetDriver& sheet) {
        sheet.Type(IDC_DELAY, "5");
        EXPECT_EQ(ReadValue("Password Delay"), Dword(5));
        sheet.Choose(IDC_DELAY_UNIT, 1);
        EXPECT_EQ(ReadValue("Password Delay"), Dword(300));
        EXPECT_EQ(ReadValue("Password Delay Index"), Dword(1));
        EXPECT_EQ(sheet.Text(IDC_DELAY), "5");
        std::vector<DWORD> delays;
        for (const Notice& notice : owner_.Notices()) {
            EXPECT_EQ(notice.flags, kChanged);
            delays.push_back(notice.prefs.delay);
        }
        EXPECT_EQ(delays, (std::vector<DWORD>{5, 300}));
        sheet.PressOk();
    });
}

// A user types decimal numbers: "010" is ten. A negative delay, which would
// turn the password off, is refused like text without a number.
TEST_F(GeneralPageTest, TypedDelayIsReadInDecimalAndNegativeOrNoNumberIsRefused)
{
    const struct {
        const char* typed;
        LONG stored;
        bool announced;
    } steps[] = {
        {"010", 10, true},
        {"500", 500, true},  // beyond where the arrows stop
        {"-5", 500, false},
        {"soon", 500, false},
        {"", 500, false},
        {"0x10", 0, true},
    };
    RunSheet(owner_.Get(), [&](SheetDriver& sheet) {
        for (const auto& step : steps) {
            SCOPED_TRACE(step.typed);
            const size_t before = owner_.Notices().size();
            sheet.Type(IDC_DELAY, step.typed);
            EXPECT_EQ(ReadValue("Password Delay"), Dword(static_cast<DWORD>(step.stored)));
            const std::vector<Notice> notices = owner_.Notices();
            ASSERT_EQ(notices.size(), before + (step.announced ? 1 : 0));
            if (step.announced) {
                EXPECT_EQ(notices.back().prefs.delay, step.stored);
            }
        }
        sheet.PressCancel();
    });
}

TEST_F(GeneralPageTest, SensitivityChoiceStoresItsThresholdAndIndex)
{
    const struct {
        int index;
        LONG threshold;
    } choices[] = {{3, 999999}, {2, 400}, {1, 200}, {0, 0}};
    RunSheet(owner_.Get(), [&](SheetDriver& sheet) {
        for (const auto& choice : choices) {
            SCOPED_TRACE(choice.index);
            sheet.Choose(IDC_SENSITIVITY, choice.index);
            EXPECT_EQ(ReadValue("Mouse Threshold"), Dword(static_cast<DWORD>(choice.threshold)));
            EXPECT_EQ(ReadValue("Mouse Threshold Index"), Dword(static_cast<DWORD>(choice.index)));
            ASSERT_FALSE(owner_.Notices().empty());
            EXPECT_EQ(owner_.Notices().back().prefs.threshold, choice.threshold);
        }
        EXPECT_EQ(owner_.Notices().size(), std::size(choices));
        sheet.PressCancel();
    });
}

TEST_F(GeneralPageTest, CheckBoxesStoreOneOrZero)
{
    RunSheet(owner_.Get(), [&](SheetDriver& sheet) {
        sheet.Click(IDC_MUTE_SOUND);
        EXPECT_EQ(ReadValue("Mute Sound"), Dword(1));
        sheet.Click(IDC_ACTIVE_CONFIG);
        EXPECT_EQ(ReadValue("Active Config"), Dword(1));
        sheet.Click(IDC_MUTE_SOUND);
        EXPECT_EQ(ReadValue("Mute Sound"), Dword(0));
        std::vector<std::pair<LONG, LONG>> seen;
        for (const Notice& notice : owner_.Notices())
            seen.emplace_back(notice.prefs.mute, notice.prefs.active);
        EXPECT_EQ(seen, (std::vector<std::pair<LONG, LONG>>{{1, 0}, {1, 1}, {0, 1}}));
        sheet.PressCancel();
    });
}

TEST_F(GeneralPageTest, CancelAfterChangingBackByHandWritesAndSendsNothing)
{
    RunSheet(owner_.Get(), [&](SheetDriver& sheet) {
        sheet.Type(IDC_DELAY, "5");
        sheet.Type(IDC_DELAY, "60");
        EXPECT_EQ(owner_.Notices().size(), 2u);
        // Whatever Cancel wrote would bring the key back.
        DeleteSettingsKey();
        sheet.PressCancel();
    });
    EXPECT_FALSE(SettingsKeyExists());
    EXPECT_EQ(owner_.Notices().size(), 2u);
}

TEST_F(GeneralPageTest, CancelAfterAChangeRewritesTheSavedValuesAndAnnouncesThem)
{
    const StoredSettings opened = Written(120, 0, 200, 1, "Y--N", 1, 0);
    WriteSettings(opened);
    RunSheet(owner_.Get(), [&](SheetDriver& sheet) {
        sheet.Choose(IDC_SENSITIVITY, 2);
        EXPECT_EQ(ReadSettings(), Written(120, 0, 400, 2, "Y--N", 1, 0));
        sheet.PressCancel();
    });
    EXPECT_EQ(ReadSettings(), opened);
    Prefs low{24, {1, 0, 0, 2}, 1, 400, 120, 0};
    Prefs saved{24, {1, 0, 0, 2}, 1, 200, 120, 0};
    EXPECT_EQ(owner_.Notices(), (std::vector<Notice>{{kChanged, low}, {kChanged, saved}}));
}

TEST_F(GeneralPageTest, OkWithoutChangeBroadcastsToTopLevelWindowsThenAnnouncesApplied)
{
    RecordingWindow bystander("Bystander");
    const INT_PTR result = RunSheet(owner_.Get(), [&](SheetDriver& sheet) { sheet.PressOk(); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(bystander.IniChanges(), Lines{"0 Windows"});
    EXPECT_EQ(owner_.IniChanges(), Lines{"0 Windows"});
    EXPECT_EQ(owner_.Notices(), (std::vector<Notice>{{kApplied, Prefs{}}}));
    // The broadcast first, then the notice; OK writes nothing.
    EXPECT_EQ(EventsStartingWith("Owner."), (Lines{"Owner.WM_WININICHANGE Windows", "Owner.SCRM_PREFSCHANGED 0xE001"}));
    EXPECT_FALSE(SettingsKeyExists());
}

struct SpecialPassword {
    const char* name;
    bool always;
    bool never;
    const char* text;
};

void PrintTo(const SpecialPassword& rule, std::ostream* out)
{
    *out << rule.name;
}

class SpecialPasswordView : public GeneralPageTest, public testing::WithParamInterface<SpecialPassword> {};

TEST_P(SpecialPasswordView, ShowsTheClientsRuleInPlaceOfTheDelay)
{
    const SpecialPassword rule = GetParam();
    ChangePrefs([&](SaverPrefs& prefs) {
        prefs.alwaysPassword = rule.always;
        prefs.neverPassword = rule.never;
    });
    RunSheet(owner_.Get(), [&](SheetDriver& sheet) {
        EXPECT_TRUE(sheet.Visible(IDC_SPECIAL_PASSWORD));
        EXPECT_EQ(sheet.Text(IDC_SPECIAL_PASSWORD), rule.text);
        for (int id : {IDC_WAIT_LABEL, IDC_DELAY, IDC_DELAY_SPIN, IDC_DELAY_UNIT, IDC_DELAY_AFTER})
            EXPECT_FALSE(sheet.Visible(id)) << id;
        for (int id : {IDC_DELAY, IDC_DELAY_SPIN, IDC_DELAY_UNIT})
            EXPECT_FALSE(sheet.Enabled(id)) << id;
        for (int id : {IDC_WAIT_LABEL, IDC_DELAY_AFTER})
            EXPECT_TRUE(sheet.Enabled(id)) << id;
    });
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SpecialPasswordView,
    testing::Values(SpecialPassword{"Always", true, false, "This screensaver always uses a password"},
                    SpecialPassword{"Never", false, true, "This screensaver never requires a password"},
                    SpecialPassword{"Both", true, true, "This screensaver always uses a password"}),
    [](const testing::TestParamInfo<SpecialPassword>& info) { return info.param.name; });

TEST_F(GeneralPageTest, CornerChoiceThroughTheMonitorControlIsStoredAndAnnounced)
{
    WriteValue("Mouse Corners", Sz("N--Y"));
    RunSheet(owner_.Get(), [&](SheetDriver& sheet) {
        EXPECT_EQ(sheet.Style(IDC_MONITOR) & (MS_TYPEMASK | MS_CORNERSMASK),
                  MS_CORNERS | MS_CTOPLEFTNEV | MS_CBOTLEFTNOW);
        // The top-right corner's "Now", as its menu would send it.
        SendMessageA(sheet.Item(IDC_MONITOR), WM_COMMAND, 0x1101, 0);
        EXPECT_EQ(ReadValue("Mouse Corners"), Sz("NY-Y"));
        // The bottom-right corner's "Never".
        SendMessageA(sheet.Item(IDC_MONITOR), WM_COMMAND, 0x1202, 0);
        EXPECT_EQ(ReadValue("Mouse Corners"), Sz("NYNY"));
        // A style with both bits of a corner set reads as Default.
        SetWindowLongA(sheet.Item(IDC_MONITOR), GWL_STYLE,
                       static_cast<LONG>(sheet.Style(IDC_MONITOR) | MS_CTOPLEFTNOW | MS_CTOPLEFTNEV));
        sheet.SendCommand(IDC_MONITOR, 0);
        EXPECT_EQ(ReadValue("Mouse Corners"), Sz("-YNY"));
        std::vector<std::array<BYTE, 4>> corners;
        for (const Notice& notice : owner_.Notices())
            corners.push_back(notice.prefs.corners);
        EXPECT_EQ(corners, (std::vector<std::array<BYTE, 4>>{{2, 1, 0, 1}, {2, 1, 2, 1}, {0, 1, 2, 1}}));
        sheet.PressOk();
    });
}

// Which fakes are in place, what they answer, and what the page then shows.
struct AgentAnswers {
    const char* name;
    std::optional<LONG> sage;
    std::optional<LONG> hovlen;
    LONG detected;
};

void PrintTo(const AgentAnswers& answers, std::ostream* out)
{
    *out << answers.name;
}

class SystemAgentAnswers : public GeneralPageTest, public testing::WithParamInterface<AgentAnswers> {};

TEST_P(SystemAgentAnswers, DecideTheCornerTextAndEachComponentHearsOfEachChangeOnce)
{
    const AgentAnswers answers = GetParam();
    std::optional<PlacedFake> sage, hovlen;
    if (answers.sage) {
        sage.emplace(FAKE_SAGE_FILE, kSageName, FAKE_SAGE_ANSWER, *answers.sage);
        ASSERT_TRUE(sage->Placed());
    }
    if (answers.hovlen) {
        hovlen.emplace(FAKE_HOVLEN_FILE, kHovlenName, FAKE_HOVLEN_ANSWER, *answers.hovlen);
        ASSERT_TRUE(hovlen->Placed());
    }
    RunSheet(owner_.Get(), [&](SheetDriver& sheet) {
        EXPECT_EQ(sheet.Visible(IDC_CORNERS_TEXT), answers.detected != 0);
        EXPECT_EQ(sheet.Visible(IDC_NO_AGENT_TEXT), answers.detected == 0);
        // The answer is a yes or no, never a show command (2 would minimise).
        EXPECT_EQ(sheet.Style(IDC_CORNERS_TEXT) & WS_MINIMIZE, 0u);
        EXPECT_EQ(sheet.Style(IDC_NO_AGENT_TEXT) & WS_MINIMIZE, 0u);
        EXPECT_EQ(SystemAgentDetected, answers.detected);
        sheet.Choose(IDC_SENSITIVITY, 1);
        sheet.Choose(IDC_SENSITIVITY, 1);  // no change: nobody hears of it
        sheet.PressOk();
    });
    const Lines expectedSage = answers.sage ? Lines{"Sage.Screen_Saver_Changed delay=60 threshold=200"} : Lines{};
    const Lines expectedHovlen =
        answers.hovlen ? Lines{"Hovlen.Screen_Saver_Changed delay=60 threshold=200"} : Lines{};
    // Once for the change, not for OK.
    EXPECT_EQ(EventsStartingWith("Sage.Screen_Saver_Changed"), expectedSage);
    EXPECT_EQ(EventsStartingWith("Hovlen.Screen_Saver_Changed"), expectedHovlen);
    EXPECT_EQ(EventsStartingWith("Sage.System_Agent_Detect").size(), answers.sage ? 1u : 0u);
    EXPECT_EQ(EventsStartingWith("Hovlen.System_Agent_Detect").size(), answers.hovlen ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Components, SystemAgentAnswers,
    testing::Values(AgentAnswers{"HovlenSaysNoOverSage", 1, 0, 0}, AgentAnswers{"HovlenSaysYesOverSage", 0, 3, 3},
                    AgentAnswers{"SageAlone", 4, std::nullopt, 4}, AgentAnswers{"HovlenAlone", std::nullopt, 1, 1},
                    AgentAnswers{"SageSaysTwo", 2, std::nullopt, 2}),
    [](const testing::TestParamInfo<AgentAnswers>& info) { return info.param.name; });

// Opening, a change and Cancel with both components in place: Sage.DLL and
// Hovlen.dll each see the registry already written, Sage first, and the
// owner hears of it last.
const Lines kChangeAndCancelSequence = {
    "Sage.System_Agent_Detect",
    "Hovlen.System_Agent_Detect",
    // Choosing "Low".
    "Sage.Screen_Saver_Changed delay=60 threshold=400",
    "Hovlen.Screen_Saver_Changed delay=60 threshold=400",
    "Owner.SCRM_PREFSCHANGED 0xD001",
    // Cancel.
    "Sage.Screen_Saver_Changed delay=60 threshold=0",
    "Hovlen.Screen_Saver_Changed delay=60 threshold=0",
    "Owner.SCRM_PREFSCHANGED 0xD001",
};

TEST_F(GeneralPageTest, ChangeReachesRegistrySageHovlenAndOwnerInThatOrder)
{
    PlacedFake sage(FAKE_SAGE_FILE, kSageName, FAKE_SAGE_ANSWER, 1);
    PlacedFake hovlen(FAKE_HOVLEN_FILE, kHovlenName, FAKE_HOVLEN_ANSWER, 1);
    ASSERT_TRUE(sage.Placed() && hovlen.Placed());
    RunSheet(owner_.Get(), [&](SheetDriver& sheet) {
        sheet.Choose(IDC_SENSITIVITY, 2);
        sheet.PressCancel();
    });
    EXPECT_EQ(Events(), kChangeAndCancelSequence);
}

// --- By keyboard alone ------------------------------------------------------------

// Real keys through the input queue, as a hand presses them: `key` with the
// `held` keys down around it. They reach the sheet, which is in front.
void Press(WORD key, std::initializer_list<WORD> held = {})
{
    for (WORD modifier : held)
        SendKey(modifier, true);
    SendKey(key, true);
    SendKey(key, false);
    for (auto modifier = std::rbegin(held); modifier != std::rend(held); ++modifier)
        SendKey(*modifier, false);
}

// The window with the keyboard focus on the thread of `window`.
HWND FocusOf(HWND window)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return info.hwndFocus;
}

bool WaitUntil(const std::function<bool()>& done)
{
    return PumpMessagesUntil(done, kWaitMs);
}

// Where the focus is, as a line: a control of the page by its number, else
// the class of whatever holds it.
std::string FocusName(const SheetDriver& sheet)
{
    const HWND focus = FocusOf(sheet.Sheet());
    if (focus && GetParent(focus) == sheet.Page())
        return std::to_string(GetDlgCtrlID(focus));
    return focus ? ClassOf(focus) : "(none)";
}

bool FocusOn(const SheetDriver& sheet, int id)
{
    return WaitUntil([&] { return FocusOf(sheet.Sheet()) == sheet.Item(id); });
}

HWND OpenMenu()
{
    HWND menu = nullptr;
    WaitUntil([&] { return (menu = FindProcessWindow(GetCurrentProcessId(), "#32768", nullptr, true)) != nullptr; });
    return menu;
}

// The focus frame around a corner of the monitor control, as the screen
// shows it: the outer line of the frame in the highlight colour.
bool FrameShownAt(HWND monitor, int corner)
{
    RECT frame = MonitorShared().cornerRects[corner];
    InflateRect(&frame, 3, 3);
    MapWindowPoints(monitor, nullptr, reinterpret_cast<POINT*>(&frame), 2);
    const RECT pixel{frame.left, frame.top + 8, frame.left + 1, frame.top + 9};
    const ScreenPicture picture = TakeScreenPicture(pixel);
    return picture.Taken() && picture.ColorAt(0, 0) == GetSysColor(COLOR_HIGHLIGHT);
}

// The screen under `area` once two looks in a row see the same pixels.
ScreenPicture SettledPicture(const RECT& area)
{
    ScreenPicture last = TakeScreenPicture(area);
    WaitUntil([&] {
        PumpMessages(testbed::kPollMs * 4);
        ScreenPicture now = TakeScreenPicture(area);
        const bool same = now.Fingerprint() == last.Fingerprint();
        last = std::move(now);
        return same;
    });
    return last;
}

TEST_F(GeneralPageTest, TheKeyboardAloneSetsACornerAndPressesOk)
{
    // The hot-corner library is there: no warning box comes between.
    PlacedFake hovlen(FAKE_HOVLEN_FILE, kHovlenName, FAKE_HOVLEN_ANSWER, 1);
    const std::string directory = Variable("VINTRELLE_SCREENSHOT_DIR");
    const INT_PTR result = RunSheet(owner_.Get(), [&](SheetDriver& sheet) {
        HWND monitor = sheet.Item(IDC_MONITOR);
        // The focus starts on the corners, the page's first control.
        ASSERT_TRUE(FocusOn(sheet, IDC_MONITOR)) << "focus on " << FocusName(sheet);
        // Right, then Down: the bottom-right corner, framed.
        Press(VK_RIGHT);
        Press(VK_DOWN);
        ASSERT_TRUE(WaitUntil([&] { return FrameShownAt(monitor, 2); })) << "no frame at the bottom-right corner";
        EXPECT_FALSE(FrameShownAt(monitor, 0));
        if (!directory.empty()) {
            // The sheet, once its thread has painted everything the keys went ahead of.
            RedrawWindow(sheet.Sheet(), nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
            RECT area{};
            GetWindowRect(sheet.Sheet(), &area);
            const ScreenPicture picture = SettledPicture(area);
            EXPECT_TRUE(picture.SavePng(directory + "\\general_page_keyboard.png"));
        }
        // Space opens its menu there; Down twice goes to "Now", Enter chooses it.
        Press(VK_SPACE);
        HWND menu = OpenMenu();
        ASSERT_NE(menu, nullptr) << "no corner menu";
        Press(VK_DOWN);
        Press(VK_DOWN);
        Press(VK_RETURN);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(menu); })) << "the menu stayed";
        ASSERT_TRUE(WaitUntil([&] { return ReadValue("Mouse Corners") == Sz("--Y-"); }));
        EXPECT_EQ(sheet.Style(IDC_MONITOR) & MS_CORNERSMASK, static_cast<DWORD>(MS_CBOTRIGHTNOW));
        // Enter on the corners opens the menu rather than pressing OK; Escape
        // leaves the menu, and the sheet stays.
        Press(VK_RETURN);
        menu = OpenMenu();
        ASSERT_NE(menu, nullptr) << "Enter did not open the menu";
        Press(VK_ESCAPE);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(menu); })) << "the menu stayed";
        EXPECT_TRUE(IsWindow(sheet.Sheet()));
        // From the next control Enter presses OK.
        Press(VK_TAB);
        ASSERT_TRUE(FocusOn(sheet, IDC_SENSITIVITY)) << "focus on " << FocusName(sheet);
        Press(VK_RETURN);
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(sheet.Sheet()); })) << "OK was not pressed";
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ReadValue("Mouse Corners"), Sz("--Y-"));
    std::vector<DWORD> flags;
    for (const Notice& notice : owner_.Notices()) {
        flags.push_back(notice.flags);
        EXPECT_EQ(notice.prefs.corners, (std::array<BYTE, 4>{0, 0, 1, 0}));
    }
    EXPECT_EQ(flags, (std::vector<DWORD>{kChanged, kApplied}));
}

TEST_F(GeneralPageTest, TabFollowsThePageTopToBottomAndEachMnemonicReachesItsControl)
{
    const INT_PTR result = RunSheet(owner_.Get(), [&](SheetDriver& sheet) {
        ASSERT_TRUE(FocusOn(sheet, IDC_MONITOR)) << "focus on " << FocusName(sheet);
        // Once around: the page's controls in their order, then the sheet's
        // own, back to the corners.
        Lines walk;
        for (int tab = 0; tab < 16; ++tab) {
            const HWND before = FocusOf(sheet.Sheet());
            Press(VK_TAB);
            ASSERT_TRUE(WaitUntil([&] { return FocusOf(sheet.Sheet()) != before; })) << "Tab did not move";
            if (FocusOf(sheet.Sheet()) == sheet.Item(IDC_MONITOR))
                break;
            walk.push_back(FocusName(sheet));
        }
        Lines pageControls;
        for (const std::string& name : walk) {
            if (std::isdigit(static_cast<unsigned char>(name[0])))
                pageControls.push_back(name);
        }
        EXPECT_EQ(pageControls, (Lines{"3632", "3634", "3636", "3641", "3643"})) << testing::PrintToString(walk);

        // Alt and each label's letter: the focus goes to the control the
        // label names; a check box's own letter also turns it on.
        const struct {
            WORD letter;
            int control;
        } mnemonics[] = {
            {'M', IDC_SENSITIVITY}, {'W', IDC_DELAY}, {'C', IDC_MONITOR}, {'S', IDC_MUTE_SOUND}, {'A', IDC_ACTIVE_CONFIG},
        };
        for (const auto& row : mnemonics) {
            Press(row.letter, {VK_MENU});
            EXPECT_TRUE(FocusOn(sheet, row.control))
                << "Alt+" << static_cast<char>(row.letter) << ": focus on " << FocusName(sheet);
        }
        EXPECT_TRUE(WaitUntil([&] { return sheet.Checked(IDC_MUTE_SOUND) == BST_CHECKED; }));
        EXPECT_TRUE(WaitUntil([&] { return sheet.Checked(IDC_ACTIVE_CONFIG) == BST_CHECKED; }));
        EXPECT_EQ(ReadValue("Mute Sound"), Dword(1));
        // Escape cancels: the sheet closes and the saved values come back.
        Press(VK_ESCAPE);
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(sheet.Sheet()); })) << "Escape did not cancel";
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadValue("Mute Sound"), Dword(0));
    EXPECT_EQ(ReadValue("Active Config"), Dword(0));
}

// --- A picture of the page ----------------------------------------------------------

TEST_F(GeneralPageTest, PictureOfThePageInANonDefaultState)
{
    const std::string directory = Variable("VINTRELLE_SCREENSHOT_DIR");
    if (directory.empty())
        GTEST_SKIP() << "VINTRELLE_SCREENSHOT_DIR is not set";
    const std::string path = directory + "\\general_page.png";
    DeleteFileA(path.c_str());
    // Top-left Now, top-right Never, bottom-left Never; Low; 5 minutes.
    WriteSettings(Written(300, 1, 400, 2, "YN-N", 1, 1));
    PlacedFake hovlen(FAKE_HOVLEN_FILE, kHovlenName, FAKE_HOVLEN_ANSWER, 1);
    RunSheet(owner_.Get(), [&](SheetDriver& sheet) {
        EXPECT_EQ(sheet.Text(IDC_DELAY), "5");
        RedrawWindow(sheet.Sheet(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN |
                                                          RDW_UPDATENOW);
        Sleep(500);  // the dialog's thread paints in its own time
        RECT area{};
        GetWindowRect(sheet.Sheet(), &area);
        EXPECT_TRUE(TakeScreenPicture(area).SavePng(path)) << path;
    });
    EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
