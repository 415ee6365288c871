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
#include "framework/trust_rules.h"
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
    // when the window is the one whose end ends it. `byAnother`: another
    // thread or program destroyed it.
    void Destroyed(bool byAnother);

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
    bool KeepsPlace() const;
    bool PlaceLost() const;
    void PlaceChanging(WINDOWPOS& position) const;
    void PlaceChanged() const;
    void TakePlaceBack() const;

    HWND window_;
    TrackedWindow* row_;
    bool preview_;
    const char* prefix_;
};

thread_local UINT_PTR t_destroyCheckTimer = 0;

// The window's row, made at its first creation message. Only the system and
// the window's own thread make a window: a creation message for a window
// that has its row, or one sent from another thread, is somebody else's.
TrackedWindow* TrackCreation(HWND window, UINT message, const CREATESTRUCTA* create)
{
    if (FindTracked(window) || !create || SentFromAnotherThread(window, message))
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
    } else {
        row->topMost = (static_cast<DWORD>(create->dwExStyle) & WS_EX_TOPMOST) != 0;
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
        SaverWindowCall(found->window, found).Destroyed(true);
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
    // password delay's start, the dialog flag and the cursor alone, and so
    // does a window that takes the place of one another program destroyed.
    if (!preview_ && row_) {
        // Where the window was made is where it stays.
        GetWindowRect(window_, &row_->place);
    }
    if (!preview_ && !FrameworkMark::Held(FrameworkMark::ReplacingModeWindow)) {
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
        // Held for the run: another program may change it under the saver.
        state.usePassword = ReadPasswordSwitch();
    }
    if (create) {
        ClaimCreateParams(create->lpCreateParams);
        create->lpCreateParams = nullptr;
    }
    TimerWindowCreated(window_);
}

void SaverWindowCall::Destroyed(bool byAnother)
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
    // Only the run's own code ends the saver: one destroyed by another
    // program (with a parent of its own, say) is made again.
    if (byAnother && row_->kind == WindowKind::FullScreen && ModeWindowLost(window_)) {
        DebugLogPrefixed(prefix_, TrustRowOf(TrustRule::ForeignDestruction).outcome);
        return;
    }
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
        SendMessageA(window_, SCRM_DIALOGACTIVE, 1, 0);
        Log("WM_CLOSE: starting verify-password message");
        verdict = SendMessageA(window_, SCRM_VERIFYPW, 0, 0);
        Log("WM_CLOSE: ending verify-password message");
        SendMessageA(window_, SCRM_DIALOGACTIVE, 0, 0);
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
    SendMessageA(window_, SCRM_DIALOGACTIVE, 1, 0);
    // The settings are the user's: once the password is due, only the user
    // may open them.
    bool allowed = true;
    if (prefs.passwordBeforeActiveConfig && NeedPassword()) {
        allowed = SendMessageA(window_, SCRM_VERIFYPW, 0, 0) != 0;
        if (allowed)
            state.startTicks = GetTickCount();
    }
    if (allowed)
        SendMessageA(window_, SCRM_ACTIVECONFIG, 0, 0);
    SendMessageA(window_, SCRM_DIALOGACTIVE, 0, 0);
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
    // The saver stays where it was made: the system's moves, sizes and
    // minimizations have no place on it.
    switch (command & 0xFFF0) {
    case SC_MINIMIZE:
    case SC_MAXIMIZE:
    case SC_MOVE:
    case SC_SIZE:
        if (KeepsPlace())
            return 0;
        break;
    default:
        break;
    }
    return Default(WM_SYSCOMMAND, command, lParam);
}

bool SaverWindowCall::KeepsPlace() const
{
    return row_ && !preview_ && row_->created && !row_->destroyed && !row_->abandoned && !DebugWindowMode() &&
           !FrameworkMark::Held(FrameworkMark::KeepingPlace, window_) &&
           !FrameworkMark::Held(FrameworkMark::Destroying, window_);
}

// Whoever asks (another program's moves arrive on this thread as the
// system's own), the window is not hidden, moved, sized or sent back.
void SaverWindowCall::PlaceChanging(WINDOWPOS& position) const
{
    if (!KeepsPlace())
        return;
    position.flags &= ~SWP_HIDEWINDOW;
    if (!(position.flags & SWP_NOMOVE)) {
        position.x = row_->place.left;
        position.y = row_->place.top;
    }
    if (!(position.flags & SWP_NOSIZE)) {
        position.cx = row_->place.right - row_->place.left;
        position.cy = row_->place.bottom - row_->place.top;
    }
    if (row_->topMost && !(position.flags & SWP_NOZORDER))
        position.hwndInsertAfter = HWND_TOPMOST;
    // A new parent is in place before the move it asks for, which may be
    // none at all: nothing more would tell.
    if (GetAncestor(window_, GA_PARENT) != GetDesktopWindow())
        PostMessageA(window_, SCRM_INTERNAL, SCRINTERNAL_KEEPPLACE, FrameworkCookie());
}

bool SaverWindowCall::PlaceLost() const
{
    RECT now = {};
    GetWindowRect(window_, &now);
    return !IsWindowVisible(window_) || IsIconic(window_) || !EqualRect(&now, &row_->place) ||
           GetAncestor(window_, GA_PARENT) != GetDesktopWindow() ||
           (row_->topMost && !(GetWindowLongA(window_, GWL_EXSTYLE) & WS_EX_TOPMOST));
}

// What cannot be refused on the way (a minimization, a new parent, a
// place lost some other way) is undone as soon as the window's own queue
// comes round to it.
void SaverWindowCall::PlaceChanged() const
{
    if (KeepsPlace() && PlaceLost())
        PostMessageA(window_, SCRM_INTERNAL, SCRINTERNAL_KEEPPLACE, FrameworkCookie());
}

void SaverWindowCall::TakePlaceBack() const
{
    if (!KeepsPlace() || !PlaceLost())
        return;
    DebugLogPrefixed(prefix_, TrustRowOf(TrustRule::PlaceTaken).outcome);
    if (GetAncestor(window_, GA_PARENT) != GetDesktopWindow()) {
        // Inside another program's window, hiding, moving out or destroying
        // it waits on that program's thread, which need not answer. So the
        // window is left there, inert, and a new one takes its place.
        row_->abandoned = true;
        row_->endsRun = false;
        ScrStopTimer(window_);
        ModeWindowLost(window_);
        return;
    }
    const FrameworkMark mark(FrameworkMark::KeepingPlace, window_);
    if (IsIconic(window_))
        ShowWindow(window_, SW_SHOWNOACTIVATE);
    const RECT& place = row_->place;
    SetWindowPos(window_, row_->topMost ? HWND_TOPMOST : nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_SHOWWINDOW | SWP_NOACTIVATE | (row_->topMost ? 0 : SWP_NOZORDER));
    // In front again, and where the keys go: unless a dialog of its own is
    // up over it, whose place that is.
    if (!SaverWindow().dialogActive)
        SetForegroundWindow(window_);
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
    // From another thread, only what changes nothing is answered: the
    // window's own worker asks with its record (the timers check that).
    const bool fromAnother = SentFromAnotherThread(window_, message);
    if (fromAnother && message != SCRM_INTERNAL &&
        RuleRefusingSend(message, wParam, lParam, {}) != TrustRule::None) {
        Log(TrustRowOf(TrustRule::ForeignSend).move);
        return message == SCRM_PREFSCHANGED ? 1 : message == WM_NCCREATE ? FALSE : Default(message, wParam, lParam);
    }
    // A window left inside another program's window only goes: its input,
    // closes and timer are no longer the saver's.
    // (A close would destroy it, which waits on the other program.)
    if (row_ && row_->abandoned && message != WM_DESTROY && message != WM_NCDESTROY)
        return message == SCRM_PREFSCHANGED ? 1 : message == WM_CLOSE ? 0 : Default(message, wParam, lParam);
    switch (message) {
    case WM_NCCREATE:
        // A window has one: any other is somebody else's, and the record it
        // points at none of ours.
        if (row_ || !(row_ = TrackCreation(window_, message, reinterpret_cast<CREATESTRUCTA*>(lParam))))
            return FALSE;
        break;
    case WM_CREATE:
        // The row comes at WM_NCCREATE, unless the client kept that one.
        if (!row_)
            row_ = TrackCreation(window_, message, reinterpret_cast<CREATESTRUCTA*>(lParam));
        if (!row_ || row_->created)
            return 0;
        row_->created = true;
        preview_ = row_->kind == WindowKind::Preview;
        Created(reinterpret_cast<CREATESTRUCTA*>(lParam));
        break;
    case WM_DESTROY:
        if (!row_ || row_->destroyed)
            return 0;
        // Sent from another thread it is true only if the window goes: at
        // WM_NCDESTROY, which only the system sends, or when it is seen gone.
        if (fromAnother) {
            HeardDestruction(*row_);
            return 0;
        }
        Destroyed(false);
        break;
    case WM_NCDESTROY:
        if (!row_ || fromAnother)
            return 0;
        if (!row_->destroyed) {
            // Its WM_DESTROY came from another thread (the destruction of a
            // parent in another program): somebody else destroyed the
            // window. (Or its client kept the WM_DESTROY: then it was its own.)
            const bool byAnother = row_->destroyHeard;
            row_->destroyHeard = false;
            Destroyed(byAnother);
        }
        ForgetWindow(window_);
        break;
    case WM_WINDOWPOSCHANGING:
        // The system's own send carries the record: a posted one is dropped.
        if (lParam && DeliveredBySend(window_, message))
            PlaceChanging(*reinterpret_cast<WINDOWPOS*>(lParam));
        break;
    case WM_WINDOWPOSCHANGED:
        PlaceChanged();
        break;
    case WM_SIZE:
        if (wParam == SIZE_MINIMIZED)
            PlaceChanged();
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
    // What changes the saver's state, or carries a record, came from the
    // window's own thread: others were refused above, posts are filtered.
    case SCRM_VERIFYPW:
        return VerifyPassword();
    case SCRM_ACTIVECONFIG:
        Log("SCRM_ACTIVECONFIG: going to pop up activeconfig");
        DoConfigDialog(window_, 1);
        return 1;
    case SCRM_PREFSCHANGED:
        PrefsChanged(wParam, lParam);
        return 1;
    case SCRM_TIMER:
        return UnansweredTimerTick();
    case SCRM_DIALOGACTIVE:
        SaverWindow().dialogActive = static_cast<BOOL>(wParam);
        break;
    case SCRM_INTERNAL:
        if (wParam == SCRINTERNAL_KEEPPLACE && lParam == FrameworkCookie() && !fromAnother) {
            TakePlaceBack();
            return 0;
        }
        return TimerInternalMessage(window_, wParam, lParam, fromAnother);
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
