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
