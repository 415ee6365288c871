// A client program of the framework for the entry tests. The test that
// starts it chooses through the environment which entry it calls and how its
// callbacks or host window answer; the program writes what it sees, one line
// per event, into the report file, and exits with the run's result.
//
//   ENTRY_REPORT    the report file (lines "event key=value ...")
//   ENTRY_VARIANT   main | callbacks | host
//   ENTRY_PREFS     preferences to install before the run: debugWindow,
//                   allowActiveConfig (comma-separated)
//   ENTRY_NESTED    1: the first saver window calls the entries again and
//                   tries to change the preferences, during the run
//   ENTRY_PAGE      preview: the main entry gets a page procedure whose page
//                   (template 2003) shows a preview in its plain control 100
//   callbacks:  ENTRY_MAKE (make | null), ENTRY_CONFIG, ENTRY_ABOUT,
//               ENTRY_CHANGEPW (the number the callback answers); an unset
//               variable leaves that callback null
//   host:       ENTRY_HOST_ANSWER (window, previewsys, changepw=N; all other
//               host messages go to DefHostProc), ENTRY_DLGPREVIEW (1: after
//               the system preview, CreatePreview inside a window of its own),
//               ENTRY_HOST_WINDOW (none: hands in a handle that names no window)
#include "fake_components.h"
#include "framework/framework_state.h"
#include "framework/zorvik.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr UINT kMakeDialogPreview = WM_APP + 1;

HINSTANCE g_instance = nullptr;
HWND g_host = nullptr;
bool g_nestedDone = false;

std::string Env(const char* name)
{
    char value[512] = {};
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

bool HasEnv(const char* name)
{
    return GetEnvironmentVariableA(name, nullptr, 0) > 0;
}

bool Listed(const std::string& list, const char* item)
{
    return ("," + list + ",").find(std::string(",") + item + ",") != std::string::npos;
}

// Each line is written at once, so a run that hangs still leaves what it saw.
void Report(const char* format, ...)
{
    const std::string path = Env("ENTRY_REPORT");
    if (path.empty())
        return;
    FILE* file = std::fopen(path.c_str(), "a");
    if (!file)
        return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(file, format, arguments);
    va_end(arguments);
    std::fputc('\n', file);
    std::fclose(file);
}

unsigned long long Hex(const void* handle)
{
    return reinterpret_cast<UINT_PTR>(handle);
}

void ApplyPrefs(const std::string& list)
{
    SaverPrefs* prefs = ScrCopyPrefs();
    if (!prefs)
        return;
    if (Listed(list, "debugWindow"))
        prefs->debugWindow = 1;
    if (Listed(list, "allowActiveConfig"))
        prefs->allowActiveConfig = 1;
    ScrSetPrefs(prefs);
}

// --- nested calls during a run ----------------------------------------------

bool g_nestedInitCalled = false;

BOOL WINAPI NestedInit(HINSTANCE)
{
    g_nestedInitCalled = true;
    return TRUE;
}

LRESULT CALLBACK NestedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// Every entry refuses while the run is under way, and so does ScrSetPrefs.
void CallEntriesDuringRun()
{
    if (g_nestedDone || Env("ENTRY_NESTED") != "1")
        return;
    g_nestedDone = true;
    const LONG main = ScrMain(g_instance, NestedProc, nullptr, NestedInit, 0);
    const LONG callbacks = ScrMainCallbacks(g_instance, nullptr, nullptr, nullptr, nullptr);
    const LONG host = ScrMainHost(g_instance, nullptr);
    SaverPrefs* prefs = ScrCopyPrefs();
    const BOOL before = prefs ? prefs->noAboutMenu : 0;
    if (prefs) {
        prefs->noAboutMenu = !before;
        ScrSetPrefs(prefs);
    }
    SaverPrefs* after = ScrCopyPrefs();
    const bool changed = after && after->noAboutMenu != before;
    if (after)
        ScrSetPrefs(after);  // hands the record back; refused, so nothing changes
    Report("nested main=%ld callbacks=%ld host=%ld init=%d setprefs=%s", main, callbacks, host,
           g_nestedInitCalled ? 1 : 0, changed ? "applied" : "refused");
}

// --- the window a client or host makes from the handed structure ------------

void ReportStruct(const char* event, LONG kind, const CREATESTRUCTA* create)
{
    const auto* params = static_cast<const SaverCreateParams*>(create->lpCreateParams);
    Report("%s kind=%ld x=%d y=%d cx=%d cy=%d style=%lx exstyle=%lx name=%s class=%s parent=%llx instance=%llx "
           "menu=%llx paramkind=%ld paramreserved=%ld",
           event, kind, create->x, create->y, create->cx, create->cy, static_cast<unsigned long>(create->style),
           static_cast<unsigned long>(create->dwExStyle), create->lpszName ? create->lpszName : "(null)",
           create->lpszClass ? create->lpszClass : "(null)", Hex(create->hwndParent), Hex(create->hInstance),
           Hex(create->hMenu), params ? params->kind : -1, params ? params->reserved : -1);
}

HWND MakeFromStruct(const CREATESTRUCTA* create)
{
    return CreateWindowExA(create->dwExStyle, create->lpszClass, create->lpszName,
                           static_cast<DWORD>(create->style), create->x, create->y, create->cx, create->cy,
                           create->hwndParent, create->hMenu, create->hInstance, create->lpCreateParams);
}

// --- ScrMain -----------------------------------------------------------------

BOOL WINAPI InitProc(HINSTANCE instance)
{
    WNDCLASSA existing = {};
    const bool classBefore = GetClassInfoA(instance, "QoScreenSaverClass", &existing) != 0;
    ApplyPrefs(Env("ENTRY_PREFS"));
    SaverPrefs* prefs = ScrCopyPrefs();
    const int debugWindow = prefs ? prefs->debugWindow : -1;
    const int activeConfig = prefs ? prefs->allowActiveConfig : -1;
    if (prefs)
        ScrSetPrefs(prefs);
    Report("init instance=%llx running=%d classbefore=%d debugwindow=%d allowactiveconfig=%d", Hex(instance),
           Framework().modesRunning ? 1 : 0, classBefore ? 1 : 0, debugWindow, activeConfig);
    return TRUE;
}

LRESULT CALLBACK ClientSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == SCRM_VERIFYPW)
        Report("verify window=%llx", Hex(window));
    if (message == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // A WM_CREATE that another program sends carries no structure.
        const auto* params = create ? static_cast<const SaverCreateParams*>(create->lpCreateParams) : nullptr;
        Report("create kind=%ld", params ? params->kind : -1);
        CallEntriesDuringRun();
    }
    return DefSaverProc(window, message, wParam, lParam);
}

// The client's page: a live preview in a plain window of the page.
INT_PTR CALLBACK PreviewPageProc(HWND page, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG) {
        HWND preview = CreatePreview(GetDlgItem(page, 100));
        Report("pagepreview made=%d", preview ? 1 : 0);
        return TRUE;
    }
    return FALSE;
}

// --- ScrMainCallbacks ----------------------------------------------------------

HWND WINAPI ClientMakeWindow(LONG kind, CREATESTRUCTA* create)
{
    ReportStruct("make", kind, create);
    CallEntriesDuringRun();
    if (Env("ENTRY_MAKE") == "null")
        return nullptr;
    return MakeFromStruct(create);
}

LONG WINAPI ClientExecuteUserDialog(HWND host, PROPSHEETHEADERA* header, LONG notifyParent)
{
    char hostClass[64] = {};
    GetClassNameA(host, hostClass, sizeof hostClass);
    Report("config owner=%llx ownerclass=%s headerparent=%llx pages=%u notify=%ld", Hex(host), hostClass,
           Hex(header ? header->hwndParent : nullptr), header ? header->nPages : 0u, notifyParent);
    return std::atol(Env("ENTRY_CONFIG").c_str());
}

LONG WINAPI ClientShowAbout(HWND owner)
{
    Report("about owner=%llx", Hex(owner));
    return std::atol(Env("ENTRY_ABOUT").c_str());
}

LONG WINAPI ClientChangePassword(HWND parent)
{
    Report("changepw parent=%llx", Hex(parent));
    return std::atol(Env("ENTRY_CHANGEPW").c_str());
}

// --- ScrMainHost -------------------------------------------------------------

// The host answers a window request by making the window from the structure.
LRESULT HostMakes(WPARAM kind, LPARAM lParam)
{
    HWND window = MakeFromStruct(reinterpret_cast<const CREATESTRUCTA*>(lParam));
    if (window && kind == SCRKIND_SYSPREVIEW && Env("ENTRY_DLGPREVIEW") == "1")
        PostMessageA(g_host, kMakeDialogPreview, 0, 0);
    return reinterpret_cast<LRESULT>(window);
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= SCRM_HOSTPREVIEWDLG && message <= 0x806D) {
        Report("host msg=%x wparam=%llx lparamset=%d", message, static_cast<unsigned long long>(wParam),
               lParam ? 1 : 0);
        const std::string answers = Env("ENTRY_HOST_ANSWER");
        if (message == SCRM_HOSTWINDOW && Listed(answers, "window"))
            return HostMakes(wParam, lParam);
        if (message == SCRM_HOSTPREVIEWSYS && Listed(answers, "previewsys"))
            return HostMakes(wParam, lParam);
        const std::size_t changePw = answers.find("changepw=");
        if (message == SCRM_HOSTCHANGEPW && changePw != std::string::npos)
            return std::strtol(answers.c_str() + changePw + 9, nullptr, 0);
    }
    if (message == kMakeDialogPreview) {
        HWND target = CreateWindowExA(0, "EntryHostClass", "PreviewTarget", WS_POPUP, 0, 0, 120, 90, nullptr,
                                      nullptr, g_instance, nullptr);
        HWND preview = CreatePreview(target);
        Report("dlgpreview made=%d", preview ? 1 : 0);
        return 0;
    }
    return DefHostProc(window, message, wParam, lParam);
}

HWND MakeHostWindow()
{
    WNDCLASSA hostClass = {};
    hostClass.lpfnWndProc = HostProc;
    hostClass.hInstance = g_instance;
    hostClass.lpszClassName = "EntryHostClass";
    RegisterClassA(&hostClass);
    return CreateWindowExA(0, "EntryHostClass", "EntryHost", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, g_instance,
                           nullptr);
}

// --- after the run -----------------------------------------------------------

const char* BrushName(HBRUSH brush)
{
    if (brush == GetStockObject(NULL_BRUSH))
        return "null";
    if (brush == GetStockObject(GRAY_BRUSH))
        return "gray";
    return brush ? "other" : "none";
}

void ReportAfterRun(LONG result)
{
    // A saver window that outlives its run was never closed.
    Report("saverleft window=%d", FindWindowA("QoScreenSaverClass", "SaverWindow") ? 1 : 0);
    WNDCLASSA dummy = {};
    if (GetClassInfoA(g_instance, "DummyScreenSaverClass", &dummy))
        Report("dummyclass brush=%s", BrushName(dummy.hbrBackground));
    const std::string changed = Env(FAKE_CHANGE_WINDOW);
    Report("mpr window=%s", changed.empty() ? "none" : changed.c_str());
    Report("result %ld", result);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    g_instance = instance;
    Report("self instance=%llx", Hex(instance));
    const std::string variant = Env("ENTRY_VARIANT");
    LONG result = -1;
    if (variant == "main") {
        result = ScrMain(instance, ClientSaverProc, Env("ENTRY_PAGE") == "preview" ? PreviewPageProc : nullptr,
                         InitProc, 0);
    } else if (variant == "callbacks") {
        ApplyPrefs(Env("ENTRY_PREFS"));
        result = ScrMainCallbacks(instance, HasEnv("ENTRY_MAKE") ? ClientMakeWindow : nullptr,
                                  HasEnv("ENTRY_CONFIG") ? ClientExecuteUserDialog : nullptr,
                                  HasEnv("ENTRY_ABOUT") ? ClientShowAbout : nullptr,
                                  HasEnv("ENTRY_CHANGEPW") ? ClientChangePassword : nullptr);
    } else if (variant == "host") {
        ApplyPrefs(Env("ENTRY_PREFS"));
        g_host = MakeHostWindow();
        // A handle that names no window: every host message is answered 0.
        HWND host = Env("ENTRY_HOST_WINDOW") == "none" ? reinterpret_cast<HWND>(0x7FF0) : g_host;
        result = ScrMainHost(instance, host);
    }
    ReportAfterRun(result);
    return static_cast<int>(result);
}
