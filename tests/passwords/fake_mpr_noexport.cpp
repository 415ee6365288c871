// An MPR.DLL without the change-password function.
#include <windows.h>

extern "C" DWORD WINAPI FakeMprWithoutChange()
{
    return NO_ERROR;
}
