// A stand-in for the system's PASSWORD.CPL for whole runs of the program: it
// leaves a note beside the program that it was asked, for which window and
// whether on that window's thread, and lets the user through.
#include "road_components.h"

#include <windows.h>

#include <cstdio>
#include <string>

extern "C" BOOL WINAPI VerifyScreenSavePwd(HWND saver)
{
    char program[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
    std::string path(program, length);
    path.erase(path.find_last_of('\\') + 1);
    path += ROAD_VERIFY_NOTE;

    const bool sameThread = GetWindowThreadProcessId(saver, nullptr) == GetCurrentThreadId();
    char note[64] = {};
    const int size = std::snprintf(note, sizeof note, "%llx %d",
                                   static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(saver)),
                                   sameThread ? 1 : 0);
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, note, static_cast<DWORD>(size), &written, nullptr);
        CloseHandle(file);
    }
    return TRUE;
}
