#include "config/help.h"

#include "framework/diagnostics.h"
#include "framework/framework_state.h"
#include "framework/zorvik.h"
#include "resources/zorvik_res.h"

BOOL(WINAPI* HelpEngine)(HWND, LPCSTR, UINT, ULONG_PTR) = WinHelpA;

namespace {

constexpr int kNameSize = 100;  // 99 characters and the terminator

// The usual search for a bare file name; nothing is loaded.
bool FileCanBeFound(const char* name)
{
    char found[MAX_PATH];
    const DWORD length = SearchPathA(nullptr, name, nullptr, MAX_PATH, found, nullptr);
    return length > 0 && length < MAX_PATH;
}

}  // namespace

std::string HelpFileFor(bool untested)
{
    auto name = LoadedString<kNameSize>(Framework().clientInstance, IDS_HELP_FILE);
    if (!name)
        name = FrameworkString<kNameSize>(IDS_HELP_FILE);
    if (!untested && (!name || !FileCanBeFound(name.Text())))
        name = FrameworkString<kNameSize>(IDS_SYSTEM_HELP_FILE);
    return name ? name.Text() : std::string();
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
