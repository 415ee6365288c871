#include "framework/framework_state.h"

#include "config/monitor_lifetime.h"
#include "framework/diagnostics.h"
#include "framework/prefs.h"
#include "framework/system_paths.h"
#include "resources/zorvik_res.h"

#include <algorithm>

namespace {

FrameworkState g_framework;

constexpr char kLibraryFileName[] = "zorvik.dll";
constexpr DWORD kPathBufferSize = 400;  // 399 characters and the terminator

// The library must sit in the Windows directory. Only in DLL mode is a
// mismatch shown, and it then fails the start-up: false.
bool CheckInstallDirectory()
{
    // A path that does not fit is compared as empty, so it never matches.
    const std::string expected =
        MisplacedLibraryPath(ModuleFileName(g_framework.resourceInstance, kPathBufferSize).c_str(),
                             DirectoryFrom(GetWindowsDirectoryA, kPathBufferSize).c_str());
    if (expected.empty() || !g_framework.dllMode)
        return true;
    const auto intro = FrameworkString<2000>(IDS_WRONG_INSTALL_DIR);
    std::string message = intro ? intro.Text() : "Wrong install directory. Put it in the windows directory";
    message += "\r\n";
    message += expected;
    MessageBoxA(nullptr, message.c_str(), "Zorvik", MB_OK);
    return false;
}

// Upper or lower case in place; false when the conversion did not take the whole text.
bool ConvertCase(std::string& text, DWORD(WINAPI* convert)(LPSTR, DWORD))
{
    const auto length = static_cast<DWORD>(text.size());
    return convert(text.data(), length) == length;
}

}  // namespace

FrameworkState& Framework()
{
    return g_framework;
}

std::string MisplacedLibraryPath(const char* modulePath, const char* windowsDirectory)
{
    std::string actual = modulePath;
    std::string expected = windowsDirectory;
    if (expected.empty() || expected.back() != '\\')
        expected += '\\';
    expected += kLibraryFileName;
    // The drive letter and its colon take no part in the comparison.
    for (std::string* text : {&actual, &expected})
        text->replace(0, std::min<size_t>(2, text->size()), std::min<size_t>(2, text->size()), ' ');
    if (!ConvertCase(actual, CharUpperBuffA) || !ConvertCase(expected, CharUpperBuffA))
        return {};
    if (actual == expected)
        return {};
    ConvertCase(expected, CharLowerBuffA);
    return expected;
}

void EnsureStarted()
{
    if (g_framework.frameworkStarted || g_framework.dllMode || g_framework.resourceInstance)
        return;
    g_framework.resourceInstance = GetModuleHandleA(nullptr);
    StartFramework();
}

bool StartFramework()
{
    g_framework.frameworkStarted = true;
    if (!CheckInstallDirectory())
        return false;
    ResetMonitorWarnings();
    ApplyPrefDefaults();
    LoadMonitorResources(g_framework.resourceInstance);
    return RegisterMonitorClasses() != FALSE;
}

bool CloseFramework()
{
    DebugLog("Zorvik: closing process...");
    if (!g_framework.frameworkStarted) {
        DebugLog("nothing to close!");
        return true;
    }
    FreeMonitorResources();
    g_framework.frameworkStarted = false;
    return UnregisterMonitorClasses() != FALSE;
}

void CloseFrameworkIfStarted()
{
    if (g_framework.frameworkStarted)
        CloseFramework();
}

extern "C" BOOL WINAPI FrameworkDllEntry(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    g_framework.dllMode = true;
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        g_framework.resourceInstance = instance;
        return StartFramework();
    case DLL_PROCESS_DETACH:
        // The process is ending: menus, bitmaps and classes go with it, and
        // window or graphics calls under the loader lock could hang it.
        if (reserved)
            return TRUE;
        return CloseFramework();
    default:
        return FALSE;
    }
}

void CheckFrameworkResources()
{
    HANDLE icon = LoadImageA(g_framework.resourceInstance, MAKEINTRESOURCEA(IDI_FRAMEWORK), IMAGE_ICON, 0, 0, 0);
    if (icon) {
        DestroyIcon(static_cast<HICON>(icon));
        return;
    }
    MessageBoxA(nullptr, "You _MUST_ include the Zorvik resources (zorvik.res)", "Zorvik", MB_OK);
}
