// Paths the platform hands out into fixed buffers.
#pragma once

#include <windows.h>

#include <string>

// The full path of `module`'s file (null: the program), read into a buffer
// of `size` characters; empty when it does not fit.
std::string ModuleFileName(HMODULE module, DWORD size);

// What a directory call such as GetWindowsDirectoryA gives into a buffer of
// `size` characters; empty when it fails or does not fit.
std::string DirectoryFrom(UINT(WINAPI* call)(LPSTR, UINT), UINT size);

// Makes the process safe from wherever it was started: the working folder
// becomes the system folder, and libraries are loaded from the program's own
// folder and the system's only, never from the working folder or the PATH.
// So a file planted where the user happened to be is never started (the
// platform starts helpers such as the help viewer by their bare names) nor
// loaded. Called first thing by each program; arguments naming files are
// resolved before.
void SettleProcess();
