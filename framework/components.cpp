/*
 * Loads an optional component by file name from the program's own directory, then the system
 * directory, then the Windows directory. Each candidate path is checked for an existing file
 * before loading, so `found` tells a missing component from one that is present but will not load;
 * the first file that loads ends the search.
 */
#include "framework/components.h"

#include "framework/system_paths.h"

#include <string>

namespace {

constexpr UINT kPathSize = MAX_PATH;

std::string ProgramDirectory()
{
    const std::string program = ModuleFileName(nullptr, kPathSize);
    const size_t lastSlash = program.find_last_of('\\');
    // A module path with no backslash gives an empty directory, which the loop skips.
    return lastSlash == std::string::npos ? std::string() : program.substr(0, lastSlash);
}

bool IsFile(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

OwnedLibrary LoadSystemComponent(const char* fileName)
{
    return LoadSystemComponentChecked(fileName).library;
}

ComponentLoad LoadSystemComponentChecked(const char* fileName)
{
    ComponentLoad load;
    for (const std::string& directory : {ProgramDirectory(), DirectoryFrom(GetSystemDirectoryA, kPathSize),
                                         DirectoryFrom(GetWindowsDirectoryA, kPathSize)}) {
        if (directory.empty())
            continue;
        std::string path = directory;
        // A root such as "C:\" already ends in a separator, so none is added.
        if (path.back() != '\\')
            path += '\\';
        path += fileName;
        if (!IsFile(path))
            continue;
        load.found = true;
        // A file that fails to load still sets `found`, and the search goes on to the next
        // directory.
        if (HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) {
            load.library = OwnedLibrary(module);
            break;
        }
    }
    return load;
}
