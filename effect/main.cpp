// Program entry: the trail demo first, on every start, then the screensaver.
#include "demo_loop.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    if (!RunTrailDemo())
        return 0;  // the effect window could not be opened: no saver mode runs

    // Hand-over point: the screensaver framework takes the command line from
    // here once it exists; until then the program ends after the demo.
    return 0;
}
