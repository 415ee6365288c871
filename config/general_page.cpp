#include "config/general_page.h"

#include "config/help.h"
#include "config/monitor_control.h"
#include "framework/components.h"
#include "framework/diagnostics.h"
#include "framework/framework_state.h"
#include "framework/message_trust.h"
#include "framework/prefs.h"
#include "framework/window_table.h"
#include "resources/zorvik_res.h"

#include <commctrl.h>
#include <prsht.h>

#include <cstdio>
#include <cstring>

const DWORD GeneralPageHelpTable[] = {
    IDC_SENSITIVITY_GROUP, IDH_SENSITIVITY,
    IDC_SENSITIVITY_LABEL, IDH_SENSITIVITY,
    IDC_SENSITIVITY,       IDH_SENSITIVITY,
    IDC_WAIT_LABEL,        IDH_DELAY,
    IDC_DELAY,             IDH_DELAY,
    IDC_DELAY_SPIN,        IDH_DELAY,
    IDC_DELAY_UNIT,        IDH_DELAY,
    IDC_DELAY_AFTER,       IDH_DELAY,
    IDC_CORNERS_TEXT,      IDH_CORNERS,
    IDC_NO_AGENT_TEXT,     IDH_CORNERS,
    IDC_MONITOR,           IDH_CORNERS,
    IDC_MUTE_SOUND,        IDH_MUTE_SOUND,
    IDC_ACTIVE_CONFIG,     IDH_ACTIVE_CONFIG,
    0, 0,
};

namespace {

constexpr int kTextSize = 100;        // string-table texts: 99 characters and the terminator
constexpr int kDelayTextSize = 99;    // the delay box is read up to 98 characters
constexpr int kDelayArrowsHighest = 99;  // the arrows stop here; typing may go beyond
constexpr DWORD kGeneralChanged = SCRPREFS_TOPARENT | SCRPREFS_TOPREVIEWS | SCRPREFS_CHANGED | SCRPREFS_GENERAL;
constexpr DWORD kGeneralApplied = SCRPREFS_TOPARENT | SCRPREFS_TOPREVIEWS | SCRPREFS_APPLIED | SCRPREFS_GENERAL;
static_assert(kGeneralChanged == 0xD001 && kGeneralApplied == 0xE001);

// What the broadcast on OK may cost at most per window: it carries a pointer,
// so it must wait for each receiver; a hung one is skipped.
constexpr UINT kBroadcastTimeoutMs = 500;

// Both components answer the same two exports, with no arguments.
using ComponentCall = LONG(WINAPI*)();

// The hot-corner library is found by a fixed name, not through the string table.
constexpr char kHotCornerLibrary[] = "Hovlen.dll";
constexpr char kDetectExport[] = "System_Agent_Detect";
constexpr char kChangedExport[] = "Screen_Saver_Changed";

// The controls that make the password delay, and those of them that take input.
constexpr int kDelayControls[] = {IDC_WAIT_LABEL, IDC_DELAY, IDC_DELAY_SPIN, IDC_DELAY_UNIT, IDC_DELAY_AFTER};
constexpr int kDelayInputs[] = {IDC_DELAY, IDC_DELAY_SPIN, IDC_DELAY_UNIT};

// The page's settings live in the framework's table: the page's window
// long, which any program can write, only shows them to those that look.
GeneralSettings* PageSettings(HWND page)
{
    const TrackedWindow* row = FindTracked(page);
    return row && row->kind == WindowKind::Page ? static_cast<GeneralSettings*>(row->pageSettings) : nullptr;
}

void SetPageSettings(HWND page, GeneralSettings* settings)
{
    if (TrackedWindow* row = FindTracked(page))
        row->pageSettings = settings;
    SetWindowLongPtrA(page, DWLP_USER, reinterpret_cast<LONG_PTR>(settings));
}

void ShowItem(HWND page, int id, bool show)
{
    ShowWindow(GetDlgItem(page, id), show ? SW_SHOW : SW_HIDE);
}

// Calls `exportName` of `library` when both are there; the library is freed at once.
std::optional<LONG> CallComponent(const char* library, const char* exportName)
{
    const OwnedLibrary module = LoadSystemComponent(library);
    if (!module)
        return std::nullopt;
    const auto call = LookUpExport<ComponentCall>(module, exportName);
    if (!call)
        return std::nullopt;
    return call();
}

// The same, with the System Agent's library and export names from the string table.
std::optional<LONG> CallSystemAgent(UINT exportId)
{
    const auto library = FrameworkString<kTextSize>(IDS_SYSTEM_AGENT_LIBRARY);
    const auto exportName = FrameworkString<kTextSize>(exportId);
    if (!library || !exportName)
        return std::nullopt;
    return CallComponent(library.Text(), exportName.Text());
}

void ShowCorners(const GeneralSettings& settings, HWND page)
{
    HWND monitor = GetDlgItem(page, IDC_MONITOR);
    const auto style = static_cast<DWORD>(GetWindowLongA(monitor, GWL_STYLE));
    SetWindowLongA(monitor, GWL_STYLE, static_cast<LONG>(StyleWithCorners(style, settings.corners)));
}

void ShowPasswordDelay(const GeneralSettings& settings, HWND page)
{
    const SaverPrefs& prefs = CurrentPrefs();
    if (prefs.alwaysPassword || prefs.neverPassword) {
        // The client decides: the delay does not apply.
        const auto special = FrameworkString<kTextSize>(prefs.alwaysPassword ? IDS_ALWAYS_PASSWORD : IDS_NEVER_PASSWORD);
        SetDlgItemTextA(page, IDC_SPECIAL_PASSWORD, special ? special.Text() : "Special password treatment.");
        for (int id : kDelayControls)
            ShowItem(page, id, false);
        for (int id : kDelayInputs)
            EnableWindow(GetDlgItem(page, id), FALSE);
        ShowItem(page, IDC_SPECIAL_PASSWORD, true);
        return;
    }
    ShowItem(page, IDC_SPECIAL_PASSWORD, false);
    SendDlgItemMessageA(page, IDC_DELAY_UNIT, CB_RESETCONTENT, 0, 0);
    for (UINT id : {IDS_UNIT_SECONDS, IDS_UNIT_MINUTES}) {
        if (const auto unit = FrameworkString<kTextSize>(id))
            SendDlgItemMessageA(page, IDC_DELAY_UNIT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(unit.Text()));
    }
    SendDlgItemMessageA(page, IDC_DELAY_UNIT, CB_SETCURSEL, static_cast<WPARAM>(settings.delayUnitIndex), 0);
    char number[16];
    std::snprintf(number, sizeof number, "%i", static_cast<int>(DelayShown(settings.passwordDelay, settings.delayUnitIndex)));
    SetDlgItemTextA(page, IDC_DELAY, number);
    SendDlgItemMessageA(page, IDC_DELAY_SPIN, UDM_SETRANGE, 0, MAKELPARAM(kDelayArrowsHighest, 0));
}

void ShowSensitivity(const GeneralSettings& settings, HWND page)
{
    SendDlgItemMessageA(page, IDC_SENSITIVITY, CB_RESETCONTENT, 0, 0);
    for (UINT id = IDS_SENSITIVITY_FIRST; id <= IDS_SENSITIVITY_LAST; ++id) {
        if (const auto choice = FrameworkString<kTextSize>(id)) {
            const std::string shown = SplitSensitivity(choice.Text()).shown;
            SendDlgItemMessageA(page, IDC_SENSITIVITY, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
        }
    }
    SendDlgItemMessageA(page, IDC_SENSITIVITY, CB_SETCURSEL, static_cast<WPARAM>(settings.thresholdIndex), 0);
}

// A check box holding `value`, there only when the client offers it.
void ShowOffered(HWND page, int id, LONG value, bool offered)
{
    CheckDlgButton(page, id, value ? BST_CHECKED : BST_UNCHECKED);
    ShowItem(page, id, offered);
    EnableWindow(GetDlgItem(page, id), offered);
}

// Stores `value` in `field`; true when that changed it.
bool Store(LONG& field, LONG value)
{
    const bool changed = field != value;
    field = value;
    return changed;
}

bool ReadChecked(HWND page, int id, LONG& field)
{
    const LRESULT state = SendDlgItemMessageA(page, id, BM_GETCHECK, 0, 0);
    return Store(field, (state & BST_CHECKED) ? 1 : 0);
}

bool ReadCorners(GeneralSettings& settings, HWND page)
{
    const auto style = static_cast<DWORD>(GetWindowLongA(GetDlgItem(page, IDC_MONITOR), GWL_STYLE));
    BYTE corners[4];
    CornersFromStyle(style, corners);
    const bool changed = std::memcmp(corners, settings.corners, sizeof corners) != 0;
    std::memcpy(settings.corners, corners, sizeof corners);
    return changed;
}

bool ReadPasswordDelay(GeneralSettings& settings, HWND page)
{
    bool changed = false;
    const LRESULT unit = SendDlgItemMessageA(page, IDC_DELAY_UNIT, CB_GETCURSEL, 0, 0);
    if (unit != CB_ERR)
        changed = Store(settings.delayUnitIndex, static_cast<LONG>(unit)) || changed;
    char text[kDelayTextSize] = {};
    GetDlgItemTextA(page, IDC_DELAY, text, kDelayTextSize);
    if (const auto seconds = DelayFromText(text, settings.delayUnitIndex))
        changed = Store(settings.passwordDelay, *seconds) || changed;
    return changed;
}

bool ReadSensitivity(GeneralSettings& settings, HWND page)
{
    bool changed = false;
    const LRESULT selected = SendDlgItemMessageA(page, IDC_SENSITIVITY, CB_GETCURSEL, 0, 0);
    if (selected != CB_ERR)
        changed = Store(settings.thresholdIndex, static_cast<LONG>(selected));
    const LONG highest = IDS_SENSITIVITY_LAST - IDS_SENSITIVITY_FIRST;
    const LONG index = settings.thresholdIndex < 0 ? 0 : settings.thresholdIndex > highest ? highest : settings.thresholdIndex;
    const auto choice = FrameworkString<kTextSize>(IDS_SENSITIVITY_FIRST + index);
    if (!choice)
        return changed;
    if (const auto threshold = SplitSensitivity(choice.Text()).threshold)
        changed = Store(settings.mouseThreshold, *threshold) || changed;
    return changed;
}

}  // namespace

// --- The page -----------------------------------------------------------------

LONG DetectSystemAgent()
{
    LONG answer = 0;
    if (const auto agent = CallSystemAgent(IDS_SYSTEM_AGENT_DETECT))
        answer = *agent;
    // The hot-corner library, when there, has the last word.
    if (const auto hotCorners = CallComponent(kHotCornerLibrary, kDetectExport))
        answer = *hotCorners;
    return answer;
}

void SetupControls(GeneralSettings* settings, HWND page)
{
    settings->filling = 1;
    ShowCorners(*settings, page);

    SystemAgentDetected = DetectSystemAgent();
    // Shown or hidden, whatever the number: the answer is no show command.
    ShowItem(page, IDC_CORNERS_TEXT, SystemAgentDetected != 0);
    ShowItem(page, IDC_NO_AGENT_TEXT, SystemAgentDetected == 0);

    ShowPasswordDelay(*settings, page);
    ShowSensitivity(*settings, page);

    const SaverPrefs& prefs = CurrentPrefs();
    ShowOffered(page, IDC_MUTE_SOUND, settings->muteSound, prefs.offerMuteSound != 0);
    ShowOffered(page, IDC_ACTIVE_CONFIG, settings->activeConfig, prefs.allowActiveConfig != 0);
    settings->filling = 0;
}

void ReadControls(GeneralSettings* settings, HWND page)
{
    if (settings->filling)
        return;
    bool changed = ReadCorners(*settings, page);
    changed = ReadPasswordDelay(*settings, page) || changed;
    changed = ReadSensitivity(*settings, page) || changed;
    const SaverPrefs& prefs = CurrentPrefs();
    if (prefs.offerMuteSound)
        changed = ReadChecked(page, IDC_MUTE_SOUND, settings->muteSound) || changed;
    if (prefs.allowActiveConfig)
        changed = ReadChecked(page, IDC_ACTIVE_CONFIG, settings->activeConfig) || changed;
    if (!changed)
        return;
    DebugLog("Zorvik: GeneralDialog: a control has been changed. Doing registry stuff.");
    settings->WriteRegistry();
    NotifyChanges(settings, page, 0);
}

void NotifyChanges(GeneralSettings* settings, HWND page, int applied)
{
    if (applied == 0) {
        DebugLog("Zorvik: GeneralDialog: Sage being notified of corners");
        CallSystemAgent(IDS_SCREEN_SAVER_CHANGED);
        CallComponent(kHotCornerLibrary, kChangedExport);
    } else {
        DebugLog("Zorvik: GeneralDialog: system being notified of changes");
        // Not posted: a message carrying a pointer cannot cross processes
        // without a wait. The timeout keeps a slow window from holding the
        // sheet. Sent as text in the wide form, which the system converts for
        // each receiver: Wine garbles the text of the narrow form's broadcast.
        SendMessageTimeoutW(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>(L"Windows"),
                            SMTO_ABORTIFHUNG, kBroadcastTimeoutMs, nullptr);
    }
    GeneralPrefs prefs{};
    prefs.size = sizeof prefs;
    settings->CopyTo(prefs);
    HWND sheet = GetParent(page);
    PrefsChangeNotice notice{sheet, applied ? kGeneralApplied : kGeneralChanged, &prefs};
    SendMessageA(GetParent(sheet), SCRM_PREFSCHANGED, 0, reinterpret_cast<LPARAM>(&notice));
}

namespace {

INT_PTR OnInitDialog(HWND page, LPARAM lParam)
{
    // The page's one WM_INITDIALOG is its first; any later one carries
    // somebody else's address.
    if (FindTracked(page))
        return TRUE;
    TrackedWindow* row = TrackWindow(page, WindowKind::Page);
    if (!row)
        return TRUE;
    row->created = true;
    DebugLog("Zorvik: GeneralDlgProc: WM_INITDIALOG. Setting up controls");
    const auto* description = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
    auto* settings = description ? reinterpret_cast<GeneralSettings*>(description->lParam) : nullptr;
    if (!settings)
        return TRUE;  // inert: the controls keep the template's state
    SetPageSettings(page, settings);
    SetupControls(settings, page);
    return TRUE;
}

INT_PTR OnNotify(HWND page, const NMHDR& header)
{
    GeneralSettings* settings = PageSettings(page);
    if (!settings)
        return TRUE;
    switch (header.code) {
    case PSN_SETACTIVE:
        DebugLog("Zorvik: GeneralDlgProc: PSN_SETACTIVE - nothing much");
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);  // activation accepted
        return TRUE;
    case PSN_KILLACTIVE:
        DebugLog("Zorvik: GeneralDlgProc: PSN_KILLACTIVE - Validating. Everything is OK");
        SetWindowLongPtrA(page, DWLP_MSGRESULT, FALSE);  // the page may be left
        return TRUE;
    case PSN_APPLY:
        DebugLog("Zorvik: GeneralDlgProc: PSN_APPLY - remembering current values");
        settings->RememberValues();
        NotifyChanges(settings, page, 1);
        return TRUE;
    case PSN_RESET:
        DebugLog("Zorvik: GeneralDlgProc: PSN_RESET - reverting back");
        if (settings->RevertValues() == 1) {
            settings->WriteRegistry();
            NotifyChanges(settings, page, 0);
        }
        // The sheet is closing with the controls still showing the discarded
        // values: a focus notification on the way out must not write them back.
        SetPageSettings(page, nullptr);
        return TRUE;
    default:
        return FALSE;
    }
}

// Context help for `target`; the active-configuration topic lives only in
// the framework's own help file.
void RequestPageHelp(HWND target, bool activeConfig, UINT command)
{
    RequestHelp(target, HelpFileFor(activeConfig), command, GeneralPageHelpTable);
}

}  // namespace

INT_PTR CALLBACK GeneralDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Destruction comes from the system on the page's own thread. (Records
    // by address cannot be sent from another program: the system refuses a
    // WM_NOTIFY and copies a WM_HELP; posted ones are dropped before dispatch
    // during a run.)
    if ((message == WM_DESTROY || message == WM_NCDESTROY) && SentFromAnotherThread(page, message))
        return FALSE;
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(page, lParam);
    case WM_DESTROY:
        DebugLog("Zorvik: GeneralDlgProc: WM_DESTROY - tidying up");  // the host owns the record
        return TRUE;
    case WM_NCDESTROY:
        ForgetWindow(page);
        return FALSE;
    case WM_COMMAND: {
        GeneralSettings* settings = PageSettings(page);
        if (!lParam || !settings)
            return FALSE;
        ReadControls(settings, page);
        return TRUE;
    }
    case WM_NOTIFY:
        return lParam ? OnNotify(page, *reinterpret_cast<const NMHDR*>(lParam)) : FALSE;
    case WM_HELP: {
        DebugLog("Zorvik: GeneralDlgProc: WM_HELP");
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        // Help on a menu item names a menu, not a window: the page has no topic for it.
        if (info && info->iContextType == HELPINFO_WINDOW)
            RequestPageHelp(static_cast<HWND>(info->hItemHandle), info->iCtrlId == IDC_ACTIVE_CONFIG, HELP_WM_HELP);
        return TRUE;
    }
    case WM_CONTEXTMENU: {
        DebugLog("Zorvik: GeneralDlgProc: WM_CONTEXTMENU");
        HWND target = reinterpret_cast<HWND>(wParam);
        RequestPageHelp(target, target == GetDlgItem(page, IDC_ACTIVE_CONFIG), HELP_CONTEXTMENU);
        return TRUE;
    }
    default:
        return FALSE;
    }
}
