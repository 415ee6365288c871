/*
 * Keeps the process's one preference record, gives it its defaults once, and lets the client read
 * a heap copy or replace the settable fields before a run. ScrCopyPrefs and ScrSetPrefs both start
 * the framework first. Setting is refused while modes run, and the record passed in is deleted
 * after its fields are copied.
 */
#include "framework/prefs.h"

#include "framework/diagnostics.h"
#include "framework/framework_state.h"

#include <new>

namespace {

SaverPrefs g_prefs;

constexpr char kPrefsErrorCaption[] = "Prefs error";

// Both arrays hold 256 bytes, so even a source with no terminator yields a terminated copy.
void CopyText(char (&to)[256], const char (&from)[256])
{
    lstrcpynA(to, from, 256);  // at most 255 characters and the terminator
}

// Each error goes both to the debug log and to a debug message box with no owner.
void PrefsError(const char* text)
{
    DebugLog(text);
    DebugMessageBox(nullptr, text, kPrefsErrorCaption);
}

}  // namespace

SaverPrefs& CurrentPrefs()
{
    return g_prefs;
}

void ApplyPrefDefaults()
{
    FrameworkState& framework = Framework();
    // A later call keeps whatever ScrSetPrefs has stored since the first.
    if (framework.prefsDefaulted)
        return;
    // Every field is zeroed first; only these two flags start at 1.
    g_prefs = SaverPrefs{};
    g_prefs.offerMuteSound = 1;
    g_prefs.passwordBeforeActiveConfig = 1;
    framework.prefsDefaulted = true;
}

extern "C" SaverPrefs* WINAPI ScrCopyPrefs()
{
    EnsureStarted();
    ApplyPrefDefaults();
    // The copy belongs to the caller, who may hand it back to ScrSetPrefs, which deletes it; null
    // when memory runs out.
    auto* copy = new (std::nothrow) SaverPrefs(g_prefs);
    if (!copy)
        return nullptr;
    copy->size = sizeof(SaverPrefs);  // the texts are kept terminated within 255 characters
    return copy;
}

extern "C" void WINAPI ScrSetPrefs(SaverPrefs* prefs)
{
    EnsureStarted();
    // Changes during a run are refused, so the running modes keep reading the values they started
    // with.
    if (Framework().modesRunning) {
        PrefsError("You are not allowed to set prefs while screensaver is running");
        return;
    }
    if (!prefs) {
        PrefsError("ScrSetPrefs called with NULL preferences");
        return;
    }
    // In this order: the warning below already follows the new debug setting.
    g_prefs.allowActiveConfig = prefs->allowActiveConfig;
    g_prefs.offerMuteSound = prefs->offerMuteSound;
    g_prefs.noAboutMenu = prefs->noAboutMenu;
    g_prefs.prefsCallback = prefs->prefsCallback;
    g_prefs.noTimers = prefs->noTimers;
    g_prefs.debugWindow = prefs->debugWindow;
    g_prefs.debug = prefs->debug;
    CopyText(g_prefs.text1, prefs->text1);
    CopyText(g_prefs.text2, prefs->text2);
    g_prefs.alwaysPassword = prefs->alwaysPassword;
    g_prefs.neverPassword = prefs->neverPassword;
    g_prefs.passwordBeforeActiveConfig = prefs->passwordBeforeActiveConfig;
    if (g_prefs.alwaysPassword && g_prefs.neverPassword)
        PrefsError("You have set always-require-password AND never-require-password, which is silly!");
    // The record must come from new, as ScrCopyPrefs makes it; a refused call returns before this
    // line and leaves it with the caller.
    delete prefs;
}
