// For the project's DLLs that are loaded and freed again and again (the
// framework's zorvik.dll, the hot-corner library Hovlen.dll): the C++ runtime
// linked into each keeps a reserve for exceptions (about 73 KiB on the heap)
// that nothing frees, so every load and free would leave one behind.
#pragma once

#include <windows.h>

namespace __gnu_cxx {
void __freeres() noexcept;
}

// Called last by a DLL's entry: on a detach by FreeLibrary (not at the
// process's end, whose memory goes anyway) the reserve is given back.
inline void ReleaseRuntimeReserve(DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_DETACH && !reserved)
        __gnu_cxx::__freeres();
}
