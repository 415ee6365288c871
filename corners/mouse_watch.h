// The agent's ears: a low-level mouse hook on a thread of its own, which
// tells the agent's window that the mouse moved. Measured, a hook costs
// nothing while the pointer rests, where a poll wakes ten times a second;
// and on its own thread it goes on hearing while the agent's thread sits in
// a menu or a dialog.
#pragma once

#include "framework/owned.h"

#include <windows.h>

namespace corners {

class MouseWatch {
public:
    MouseWatch() = default;
    ~MouseWatch() { Stop(); }
    MouseWatch(const MouseWatch&) = delete;
    MouseWatch& operator=(const MouseWatch&) = delete;

    // Starts the thread and its hook; from then on each move posts `message`
    // to `window`, at most one at a time. False when no hook could be set
    // (the agent then looks on a timer).
    bool Start(HWND window, UINT message);
    void Stop();
    // The agent took the posted message: the next move may post another.
    void Heard();

private:
    OwnedHandle thread_;
    DWORD threadId_ = 0;
};

}  // namespace corners
