/*
 * Hands out the single saver window state that the whole process shares.
 */
#include "saver/saver_window_state.h"

SaverWindowState& SaverWindow()
{
    // Built on the first call; every later call returns this same object.
    static SaverWindowState state;
    return state;
}
