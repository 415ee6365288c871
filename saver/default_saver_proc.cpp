// The default procedure of saver and preview windows: what makes a window a
// screensaver. A window made without a parent is the full-screen saver; one
// made as a child is a preview, which input never closes. What a window is
// was fixed when it was made and lives in the framework's window table: its
// style, properties and visibility belong to anybody who cares to change them.
#include "config/config_dialog.h"
#include "config/general_settings.h"
#include "config/monitor_control.h"
#include "framework/diagnostics.h"
#include "framework/framework_state.h"
#include "framework/message_trust.h"
#include "framework/prefs.h"
#include "framework/run_core.h"
#include "framework/saver_windows.h"
#include "framework/window_table.h"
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

// How long a WM_DESTROY that another thread sent may take to become true:
// the window is gone by then when its destruction was real.
constexpr DWORD kDestroyProofMs = 2000;
constexpr UINT kDestroyCheckMs = 20;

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
    // An untracked window (one whose creation never came this way) is taken
    // as full-screen: a close then asks for the password.
    SaverWindowCall(HWND window, TrackedWindow* row)
        : window_(window), row_(row), preview_(row && row->kind == WindowKind::Preview),
          prefix_(preview_ ? "preview DefSaverProc" : "full DefSaverProc")
    {
    }

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    // The window's destruction steps, once: the timer stopped, the loop ended
    // when the window is the one whose end ends it.
    void Destroyed();

private:
    void Log(const char* text) const { DebugLogPrefixed(prefix_, text); }
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam) const
    {
        return DefWindowProcA(window_, message, wParam, lParam);
    }
    void PostClose() const { PostMessageA(window_, WM_CLOSE, 0, 0); }

    void Created(CREATESTRUCTA* create) const;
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
    TrackedWindow* row_;
    bool preview_;
    const char* prefix_;
};

thread_local UINT_PTR t_destroyCheckTimer = 0;

// The window's row, made at its first creation message. Only the system and
// the window's own thread make a window: a creation message for a window
// that has its row, or one sent from another thread outside the framework's
// own making of a window, is somebody else's.
TrackedWindow* TrackCreation(HWND window, const CREATESTRUCTA* create)
{
    if (FindTracked(window) || !create)
        return nullptr;
    if (SentFromAnotherThread() && !FrameworkMark::Held(FrameworkMark::MakingWindow))
        return nullptr;
    const bool child = (static_cast<DWORD>(create->style) & WS_CHILD) && create->hwndParent;
    TrackedWindow* row = TrackWindow(window, child ? WindowKind::Preview : WindowKind::FullScreen);
    if (!row)
        return nullptr;
    row->endsRun = FrameworkMark::Held(FrameworkMark::MakingModeWindow);
    if (child) {
        // A class name never changes, and the parent is the one it was made in.
        char parentClass[kClassNameSize] = {};
        GetClassNameA(create->hwndParent, parentClass, kClassNameSize);
        row->inMonitor = std::strcmp(parentClass, kMonitorWindowClassName) == 0;
    }
    return row;
}

}  // namespace

// A WM_DESTROY that another thread sent is true only if the window goes:
// the parent of a preview may be destroyed by its own thread, in another
// program. Such windows are looked at again on this thread's timer.
void CheckHeardDestructions()
{
    bool waiting = false;
    for (;;) {
        TrackedWindow* found = nullptr;
        for (HWND candidate : HeardDestroyedWindows()) {
            TrackedWindow* row = FindTracked(candidate);
            if (!row || !row->destroyHeard)
                continue;
            if (!IsWindow(row->window)) {
                found = row;
                break;
            }
            if (GetTickCount() - row->destroyHeardAt >= kDestroyProofMs)
                row->destroyHeard = false;  // it lives on: the message was somebody else's
            else
                waiting = true;
        }
        if (!found)
            break;
        found->destroyHeard = false;
        SaverWindowCall(found->window, found).Destroyed();
    }
    if (!waiting && t_destroyCheckTimer) {
        KillTimer(nullptr, t_destroyCheckTimer);
        t_destroyCheckTimer = 0;
    }
}

bool IsDestroyCheckTimer(UINT_PTR id)
{
    return t_destroyCheckTimer != 0 && id == t_destroyCheckTimer;
}

namespace {

void HeardDestruction(TrackedWindow& row)
{
    if (row.destroyHeard)
        return;
    row.destroyHeard = true;
    row.destroyHeardAt = GetTickCount();
    if (!t_destroyCheckTimer)
        t_destroyCheckTimer = SetTimer(nullptr, 0, kDestroyCheckMs, nullptr);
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

void SaverWindowCall::Destroyed()
{
    if (row_) {
        if (row_->destroyed)
            return;
        row_->destroyed = true;
    }
    Log("WM_DESTROY: tidying up");
    TimerWindowDestroyed(window_);
    // A preview inside a monitor control lives in a dialog: the run goes on.
    if (!row_ || row_->inMonitor)
        return;
    // During a run only the mode's own window ends it: a preview in a page
    // of the active configuration must not end the saver's loop.
    if (Framework().modesRunning && !row_->endsRun)
        return;
    Log("POSTQUITMESSAGE from WM_DESTROY!!");
    PostFrameworkQuit(2);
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
    DestroyOwnWindow(window_);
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
    case WM_NCCREATE:
        // A window has one: any other is somebody else's, and the record it
        // points at none of ours.
        if (row_ || !(row_ = TrackCreation(window_, reinterpret_cast<CREATESTRUCTA*>(lParam))))
            return FALSE;
        break;
    case WM_CREATE:
        // The row comes at WM_NCCREATE, unless the client kept that one.
        if (!row_)
            row_ = TrackCreation(window_, reinterpret_cast<CREATESTRUCTA*>(lParam));
        if (!row_ || row_->created || (SentFromAnotherThread() && !FrameworkMark::Held(FrameworkMark::MakingWindow)))
            return 0;
        row_->created = true;
        preview_ = row_->kind == WindowKind::Preview;
        Created(reinterpret_cast<CREATESTRUCTA*>(lParam));
        break;
    case WM_DESTROY:
    case WM_NCDESTROY: {
        // The framework's own DestroyWindow, or the window's own thread: the
        // system's. From another thread: true only if the window goes.
        const bool own = FrameworkMark::Held(FrameworkMark::Destroying, window_) || !SentFromAnotherThread();
        if (!row_ || (!own && row_->destroyed))
            return 0;
        if (!own) {
            HeardDestruction(*row_);
            return 0;
        }
        Destroyed();
        if (message == WM_NCDESTROY)
            ForgetWindow(window_);
        break;
    }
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
    return SaverWindowCall(window, FindTracked(window)).Handle(message, wParam, lParam);
}
