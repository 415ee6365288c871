// The main execute entry: the client hands in its saver window procedure,
// and the framework runs the mode the command line asks for.
#include "config/about.h"
#include "config/config_dialog.h"
#include "framework/framework_state.h"
#include "framework/run_core.h"
#include "framework/saver_windows.h"
#include "resources/zorvik_res.h"
#include "saver/passwords.h"

extern "C" LONG WINAPI ScrMain(HINSTANCE instance, WNDPROC saverProc, DLGPROC configPageProc, SCRINITPROC initProc,
                               LONG)
{
    EnsureStarted();
    if (Framework().modesRunning)
        return 2;
    UseClientAbout = FindResourceA(instance, MAKEINTRESOURCEA(IDD_CLIENT_ABOUT), RT_DIALOG) ? 1 : 0;
    ClientConfigDlgProc = configPageProc;
    // Before the run, so that the client may still install its preferences.
    if (initProc)
        initProc(instance);

    // A class left from an earlier run of the process stays in force.
    RegisterSaverClass(kSaverClassName, saverProc, instance, NULL_BRUSH);
    return ScrRunModes(instance,
                       {MainMakePreview, MainMakeSaver, MainExecuteUserDialog, MainShowAbout, DoChangePwDialog});
}
