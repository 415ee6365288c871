/*
 * Builds the framework's saver and preview windows: it works out their shape from the virtual
 * desktop or the parent, fills a CREATESTRUCTA and hands it to a maker under the MakingWindow
 * mark. Each request carries a heap SaverCreateParams that stays in a pending list until the
 * window's creation claims it through ClaimCreateParams or its PendingCreateParams owner goes out
 * of scope. Because only a listed record is deleted, it is freed once. CreatePreview lets a client
 * ask for a preview inside a given window, or inside a monitor control's child, through the
 * current run's MakePreview.
 */
#include "framework/saver_windows.h"

#include "config/monitor_control.h"
#include "framework/diagnostics.h"
#include "framework/framework_state.h"
#include "framework/mode_callbacks.h"
#include "framework/prefs.h"
#include "framework/window_table.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Records handed out and not yet freed. Windows are made on the run's
// thread only.
std::vector<SaverCreateParams*> g_pendingParams;

// Removes the record from the pending list. It answers false when the record is not there, as
// after an earlier claim, so a second claim deletes nothing.
bool Forget(SaverCreateParams* params)
{
    const auto found = std::find(g_pendingParams.begin(), g_pendingParams.end(), params);
    if (found == g_pendingParams.end())
        return false;
    g_pendingParams.erase(found);
    return true;
}

constexpr int kClassNameSize = 49;  // 48 characters and the terminator

}  // namespace

// The record holds zero and then the kind; without memory it stays null and the callers make no
// window.
PendingCreateParams::PendingCreateParams(LONG kind) : params_(new (std::nothrow) SaverCreateParams{0, kind})
{
    if (!params_)
        return;
    // No exception may leave the framework: without room in the list the
    // request goes without a record, as if memory had run out.
    try {
        g_pendingParams.push_back(params_);
    } catch (const std::bad_alloc&) {
        delete params_;
        params_ = nullptr;
    }
}

PendingCreateParams::~PendingCreateParams()
{
    // Unless a window's WM_CREATE has taken it already.
    ClaimCreateParams(params_);
}

// Accepts any pointer, including null or one never listed. Only a listed record is deleted, so
// both the window procedure and the owner may call it.
void ClaimCreateParams(void* param)
{
    auto* params = static_cast<SaverCreateParams*>(param);
    if (params && Forget(params))
        delete params;
}

SaverShape SaverWindowShape(const DeskMetrics& desk, bool debugWindow)
{
    // With a 1920×1080 primary screen, the debug window is 320×180 at the top-left, framed and not
    // topmost.
    if (debugWindow)
        return {0, 0, desk.primaryWidth / 6, desk.primaryHeight / 6, 0, WS_OVERLAPPEDWINDOW | WS_VISIBLE};
    // Otherwise it covers the whole virtual desktop, whose left and top may be negative when a
    // monitor lies left of or above the primary one.
    return {desk.left, desk.top, desk.width, desk.height, WS_EX_TOPMOST, WS_POPUP | WS_VISIBLE};
}

DeskMetrics CurrentDesk()
{
    return {GetSystemMetrics(SM_XVIRTUALSCREEN),  GetSystemMetrics(SM_YVIRTUALSCREEN),
            GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN),
            GetSystemMetrics(SM_CXSCREEN),        GetSystemMetrics(SM_CYSCREEN)};
}

bool MadeSaverRect(HWND window, RECT& rect)
{
    // Only a full-screen row that was marked as created holds a place recorded at creation; any
    // other row answers false and leaves rect untouched.
    const TrackedWindow* row = FindTracked(window);
    if (!row || row->kind != WindowKind::FullScreen || !row->created)
        return false;
    rect = row->place;
    return true;
}

// The kind is ignored; every field goes straight to CreateWindowExA, with the params record as the
// creation data.
HWND CreateFromStruct(LONG, CREATESTRUCTA& create)
{
    return CreateWindowExA(create.dwExStyle, create.lpszClass, create.lpszName, static_cast<DWORD>(create.style),
                           create.x, create.y, create.cx, create.cy, create.hwndParent, create.hMenu,
                           create.hInstance, create.lpCreateParams);
}

HWND MakeSaverWith(const char* className, WindowMaker make)
{
    // The record lives only for this call: if the window does not claim it during creation, it is
    // freed when params goes out of scope.
    const PendingCreateParams params(SCRKIND_FULL);
    if (!params.Get())
        return nullptr;
    const SaverShape shape = SaverWindowShape(CurrentDesk(), CurrentPrefs().debugWindow != 0);
    CREATESTRUCTA create = {};
    create.lpCreateParams = params.Get();
    create.hInstance = Framework().clientInstance;
    create.x = shape.x;
    create.y = shape.y;
    create.cx = shape.width;
    create.cy = shape.height;
    create.style = static_cast<LONG>(shape.style);
    create.lpszName = kSaverWindowName;
    create.lpszClass = className;
    create.dwExStyle = shape.exStyle;
    // The mark is set after the structure is filled, so it covers only the maker's call.
    const FrameworkMark making(FrameworkMark::MakingWindow);
    return make(SCRKIND_FULL, create);
}

HWND MakePreviewWith(HWND parent, LONG inDialog, const char* className, WindowMaker make)
{
    const LONG kind = inDialog ? SCRKIND_DLGPREVIEW : SCRKIND_SYSPREVIEW;
    const PendingCreateParams params(kind);
    if (!params.Get())
        return nullptr;
    // The preview takes its parent's outer size and sits at 0,0 of the parent's client area.
    RECT outer = {};
    GetWindowRect(parent, &outer);
    CREATESTRUCTA create = {};
    create.lpCreateParams = params.Get();
    create.hInstance = Framework().clientInstance;
    create.hwndParent = parent;
    create.cx = outer.right - outer.left;
    create.cy = outer.bottom - outer.top;
    create.style = WS_CHILD | WS_VISIBLE;
    create.lpszName = kPreviewWindowName;
    create.lpszClass = className;
    const FrameworkMark making(FrameworkMark::MakingWindow);
    return make(kind, create);
}

void RegisterSaverClass(const char* className, WNDPROC procedure, HINSTANCE instance, int stockBrush)
{
    WNDCLASSA saverClass = {};
    saverClass.style = CS_HREDRAW | CS_VREDRAW;
    saverClass.lpfnWndProc = procedure;
    saverClass.hInstance = instance;
    // The stock brush number, such as BLACK_BRUSH, is looked up here at registration.
    saverClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(stockBrush));
    saverClass.lpszClassName = className;
    RegisterClassA(&saverClass);
}

HWND MainMakePreview(HWND parent, LONG inDialog)
{
    return MakePreviewWith(parent, inDialog, kSaverClassName, CreateFromStruct);
}

HWND MainMakeSaver()
{
    return MakeSaverWith(kSaverClassName, CreateFromStruct);
}

// Exported entry that answers null for a null window, a monitor without the MS_PREVIEW style, a
// monitor with no child, or a call before any run has filled MakePreview.
extern "C" HWND WINAPI CreatePreview(HWND window)
{
    EnsureStarted();
    if (!window)
        return nullptr;
    HWND target = window;
    char className[kClassNameSize] = {};
    GetClassNameA(window, className, kClassNameSize);
    if (std::strcmp(className, kMonitorClassName) == 0) {
        // For a monitor control, the preview is made in its first child window, not in the control
        // itself.
        if ((GetWindowLongA(window, GWL_STYLE) & MS_TYPEMASK) != MS_PREVIEW) {
            constexpr char kWrongStyle[] =
                "CreatePreview: Cannot, because monitor has wrong style! Give it the MS_PREVIEW style.";
            DebugLog(kWrongStyle);
            DebugMessageBox(window, kWrongStyle, "Programming error");
            return nullptr;
        }
        target = GetWindow(window, GW_CHILD);
        if (!target) {
            DebugLog("CreatePreview: Internal error. No monitor-window window could be found.");
            DebugMessageBox(window, "CreatePreview: No monitor-window window could be found.", "Internal error");
            return nullptr;
        }
    }
    // Before the first run there is no way to make a window yet.
    const auto makePreview = Callbacks().MakePreview;
    // Passes inDialog as 1; through MainMakePreview, that selects SCRKIND_DLGPREVIEW.
    return makePreview ? makePreview(target, 1) : nullptr;
}
