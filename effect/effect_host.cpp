/*
 * Creates and tears down the one window the trail effect draws in, and keeps its state in a single
 * module-level record shared with the window procedure and the demo loop. OpenEffectWindow works
 * in a fixed order: register the class, optionally change the display mode, create the window,
 * take its device context, choose and set a pixel format, create and bind a GL context, set the
 * projection and initialise the trails. Any failure once the window exists goes through FailOpen,
 * which calls CloseEffectWindow, so closing must cope with any subset of handles being set. The
 * handle and context calls go through a replaceable table so tests can make single steps fail.
 */
#include "effect_host.h"

#include "effect_platform.h"
#include "trails.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstddef>

namespace {

EffectHostState g_host;

constexpr char kClassName[] = "OpenGL";
constexpr char kErrorCaption[] = "ERROR";
constexpr char kShutdownCaption[] = "SHUTDOWN ERROR";
constexpr char kModeQuestionCaption[] = "Zelk GL";
constexpr char kModeQuestion[] =
    "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode Instead?";

constexpr double kFieldOfViewDeg = 45.0;
constexpr float kNearPlane = 0.1f;  // widened from float on purpose
constexpr double kFarPlane = 100.0;
constexpr int kDepthBits = 16;

// The display-mode record is passed in its older, shorter form.
constexpr WORD kDevModeSize = offsetof(DEVMODEA, dmPanningWidth);
static_assert(kDevModeSize == 148);
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40);

EffectPlatform g_calls = RealEffectCalls();

// The result is only a request: ChoosePixelFormat returns the index of the closest format the
// device offers, which may have other depths.
PIXELFORMATDESCRIPTOR PixelFormatRequest(int bits)
{
    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof(pfd);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = static_cast<BYTE>(bits);
    pfd.cDepthBits = kDepthBits;
    pfd.iLayerType = PFD_MAIN_PLANE;
    return pfd;
}

DEVMODEA DisplayModeRequest(int width, int height, int bits)
{
    DEVMODEA mode = {};
    mode.dmSize = kDevModeSize;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    mode.dmBitsPerPel = static_cast<DWORD>(bits);
    return mode;
}

void ShutdownError(const char* text)
{
    MessageBoxA(nullptr, text, kShutdownCaption, MB_OK | MB_ICONINFORMATION);
}

// A failure after the window exists: undo everything first, then tell.
bool FailOpen(const char* text)
{
    // Closing first restores the display mode and cursor, so the box appears on the normal desktop
    // instead of over the changed mode.
    CloseEffectWindow();
    MessageBoxA(nullptr, text, kErrorCaption, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

bool RegisterEffectClass(HINSTANCE instance)
{
    WNDCLASSA wc = {};
    // CS_OWNDC gives each window a private device context, so the one taken at open keeps its
    // pixel format until it is released.
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    wc.lpfnWndProc = EffectWindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(nullptr, IDI_WINLOGO);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    return RegisterClassA(&wc) != 0;
}

// Switches to the requested mode, or asks to go on in a window. False when
// the user declines and the program is to close.
bool EnterFullScreen(int width, int height, int bits)
{
    DEVMODEA mode = DisplayModeRequest(width, height, bits);
    if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL) {
        // The cursor is hidden only after a successful switch; CloseEffectWindow shows it again
        // while fullScreen stays set.
        ShowCursor(FALSE);
        return true;
    }
    if (MessageBoxA(nullptr, kModeQuestion, kModeQuestionCaption, MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
        // Clearing the flag gives the window an overlapped frame and keeps CloseEffectWindow from
        // resetting a mode that never changed.
        g_host.fullScreen = false;
        return true;
    }
    MessageBoxA(nullptr, "Program Will Now Close.", kErrorCaption, MB_OK | MB_ICONSTOP);
    return false;
}

}  // namespace

EffectPlatform RealEffectCalls()
{
    return {::GetDC,        ::ReleaseDC,    ::ChoosePixelFormat, ::SetPixelFormat, ::wglCreateContext,
            ::wglMakeCurrent, ::wglDeleteContext, ::DestroyWindow, ::SwapBuffers, InitTrails};
}

EffectPlatform& EffectCalls()
{
    return g_calls;
}

EffectHostState& EffectHost()
{
    return g_host;
}

void ResizeEffectView(int width, int height)
{
    // A height of zero would divide by zero in the aspect ratio; 800 x 0 is set up as 800 x 1.
    if (height == 0)
        height = 1;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(kFieldOfViewDeg, static_cast<double>(width) / static_cast<double>(height), kNearPlane,
                   kFarPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

bool OpenEffectWindow(const char* title, int width, int height, int bits, bool fullScreen)
{
    g_host.fullScreen = fullScreen;
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!RegisterEffectClass(instance)) {
        MessageBoxA(nullptr, "Failed To Register The Window Class.", kErrorCaption, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (g_host.fullScreen && !EnterFullScreen(width, height, bits))
        return false;

    DWORD exStyle = WS_EX_APPWINDOW;
    DWORD style = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    if (g_host.fullScreen) {
        style |= WS_POPUP;
    } else {
        exStyle |= WS_EX_WINDOWEDGE;
        style |= WS_OVERLAPPEDWINDOW;
    }
    g_host.window =
        CreateWindowExA(exStyle, kClassName, title, style, 0, 0, width, height, nullptr, nullptr, instance, nullptr);
    if (!g_host.window)
        return FailOpen("Window Creation Error.");

    g_host.deviceContext = g_calls.getDC(g_host.window);
    if (!g_host.deviceContext)
        return FailOpen("Can't Create A GL Device Context.");

    const PIXELFORMATDESCRIPTOR pfd = PixelFormatRequest(bits);
    const int format = g_calls.choosePixelFormat(g_host.deviceContext, &pfd);
    if (format == 0)
        return FailOpen("Can't Find A Suitable PixelFormat.");
    if (!g_calls.setPixelFormat(g_host.deviceContext, format, &pfd))
        return FailOpen("Can't Set The PixelFormat.");

    g_host.renderContext = g_calls.createContext(g_host.deviceContext);
    if (!g_host.renderContext)
        return FailOpen("Can't Create A GL Rendering Context.");
    if (!g_calls.makeCurrent(g_host.deviceContext, g_host.renderContext))
        return FailOpen("Can't Activate The GL Rendering Context.");

    ShowWindow(g_host.window, SW_SHOW);
    SetForegroundWindow(g_host.window);
    SetFocus(g_host.window);
    // Runs after the context is bound, since the GL calls act on the thread's current context.
    ResizeEffectView(width, height);

    if (!g_calls.initTrails())
        return FailOpen("Initialization Failed.");
    return true;
}

void CloseEffectWindow()
{
    // Each step runs even when an earlier one failed.
    if (g_host.renderContext) {
        // The context is unbound before it is deleted, and the device context is released before
        // its window is destroyed.
        if (!g_calls.makeCurrent(nullptr, nullptr))
            ShutdownError("Release Of DC And RC Failed.");
        if (!g_calls.deleteContext(g_host.renderContext))
            ShutdownError("Release Rendering Context Failed.");
        g_host.renderContext = nullptr;
    }
    if (g_host.deviceContext) {
        if (!g_calls.releaseDC(g_host.window, g_host.deviceContext))
            ShutdownError("Release Device Context Failed.");
        g_host.deviceContext = nullptr;
    }
    if (g_host.window) {
        if (!g_calls.destroyWindow(g_host.window))
            ShutdownError("Could Not Release hWnd.");
        g_host.window = nullptr;
    }
    // The flag is still set only when the mode switch succeeded, so a windowed fallback leaves the
    // display and cursor untouched.
    if (g_host.fullScreen) {
        ChangeDisplaySettingsA(nullptr, 0);  // back to the mode in the registry
        ShowCursor(TRUE);
    }
}

LRESULT CALLBACK EffectWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ACTIVATE:
        // Only minimising stops the drawing; losing the focus does not.
        g_host.active = HIWORD(wParam) == 0;
        return 0;
    case WM_SYSCOMMAND:
        // Returning 0 for these stops the system from starting a screen saver or powering off the
        // monitor while the effect runs.
        if (wParam == SC_SCREENSAVE || wParam == SC_MONITORPOWER)
            return 0;
        break;
    // Only posts WM_QUIT; the demo loop returns on it, and RunTrailDemo then calls
    // CloseEffectWindow to destroy the window.
    case WM_CLOSE:
        PostQuitMessage(0);
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
        // The check keeps a key code of 256 or more from writing past the table.
        if (wParam < sizeof(g_host.keyDown))
            g_host.keyDown[wParam] = message == WM_KEYDOWN ? 1 : 0;
        return 0;
    case WM_SIZE:
        ResizeEffectView(LOWORD(lParam), HIWORD(lParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
