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
//   ENTRY_USE   one thing a client does with plain Win32 on its own thread
//               (see "A client's own uses" below), through the main entry;
//               with ENTRY_PLAIN=1 the same code runs in a plain window with a
//               plain message loop instead, for comparison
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

// --- A client's own uses of plain Win32, on its own thread ---------------------
//
// The same window procedure runs under the framework (DefSaverProc behind
// it, ScrMain's loop) and in a plain window (DefWindowProc, a plain loop
// that ends with the code of the quit a destroyed window posts), so that a
// test can hold the two against each other. Each use ends by destroying its
// window: the run then ends with 2 either way.
//
//   post-app      a worker posts WM_APP+20, WM_APP+0x70 and WM_USER+5
//   own-quit      its own modal loop, ended by its own quit with code 5
//   handed-quit   its own modal loop that hands a quit on, as dialog loops
//                 do, while the window is destroyed under it
//   own-creation  it answers WM_NCCREATE and WM_CREATE itself
//   settimer      SetTimer without a procedure
//   timer-callback SetTimer with a procedure (and a plain timer behind it)
//   tick-dialog   from its tick: SCRM_DIALOGACTIVE 1, SCRM_VERIFYPW, a close
//                 request it posts itself, then SCRM_DIALOGACTIVE 0
//   tick-config   from its tick: SCRM_ACTIVECONFIG

constexpr UINT kUseStart = WM_APP + 0x30;  // outside the framework's own numbers
constexpr UINT kUseQuit = WM_APP + 0x31;
constexpr UINT kUseDone = WM_APP + 0x32;
constexpr UINT kPostedNumbers[] = {WM_APP + 20, WM_APP + 0x70, WM_USER + 5};
constexpr UINT_PTR kUseTimer = 7;
constexpr UINT_PTR kBackupTimer = 9;
constexpr UINT kUseTimerMs = 30;
constexpr UINT kBackupTimerMs = 1500;
constexpr LRESULT kNextTickMs = 100;

bool g_plain = false;
int g_ticks = 0;

LRESULT UseDefault(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return g_plain ? DefWindowProcA(window, message, wParam, lParam) : DefSaverProc(window, message, wParam, lParam);
}

void CALLBACK UseTimerProc(HWND window, UINT, UINT_PTR id, DWORD)
{
    Report("use callback id=%u", static_cast<unsigned>(id));
    KillTimer(window, id);
    KillTimer(window, kBackupTimer);
    DestroyWindow(window);
}

DWORD WINAPI PostingWorker(void* window)
{
    for (UINT message : kPostedNumbers)
        PostMessageA(static_cast<HWND>(window), message, 0, 0);
    PostMessageA(static_cast<HWND>(window), kUseDone, 0, 0);
    return 0;
}

// A modal loop of the client's own, until a quit, which it reports; with
// `handOn` it posts the quit again for the loops outside it.
void OwnLoop(const char* name, bool handOn)
{
    MSG message = {};
    BOOL got = 0;
    while ((got = GetMessageA(&message, nullptr, 0, 0)) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    if (got != 0)
        return;
    Report("use %s code=%d", name, static_cast<int>(message.wParam));
    if (handOn)
        PostQuitMessage(static_cast<int>(message.wParam));
}

void StartUse(HWND window, const std::string& use)
{
    if (use == "post-app") {
        if (HANDLE worker = CreateThread(nullptr, 0, PostingWorker, window, 0, nullptr))
            CloseHandle(worker);
    } else if (use == "own-quit") {
        PostMessageA(window, kUseQuit, 0, 0);
        OwnLoop("ownquit", false);
        DestroyWindow(window);
    } else if (use == "handed-quit") {
        SetTimer(window, kUseTimer, kUseTimerMs, nullptr);  // destroys the window inside the loop
        OwnLoop("handed", true);
    } else if (use == "own-creation") {
        DestroyWindow(window);
    } else if (use == "settimer") {
        SetTimer(window, kUseTimer, kUseTimerMs, nullptr);
    } else if (use == "timer-callback") {
        SetTimer(window, kUseTimer, kUseTimerMs, UseTimerProc);
        SetTimer(window, kBackupTimer, kBackupTimerMs, nullptr);
    }
}

// The framework's tick: what a client sends from there is its own.
LRESULT UseTick(HWND window, const std::string& use)
{
    ++g_ticks;
    if (use == "tick-dialog" && g_ticks == 1) {
        SendMessageA(window, SCRM_DIALOGACTIVE, 1, 0);
        const LRESULT verdict = SendMessageA(window, SCRM_VERIFYPW, 0, 0);
        const std::string asked = Env(FAKE_VERIFY_WINDOW);
        Report("use verify answer=%ld asked=%d", static_cast<long>(verdict), asked.empty() ? 0 : 1);
        // While its dialog is up, the saver does not close.
        PostMessageA(window, WM_CLOSE, 0, 0);
        return kNextTickMs;
    }
    if (use == "tick-dialog") {
        Report("use alive");
        SendMessageA(window, SCRM_DIALOGACTIVE, 0, 0);
        DestroyWindow(window);
        return -1;
    }
    if (use == "tick-config") {
        const LRESULT answer = SendMessageA(window, SCRM_ACTIVECONFIG, 0, 0);
        Report("use activeconfig answer=%ld", static_cast<long>(answer));
        DestroyWindow(window);
        return -1;
    }
    return -1;
}

LRESULT CALLBACK UseProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const std::string use = Env("ENTRY_USE");
    const bool ownCreation = use == "own-creation";
    switch (message) {
    case WM_NCCREATE:
        if (ownCreation)
            return TRUE;
        break;
    case WM_CREATE: {
        const LRESULT answer = ownCreation ? 0 : UseDefault(window, message, wParam, lParam);
        PostMessageA(window, kUseStart, 0, 0);
        return answer;
    }
    case kUseStart:
        StartUse(window, use);
        return 0;
    case kUseQuit:
        PostQuitMessage(5);
        return 0;
    case kUseDone:
        DestroyWindow(window);
        return 0;
    case WM_TIMER:
        if (wParam != kUseTimer && wParam != kBackupTimer)
            break;
        Report(wParam == kUseTimer ? "use timer id=%u" : "use backup id=%u", static_cast<unsigned>(wParam));
        KillTimer(window, kUseTimer);
        KillTimer(window, kBackupTimer);
        DestroyWindow(window);
        return 0;
    case SCRM_TIMER:
        if (!g_plain && use.rfind("tick-", 0) == 0)
            return UseTick(window, use);
        break;
    case WM_DESTROY:
        if (g_plain)
            PostQuitMessage(2);
        break;
    default:
        for (UINT posted : kPostedNumbers) {
            if (message == posted) {
                Report("use arrived msg=%x", message);
                return 0;
            }
        }
        break;
    }
    return UseDefault(window, message, wParam, lParam);
}

// The same use in a plain window with a plain loop: what plain Win32 gives.
LONG RunPlainUse(HINSTANCE instance)
{
    g_plain = true;
    WNDCLASSA plainClass = {};
    plainClass.lpfnWndProc = UseProc;
    plainClass.hInstance = instance;
    plainClass.lpszClassName = "PlainUseClass";
    RegisterClassA(&plainClass);
    if (!CreateWindowExA(WS_EX_TOPMOST, "PlainUseClass", "PlainUse", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, nullptr,
                         nullptr, instance, nullptr))
        return -1;
    MSG message = {};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<LONG>(message.wParam);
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
    if (Env("ENTRY_PLAIN") == "1") {
        result = RunPlainUse(instance);
    } else if (variant == "main" && HasEnv("ENTRY_USE")) {
        result = ScrMain(instance, UseProc, nullptr, InitProc, 0);
    } else if (variant == "main") {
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
