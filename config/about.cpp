#include "config/about.h"

#include "config/version_text.h"
#include "framework/framework_state.h"
#include "framework/owned.h"
#include "framework/system_paths.h"
#include "resources/zorvik_res.h"

#include <cstring>
#include <string>

LONG UseClientAbout = 0;

namespace {

// The version of the framework when it is linked into a program.
constexpr char kLinkedVersion[] = "1.5s";
constexpr int kVersionSize = 50;       // 49 characters and the terminator
constexpr int kGroupTextSize = 100;    // 99 characters and the terminator
constexpr DWORD kPathBufferSize = 400;  // 399 characters and the terminator

// The "FileVersion" of the framework's own module file, from its version
// resource in the first language it lists.
int LibraryFileVersion(char* buffer, int maxLength)
{
    const std::string path = ModuleFileName(Framework().resourceInstance, kPathBufferSize);
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &unused);
    if (size == 0)
        return 0;
    const OwnedLocal info(LocalAlloc(LMEM_FIXED, size));
    if (!info || !GetFileVersionInfoA(path.c_str(), 0, size, info.Get()))
        return 0;

    void* translation = nullptr;
    UINT translationSize = 0;
    if (!VerQueryValueA(info.Get(), "\\VarFileInfo\\Translation", &translation, &translationSize))
        return 0;
    const auto query = FileVersionQuery(translation, translationSize);
    if (!query)
        return 0;

    void* value = nullptr;
    UINT valueSize = 0;
    if (!VerQueryValueA(info.Get(), query->c_str(), &value, &valueSize) || !value)
        return 0;
    const char* version = static_cast<const char*>(value);
    if (!buffer)
        return static_cast<int>(std::strlen(version)) + 1;  // room for the terminator
    return CopyVersion(version, buffer, maxLength);
}

// Appends " v" and the version to the text of control 10, when there is both.
void ShowVersion(HWND dialog)
{
    char version[kVersionSize] = {};
    const HWND group = GetDlgItem(dialog, IDC_ABOUT_VERSION);
    if (GetVersionText(version, kVersionSize) <= 0 || !group)
        return;
    char text[kGroupTextSize] = {};
    GetWindowTextA(group, text, kGroupTextSize);
    const std::string shown = std::string(text) + " v" + version;
    SetWindowTextA(group, shown.c_str());
}

}  // namespace

INT_PTR MainShowAbout(HWND owner)
{
    if (UseClientAbout)
        return DialogBoxParamA(Framework().clientInstance, MAKEINTRESOURCEA(IDD_CLIENT_ABOUT), owner, AboutDlgProc, 0);
    return ShowFrameworkAbout(owner);
}

INT_PTR ShowFrameworkAbout(HWND owner)
{
    // The template's icon control loads icon 199 from the dialog's module,
    // before the dialog procedure runs: the resource module must be known.
    EnsureStarted();
    return DialogBoxParamA(Framework().resourceInstance, MAKEINTRESOURCEA(IDD_ABOUT), owner, AboutDlgProc, 0);
}

INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        ShowVersion(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

int GetVersionText(char* buffer, int maxLength)
{
    EnsureStarted();
    if (Framework().dllMode)
        return LibraryFileVersion(buffer, maxLength);
    if (!buffer)
        return static_cast<int>(std::strlen(kLinkedVersion));
    return CopyVersion(kLinkedVersion, buffer, maxLength);
}
