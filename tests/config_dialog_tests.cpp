// The configuration dialog against real property sheets under Wine: the
// hidden host, the sheet it describes, the client's page, the About entry of
// the sheet's system menu, and the relay of change notices to the dialog's
// owner and to previews inside monitor controls on the sheet's pages.
//
// A sheet is modal, so each test plans a script that a thread timer runs from
// inside the sheet's own message loop once the sheet is up; the driver then
// ends the sheet with the planned button. What reaches the windows under
// test is recorded and compared with a table of what must arrive.
#include "config/config_dialog.h"
#include "config/general_page.h"
#include "framework/framework_state.h"
#include "framework/mode_callbacks.h"
#include "framework/zorvik.h"
#include "resources/zorvik_res.h"
#include "support/framework_prefs.h"
#include "support/test_constants.h"
#include "support/win32_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

using testbed::kSaversKey;
using testbed::kSheetTitle;

constexpr char kRecorderClass[] = "ConfigDialogTestRecorder";
constexpr char kHostCaption[] = "Only used to call main dialog - never displayed";
constexpr char kClientTitle[] = "Client Saver Setup";
constexpr char kClientModule[] = "client_module.dll";
constexpr DWORD kWatchdogMs = 20000;
constexpr UINT kDriverPeriodMs = 30;
constexpr INT_PTR kNotRun = -12345;
// A private message that the client's page procedure answers through the
// dialog's message result.
constexpr UINT kProbe = WM_APP + 77;
constexpr LONG_PTR kProbeAnswer = 4321;

using Texts = std::vector<std::string>;

std::string Hex(DWORD value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04lX", static_cast<unsigned long>(value));
    return text;
}

// --- What the recording windows received ------------------------------------

struct Received {
    std::string receiver;
    WPARAM flags = 0;
    LPARAM address = 0;
    GeneralPrefs prefs{};  // copied during the send: the record dies with it
};

std::vector<Received> g_received;
std::map<HWND, std::string> g_receiverNames;

LRESULT CALLBACK RecorderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == SCRM_PREFSCHANGED) {
        Received entry;
        const auto name = g_receiverNames.find(window);
        entry.receiver = name != g_receiverNames.end() ? name->second : "unknown window";
        entry.flags = wParam;
        entry.address = lParam;
        if (lParam)
            entry.prefs = *reinterpret_cast<const GeneralPrefs*>(lParam);
        g_received.push_back(entry);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterRecorderClass()
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = RecorderProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kRecorderClass;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RegisterClassA(&windowClass);
}

HWND MakeRecorder(const std::string& name, DWORD style, HWND parent, int width, int height)
{
    HWND window = CreateWindowExA(0, kRecorderClass, name.c_str(), style, 10, 10, width, height, parent, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    if (window)
        g_receiverNames[window] = name;
    return window;
}

// A preview where CreatePreview puts one: a monitor control of the preview
// type on `page`, and a recording window inside the control's inner window.
HWND AddPreview(HWND page, const std::string& name)
{
    HWND monitor = CreateWindowExA(0, "ZorvikMonitorClass", "", WS_CHILD | WS_VISIBLE | MS_PREVIEW, 20, 20, 184, 170,
                                   page, reinterpret_cast<HMENU>(static_cast<INT_PTR>(900)),
                                   GetModuleHandleA(nullptr), nullptr);
    EXPECT_NE(monitor, nullptr) << "a monitor control of the preview type on " << name;
    HWND inner = monitor ? GetWindow(monitor, GW_CHILD) : nullptr;
    EXPECT_NE(inner, nullptr) << "the monitor control's inner window";
    if (!inner)
        return nullptr;
    EXPECT_EQ(ClassOf(inner), "ZorvikMonitorWindowClass");
    HWND preview = MakeRecorder(name, WS_CHILD | WS_VISIBLE, inner, 40, 30);
    EXPECT_NE(preview, nullptr);
    return preview;
}

// One line per delivery, for comparison against a table.
std::string Describe(const Received& entry, const GeneralPrefs* sent)
{
    std::string line = entry.receiver + " " + Hex(static_cast<DWORD>(entry.flags));
    if (sent) {
        line += entry.address == reinterpret_cast<LPARAM>(sent) ? " sent record" : " other record";
        if (entry.address && std::memcmp(&entry.prefs, sent, sizeof *sent) != 0)
            line += " (different values)";
    }
    return line;
}

// --- The sheet session -------------------------------------------------------

struct Session {
    std::function<void(HWND sheet)> script;  // runs once the sheet is up
    int endButton = PSBTN_CANCEL;
    HWND host = nullptr;
    HWND sheet = nullptr;
    bool scriptRan = false;
    int executeCalls = 0;
    INT_PTR sheetResult = kNotRun;
    std::vector<HWND> aboutOwners;
};

Session g_session;

BOOL CALLBACK FindSheet(HWND window, LPARAM found)
{
    if (GetWindow(window, GW_OWNER) == g_session.host && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// Runs inside the sheet's modal loop: finds the sheet (the visible window
// that the host owns), runs the script and ends the sheet.
void CALLBACK DriveSheet(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND sheet = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindSheet, reinterpret_cast<LPARAM>(&sheet));
    if (!sheet)
        return;
    KillTimer(nullptr, timer);
    g_session.sheet = sheet;
    g_session.scriptRan = true;
    if (g_session.script)
        g_session.script(sheet);
    if (IsWindow(sheet))
        PropSheet_PressButton(sheet, g_session.endButton);
}

// The main entry's ExecuteUserDialog, run with the driver and its result kept.
INT_PTR DrivenExecute(HWND host, PROPSHEETHEADERA* header)
{
    g_session.host = host;
    ++g_session.executeCalls;
    const UINT_PTR timer = SetTimer(nullptr, 0, kDriverPeriodMs, DriveSheet);
    const INT_PTR result = MainExecuteUserDialog(host, header);
    KillTimer(nullptr, timer);
    g_session.sheetResult = result;
    return result;
}

INT_PTR RecordingShowAbout(HWND owner)
{
    g_session.aboutOwners.push_back(owner);
    return 0;
}

// --- The client's page procedure ---------------------------------------------

struct ClientPageLog {
    HWND initPage = nullptr;
    LPARAM initPageParameter = -1;
    bool buttonsShownAtInit = true;    // OK or Cancel visible when the client saw WM_INITDIALOG
    bool buttonsEnabledAtInit = true;
    std::vector<UINT> messages;
    std::vector<int> notifyCodes;
    WPARAM probeWParam = 0;
    LPARAM probeLParam = 0;
};

ClientPageLog g_clientPage;

INT_PTR CALLBACK RecordingClientProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_clientPage.messages.push_back(message);
    switch (message) {
    case WM_INITDIALOG: {
        g_clientPage.initPage = page;
        g_clientPage.initPageParameter = reinterpret_cast<const PROPSHEETPAGEA*>(lParam)->lParam;
        g_clientPage.buttonsShownAtInit =
            IsWindowVisible(GetDlgItem(page, IDOK)) || IsWindowVisible(GetDlgItem(page, IDCANCEL));
        g_clientPage.buttonsEnabledAtInit =
            IsWindowEnabled(GetDlgItem(page, IDOK)) || IsWindowEnabled(GetDlgItem(page, IDCANCEL));
        return TRUE;
    }
    case WM_NOTIFY:
        g_clientPage.notifyCodes.push_back(static_cast<int>(reinterpret_cast<const NMHDR*>(lParam)->code));
        return FALSE;
    case kProbe:
        g_clientPage.probeWParam = wParam;
        g_clientPage.probeLParam = lParam;
        SetWindowLongPtrA(page, DWLP_MSGRESULT, kProbeAnswer);
        return TRUE;
    default:
        return FALSE;
    }
}

bool Contains(const std::vector<UINT>& messages, UINT message)
{
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

// --- Icons by their pixels ---------------------------------------------------

struct IconPixels {
    LONG width = 0;
    LONG height = 0;
    std::vector<DWORD> color;
    std::vector<DWORD> mask;
    bool operator==(const IconPixels&) const = default;
};

std::vector<DWORD> BitmapPixels(HBITMAP bitmap, LONG& width, LONG& height)
{
    BITMAP info{};
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info))
        return {};
    width = info.bmWidth;
    height = info.bmHeight;
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), &format, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return pixels;
}

IconPixels PixelsOf(HICON icon)
{
    IconPixels pixels;
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info))
        return pixels;
    LONG maskWidth = 0;
    LONG maskHeight = 0;
    pixels.mask = BitmapPixels(info.hbmMask, maskWidth, maskHeight);
    pixels.color = BitmapPixels(info.hbmColor, pixels.width, pixels.height);
    if (!info.hbmColor) {
        pixels.width = maskWidth;
        pixels.height = maskHeight;
    }
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    return pixels;
}

// The pixels of icon `id` of `module` as loaded at `size` (0: the default large size).
IconPixels PixelsOfResource(HINSTANCE module, UINT id, int size)
{
    HANDLE icon = LoadImageA(module, MAKEINTRESOURCEA(id), IMAGE_ICON, size, size, size == 0 ? LR_DEFAULTSIZE : 0);
    IconPixels pixels = PixelsOf(static_cast<HICON>(icon));
    if (icon)
        DestroyIcon(static_cast<HICON>(icon));
    return pixels;
}

// --- Registry ----------------------------------------------------------------

void DeleteSettingsKey()
{
    RegDeleteKeyA(HKEY_CURRENT_USER, kSaversKey);
}

void StoreSetting(const char* name, DWORD value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSaversKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

// --- The fixture --------------------------------------------------------------

class ConfigDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeleteSettingsKey();
        Framework().clientInstance = GetModuleHandleA(nullptr);
        EnsureStarted();
        ClientConfigDlgProc = nullptr;
        Callbacks().ExecuteUserDialog = DrivenExecute;
        Callbacks().ShowAbout = RecordingShowAbout;
        RegisterRecorderClass();
    }

    void TearDown() override
    {
        for (HWND window : windows_)
            DestroyWindow(window);
        DeleteSettingsKey();
        if (clientModule_) {
            Framework().clientInstance = GetModuleHandleA(nullptr);
            FreeLibrary(clientModule_);
        }
    }

    // client_module.dll becomes the client: its title, icon 100 and page 2003.
    HINSTANCE UseClientModule()
    {
        clientModule_ = LoadLibraryA(kClientModule);
        EXPECT_NE(clientModule_, nullptr) << kClientModule << " beside the test program";
        Framework().clientInstance = clientModule_;
        return clientModule_;
    }

    // A visible top-level window that records the notices it receives.
    HWND MakeOwner()
    {
        HWND owner = MakeRecorder("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 300, 200);
        EXPECT_NE(owner, nullptr);
        windows_.push_back(owner);
        return owner;
    }

    Watchdog watchdog_{kWatchdogMs};
    HINSTANCE clientModule_ = nullptr;
    std::vector<HWND> windows_;
};

// --- The relay of notices ----------------------------------------------------

struct NoticeCase {
    DWORD flags;
    bool toOwner;     // when the notify-parent flag allows it
    bool toPreviews;  // when the client has no prefsCallback
};

// The flags the General page sends, and the delivery bits alone and together.
constexpr NoticeCase kNotices[] = {
    {0xD001, true, true},   // a change: to parent, to previews
    {0xE001, true, true},   // OK: to parent, to previews
    {0x1001, true, true},   // no delivery bit: as if both were set
    {0x0000, true, true},   // nothing at all: the same
    {0x9001, true, false},  // to parent alone
    {0x5001, false, true},  // to previews alone
    {0xC000, true, true},   // both delivery bits, no kind
};

struct RelayCase {
    const char* name;
    LONG notifyParent;
    bool withOwner;
    bool prefsCallback;
};

void PrintTo(const RelayCase& relay, std::ostream* out)
{
    *out << relay.name;
}

const RelayCase kRelayCases[] = {
    {"ConfigureMode", 0, true, false},
    {"ActiveConfiguration", 1, true, false},
    {"ConfigureModeWithPrefsCallback", 0, true, true},
    {"ActiveConfigurationWithPrefsCallback", 1, true, true},
    {"ActiveConfigurationWithoutOwner", 1, false, false},
};

class NoticeRelayTest : public ConfigDialogTest, public ::testing::WithParamInterface<RelayCase> {};

// Notices sent to the host as the General page sends them: the owner hears
// of them only when the notify-parent flag allows it, and every preview inside
// a monitor control, on both pages, hears of them once, unless the client has
// a prefsCallback. A recorder on a page outside any monitor control hears nothing.
TEST_P(NoticeRelayTest, DeliversToOwnerAndPreviewsByFlags)
{
    const RelayCase& relay = GetParam();
    UseClientModule();
    ClientConfigDlgProc = RecordingClientProc;
    static int callbackTarget = 0;
    ChangePrefs([&](SaverPrefs& prefs) { prefs.prefsCallback = relay.prefsCallback ? &callbackTarget : nullptr; });
    HWND owner = relay.withOwner ? MakeOwner() : nullptr;

    std::vector<Texts> actual;
    std::vector<Texts> expected;
    g_session.script = [&](HWND sheet) {
        HWND host = GetParent(sheet);
        ASSERT_EQ(host, g_session.host);
        HWND clientPage = PropSheet_GetCurrentPageHwnd(sheet);
        ASSERT_EQ(clientPage, g_clientPage.initPage) << "the client's page opens first";
        // The General page is created when it is first shown.
        PropSheet_SetCurSel(sheet, nullptr, 0);
        HWND generalPage = PropSheet_GetCurrentPageHwnd(sheet);
        ASSERT_NE(generalPage, nullptr);
        ASSERT_NE(generalPage, clientPage);
        ASSERT_NE(AddPreview(generalPage, "general preview"), nullptr);
        ASSERT_NE(AddPreview(clientPage, "client preview"), nullptr);
        ASSERT_NE(MakeRecorder("stray", WS_CHILD | WS_VISIBLE, generalPage, 20, 20), nullptr);
        g_received.clear();

        for (const NoticeCase& notice : kNotices) {
            GeneralPrefs prefs{24, {1, 2, 0, 1}, 1, 200, static_cast<LONG>(300 + notice.flags), 1};
            PrefsChangeNotice change{sheet, notice.flags, &prefs};
            SendMessageA(host, SCRM_PREFSCHANGED, 0, reinterpret_cast<LPARAM>(&change));

            Texts got;
            for (const Received& entry : g_received)
                got.push_back(Describe(entry, &prefs));
            // The owner is told first; the order among previews is the enumeration's.
            std::sort(got.begin() + (!got.empty() && got.front().starts_with("owner ") ? 1 : 0), got.end());
            actual.push_back(got);

            Texts want;
            const std::string suffix = " " + Hex(notice.flags) + " sent record";
            if (notice.toOwner && relay.notifyParent != 0 && relay.withOwner)
                want.push_back("owner" + suffix);
            if (notice.toPreviews && !relay.prefsCallback) {
                want.push_back("client preview" + suffix);
                want.push_back("general preview" + suffix);
            }
            expected.push_back(want);
            g_received.clear();
        }
    };
    DoConfigDialog(owner, relay.notifyParent);

    ASSERT_TRUE(g_session.scriptRan);
    ASSERT_EQ(actual.size(), std::size(kNotices));
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_EQ(actual[i], expected[i]) << "notice " << Hex(kNotices[i].flags);
}

INSTANTIATE_TEST_SUITE_P(ConfigDialogRelays, NoticeRelayTest, ::testing::ValuesIn(kRelayCases),
                         [](const auto& info) { return std::string(info.param.name); });

class PageNoticeTest : public ConfigDialogTest, public ::testing::WithParamInterface<LONG> {};

// The General page's own notices: 0xD001 after the user picks another
// sensitivity and 0xE001 after OK, each with the page's current values. The
// owner hears them in active configuration only; the preview always.
TEST_P(PageNoticeTest, OwnerHearsChangeAndOkInActiveConfigurationOnly)
{
    const LONG notifyParent = GetParam();
    HWND owner = MakeOwner();
    g_session.endButton = PSBTN_OK;
    g_session.script = [](HWND sheet) {
        HWND page = PropSheet_GetCurrentPageHwnd(sheet);
        ASSERT_NE(page, nullptr);
        ASSERT_NE(AddPreview(page, "preview"), nullptr);
        g_received.clear();
        HWND sensitivity = GetDlgItem(page, IDC_SENSITIVITY);
        ASSERT_NE(sensitivity, nullptr);
        // "Keyboard only": threshold 999999.
        SendMessageA(sensitivity, CB_SETCURSEL, 3, 0);
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_SENSITIVITY, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(sensitivity));
    };
    DoConfigDialog(owner, notifyParent);
    ASSERT_TRUE(g_session.scriptRan);

    Texts actual;
    for (const Received& entry : g_received) {
        actual.push_back(Describe(entry, nullptr) + " size " + std::to_string(entry.prefs.size) + " threshold " +
                         std::to_string(entry.prefs.mouseThreshold) + " delay " +
                         std::to_string(entry.prefs.passwordDelay));
    }
    const std::string values = " size 24 threshold 999999 delay 60";
    Texts expected;
    if (notifyParent)
        expected.push_back("owner 0xD001" + values);
    expected.push_back("preview 0xD001" + values);
    if (notifyParent)
        expected.push_back("owner 0xE001" + values);
    expected.push_back("preview 0xE001" + values);
    EXPECT_EQ(actual, expected);
}

INSTANTIATE_TEST_SUITE_P(ConfigDialogNotifyParent, PageNoticeTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "ActiveConfiguration" : "ConfigureMode"; });

// --- Pages -------------------------------------------------------------------

Texts TabTexts(HWND sheet)
{
    HWND tabs = PropSheet_GetTabControl(sheet);
    Texts texts;
    const int count = static_cast<int>(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[64] = {};
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(tabs, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
        texts.push_back(text);
    }
    return texts;
}

// A client page procedure: the client's page (template 2003 of the client's
// module) comes second and opens first; its own OK and Cancel are hidden and
// disabled before the client sees WM_INITDIALOG; every message reaches the
// client, whose answers come back.
TEST_F(ConfigDialogTest, ClientPageOpensFirstWithItsButtonsHidden)
{
    UseClientModule();
    ClientConfigDlgProc = RecordingClientProc;
    g_session.script = [](HWND sheet) {
        EXPECT_EQ(TitleOf(sheet), kClientTitle);
        EXPECT_EQ(TabTexts(sheet), (Texts{"General", "Client"}));
        EXPECT_EQ(SendMessageA(PropSheet_GetTabControl(sheet), TCM_GETCURSEL, 0, 0), 1);
        HWND page = PropSheet_GetCurrentPageHwnd(sheet);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page, g_clientPage.initPage);
        EXPECT_NE(GetDlgItem(page, 101), nullptr) << "the client's own check box";
        for (int id : {IDOK, IDCANCEL}) {
            HWND button = GetDlgItem(page, id);
            ASSERT_NE(button, nullptr) << "button " << id;
            EXPECT_FALSE(IsWindowVisible(button)) << "button " << id;
            EXPECT_FALSE(IsWindowEnabled(button)) << "button " << id;
        }
        EXPECT_EQ(SendMessageA(page, kProbe, 11, 22), kProbeAnswer);
        EXPECT_EQ(g_clientPage.probeWParam, 11u);
        EXPECT_EQ(g_clientPage.probeLParam, 22);
    };
    DoConfigDialog(nullptr, 0);

    ASSERT_TRUE(g_session.scriptRan);
    EXPECT_EQ(std::count(g_clientPage.messages.begin(), g_clientPage.messages.end(), WM_INITDIALOG), 1);
    EXPECT_EQ(g_clientPage.initPageParameter, 0);
    EXPECT_FALSE(g_clientPage.buttonsShownAtInit);
    EXPECT_FALSE(g_clientPage.buttonsEnabledAtInit);
    EXPECT_NE(std::find(g_clientPage.notifyCodes.begin(), g_clientPage.notifyCodes.end(), PSN_SETACTIVE),
              g_clientPage.notifyCodes.end());
    EXPECT_TRUE(Contains(g_clientPage.messages, kProbe));
    EXPECT_TRUE(Contains(g_clientPage.messages, WM_DESTROY));
}

// Without a client page procedure the General page is alone, even for a
// client whose module has a page 2003; the sheet carries the client's title,
// or the framework's for a client without one.
TEST_F(ConfigDialogTest, WithoutClientProcedureTheGeneralPageIsAlone)
{
    for (bool clientModule : {false, true}) {
        SCOPED_TRACE(clientModule ? "client_module.dll as client" : "test program as client");
        if (clientModule)
            UseClientModule();
        g_session = {};
        g_session.script = [clientModule](HWND sheet) {
            EXPECT_EQ(TitleOf(sheet), clientModule ? kClientTitle : kSheetTitle);
            EXPECT_EQ(TabTexts(sheet), (Texts{"General"}));
            HWND page = PropSheet_GetCurrentPageHwnd(sheet);
            EXPECT_NE(GetDlgItem(page, IDC_MONITOR), nullptr);
            EXPECT_NE(GetDlgItem(page, IDC_SENSITIVITY), nullptr);
        };
        DoConfigDialog(nullptr, 0);
        EXPECT_TRUE(g_session.scriptRan);
        EXPECT_TRUE(g_clientPage.messages.empty());
    }
}

// --- The About entry and the subclassing -------------------------------------

struct DestroyWatch {
    HWND sheet = nullptr;
    LONG_PTR procBefore = 0;  // the sheet's procedure as WM_DESTROY arrives
    LONG_PTR procAfter = 0;   // and once it has been handled
};

DestroyWatch g_destroy;

LRESULT CALLBACK BeforeProcedure(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_DESTROY && call->hwnd == g_session.sheet)
        g_destroy.procBefore = GetWindowLongPtrA(call->hwnd, GWLP_WNDPROC);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK AfterProcedure(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_DESTROY && call->hwnd == g_session.sheet)
        g_destroy.procAfter = GetWindowLongPtrA(call->hwnd, GWLP_WNDPROC);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

struct MenuItem {
    UINT id;
    UINT type;
    std::string text;
};

std::vector<MenuItem> MenuItems(HMENU menu)
{
    std::vector<MenuItem> items;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        char text[64] = {};
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = sizeof text;
        GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info);
        items.push_back({info.wID, info.fType, text});
    }
    return items;
}

class AboutMenuTest : public ConfigDialogTest, public ::testing::WithParamInterface<bool> {};

// Without noAboutMenu the sheet's system menu ends with a separator and
// "&About" (3500), the sheet runs SheetSubclassProc with its previous
// procedure in the host's dialog user slot, About calls ShowAbout with the
// sheet and leaves it open, and WM_DESTROY puts the previous procedure back.
// With noAboutMenu none of this happens.
TEST_P(AboutMenuTest, SystemMenuAboutAndSubclassing)
{
    const bool noAboutMenu = GetParam();
    ChangePrefs([&](SaverPrefs& prefs) { prefs.noAboutMenu = noAboutMenu; });
    LONG_PTR previous = -1;
    g_session.script = [&](HWND sheet) {
        HMENU menu = GetSystemMenu(sheet, FALSE);
        ASSERT_NE(menu, nullptr);
        const std::vector<MenuItem> items = MenuItems(menu);
        const LONG_PTR procedure = GetWindowLongPtrA(sheet, GWLP_WNDPROC);
        previous = GetWindowLongPtrA(GetParent(sheet), DWLP_USER);
        if (noAboutMenu) {
            EXPECT_EQ(GetMenuState(menu, IDM_ABOUT, MF_BYCOMMAND), static_cast<UINT>(-1));
            EXPECT_NE(procedure, reinterpret_cast<LONG_PTR>(SheetSubclassProc));
            EXPECT_EQ(previous, 0);
        } else {
            ASSERT_GE(items.size(), 2u);
            const MenuItem& separator = items[items.size() - 2];
            const MenuItem& about = items.back();
            EXPECT_TRUE(separator.type & MFT_SEPARATOR);
            EXPECT_EQ(about.id, static_cast<UINT>(IDM_ABOUT));
            EXPECT_EQ(about.type & MFT_SEPARATOR, 0u);
            EXPECT_EQ(about.text, "&About");
            EXPECT_EQ(procedure, reinterpret_cast<LONG_PTR>(SheetSubclassProc));
            EXPECT_NE(previous, 0);
            EXPECT_NE(previous, reinterpret_cast<LONG_PTR>(SheetSubclassProc));
        }
        SendMessageA(sheet, WM_SYSCOMMAND, IDM_ABOUT, 0);
        EXPECT_EQ(g_session.aboutOwners, noAboutMenu ? std::vector<HWND>{} : std::vector<HWND>{sheet});
        PumpMessages(100);
        EXPECT_TRUE(IsWindow(sheet) && IsWindowVisible(sheet)) << "the sheet stays open after About";
    };
    HHOOK before = SetWindowsHookExA(WH_CALLWNDPROC, BeforeProcedure, nullptr, GetCurrentThreadId());
    HHOOK after = SetWindowsHookExA(WH_CALLWNDPROCRET, AfterProcedure, nullptr, GetCurrentThreadId());
    DoConfigDialog(nullptr, 0);
    UnhookWindowsHookEx(after);
    UnhookWindowsHookEx(before);

    ASSERT_TRUE(g_session.scriptRan);
    EXPECT_EQ(g_session.aboutOwners.size(), noAboutMenu ? 0u : 1u);
    ASSERT_NE(g_destroy.procBefore, 0) << "WM_DESTROY of the sheet was seen";
    if (noAboutMenu) {
        EXPECT_EQ(g_destroy.procAfter, g_destroy.procBefore);
    } else {
        EXPECT_EQ(g_destroy.procBefore, reinterpret_cast<LONG_PTR>(SheetSubclassProc));
        EXPECT_EQ(g_destroy.procAfter, previous) << "the previous procedure is back";
    }
}

INSTANTIATE_TEST_SUITE_P(ConfigDialogNoAboutMenu, AboutMenuTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Set" : "Clear"; });

// --- The host and the header ---------------------------------------------------

// What a fake ExecuteUserDialog saw of the host and the header.
struct Inspection {
    int calls = 0;
    HWND host = nullptr;
    bool hostOfThisThread = false;
    bool hostVisible = true;
    std::string hostCaption;
    HWND hostOwner = nullptr;
    LONG flagThroughUserData = -1;
    LONG_PTR hostDialogUser = -1;
    PROPSHEETHEADERA header{};
    std::string caption;
    PROPSHEETPAGEA_V1 page{};
    LONG settingsDelay = -1;
    LONG settingsSavedDelay = -1;
    IconPixels smallIcon;
    IconPixels hostLargeIcon;
    Texts logAtCall;
    INT_PTR answer = 0;
};

Inspection g_inspection;
DebugOutputCapture* g_capture = nullptr;

Texts DialogLogLines(const Texts& texts)
{
    Texts lines;
    for (const std::string& text : texts) {
        if (text.find("DoConfigDialog") != std::string::npos)
            lines.push_back(text);
    }
    return lines;
}

INT_PTR InspectingExecute(HWND host, PROPSHEETHEADERA* header)
{
    Inspection& seen = g_inspection;
    ++seen.calls;
    seen.host = host;
    seen.hostOfThisThread = GetWindowThreadProcessId(host, nullptr) == GetCurrentThreadId();
    seen.hostVisible = IsWindowVisible(host);
    seen.hostCaption = TitleOf(host);
    seen.hostOwner = GetWindow(host, GW_OWNER);
    if (const auto* flag = reinterpret_cast<const LONG*>(GetWindowLongPtrA(host, GWLP_USERDATA)))
        seen.flagThroughUserData = *flag;
    seen.hostDialogUser = GetWindowLongPtrA(host, DWLP_USER);
    seen.header = *header;
    seen.caption = header->pszCaption ? header->pszCaption : "(null)";
    seen.page = *reinterpret_cast<const PROPSHEETPAGEA_V1*>(header->ppsp);
    if (const auto* settings = reinterpret_cast<const GeneralSettings*>(seen.page.lParam)) {
        seen.settingsDelay = settings->passwordDelay;
        seen.settingsSavedDelay = settings->savedPasswordDelay;
    }
    seen.smallIcon = PixelsOf(header->hIcon);
    seen.hostLargeIcon = PixelsOf(reinterpret_cast<HICON>(SendMessageA(host, WM_GETICON, ICON_BIG, 0)));
    if (g_capture)
        seen.logAtCall = DialogLogLines(g_capture->Texts());
    return seen.answer;
}

struct EndCodeCase {
    INT_PTR answer;
    LONG notifyParent;
};

void PrintTo(const EndCodeCase& end, std::ostream* out)
{
    *out << "answer " << end.answer << ", notify-parent " << end.notifyParent;
}

class HostHeaderTest : public ConfigDialogTest, public ::testing::WithParamInterface<EndCodeCase> {};

// The host, a hidden dialog of this thread owned by the given owner, hands
// ExecuteUserDialog the first-version header with the General page, and its
// end code, which DoConfigDialog returns, is what ExecuteUserDialog answered.
TEST_P(HostHeaderTest, HeaderDescribesTheGeneralPageAndTheAnswerComesBack)
{
    const EndCodeCase& end = GetParam();
    StoreSetting("Password Delay", 123);
    HWND owner = MakeOwner();
    g_inspection.answer = end.answer;
    Callbacks().ExecuteUserDialog = InspectingExecute;

    EXPECT_EQ(DoConfigDialog(owner, end.notifyParent), end.answer);

    const Inspection& seen = g_inspection;
    ASSERT_EQ(seen.calls, 1);
    EXPECT_TRUE(seen.hostOfThisThread);
    EXPECT_FALSE(seen.hostVisible);
    EXPECT_EQ(seen.hostCaption, kHostCaption);
    EXPECT_EQ(seen.hostOwner, owner);
    EXPECT_EQ(seen.flagThroughUserData, end.notifyParent) << "the host's user data points at the flag";
    EXPECT_EQ(seen.hostDialogUser, 0);
    EXPECT_FALSE(IsWindow(seen.host)) << "the host is gone afterwards";

    // The first-version header: up to and including the callback.
    const PROPSHEETHEADERA& header = seen.header;
    EXPECT_EQ(header.dwSize, offsetof(PROPSHEETHEADERA, pfnCallback) + sizeof(PFNPROPSHEETCALLBACK));
    EXPECT_EQ(header.dwFlags, 0x18Au);
    EXPECT_EQ(header.dwFlags, static_cast<DWORD>(PSH_USECALLBACK | PSH_NOAPPLYNOW | PSH_PROPSHEETPAGE | PSH_USEHICON));
    EXPECT_EQ(header.hwndParent, seen.host);
    EXPECT_EQ(header.hInstance, Framework().clientInstance);
    EXPECT_EQ(seen.caption, kSheetTitle);
    EXPECT_EQ(header.nPages, 1u);
    EXPECT_EQ(header.nStartPage, 0u);
    EXPECT_EQ(header.pfnCallback, SheetCallback);

    const PROPSHEETPAGEA_V1& page = seen.page;
    EXPECT_EQ(page.dwSize, sizeof(PROPSHEETPAGEA_V1));
    EXPECT_EQ(page.dwFlags, 0u);
    EXPECT_EQ(page.hInstance, Framework().resourceInstance);
    EXPECT_EQ(page.pszTemplate, MAKEINTRESOURCEA(IDD_GENERAL_PAGE));
    EXPECT_EQ(page.hIcon, nullptr);
    EXPECT_EQ(page.pszTitle, nullptr);
    EXPECT_EQ(page.pfnDlgProc, GeneralDlgProc);
    ASSERT_NE(page.lParam, 0) << "the page's GeneralSettings";
    EXPECT_EQ(seen.settingsDelay, 123) << "read from the registry";
    EXPECT_EQ(seen.settingsSavedDelay, 123) << "with its saved copy taken";
}

INSTANTIATE_TEST_SUITE_P(ConfigDialogEndCodes, HostHeaderTest,
                         ::testing::Values(EndCodeCase{1234, 1}, EndCodeCase{0, 0}, EndCodeCase{-5, 7}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

#ifndef _WIN64
static_assert(offsetof(PROPSHEETHEADERA, pfnCallback) + sizeof(PFNPROPSHEETCALLBACK) == 40);
static_assert(sizeof(PROPSHEETPAGEA_V1) == 40);
#endif

struct TitleCase {
    const char* name;
    bool clientModule;
    const char* caption;
    UINT iconId;  // from the client's module when it is the client, else from the framework's
};

void PrintTo(const TitleCase& title, std::ostream* out)
{
    *out << title.name;
}

class TitleTest : public ConfigDialogTest, public ::testing::WithParamInterface<TitleCase> {};

// The client's title and icon 100 win; a client without them (the test
// program holds only the framework's resources) gets "Screen Saver
// Properties" and the framework's icon 199.
TEST_P(TitleTest, ClientTitleAndIconWin)
{
    const TitleCase& title = GetParam();
    HINSTANCE iconModule = title.clientModule ? UseClientModule() : Framework().resourceInstance;
    ASSERT_NE(iconModule, nullptr);
    Callbacks().ExecuteUserDialog = InspectingExecute;
    DoConfigDialog(nullptr, 0);
    ASSERT_EQ(g_inspection.calls, 1);
    EXPECT_EQ(g_inspection.caption, title.caption);
    // The sheet belongs to the client's module, the General page to the framework's.
    EXPECT_EQ(g_inspection.header.hInstance, Framework().clientInstance);
    EXPECT_EQ(g_inspection.page.hInstance, Framework().resourceInstance);

    const IconPixels small = PixelsOfResource(iconModule, title.iconId, 16);
    const IconPixels large = PixelsOfResource(iconModule, title.iconId, 0);
    ASSERT_FALSE(small.mask.empty());
    ASSERT_FALSE(large.mask.empty());
    EXPECT_EQ(g_inspection.smallIcon.width, 16);
    EXPECT_TRUE(g_inspection.smallIcon == small) << "the header's icon is the 16 x 16 image of icon " << title.iconId;
    EXPECT_TRUE(g_inspection.hostLargeIcon == large) << "the host's large icon is icon " << title.iconId;
    // The two icons must be told apart for this test to mean anything.
    if (title.clientModule) {
        EXPECT_FALSE(small == PixelsOfResource(Framework().resourceInstance, IDI_FRAMEWORK, 16));
        EXPECT_FALSE(large == PixelsOfResource(Framework().resourceInstance, IDI_FRAMEWORK, 0));
    }
}

INSTANTIATE_TEST_SUITE_P(ConfigDialogClients, TitleTest,
                         ::testing::Values(TitleCase{"ClientModule", true, kClientTitle, IDI_PROGRAM_ICON},
                                           TitleCase{"FrameworkOnly", false, kSheetTitle, IDI_FRAMEWORK}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- End code, foreground, log, empty slot ------------------------------------

struct ButtonCase {
    const char* name;
    int button;
    INT_PTR sheetResult;
};

void PrintTo(const ButtonCase& button, std::ostream* out)
{
    *out << button.name;
}

class EndCodeTest : public ConfigDialogTest, public ::testing::WithParamInterface<ButtonCase> {};

// DoConfigDialog answers exactly what the property sheet answered.
TEST_P(EndCodeTest, DoConfigDialogReturnsTheSheetResult)
{
    g_session.endButton = GetParam().button;
    const INT_PTR result = DoConfigDialog(MakeOwner(), 0);
    ASSERT_TRUE(g_session.scriptRan);
    EXPECT_EQ(g_session.executeCalls, 1);
    EXPECT_EQ(result, g_session.sheetResult);
    EXPECT_EQ(g_session.sheetResult, GetParam().sheetResult);
}

INSTANTIATE_TEST_SUITE_P(ConfigDialogButtons, EndCodeTest,
                         ::testing::Values(ButtonCase{"Ok", PSBTN_OK, 1}, ButtonCase{"Cancel", PSBTN_CANCEL, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// What happened to activation around the end of the sheet, in order.
Texts g_activation;
HWND g_foregroundAtSheetEnd = nullptr;

INT_PTR ExecuteMarkingTheEnd(HWND host, PROPSHEETHEADERA* header)
{
    const INT_PTR result = DrivenExecute(host, header);
    g_foregroundAtSheetEnd = GetForegroundWindow();
    g_activation.push_back("sheet ended");
    return result;
}

// When the sheet has ended, the host brings its owner to the foreground
// before it goes, even when another window had taken the foreground
// meanwhile. (The platform's dialog manager activates the owner again when
// the host is destroyed, so only the order tells the host's own step.)
TEST_F(ConfigDialogTest, OwnerComesToTheForegroundWhenTheSheetEnds)
{
    HWND owner = MakeOwner();
    HWND other = MakeRecorder("other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 200, 150);
    ASSERT_NE(other, nullptr);
    windows_.push_back(other);
    Callbacks().ExecuteUserDialog = ExecuteMarkingTheEnd;
    g_session.script = [&](HWND) {
        SetForegroundWindow(other);
        PumpMessages(50);
    };
    const CbtHook hook([&](int code, WPARAM wParam, LPARAM) {
        const HWND window = reinterpret_cast<HWND>(wParam);
        const std::string name = window == owner ? "owner"
                                 : window == other ? "other"
                                 : window == g_session.host ? "host"
                                 : window == g_session.sheet ? "sheet"
                                                             : "another window";
        if (code == HCBT_ACTIVATE && !g_activation.empty())
            g_activation.push_back("activate " + name);
        else if (code == HCBT_DESTROYWND && window == g_session.host)
            g_activation.push_back("destroy host");
        return false;
    });
    DoConfigDialog(owner, 0);
    ASSERT_TRUE(g_session.scriptRan);
    ASSERT_EQ(g_foregroundAtSheetEnd, other) << "the other window kept the foreground while the sheet closed";
    ASSERT_FALSE(g_activation.empty());
    const auto hostGoes = std::find(g_activation.begin(), g_activation.end(), "destroy host");
    EXPECT_TRUE(std::find(g_activation.begin(), hostGoes, "activate owner") != hostGoes)
        << "the owner is activated before the host goes; activation after the sheet ended: "
        << ::testing::PrintToString(g_activation);
    EXPECT_EQ(GetForegroundWindow(), owner);
}

class LogTest : public ConfigDialogTest, public ::testing::WithParamInterface<bool> {};

// In debug mode DoConfigDialog writes its four lines in order, two of them
// before ExecuteUserDialog runs; outside debug mode it writes none.
TEST_P(LogTest, LogLinesAroundExecuteUserDialog)
{
    const bool debug = GetParam();
    ChangePrefs([&](SaverPrefs& prefs) { prefs.debug = debug; });
    DebugOutputCapture capture;
    g_capture = &capture;
    Callbacks().ExecuteUserDialog = InspectingExecute;
    DoConfigDialog(nullptr, 0);
    g_capture = nullptr;

    const Texts starting{"Zorvik: DoConfigDialog: starting...", "Zorvik: DoConfigDialog: about to ExecuteUserDialog"};
    Texts all = starting;
    all.push_back("Zorvik: DoConfigDialog: completed ExecuteUserDialog... cleaning up");
    all.push_back("Zorvik: ~DoConfigDialog.");
    ASSERT_EQ(g_inspection.calls, 1);
    EXPECT_EQ(g_inspection.logAtCall, debug ? starting : Texts{});
    EXPECT_EQ(DialogLogLines(capture.Texts()), debug ? all : Texts{});
}

INSTANTIATE_TEST_SUITE_P(ConfigDialogDebug, LogTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

Texts g_shown;

LRESULT CALLBACK RecordShowing(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_SHOWWINDOW && call->wParam)
        g_shown.push_back(TitleOf(call->hwnd));
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// An empty ExecuteUserDialog slot: DoConfigDialog answers -1; only the
// hidden host is created, nothing is shown, and neither the owner nor
// ShowAbout hears anything.
TEST_F(ConfigDialogTest, EmptySlotAnswersMinusOneAndShowsNothing)
{
    HWND owner = MakeOwner();
    Callbacks().ExecuteUserDialog = nullptr;
    Texts created;
    const CbtHook hook([&](int code, WPARAM, LPARAM lParam) {
        if (code == HCBT_CREATEWND) {
            const CREATESTRUCTA* create = reinterpret_cast<const CBT_CREATEWNDA*>(lParam)->lpcs;
            created.push_back(create->lpszName && !IS_INTRESOURCE(create->lpszName) ? create->lpszName : "");
        }
        return false;
    });
    HHOOK showing = SetWindowsHookExA(WH_CALLWNDPROC, RecordShowing, nullptr, GetCurrentThreadId());
    EXPECT_EQ(DoConfigDialog(owner, 1), -1);
    UnhookWindowsHookEx(showing);
    EXPECT_EQ(created, Texts{kHostCaption});
    EXPECT_EQ(g_shown, Texts{});
    EXPECT_TRUE(g_received.empty());
    EXPECT_TRUE(g_session.aboutOwners.empty());
}

}  // namespace
