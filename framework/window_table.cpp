#include "framework/window_table.h"

#include <algorithm>
#include <list>

namespace {

// A list keeps each row where it is while rows come and go, so a row found
// stays valid for the message in hand.
thread_local std::list<TrackedWindow> t_windows;

struct MarkSlot {
    bool held = false;
    const void* subject = nullptr;
};
thread_local MarkSlot t_marks[FrameworkMark::Count];

}  // namespace

TrackedWindow* FindTracked(HWND window)
{
    if (!window)
        return nullptr;
    for (TrackedWindow& row : t_windows) {
        if (row.window == window)
            return &row;
    }
    return nullptr;
}

TrackedWindow* TrackWindow(HWND window, WindowKind kind)
{
    if (TrackedWindow* row = FindTracked(window))
        return row;
    // Rows of windows that went without their last message reaching the
    // framework: their handles may come back for new windows.
    ForgetGoneWindows();
    TrackedWindow row;
    row.window = window;
    row.kind = kind;
    // No exception may leave the framework: without memory the window goes untracked.
    try {
        t_windows.push_back(row);
    } catch (...) {
        return nullptr;
    }
    return &t_windows.back();
}

void ForgetWindow(HWND window)
{
    t_windows.remove_if([window](const TrackedWindow& row) { return row.window == window; });
}

std::vector<HWND> HeardDestroyedWindows()
{
    std::vector<HWND> windows;
    for (const TrackedWindow& row : t_windows) {
        if (row.destroyHeard)
            windows.push_back(row.window);
    }
    return windows;
}

void ForgetGoneWindows()
{
    // A window that heard its WM_DESTROY from another thread still has its
    // destruction steps to run.
    t_windows.remove_if(
        [](const TrackedWindow& row) { return !row.timer && !row.destroyHeard && !IsWindow(row.window); });
}

FrameworkMark::FrameworkMark(Kind kind, const void* subject)
    : kind_(kind), outer_(t_marks[kind].subject), outerHeld_(t_marks[kind].held)
{
    t_marks[kind] = {true, subject};
}

FrameworkMark::~FrameworkMark()
{
    t_marks[kind_] = {outerHeld_, outer_};
}

bool FrameworkMark::Held(Kind kind, const void* subject)
{
    const MarkSlot& slot = t_marks[kind];
    return slot.held && (!subject || slot.subject == subject);
}

BOOL DestroyOwnWindow(HWND window)
{
    const FrameworkMark mark(FrameworkMark::Destroying, window);
    return DestroyWindow(window);
}
