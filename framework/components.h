// The platform's optional components (password module, change-password
// router, System Agent, hot-corner library), loaded by file name for one call.
#pragma once

#include "framework/owned.h"

#include <windows.h>

// Loads `fileName` from the program's directory, the system directory or
// the Windows directory, in that order; null when none holds it. Never from
// the current directory (nor the PATH): a file planted where the saver
// happens to be started is not loaded in a component's place.
OwnedLibrary LoadSystemComponent(const char* fileName);

// The same, telling a component that is not there at all from one whose
// file is there but would not load (locked, damaged, of the other width).
struct ComponentLoad {
    OwnedLibrary library;
    bool found = false;  // a file of that name is in one of the directories
};
ComponentLoad LoadSystemComponentChecked(const char* fileName);

// The export `name` of `library` as a function of type Fn, or null.
template <typename Fn>
Fn LookUpExport(const OwnedLibrary& library, const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library.Get(), name)));
}
