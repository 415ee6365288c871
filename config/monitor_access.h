// The monitor control as a screen reader sees it (Microsoft Active
// Accessibility): a grouping named after its label, with the four corners
// as menu buttons whose values are their actions. Plain COM, on the
// control's own thread.
#pragma once

#include <windows.h>

class MonitorAccessible;

// The accessible object that one control hands out, and its hold on the
// COM apartment of the control's thread. Made at the first request; let go
// when the control is destroyed. A client that still holds the object then
// hears that it is no longer connected.
class MonitorAccess {
public:
    MonitorAccess() = default;
    MonitorAccess(const MonitorAccess&) = delete;
    MonitorAccess& operator=(const MonitorAccess&) = delete;

    // The answer to WM_GETOBJECT for the client area, or 0 when no object
    // can be handed out (a thread in the multithreaded apartment, no
    // memory): the default procedure's standard object serves then.
    LRESULT Answer(HWND window, WPARAM wParam);
    // Disconnects the object from its clients, lets it go and leaves the
    // apartment. Only on the control's thread, never from a thread's or
    // process's end.
    void Release();

private:
    MonitorAccessible* object_ = nullptr;
    bool inApartment_ = false;
};

// {618736E0-3C3D-11CF-810C-00AA00389B71}, spelled out: mingw-w64's oleacc
// import library gives IID_IAccessible as the bytes of an import thunk.
extern const GUID kAccessibleInterface;
