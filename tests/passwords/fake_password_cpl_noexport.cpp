// A PASSWORD.CPL without the verification function: a component of another
// kind under the same name.
#include <windows.h>

extern "C" BOOL WINAPI OtherControlPanelEntry()
{
    return TRUE;
}
