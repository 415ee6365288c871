// full: a screensaver on the Zorvik framework that uses most of what a
// client can, through ScrMainCallbacks: preferences (active configuration
// and Mute Sound offered), windows of its own class, a property page of its
// own before the General page with a live preview in a monitor control, an
// About box of its own, and a setting in the registry that the saver and the
// preview take up again whenever SCRM_PREFSCHANGED arrives.
#include "full_res.h"

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <zorvik.h>

#include <new>

namespace {

constexpr char kWindowClass[] = "ZorvikFullExample";
constexpr char kSettingsKey[] = "Software\\Zorvik Examples\\Full";
constexpr char kSpeedValue[] = "Speed";
// The kind bits of this program's own SCRM_PREFSCHANGED notices; the
// framework's kinds lie below 0x100.
constexpr DWORD kFullPrefsKind = 0x0100;
constexpr int kDots = 12;

enum Speed : DWORD { kSlow = 0, kNormal = 1, kFast = 2 };
constexpr const char* kSpeedNames[] = {"Slow", "Normal", "Fast"};

HINSTANCE g_instance = nullptr;

// A stored speed held to the known ones: anything else reads as normal.
DWORD SpeedFromStored(DWORD stored)
{
    return stored <= kFast ? stored : kNormal;
}

// Time between two frames at a speed.
LRESULT PeriodMsForSpeed(DWORD speed)
{
    constexpr LRESULT kPeriodsMs[] = {90, 45, 20};
    return kPeriodsMs[SpeedFromStored(speed)];
}

// An open registry key, closed when it goes.
struct Key {
    HKEY handle = nullptr;
    ~Key()
    {
        if (handle)
            RegCloseKey(handle);
    }
};

// The setting is read at every use: the registry is where it lives.
DWORD ReadSpeed()
{
    Key key;
    DWORD value = kNormal;
    DWORD size = sizeof value;
    DWORD type = 0;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_QUERY_VALUE, &key.handle) != ERROR_SUCCESS ||
        RegQueryValueExA(key.handle, kSpeedValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value)
        return kNormal;
    return SpeedFromStored(value);
}

bool WriteSpeed(DWORD speed)
{
    Key key;
    return RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key.handle,
                           nullptr) == ERROR_SUCCESS &&
           RegSetValueExA(key.handle, kSpeedValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&speed),
                          sizeof speed) == ERROR_SUCCESS;
}

// What one saver or preview window shows: a ring of dots, one lit, the lit
// one going round. Every window has its own, made at WM_CREATE.
struct Scene {
    int lit = 0;
    DWORD speed = kNormal;
};

Scene* SceneOf(HWND window)
{
    return reinterpret_cast<Scene*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

void Paint(HWND window, const Scene& scene)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const int centreX = client.right / 2;
    const int centreY = client.bottom / 2;
    const int radius = (client.right < client.bottom ? client.right : client.bottom) * 2 / 5;
    const int dot = radius / 6 + 1;
    HBRUSH lit = CreateSolidBrush(RGB(80, 200, 255));
    HBRUSH dim = CreateSolidBrush(RGB(30, 60, 90));
    for (int i = 0; i < kDots && lit && dim; ++i) {
        // Twelve positions round the ring, without floating point.
        constexpr int kSin[kDots] = {0, 500, 866, 1000, 866, 500, 0, -500, -866, -1000, -866, -500};
        const int x = centreX + MulDiv(radius, kSin[i], 1000);
        const int y = centreY - MulDiv(radius, kSin[(i + 3) % kDots], 1000);
        const RECT r = {x - dot, y - dot, x + dot, y + dot};
        FillRect(dc, &r, i == scene.lit ? lit : dim);
    }
    if (lit)
        DeleteObject(lit);
    if (dim)
        DeleteObject(dim);
    EndPaint(window, &paint);
}

LRESULT CALLBACK SaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Scene* scene = SceneOf(window);
    switch (message) {
    case WM_CREATE: {
        scene = new (std::nothrow) Scene;
        if (!scene)
            return -1;
        scene->speed = ReadSpeed();
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(scene));
        // The user's choice on the General page: a start sound unless muted.
        GeneralPrefs general = {};
        general.size = sizeof general;
        ScrGetGeneralPrefs(&general);
        if (!general.muteSound && !GetParent(window))
            MessageBeep(MB_OK);
        break;  // DefSaverProc takes its creation record and starts the timer
    }
    case WM_NCDESTROY:
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        delete scene;
        break;
    case SCRM_TIMER:
        if (!scene)
            return -1;
        scene->lit = (scene->lit + 1) % kDots;
        InvalidateRect(window, nullptr, FALSE);
        return PeriodMsForSpeed(scene->speed);
    case SCRM_PREFSCHANGED:
        // Any sender may post this message, so its lParam is not read here:
        // the setting comes from the registry, where the page wrote it.
        if (scene)
            scene->speed = ReadSpeed();
        break;  // DefSaverProc takes the General settings it carries
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        if (scene) {
            Paint(window, *scene);
            return 0;
        }
        break;
    }
    return DefSaverProc(window, message, wParam, lParam);
}

// Saver and preview windows are made of this program's class, from the
// description the framework hands in; its creation parameter goes on
// unchanged, since DefSaverProc takes it at WM_CREATE.
HWND WINAPI MakeWindow(LONG, CREATESTRUCTA* create)
{
    static ATOM registered = 0;
    if (!registered) {
        WNDCLASSA windowClass = {};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = SaverProc;
        windowClass.hInstance = g_instance;
        windowClass.lpszClassName = kWindowClass;
        registered = RegisterClassA(&windowClass);
        if (!registered)
            return nullptr;
    }
    return CreateWindowExA(create->dwExStyle, kWindowClass, create->lpszName, create->style, create->x, create->y,
                           create->cx, create->cy, create->hwndParent, create->hMenu, create->hInstance,
                           create->lpCreateParams);
}

// Tells the sheet's host that this page changed a setting; the host passes
// it on to the running saver (in active configuration) and to the previews
// inside monitor controls on the sheet.
void AnnounceChange(HWND page)
{
    const HWND sheet = GetParent(page);
    PrefsChangeNotice notice = {};
    notice.sheet = sheet;
    notice.flags = SCRPREFS_TOPARENT | SCRPREFS_TOPREVIEWS | SCRPREFS_CHANGED | kFullPrefsKind;
    notice.prefs = nullptr;  // nothing rides along: receivers read the registry
    SendMessageA(GetParent(sheet), SCRM_PREFSCHANGED, 0, reinterpret_cast<LPARAM>(&notice));
}

// The page: the speed, written to the registry at once, and put back when
// the user cancels the sheet.
INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        const DWORD speed = ReadSpeed();
        // Kept for Cancel.
        SetWindowLongPtrA(page, DWLP_USER, static_cast<LONG_PTR>(speed));
        const HWND combo = GetDlgItem(page, IDC_SPEED);
        for (const char* name : kSpeedNames)
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        SendMessageA(combo, CB_SETCURSEL, speed, 0);
        CreatePreview(GetDlgItem(page, IDC_PAGE_MONITOR));
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_SPEED && HIWORD(wParam) == CBN_SELCHANGE) {
            const LRESULT chosen = SendDlgItemMessageA(page, IDC_SPEED, CB_GETCURSEL, 0, 0);
            if (chosen >= 0 && chosen <= static_cast<LRESULT>(kFast) && WriteSpeed(static_cast<DWORD>(chosen)))
                AnnounceChange(page);
            return TRUE;
        }
        break;
    case WM_NOTIFY:
        // Only the sheet, on this thread, tells the page about Cancel; the
        // system refuses to post this message, and another thread's
        // record would not be ours to read.
        if (InSendMessageEx(nullptr) != ISMEX_NOSEND)
            break;
        if (reinterpret_cast<const NMHDR*>(lParam)->code == PSN_RESET) {
            WriteSpeed(SpeedFromStored(static_cast<DWORD>(GetWindowLongPtrA(page, DWLP_USER))));
            AnnounceChange(page);
        }
        break;
    }
    return FALSE;
}

// The sheet: this program's page first, the framework's General page second.
// The header and its page array belong to the framework for this call.
LONG WINAPI RunSheet(HWND, PROPSHEETHEADERA* header, LONG)
{
    PROPSHEETPAGEA_V1 pages[2] = {};
    pages[0].dwSize = sizeof(PROPSHEETPAGEA_V1);
    pages[0].hInstance = g_instance;
    pages[0].pszTemplate = MAKEINTRESOURCEA(IDD_CLIENT_PAGE);
    pages[0].pfnDlgProc = PageProc;
    pages[1] = reinterpret_cast<const PROPSHEETPAGEA_V1*>(header->ppsp)[0];
    header->ppsp = reinterpret_cast<LPCPROPSHEETPAGEA>(pages);
    header->nPages = 2;
    header->nStartPage = 0;
    return static_cast<LONG>(PropertySheetA(header));
}

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

LONG WINAPI ShowAbout(HWND owner)
{
    return static_cast<LONG>(
        DialogBoxParamA(g_instance, MAKEINTRESOURCEA(IDD_CLIENT_ABOUT), owner, AboutProc, 0));
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    g_instance = instance;
    // The page holds a combo box; the sheet needs the common controls.
    const INITCOMMONCONTROLSEX controls = {sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    if (SaverPrefs* prefs = ScrCopyPrefs()) {
        prefs->allowActiveConfig = TRUE;
        prefs->offerMuteSound = TRUE;
        ScrSetPrefs(prefs);  // takes the record back
    }
    // No password callback: the framework's own change-password dialog.
    return static_cast<int>(ScrMainCallbacks(instance, MakeWindow, RunSheet, ShowAbout, nullptr));
}
