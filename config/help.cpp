#include "config/help.h"

#include "framework/diagnostics.h"
#include "framework/framework_state.h"
#include "framework/system_paths.h"
#include "framework/zorvik.h"
#include "resources/zorvik_res.h"

BOOL(WINAPI* HelpEngine)(HWND, LPCSTR, UINT, ULONG_PTR) = WinHelpA;

namespace {

constexpr int kNameSize = 100;  // 99 characters and the terminator

bool IsFile(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The full path of a help file where the help engine looks for one (the
// client's folder, the Windows directory and its Help folder, the system
// directory), or empty when it is in none of them. Never the working folder
// or the PATH: help for a file that is not there would only start a viewer
// that says so.
std::string FoundHelpFile(const char* name)
{
    const std::string given = name;
    if (given.find('\\') != std::string::npos || given.find(':') != std::string::npos)
        return IsFile(given) ? given : std::string();
    const std::string windows = DirectoryFrom(GetWindowsDirectoryA, MAX_PATH);
    const std::string folders[] = {FolderOf(ModuleFileName(Framework().clientInstance, MAX_PATH)), windows,
                                   windows.empty() ? std::string() : windows + "\\Help",
                                   DirectoryFrom(GetSystemDirectoryA, MAX_PATH)};
    for (const std::string& folder : folders) {
        if (folder.empty())
            continue;
        std::string path = folder;
        if (path.back() != '\\')
            path += '\\';
        path += given;
        if (IsFile(path))
            return path;
    }
    return std::string();
}

}  // namespace

std::string HelpFileFor(bool untested)
{
    auto name = LoadedString<kNameSize>(Framework().clientInstance, IDS_HELP_FILE);
    if (!name)
        name = FrameworkString<kNameSize>(IDS_HELP_FILE);
    std::string found = name ? FoundHelpFile(name.Text()) : std::string();
    if (found.empty() && !untested) {
        const auto system = FrameworkString<kNameSize>(IDS_SYSTEM_HELP_FILE);
        if (system)
            found = FoundHelpFile(system.Text());
    }
    return found;
}

void RequestHelp(HWND window, const std::string& file, UINT command, const DWORD* table)
{
    if (file.empty())
        return;
    HelpEngine(window, file.c_str(), command, reinterpret_cast<ULONG_PTR>(table));
}

void WINAPI ScrHelp(HWND window, UINT command, DWORD context)
{
    EnsureStarted();
    DebugLog("Zorvik: calling ScrHelp");
    const DWORD table[] = {static_cast<DWORD>(GetWindowLongPtrA(window, GWLP_ID)), context, 0, 0};
    RequestHelp(window, HelpFileFor(context == IDH_ACTIVE_CONFIG), command, table);
}
