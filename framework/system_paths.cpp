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
