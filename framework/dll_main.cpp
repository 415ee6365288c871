// The attach/detach entry of zorvik.dll. The runtime's own start-up runs
// first (it calls DllMain once the module's static objects are built), so the
// framework's entry sees a ready runtime.
#include "framework/framework_state.h"

// The C++ runtime linked into this module keeps a reserve for exceptions
// (about 73 KiB on the heap) that nothing frees; this is its release hook.
namespace __gnu_cxx {
void __freeres() noexcept;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    const BOOL result = FrameworkDllEntry(instance, reason, reserved);
    // Freed by FreeLibrary (not at the process's end): the process lives on,
    // and each load and free of the library would leave one reserve behind.
    if (reason == DLL_PROCESS_DETACH && !reserved)
        __gnu_cxx::__freeres();
    return result;
}
