#include "framework/components.h"

#include <cstring>
#include <string>

namespace {

constexpr UINT kPathSize = MAX_PATH;

std::string ProgramDirectory()
{
    char path[kPathSize] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, kPathSize);
    if (length == 0 || length >= kPathSize)
        return {};
    char* lastSlash = std::strrchr(path, '\\');
    if (!lastSlash)
        return {};
    *lastSlash = '\0';
    return path;
}

std::string FromCall(UINT(WINAPI* directory)(LPSTR, UINT))
{
    char path[kPathSize] = {};
    const UINT length = directory(path, kPathSize);
    return length > 0 && length < kPathSize ? path : std::string();
}

bool IsFile(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

OwnedLibrary LoadSystemComponent(const char* fileName)
{
    if (std::strpbrk(fileName, "\\/:"))
        return OwnedLibrary(LoadLibraryExA(fileName, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    for (const std::string& directory :
         {ProgramDirectory(), FromCall(GetSystemDirectoryA), FromCall(GetWindowsDirectoryA)}) {
        if (directory.empty())
            continue;
        std::string path = directory;
        if (path.back() != '\\')
            path += '\\';
        path += fileName;
        if (!IsFile(path))
            continue;
        if (HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH))
            return OwnedLibrary(module);
    }
    return OwnedLibrary();
}
