// The five operations a run needs whose form depends on how the client
// entered the framework. Each execute entry fills the table at the start of
// its run; it stays filled after the run.
#pragma once

#include <windows.h>
#include <prsht.h>

struct ModeCallbacks {
    // A preview inside `parent`; inDialog is 1 from CreatePreview, 0 from the
    // preview mode. Null on failure.
    HWND (*MakePreview)(HWND parent, LONG inDialog) = nullptr;
    // The full-screen saver window, or null.
    HWND (*MakeSaver)() = nullptr;
    // Runs the property sheet that the hidden configuration host prepared;
    // the answer becomes the host's end code.
    INT_PTR (*ExecuteUserDialog)(HWND host, PROPSHEETHEADERA* header) = nullptr;
    // The About box over `owner`.
    INT_PTR (*ShowAbout)(HWND owner) = nullptr;
    // The password change; the answer is the run's result.
    int (*ChangePassword)(HWND parent) = nullptr;
};

// The table of the current (or last) run. Empty slots are null until a run
// fills them; callers outside a run test before they call.
ModeCallbacks& Callbacks();
