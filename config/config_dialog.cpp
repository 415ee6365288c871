#include "config/config_dialog.h"

#include "config/general_page.h"
#include "config/general_settings.h"
#include "config/monitor_control.h"
#include "framework/diagnostics.h"
#include "framework/framework_state.h"
#include "framework/message_trust.h"
#include "framework/mode_callbacks.h"
#include "framework/owned.h"
#include "framework/prefs.h"
#include "framework/window_table.h"
#include "resources/zorvik_res.h"

#include <commctrl.h>

#include <cstddef>
#include <cstring>
#include <new>

DLGPROC ClientConfigDlgProc = nullptr;

namespace {

// The sheet is described with the platform's first-version records: the
// header up to its callback, the pages as PROPSHEETPAGEA_V1. (The platform's
// PROPSHEETHEADERA_V1_SIZE cannot be checked at compile time.)
constexpr UINT kHeaderV1Size = offsetof(PROPSHEETHEADERA, pfnCallback) + sizeof(PFNPROPSHEETCALLBACK);
#ifndef _WIN64
static_assert(sizeof(PROPSHEETPAGEA_V1) == 40, "first-version page description: 40 bytes");
static_assert(kHeaderV1Size == 40, "first-version sheet header: 40 bytes");
#endif

constexpr int kTitleSize = 99;  // terminator included
constexpr int kClassNameSize = 49;  // 48 characters and the terminator
constexpr DWORD kSheetFlags = PSH_USECALLBACK | PSH_NOAPPLYNOW | PSH_PROPSHEETPAGE | PSH_USEHICON;
static_assert(kSheetFlags == 0x18A);
// PropertySheet's own answer when the sheet cannot run.
constexpr INT_PTR kSheetFailed = -1;

// The page descriptions: the General page first, room for the client's.
struct PageArray {
    PROPSHEETPAGEA_V1 pages[2];
};

// The icon of the sheet: client's 100, framework's 100, client's 199,
// framework's 199; `size` 0 for the large icon.
HICON LoadSheetIcon(int size)
{
    const FrameworkState& framework = Framework();
    const struct {
        HINSTANCE module;
        UINT id;
    } tries[] = {
        {framework.clientInstance, IDI_PROGRAM_ICON},
        {framework.resourceInstance, IDI_PROGRAM_ICON},
        {framework.clientInstance, IDI_FRAMEWORK},
        {framework.resourceInstance, IDI_FRAMEWORK},
    };
    const UINT flags = size == 0 ? LR_DEFAULTSIZE : 0;
    for (const auto& t : tries) {
        if (HANDLE icon = LoadImageA(t.module, MAKEINTRESOURCEA(t.id), IMAGE_ICON, size, size, flags))
            return static_cast<HICON>(icon);
    }
    return nullptr;
}

INT_PTR RunSheet(HWND host)
{
    FrameworkState& framework = Framework();

    auto title = LoadedString<kTitleSize>(framework.clientInstance, IDS_SHEET_TITLE);
    if (!title)
        title = FrameworkString<kTitleSize>(IDS_SHEET_TITLE);

    const OwnedIcon largeIcon(LoadSheetIcon(0));
    if (largeIcon)
        SendMessageA(host, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(largeIcon.Get()));
    const OwnedIcon smallIcon(LoadSheetIcon(16));

    const OwnedLocal pageMemory(LocalAlloc(LPTR, sizeof(PageArray)));
    if (!pageMemory) {
        DebugLog("Zorvik: DoConfigDialog: no memory for the pages");
        return kSheetFailed;
    }
    auto* pages = static_cast<PageArray*>(pageMemory.Get())->pages;
    // A page without settings stays inert; the sheet still runs.
    auto* settings = new (std::nothrow) GeneralSettings();
    PROPSHEETPAGEA_V1& general = pages[0];
    general.dwSize = sizeof(PROPSHEETPAGEA_V1);
    general.dwFlags = 0;
    general.hInstance = framework.resourceInstance;
    general.pszTemplate = MAKEINTRESOURCEA(IDD_GENERAL_PAGE);
    general.pfnDlgProc = GeneralDlgProc;
    general.lParam = reinterpret_cast<LPARAM>(settings);

    PROPSHEETHEADERA header{};
    header.dwSize = kHeaderV1Size;
    header.dwFlags = kSheetFlags;
    header.hwndParent = host;
    header.hInstance = framework.clientInstance;
    header.hIcon = smallIcon ? smallIcon.Get() : largeIcon.Get();
    header.pszCaption = title.Text();
    header.nPages = 1;
    header.nStartPage = 0;
    header.ppsp = reinterpret_cast<LPCPROPSHEETPAGEA>(pages);
    header.pfnCallback = SheetCallback;

    DebugLog("Zorvik: DoConfigDialog: about to ExecuteUserDialog");
    const auto execute = Callbacks().ExecuteUserDialog;
    const INT_PTR result = execute ? execute(host, &header) : kSheetFailed;
    DebugLog("Zorvik: DoConfigDialog: completed ExecuteUserDialog... cleaning up");

    delete settings;
    return result;  // the page array, then the small and the large icon go here
}

// Relays a notice of the General page to the owner and the previews.
void RelayNotice(HWND host, const PrefsChangeNotice* notice)
{
    if (!notice)
        return;
    bool toParent = (notice->flags & SCRPREFS_TOPARENT) != 0;
    bool toPreviews = (notice->flags & SCRPREFS_TOPREVIEWS) != 0;
    if (!toParent && !toPreviews)
        toParent = toPreviews = true;
    if (NotifyParentFlag(host) == 0)
        toParent = false;
    if (toParent) {
        if (HWND owner = GetWindow(host, GW_OWNER))
            SendMessageA(owner, SCRM_PREFSCHANGED, notice->flags, reinterpret_cast<LPARAM>(notice->prefs));
    }
    if (toPreviews && !CurrentPrefs().prefsCallback)
        ForwardToPreviews(notice->sheet, notice);
}

BOOL CALLBACK ForwardToPreview(HWND window, LPARAM lParam)
{
    const auto* notice = reinterpret_cast<const PrefsChangeNotice*>(lParam);
    char className[kClassNameSize] = {};
    GetClassNameA(window, className, kClassNameSize);
    // The enumeration visits grandchildren too: real pages ("#32770") need no
    // descent of their own; only a window of class "Dialog" gets one.
    if (std::strcmp(className, "Dialog") == 0) {
        ForwardToPreviews(window, notice);
    } else if (std::strcmp(className, kMonitorClassName) == 0) {
        // CreatePreview puts the preview inside the monitor's inner window.
        HWND inner = GetWindow(window, GW_CHILD);
        HWND preview = inner ? GetWindow(inner, GW_CHILD) : nullptr;
        if (preview)
            SendMessageA(preview, SCRM_PREFSCHANGED, notice->flags, reinterpret_cast<LPARAM>(notice->prefs));
    }
    return TRUE;
}

}  // namespace

LONG NotifyParentFlag(HWND host)
{
    const TrackedWindow* row = FindTracked(host);
    return row && row->kind == WindowKind::ConfigHost ? row->notifyParent : 0;
}

INT_PTR DoConfigDialog(HWND owner, LONG notifyParent)
{
    DebugLog("Zorvik: DoConfigDialog: starting...");
    CheckFrameworkResources();
    // The General page holds an up-down control.
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&controls);
    LONG flag = notifyParent;
    INT_PTR result = 0;
    {
        // The host's one WM_INITDIALOG carries this flag's address.
        const FrameworkMark opening(FrameworkMark::OpeningHost, &flag);
        result = DialogBoxParamA(Framework().resourceInstance, MAKEINTRESOURCEA(IDD_CONFIG_HOST), owner,
                                 ConfigHostDlgProc, reinterpret_cast<LPARAM>(&flag));
    }
    ForgetGoneWindows();
    DebugLog("Zorvik: ~DoConfigDialog.");
    return result;
}

INT_PTR CALLBACK ConfigHostDlgProc(HWND host, UINT message, WPARAM, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        // Once, from DoConfigDialog: a later one, from anywhere, would run a
        // second sheet, and its parameter is nobody's flag.
        if (FindTracked(host) || !FrameworkMark::Held(FrameworkMark::OpeningHost, reinterpret_cast<void*>(lParam)))
            return FALSE;
        TrackedWindow* row = TrackWindow(host, WindowKind::ConfigHost);
        if (!row)
            return FALSE;
        row->created = true;
        row->notifyParent = *reinterpret_cast<const LONG*>(lParam);
        // Kept where clients have looked; the framework reads its table.
        SetWindowLongPtrA(host, GWLP_USERDATA, lParam);
        SetWindowLongPtrA(host, DWLP_USER, 0);
        const INT_PTR result = RunSheet(host);
        HWND owner = GetWindow(host, GW_OWNER);
        if (owner && IsWindow(owner))
            SetForegroundWindow(owner);
        EndDialog(host, result);
        return TRUE;
    }
    case SCRM_PREFSCHANGED:
        // A notice's address is used only from this thread's own senders.
        if (!SentFromAnotherThread(host, SCRM_PREFSCHANGED))
            RelayNotice(host, reinterpret_cast<const PrefsChangeNotice*>(lParam));
        return TRUE;
    default:
        return FALSE;
    }
}

void ForwardToPreviews(HWND window, const PrefsChangeNotice* notice)
{
    EnumChildWindows(window, ForwardToPreview, reinterpret_cast<LPARAM>(notice));
}

INT_PTR MainExecuteUserDialog(HWND, PROPSHEETHEADERA* header)
{
    if (ClientConfigDlgProc) {
        // The host allocated room for this second description.
        auto* pages = reinterpret_cast<PROPSHEETPAGEA_V1*>(const_cast<LPPROPSHEETPAGEA>(header->ppsp));
        PROPSHEETPAGEA_V1& client = pages[1];
        client = {};
        client.dwSize = sizeof(PROPSHEETPAGEA_V1);
        client.dwFlags = 0;
        client.hInstance = Framework().clientInstance;
        client.pszTemplate = MAKEINTRESOURCEA(IDD_CLIENT_PAGE);
        client.pfnDlgProc = ClientPageDlgProc;
        client.lParam = 0;
        header->nPages = 2;
        header->nStartPage = 1;  // the client's page opens first
    }
    return PropertySheetA(header);
}

INT_PTR CALLBACK ClientPageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // The sheet's own buttons replace those a client template may carry.
        for (int id : {IDCANCEL, IDOK})
            ShowWindow(GetDlgItem(page, id), SW_HIDE);
        for (int id : {IDCANCEL, IDOK})
            EnableWindow(GetDlgItem(page, id), FALSE);
    }
    return ClientConfigDlgProc ? ClientConfigDlgProc(page, message, wParam, lParam) : FALSE;
}

int CALLBACK SheetCallback(HWND sheet, UINT event, LPARAM)
{
    if (event != PSCB_INITIALIZED)
        return 0;
    // The sheet is the framework's window, About menu or not.
    TrackedWindow* row = TrackWindow(sheet, WindowKind::Sheet);
    if (!row || CurrentPrefs().noAboutMenu)
        return 0;
    row->created = true;
    const auto about = FrameworkString<kTitleSize>(IDS_ABOUT_MENU);
    if (about) {
        if (HMENU menu = GetSystemMenu(sheet, FALSE)) {
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
            AppendMenuA(menu, MF_STRING, IDM_ABOUT, about.Text());
        }
    }
    const LONG_PTR previous = SetWindowLongPtrA(sheet, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SheetSubclassProc));
    // The procedure to call on lives in the framework's memory; the host's
    // window long, which anybody can write, only shows it.
    row->sheetPrevious = reinterpret_cast<WNDPROC>(previous);
    SetWindowLongPtrA(GetParent(sheet), DWLP_USER, previous);
    return 0;
}

static bool SystemsAloneFrom(UINT message)
{
    switch (message) {
    case WM_NCCREATE:
    case WM_CREATE:
    case WM_INITDIALOG:
    case WM_DESTROY:
    case WM_NCDESTROY:
        return true;
    default:
        return false;
    }
}

LRESULT CALLBACK SheetSubclassProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam)
{
    const TrackedWindow* row = FindTracked(sheet);
    const WNDPROC previous = row ? row->sheetPrevious : nullptr;
    // Creation and destruction come from the system on the sheet's own
    // thread; from another thread they are somebody else's.
    if (SystemsAloneFrom(message) && SentFromAnotherThread(sheet, message))
        return 0;
    if (message == WM_DESTROY && previous)
        SetWindowLongPtrA(sheet, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    else if (message == WM_SYSCOMMAND && wParam == IDM_ABOUT && Callbacks().ShowAbout)
        Callbacks().ShowAbout(sheet);
    const LRESULT result = previous ? CallWindowProcA(previous, sheet, message, wParam, lParam)
                                    : DefWindowProcA(sheet, message, wParam, lParam);
    if (message == WM_NCDESTROY)
        ForgetWindow(sheet);
    return result;
}
