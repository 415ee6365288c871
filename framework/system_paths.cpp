#include "framework/system_paths.h"

#include <vector>

std::string ModuleFileName(HMODULE module, DWORD size)
{
    std::vector<char> path(size, '\0');
    const DWORD length = GetModuleFileNameA(module, path.data(), size);
    // A path cut to the buffer fills it (and older systems leave it unterminated).
    return length > 0 && length < size ? std::string(path.data(), length) : std::string();
}

std::string DirectoryFrom(UINT(WINAPI* call)(LPSTR, UINT), UINT size)
{
    std::vector<char> path(size, '\0');
    const UINT length = call(path.data(), size);
    return length > 0 && length < size ? std::string(path.data(), length) : std::string();
}

void SettleProcess()
{
    const std::string system = DirectoryFrom(GetSystemDirectoryA, MAX_PATH);
    if (!system.empty())
        SetCurrentDirectoryA(system.c_str());
    // Looked up: systems without the call (before its update) keep the
    // usual order, where the working folder is now the system's.
    using SetDirectoriesProc = BOOL(WINAPI*)(DWORD);
    constexpr DWORD kDefaultDirectories = 0x00001000;  // LOAD_LIBRARY_SEARCH_DEFAULT_DIRS
    if (HMODULE kernel = GetModuleHandleA("kernel32.dll")) {
        const auto setDirectories = reinterpret_cast<SetDirectoriesProc>(
            reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
        if (setDirectories)
            setDirectories(kDefaultDirectories);
    }
    SetDllDirectoryA("");  // the working folder leaves the search of older systems too
}
