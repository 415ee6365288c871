// The attach/detach entry of zorvik.dll. The runtime's own start-up runs
// first (it calls DllMain once the module's static objects are built), so the
// framework's entry sees a ready runtime.
#include "framework/framework_state.h"
#include "framework/runtime_release.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    const BOOL result = FrameworkDllEntry(instance, reason, reserved);
    ReleaseRuntimeReserve(reason, reserved);
    return result;
}
