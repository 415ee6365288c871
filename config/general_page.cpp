// placeholder
#include "config/general_page.h"

INT_PTR CALLBACK GeneralDlgProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}
