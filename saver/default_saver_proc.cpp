// The default procedure of saver and preview windows: what makes a window a
// screensaver. A window without a parent is the full-screen saver; one with a
// parent is a preview, which input never closes.
#include "config/config_dialog.h"
#include "config/general_settings.h"
#include "config/monitor_control.h"
#include "framework/diagnostics.h"
#include "framework/framework_state.h"
#include "framework/message_trust.h"
#include "framework/prefs.h"
#include "framework/run_core.h"
#include "framework/saver_windows.h"
#include "saver/passwords.h"
#include "saver/saver_window_state.h"
#include "saver/timers.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kClassNameSize = 100;  // 99 characters and the terminator

// The keys that open the active configuration instead of closing the saver.
constexpr WPARAM kShiftKey = 16;
constexpr WPARAM kControlKey = 17;
constexpr WPARAM kScrollLockKey = 145;

// The window's parent, not its owner: previews are child windows.
HWND ParentOf(HWND window)
{
    return (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) ? GetParent(window) : nullptr;
}

bool DebugWindowMode()
{
    return CurrentPrefs().debugWindow != 0;
}

POINT CursorNow()
{
    POINT cursor = {};
    GetCursorPos(&cursor);
    return cursor;
}

// One saver or preview window while it handles one message.
class SaverWindowCall {
public:
    explicit SaverWindowCall(HWND window)
        : window_(window), preview_(ParentOf(window) != nullptr),
          prefix_(preview_ ? "preview DefSaverProc" : "full DefSaverProc")
    {
    }

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

private:
    void Log(const char* text) const { DebugLogPrefixed(prefix_, text); }
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam) const
    {
        return DefWindowProcA(window_, message, wParam, lParam);
    }
    void PostClose() const { PostMessageA(window_, WM_CLOSE, 0, 0); }

    void Created(CREATESTRUCTA* create) const;
    void Destroyed() const;
    void Deactivated(WPARAM wParam) const;
    void Close() const;
    void MouseMoved() const;
    void ButtonPressed() const;
    void KeyPressed(WPARAM key) const;
    void ActiveConfiguration() const;
    LRESULT SystemCommand(WPARAM command, LPARAM lParam) const;
    LRESULT VerifyPassword() const;
    void PrefsChanged(WPARAM flags, LPARAM record) const;

    HWND window_;
    bool preview_;
    const char* prefix_;
};

// The window's own creation comes before its timer property exists. A later
// WM_CREATE from anywhere would start the password delay anew.
bool IsOwnCreation(HWND window)
{
    return !GetPropA(window, kTimerProperty);
}

// The window's own destruction: DestroyWindow hides a window (or its parent)
// before WM_DESTROY. A WM_DESTROY sent by another program to a window that is
// still shown would otherwise end the run. (A preview whose parent belongs to
// another thread may get its WM_DESTROY from there, so the thread is no test.)
bool IsOwnDestruction(HWND window)
{
    return !IsWindowVisible(window);
}

void SaverWindowCall::Created(CREATESTRUCTA* create) const
{
    Log("WM_CREATE...");
    // The values of the saver's run belong to the full-screen window: a
    // preview made during the run (in its configuration dialog) leaves the
    // password delay's start, the dialog flag and the cursor alone.
    if (!preview_) {
        SaverWindowState& state = SaverWindow();
        {
            const GeneralSettings settings;
            state.passwordDelay = settings.passwordDelay;
            state.mouseThreshold = settings.mouseThreshold;
            state.activeConfig = settings.activeConfig;
        }
        state.cursorAtStart = CursorNow();
        state.startTicks = GetTickCount();
        state.dialogActive = FALSE;
    }
    if (create) {
        ClaimCreateParams(create->lpCreateParams);
        create->lpCreateParams = nullptr;
    }
    TimerWindowCreated(window_);
}

void SaverWindowCall::Destroyed() const
{
    Log("WM_DESTROY: tidying up");
    TimerWindowDestroyed(window_);
    if (preview_) {
        // A preview inside a monitor control lives in a dialog: the run goes on.
        char parentClass[kClassNameSize] = {};
        GetClassNameA(ParentOf(window_), parentClass, kClassNameSize);
        if (std::strcmp(parentClass, kMonitorWindowClassName) == 0)
            return;
    }
    // During a run only the mode's own window ends it: a preview in a page
    // of the active configuration must not end the saver's loop.
    if (Framework().modesRunning && window_ != ModeWindow())
        return;
    Log("POSTQUITMESSAGE from WM_DESTROY!!");
    PostQuitMessage(2);
}

void SaverWindowCall::Deactivated(WPARAM wParam) const
{
    if (preview_ || DebugWindowMode() || LOWORD(wParam) != 0)
        return;
    if (SaverWindow().dialogActive) {
        Log("WM_ACTIVATE: but a dialog is active, so ignoring it.");
        return;
    }
    Log("WM_ACTIVATE: about to inactivate window, so sending Close");
    PostClose();
}

void SaverWindowCall::Close() const
{
    SaverWindowState& state = SaverWindow();
    if (state.dialogActive) {
        Log("WM_CLOSE: active dialog, so ignoring close request");
        return;
    }
    Log("WM_CLOSE: maybe we need a password");
    LRESULT verdict = 1;
    if (NeedPassword()) {
        SendFromFramework(window_, SCRM_DIALOGACTIVE, 1, 0);
        Log("WM_CLOSE: starting verify-password message");
        verdict = SendFromFramework(window_, SCRM_VERIFYPW, 0, 0);
        Log("WM_CLOSE: ending verify-password message");
        SendFromFramework(window_, SCRM_DIALOGACTIVE, 0, 0);
        state.cursorAtStart = CursorNow();
    }
    if (!verdict) {
        Log("WM_CLOSE: not OK, so doing nothing");
        return;
    }
    Log("WM_CLOSE: password OK, so doing a DestroyWindow");
    DestroyWindow(window_);
}

void SaverWindowCall::MouseMoved() const
{
    if (preview_ || DebugWindowMode())
        return;
    const SaverWindowState& state = SaverWindow();
    // Where the cursor is now, not where the message says it was.
    const POINT cursor = CursorNow();
    const LONG dx = std::abs(cursor.x - state.cursorAtStart.x);
    const LONG dy = std::abs(cursor.y - state.cursorAtStart.y);
    if (dx <= state.mouseThreshold && dy <= state.mouseThreshold)
        return;
    if (state.dialogActive) {
        Log("WM_MOUSEMOVE: but dialog active, so ignoring");
        return;
    }
    Log("WM_MOUSEMOVE: gone beyond threshold, sending Close");
    PostClose();
}

void SaverWindowCall::ButtonPressed() const
{
    if (preview_)
        return;
    if (SaverWindow().dialogActive) {
        Log("WM_LBUTTONDOWN: but a dialog is active, so ignoring it.");
        return;
    }
    Log("WM_LBUTTONDOWN: sending Close");
    PostClose();
}

void SaverWindowCall::KeyPressed(WPARAM key) const
{
    if (preview_)
        return;
    if (key == kShiftKey || key == kControlKey || key == kScrollLockKey) {
        DebugLog("WM_KEYDOWN: active-config key pressed. Checking...");
        ActiveConfiguration();
        return;
    }
    if (SaverWindow().dialogActive) {
        DebugLog("WM_KEYDOWN: Misc. key pressed, but active dialog, so ignoring it.");
        return;
    }
    DebugLog("WM_KEYDOWN: Misc key pressed: sending Close");
    PostClose();
}

void SaverWindowCall::ActiveConfiguration() const
{
    SaverWindowState& state = SaverWindow();
    if (state.dialogActive) {
        DebugLog("WM_ACTIVE: but dialog is active, so ignoring");
        return;
    }
    const SaverPrefs& prefs = CurrentPrefs();
    if (!prefs.allowActiveConfig || !state.activeConfig) {
        DebugLog("WM_ACTIVE: but it's not enabled, so sending close");
        PostClose();
        return;
    }
    Log("Starting active config dialog");
    SendFromFramework(window_, SCRM_DIALOGACTIVE, 1, 0);
    // The settings are the user's: once the password is due, only the user
    // may open them.
    bool allowed = true;
    if (prefs.passwordBeforeActiveConfig && NeedPassword()) {
        allowed = SendFromFramework(window_, SCRM_VERIFYPW, 0, 0) != 0;
        if (allowed)
            state.startTicks = GetTickCount();
    }
    if (allowed)
        SendFromFramework(window_, SCRM_ACTIVECONFIG, 0, 0);
    SendFromFramework(window_, SCRM_DIALOGACTIVE, 0, 0);
    Log("Finished active config dialog");
    state.cursorAtStart = CursorNow();
}

LRESULT SaverWindowCall::SystemCommand(WPARAM command, LPARAM lParam) const
{
    if (!preview_ && command == SC_SCREENSAVE) {
        Log("WM_SYSCOMMAND: gobbling up a SC_SCREENSAVE to stop a new saver from running.");
        return 0;
    }
    if (!preview_ && command == SC_CLOSE) {
        if (!DebugWindowMode()) {
            Log("WM_SYSCOMMAND: gobbling up a SC_CLOSE");
            return 0;
        }
        Log("WM_SYSCOMMAND: should be gobbling up a SC_CLOSE, but am not because we're in debug mode.");
    }
    return Default(WM_SYSCOMMAND, command, lParam);
}

LRESULT SaverWindowCall::VerifyPassword() const
{
    Log("SCRM_VERIFYPW: going to DoVerifyPwDialog");
    if (DoVerifyPwDialog(window_) == IDOK) {
        DebugLog("SCRM_VERIFYPW: DoVerifyPw returned IDOK: returning TRUE!");
        return 1;
    }
    DebugLog("SCRM_VERIFYPW: DoVerifyPw returned IDCANCEL: returning FALSE");
    return 0;
}

void SaverWindowCall::PrefsChanged(WPARAM flags, LPARAM record) const
{
    const auto* prefs = reinterpret_cast<const GeneralPrefs*>(record);
    if (preview_ || (flags & SCRPREFS_KINDMASK) != SCRPREFS_GENERAL || !prefs)
        return;
    SaverWindowState& state = SaverWindow();
    state.passwordDelay = prefs->passwordDelay;
    state.mouseThreshold = prefs->mouseThreshold;
    state.activeConfig = prefs->activeConfig;
    // The worker asks for its next period at once, under the new settings.
    WakeTimer(window_);
}

LRESULT SaverWindowCall::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool ownThread = FromThisThread(window_, message);
    switch (message) {
    case WM_CREATE:
        if (IsOwnCreation(window_))
            Created(reinterpret_cast<CREATESTRUCTA*>(lParam));
        break;
    case WM_DESTROY:
        if (IsOwnDestruction(window_))
            Destroyed();
        break;
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
        Deactivated(wParam);
        break;
    case WM_CLOSE:
        if (preview_)
            DestroyWindow(window_);
        else
            Close();
        return 0;
    case WM_SETCURSOR:
        SetCursor(!preview_ && !DebugWindowMode() ? nullptr : LoadCursorA(nullptr, IDC_ARROW));
        break;
    case WM_KEYDOWN:
        KeyPressed(wParam);
        break;
    case WM_KEYUP:
        if (!preview_)
            Log("WM_KEYUP: ignoring it");
        break;
    case WM_SYSCOMMAND:
        return SystemCommand(wParam, lParam);
    case WM_MOUSEMOVE:
        MouseMoved();
        break;
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
        ButtonPressed();
        break;
    case WM_RBUTTONDOWN:
        if (!preview_) {
            DebugLog("WM_RBUTTONDOWN: active-config. checking...");
            ActiveConfiguration();
        }
        break;
    // What changes the saver's state, or carries a record, is taken only
    // from the window's own thread (posts are filtered during a run).
    case SCRM_VERIFYPW:
        if (!ownThread)
            break;
        return VerifyPassword();
    case SCRM_ACTIVECONFIG:
        if (!ownThread)
            break;
        Log("SCRM_ACTIVECONFIG: going to pop up activeconfig");
        DoConfigDialog(window_, 1);
        return 1;
    case SCRM_PREFSCHANGED:
        if (ownThread)
            PrefsChanged(wParam, lParam);
        return 1;
    case SCRM_TIMER:
        return UnansweredTimerTick();
    case SCRM_DIALOGACTIVE:
        if (ownThread)
            SaverWindow().dialogActive = static_cast<BOOL>(wParam);
        break;
    case SCRM_INTERNAL:
        return TimerInternalMessage(window_, wParam, lParam);
    default:
        break;
    }
    return Default(message, wParam, lParam);
}

}  // namespace

extern "C" LRESULT WINAPI DefSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    EnsureStarted();
    return SaverWindowCall(window).Handle(message, wParam, lParam);
}
