// The windows a screensaver draws in: the full-screen saver window and
// previews inside a given window, with the creation record each receives.
#pragma once

#include "framework/zorvik.h"

constexpr char kSaverClassName[] = "QoScreenSaverClass";     // the main entry's class
constexpr char kDummyClassName[] = "DummyScreenSaverClass";  // the other entries' class
constexpr char kSaverWindowName[] = "SaverWindow";
constexpr char kPreviewWindowName[] = "SaverPreview";

// A window's creation record from its request to its WM_CREATE. A record
// that no window took (the creation failed, or a client made its window
// otherwise) is freed when the request ends.
class PendingCreateParams {
public:
    explicit PendingCreateParams(LONG kind);
    ~PendingCreateParams();
    PendingCreateParams(const PendingCreateParams&) = delete;
    PendingCreateParams& operator=(const PendingCreateParams&) = delete;

    // Null when no memory was left.
    SaverCreateParams* Get() const { return params_; }

private:
    SaverCreateParams* params_;
};

// DefSaverProc's share at WM_CREATE: frees the record when it is one the
// framework made and has not freed yet; anything else is left alone.
void ClaimCreateParams(void* param);

// Where the full-screen saver window goes, and its styles.
struct SaverShape {
    int x;
    int y;
    int width;
    int height;
    DWORD exStyle;
    DWORD style;
};
// The desk as the system measures it: the virtual screen, which holds every
// monitor, and the primary monitor's size (the primary starts at 0, 0).
struct DeskMetrics {
    int left;
    int top;
    int width;
    int height;
    int primaryWidth;
    int primaryHeight;
};
// The saver window covers every monitor, so that nothing on any of them
// stays readable and input anywhere reaches it; the debug window is a sixth
// of the primary monitor, at its origin.
SaverShape SaverWindowShape(const DeskMetrics& desk, bool debugWindow);
DeskMetrics CurrentDesk();

// The rectangle a full-screen saver window of this thread was made with
// (where it is put back when another program moves it); false for any other
// window.
bool MadeSaverRect(HWND window, RECT& rect);

// How an entry has a window made from the creation structure of a request:
// by the system, or by asking the client or host first. Answers the window.
using WindowMaker = HWND (*)(LONG kind, CREATESTRUCTA& create);
// The system's way: CreateWindowEx with the structure's fields.
HWND CreateFromStruct(LONG kind, CREATESTRUCTA& create);

// One window request with its own creation record: the full-screen saver
// window, or a preview inside `parent` (its outer size, at the origin of its
// client area), of class `className`. Null when no window was made.
HWND MakeSaverWith(const char* className, WindowMaker make);
HWND MakePreviewWith(HWND parent, LONG inDialog, const char* className, WindowMaker make);

// Registers a class of saver windows; only a process's first registration
// of a name takes effect, later ones fail quietly.
void RegisterSaverClass(const char* className, WNDPROC procedure, HINSTANCE instance, int stockBrush);

// The main entry's window callbacks.
HWND MainMakePreview(HWND parent, LONG inDialog);
HWND MainMakeSaver();
