// The framework's module state, its start-up and tear-down, and the check
// that its resources are linked in.
#pragma once

#include "framework/loaded_string.h"

#include <windows.h>

#include <string>

struct FrameworkState {
    HINSTANCE resourceInstance = nullptr;  // where the framework's own resources come from
    HINSTANCE clientInstance = nullptr;    // the client program, stored by the run core
    bool frameworkStarted = false;
    bool modesRunning = false;   // a mode runs: preferences and entries refuse to work
    bool prefsDefaulted = false;
    bool dllMode = false;        // started by FrameworkDllEntry as a library of its own
};

FrameworkState& Framework();

// Called first by every public operation: starts the framework at most once
// per process (never in DLL mode).
void EnsureStarted();
bool StartFramework();
bool CloseFramework();
// The run core's tear-down at the end of every run.
void CloseFrameworkIfStarted();
// The attach/detach entry of the framework built as a library module.
extern "C" BOOL WINAPI FrameworkDllEntry(HINSTANCE instance, DWORD reason, LPVOID reserved);

// Shows a box when the framework's resources are missing from its resource module.
void CheckFrameworkResources();

// The install-directory rule: empty when `modulePath` is "zorvik.dll" in
// `windowsDirectory` (drive letters and case aside) or when the texts cannot
// be compared; otherwise the expected path as the message shows it, lower
// case, with two spaces in place of the drive.
std::string MisplacedLibraryPath(const char* modulePath, const char* windowsDirectory);

// A string of the framework's own table (from the resource module).
template <int N>
LoadedString<N> FrameworkString(UINT id)
{
    return LoadedString<N>(Framework().resourceInstance, id);
}
