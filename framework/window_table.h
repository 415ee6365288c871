// The windows the framework made, as it made them. Another program on the
// desktop can change a window's properties, styles, window longs and
// visibility, but not this process's memory: every decision about whom to
// trust reads this table, never the window.
//
// The table is per thread: a window and every message to it belong to the
// thread that made it, and so does its row.
#pragma once

#include <windows.h>

#include <vector>

struct TimerData;

enum class WindowKind {
    FullScreen,  // the saver window: input closes it, after the password
    Preview,     // a preview inside another window: input never closes it
    ConfigHost,  // the configuration dialog's hidden host
    Sheet,       // the configuration property sheet
    Page,        // the General page
};

struct TrackedWindow {
    HWND window = nullptr;
    WindowKind kind = WindowKind::Preview;
    bool created = false;      // its own WM_CREATE (or WM_INITDIALOG) has been handled
    bool endsRun = false;      // the mode's window: its destruction ends the run
    bool inMonitor = false;    // a preview made inside a monitor control: it never ends a loop
    bool destroyed = false;    // its destruction steps have run
    DWORD destroyHeardAt = 0;  // tick count of a WM_DESTROY from another thread, still to be verified
    bool destroyHeard = false;
    TimerData* timer = nullptr;     // the running timer's record, attached by the window's thread
    HLOCAL timerBlock = nullptr;    // the block under the window's property, for clients that look
    LONG notifyParent = 0;          // configuration host: pass notices on to its owner
    WNDPROC sheetPrevious = nullptr;  // sheet: its procedure before the framework's
    void* pageSettings = nullptr;     // General page: the settings it edits
    bool madeAsSaver = false;         // made by MakeSaverWith, with ...
    RECT madeRect{};                  // ... this rectangle (screen coordinates)
};

// The row of `window` made on this thread, or null.
TrackedWindow* FindTracked(HWND window);
// Adds a row for `window` (or answers the one there).
TrackedWindow* TrackWindow(HWND window, WindowKind kind);
// Removes the row of `window`; a row that still holds a timer record keeps
// it only in the worker's hands.
void ForgetWindow(HWND window);
// Removes the rows of windows that are gone and hold no timer record.
void ForgetGoneWindows();

// The windows of this thread that heard a WM_DESTROY from another thread
// and are still to be seen gone.
std::vector<HWND> HeardDestroyedWindows();

// Defined with the default saver procedure: runs the destruction steps of
// each window that heard its WM_DESTROY from another thread and is gone
// (forgets those that are still there after a while), on this thread's
// timer `IsDestroyCheckTimer` names.
void CheckHeardDestructions();
bool IsDestroyCheckTimer(UINT_PTR id);

// Marks kept on this thread while the framework itself does something to a
// window, so that the messages the system sends on the way are known as its.
class FrameworkMark {
public:
    enum Kind {
        MakingWindow,      // a saver or preview window is being made
        MakingModeWindow,  // ... and it is the mode's own, whose end ends the run
        Destroying,        // the subject window is being destroyed by the framework
        OpeningHost,       // the configuration host is being opened with the subject as its parameter
        Count
    };
    FrameworkMark(Kind kind, const void* subject = nullptr);
    ~FrameworkMark();
    FrameworkMark(const FrameworkMark&) = delete;
    FrameworkMark& operator=(const FrameworkMark&) = delete;

    // True when a mark of `kind` is held on this thread (for `subject`, when
    // one is given).
    static bool Held(Kind kind, const void* subject = nullptr);

private:
    Kind kind_;
    const void* outer_;
    bool outerHeld_;
};

// DestroyWindow as the framework's own act.
BOOL DestroyOwnWindow(HWND window);
