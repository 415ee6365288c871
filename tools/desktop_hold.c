/* desktop-hold: keeps a Wine test bed's desktop open. Wine ends the
   desktop's process a moment after the last program on it ends, and the
   next program then starts it anew: a second natively, several under
   emulation, for every test. The bed starts this program once; it takes
   its place on the desktop and waits until the bed's server ends it. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    (void)instance;
    (void)previous;
    (void)commandLine;
    (void)show;
    GetDesktopWindow();
    Sleep(INFINITE);
    return 0;
}
