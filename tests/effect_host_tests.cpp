// The effect window host against the real platform under Wine's virtual
// desktop: its window procedure, the window, class and display mode it opens,
// and how every failure is undone before it is reported.
#include "effect/effect_host.h"
#include "effect/effect_platform.h"
#include "effect/trails.h"
#include "support/test_constants.h"
#include "support/win32_test_support.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The class name that ties the checks together: CreationWatcher keeps only windows of this class,
// World() reports whether one exists, and TearDown destroys any left over and unregisters the
// class so the next test's open registers it afresh.
constexpr const char* kClassName = testbed::kEffectClass;
constexpr char kTitle[] = "Effect host test";
// The mode every full-screen open asks for, and the mode the close test forces on a windowed open
// to play another program's mode.
constexpr DisplayMode kFullScreenMode = {800, 600, 16};
// The virtual desktop offers no such mode, so the change is refused.
constexpr DisplayMode kRefusedMode = {1000, 700, 16};

// The Yes/No question the host shows when the display refuses the mode; the Yes case and the No
// case both expect exactly this text.
constexpr char kModeQuestion[] =
    "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode Instead?";

// The executable's own instance handle, which both the class and CreateWindowEx are expected to
// carry.
HINSTANCE Module()
{
    return GetModuleHandleA(nullptr);
}

// What happened, in order: platform calls through the seam, creation of
// windows of the effect class, and message boxes with the state of the world
// at the moment each was shown.
std::vector<std::string> g_log;

// --- Platform calls through the seam: logged, and failing on demand -------

enum class Fault {
    // None lets every spy pass the real result through. ClassTaken, ModeRefused and CreateRefused
    // are not acted on by the spies: the test makes them happen for real by registering the class
    // first, asking a mode the desktop lacks, or refusing the creation in the CBT hook.
    None,
    ClassTaken,
    ModeRefused,
    CreateRefused,
    GetDC,
    ChoosePixelFormat,
    SetPixelFormat,
    CreateContext,
    MakeCurrent,
    InitTrails,
    ReleaseCurrent,
    DeleteContext,
    ReleaseDC,
    DestroyWindow,
};

// Read by every spy on each call; SetUp puts it back to None so no fault outlives its test.
Fault g_fault = Fault::None;
// One open appends exactly two descriptors, the one given to ChoosePixelFormat and then the one
// given to SetPixelFormat.
std::vector<PIXELFORMATDESCRIPTOR> g_pixelFormatsAsked;  // choose, then set
// What ChoosePixelFormat returned, or 0 under its fault; compared with the format the host then
// sets.
int g_formatChosen = 0;
int g_formatSet = 0;

// Logs before deciding, so the attempt shows in the log even when it fails; under the fault the
// real call is skipped and no DC exists to release.
HDC WINAPI SpyGetDC(HWND window)
{
    g_log.push_back("getDC");
    return g_fault == Fault::GetDC ? nullptr : RealEffectCalls().getDC(window);
}

// The descriptor is copied before the call so the test sees exactly what the host asked for.
int WINAPI SpyChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd)
{
    g_log.push_back("choosePixelFormat");
    g_pixelFormatsAsked.push_back(*pfd);
    g_formatChosen = g_fault == Fault::ChoosePixelFormat ? 0 : RealEffectCalls().choosePixelFormat(dc, pfd);
    return g_formatChosen;
}

BOOL WINAPI SpySetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd)
{
    g_log.push_back("setPixelFormat");
    g_pixelFormatsAsked.push_back(*pfd);
    g_formatSet = format;
    return g_fault == Fault::SetPixelFormat ? FALSE : RealEffectCalls().setPixelFormat(dc, format, pfd);
}

HGLRC WINAPI SpyCreateContext(HDC dc)
{
    g_log.push_back("createContext");
    return g_fault == Fault::CreateContext ? nullptr : RealEffectCalls().createContext(dc);
}

// The tear-down calls do their work and then report failure, so the test sees
// what the host makes of the report and nothing is left behind.
BOOL WINAPI SpyMakeCurrent(HDC dc, HGLRC context)
{
    // The real release always runs, so even a reported failure leaves nothing current and the test
    // can still expect wglGetCurrentContext() to be null.
    if (!context) {
        g_log.push_back("makeCurrent(none)");
        const BOOL done = RealEffectCalls().makeCurrent(dc, context);
        return g_fault == Fault::ReleaseCurrent ? FALSE : done;
    }
    g_log.push_back("makeCurrent");
    // Under MakeCurrent the real call is skipped, so the context is never current when the host
    // starts undoing the open.
    return g_fault == Fault::MakeCurrent ? FALSE : RealEffectCalls().makeCurrent(dc, context);
}

// The context is really deleted before the result is replaced, so a falsified failure leaks
// nothing into later tests.
BOOL WINAPI SpyDeleteContext(HGLRC context)
{
    g_log.push_back("deleteContext");
    const BOOL done = RealEffectCalls().deleteContext(context);
    return g_fault == Fault::DeleteContext ? FALSE : done;
}

int WINAPI SpyReleaseDC(HWND window, HDC dc)
{
    g_log.push_back("releaseDC");
    const int done = RealEffectCalls().releaseDC(window, dc);
    return g_fault == Fault::ReleaseDC ? 0 : done;
}

BOOL WINAPI SpyDestroyWindow(HWND window)
{
    g_log.push_back("destroyWindow");
    const BOOL done = RealEffectCalls().destroyWindow(window);
    return g_fault == Fault::DestroyWindow ? FALSE : done;
}

// Under the fault the real initialisation is skipped entirely.
bool SpyInitTrails()
{
    g_log.push_back("initTrails");
    return g_fault == Fault::InitTrails ? false : RealEffectCalls().initTrails();
}

// Starts from the real calls, so every member left alone, such as swapBuffers, keeps the
// platform's behaviour; only the nine calls below are logged or made to fail.
EffectPlatform SpyCalls()
{
    EffectPlatform calls = RealEffectCalls();
    calls.getDC = SpyGetDC;
    calls.choosePixelFormat = SpyChoosePixelFormat;
    calls.setPixelFormat = SpySetPixelFormat;
    calls.createContext = SpyCreateContext;
    calls.makeCurrent = SpyMakeCurrent;
    calls.deleteContext = SpyDeleteContext;
    calls.releaseDC = SpyReleaseDC;
    calls.destroyWindow = SpyDestroyWindow;
    calls.initTrails = SpyInitTrails;
    return calls;
}

// --- Window creation, watched (and refused on demand) by a CBT hook --------

struct Creation {
    HWND window;
    std::string title;
    DWORD style;
    DWORD exStyle;
    RECT rect;  // x, y, x + cx, y + cy as asked
    HWND parent;
    HMENU menu;
    HINSTANCE instance;
    void* params;
};

// Registers its hook for its own lifetime, so it must be made before the open it is meant to see.
// Windows of other classes, message boxes among them, are let through unrecorded.
class CreationWatcher {
public:
    explicit CreationWatcher(bool refuse)
        : hook_([this, refuse](int code, WPARAM wParam, LPARAM lParam) {
              if (code != HCBT_CREATEWND)
                  return false;
              const HWND window = reinterpret_cast<HWND>(wParam);
              char className[32] = {};
              GetClassNameA(window, className, sizeof(className));
              if (lstrcmpA(className, kClassName) != 0)
                  return false;
              // A null title is stored as an empty string so the comparison with kTitle still
              // works.
              const CREATESTRUCTA& cs = *reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs;
              created.push_back({window, cs.lpszName ? cs.lpszName : "", static_cast<DWORD>(cs.style),
                                 cs.dwExStyle, RECT{cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy}, cs.hwndParent,
                                 cs.hMenu, cs.hInstance, cs.lpCreateParams});
              // Logged into g_log as well, so the creation's place among the platform calls is
              // checked in the same sequence.
              g_log.push_back(refuse ? "createWindow (refused)" : "createWindow");
              // True refuses the creation; this is how the WindowRefused case makes CreateWindowEx
              // fail for real.
              return refuse;
          })
    {
    }

    std::vector<Creation> created;

private:
    CbtHook hook_;
};

// --- Default processing of WM_SYSCOMMAND, seen through its CBT hook call ----

// DefWindowProc asks the CBT hook before it carries out a system command;
// the hook records the command and stops it.
class SysCommandWatcher {
public:
    // Stopping every system command keeps, for example, SC_CLOSE from really closing the test's
    // window, which is why each case can go on to check IsWindow.
    SysCommandWatcher()
        : hook_([this](int code, WPARAM wParam, LPARAM) {
              if (code != HCBT_SYSCOMMAND)
                  return false;
              reachedDefault.push_back(wParam);
              return true;
          })
    {
    }

    // The wParam of each command that got past the procedure to default processing; empty means
    // the procedure swallowed it.
    std::vector<WPARAM> reachedDefault;

private:
    CbtHook hook_;
};

// Renders every field by name, so a failing EXPECT_EQ points at the field that differs instead of
// at an opaque block of bytes. Every field widens to unsigned long, whatever its own width.
std::string Describe(const PIXELFORMATDESCRIPTOR& p)
{
    const auto field = [](const char* name, unsigned long value) {
        return std::string(name) + "=" + std::to_string(value) + " ";
    };
    return field("nSize", p.nSize) + field("nVersion", p.nVersion) + field("dwFlags", p.dwFlags) +
           field("iPixelType", p.iPixelType) + field("cColorBits", p.cColorBits) + field("cRedBits", p.cRedBits) +
           field("cRedShift", p.cRedShift) + field("cGreenBits", p.cGreenBits) +
           field("cGreenShift", p.cGreenShift) + field("cBlueBits", p.cBlueBits) + field("cBlueShift", p.cBlueShift) +
           field("cAlphaBits", p.cAlphaBits) + field("cAlphaShift", p.cAlphaShift) +
           field("cAccumBits", p.cAccumBits) + field("cAccumRedBits", p.cAccumRedBits) +
           field("cAccumGreenBits", p.cAccumGreenBits) + field("cAccumBlueBits", p.cAccumBlueBits) +
           field("cAccumAlphaBits", p.cAccumAlphaBits) + field("cDepthBits", p.cDepthBits) +
           field("cStencilBits", p.cStencilBits) + field("cAuxBuffers", p.cAuxBuffers) +
           field("iLayerType", p.iLayerType) + field("bReserved", p.bReserved) +
           field("dwLayerMask", p.dwLayerMask) + field("dwVisibleMask", p.dwVisibleMask) +
           field("dwDamageMask", p.dwDamageMask);
}

// The states of the world a box or a check can meet.
constexpr char kUndone[] = "no window, desktop mode, cursor shown";
// The host's state with a full-screen window open: the window exists, the mode is changed, and the
// cursor count is one lower than at the start.
constexpr char kOpenFullScreen[] = "window, mode 800x600x16, cursor hidden";
constexpr char kOpenWindowed[] = "window, desktop mode, cursor shown";

// Every test starts from the desktop's own mode and puts back what it changed.
class EffectHostTest : public testing::Test {
protected:
    // Records the desktop's mode and the cursor count as the baseline World() measures against.
    // The size is asserted because kRefusedMode counts on this virtual desktop not offering that
    // mode.
    void SetUp() override
    {
        ChangeDisplaySettingsA(nullptr, 0);  // in case an earlier test died in another mode
        desktop_ = CurrentDisplayMode();
        ASSERT_EQ(desktop_.width, 1024u) << "the test bed's virtual desktop";
        ASSERT_EQ(desktop_.height, 768u) << "the test bed's virtual desktop";
        cursor_ = CursorDisplayCount();
        // Puts back the real calls in case an earlier test ended with its spies still installed.
        EffectCalls() = RealEffectCalls();
        g_log.clear();
        g_fault = Fault::None;
        g_pixelFormatsAsked.clear();
    }

    // Closes through the host only when it still holds something, so a test that already closed is
    // not closed twice.
    void TearDown() override
    {
        const EffectHostState& host = EffectHost();
        if (host.window || host.deviceContext || host.renderContext) {
            MessageBoxWatcher answerAny;  // a failing test's close must not wait for a click
            CloseEffectWindow();
        }
        // Real calls again before the stray sweep, so no fault still set can interfere with the
        // clean-up that follows.
        EffectCalls() = RealEffectCalls();
        // The break stops the sweep at a window that cannot be destroyed instead of finding it
        // forever. The destroying comes first because Windows refuses to unregister a class while
        // windows of it exist.
        while (const HWND stray = FindWindowA(kClassName, nullptr)) {
            if (!DestroyWindow(stray))
                break;
        }
        UnregisterClassA(kClassName, Module());
        ChangeDisplaySettingsA(nullptr, 0);
    }

    // Whether an effect window exists, the display mode and the cursor.
    std::string World() const
    {
        // Produces exactly the strings of kUndone, kOpenFullScreen and kOpenWindowed when the host
        // behaves, so a test compares whole states at once.
        std::string world = FindWindowA(kClassName, nullptr) ? "window" : "no window";
        const DisplayMode mode = CurrentDisplayMode();
        world += mode == desktop_ ? ", desktop mode" : ", mode " + ToString(mode);
        const int cursor = CursorDisplayCount();
        // A hide lowers the count by one: with 0 at the start, -1 reads "cursor hidden"; a second
        // hide would read "cursor count -2 (0 at the start)" and match none of the expected
        // states.
        if (cursor == cursor_)
            world += ", cursor shown";
        else if (cursor == cursor_ - 1)
            world += ", cursor hidden";
        else
            world += ", cursor count " + std::to_string(cursor) + " (" + std::to_string(cursor_) + " at the start)";
        return world;
    }

    // Logs each box with the world as it stands while the box is up.
    void LogBoxes(MessageBoxWatcher& boxes)
    {
        // The callback runs while the box is up, so each logged entry records what had already
        // been undone at the moment the user would see it; this is how "undone before reported" is
        // checked.
        boxes.onShow = [this](const SeenBox& box) { g_log.push_back("box " + DescribeBox(box) + " | " + World()); };
    }

    Watchdog watchdog_{60000};
    DisplayMode desktop_;
    int cursor_ = 0;
};

// The expected log entry of a box, in the same order LogBoxes writes it: text, caption, icon,
// buttons and the world while it was up, separated by " | ".
std::string Box(const std::string& text, const char* caption, const char* icon, const char* buttons,
                const char* world)
{
    return "box " + text + " | " + caption + " | " + icon + " | " + buttons + " | " + world;
}

// Appends the second list to a copy of the first; the tear-down cases use it to add their closing
// steps to kOpening.
std::vector<std::string> Then(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// ===========================================================================
// Opening and closing
// ===========================================================================

struct OpenCase {
    const char* name;
    bool fullScreenAsked;
    DisplayMode size;  // width, height and colour depth asked for
    // Replies to the boxes in the order they appear; empty when no box is expected.
    std::vector<int> answers;
    std::vector<std::string> log;  // boxes and the window's creation
    DWORD style;
    DWORD exStyle;
    const char* worldOpen;
    bool fullScreenOpen;     // the host's flag once open, and after the close
    bool closeRestoresMode;  // else the close leaves any mode in force alone
};

void PrintTo(const OpenCase& row, std::ostream* out)
{
    *out << row.name;
}

class OpenEffectWindowTest : public EffectHostTest, public testing::WithParamInterface<OpenCase> {};

// A full-screen open gets a popup without the window edge; both windowed opens get an overlapped
// window with the edge. Answering Yes to a refused mode yields the same window as asking for a
// windowed one, and the question is shown before any window exists.
const OpenCase kOpenCases[] = {
    {"FullScreen", true, kFullScreenMode, {}, {"createWindow"},
     WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, WS_EX_APPWINDOW, kOpenFullScreen, true, true},
    {"WindowedOnRequest", false, {640, 480, 16}, {}, {"createWindow"},
     WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, WS_EX_APPWINDOW | WS_EX_WINDOWEDGE, kOpenWindowed,
     false, false},
    {"WindowedWhenModeRefusedAndYes", true, kRefusedMode, {IDYES},
     {Box(kModeQuestion, "Zelk GL", "warning", "Yes/No", kUndone), "createWindow"},
     WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, WS_EX_APPWINDOW | WS_EX_WINDOWEDGE, kOpenWindowed,
     false, false},
};

INSTANTIATE_TEST_SUITE_P(Opens, OpenEffectWindowTest, testing::ValuesIn(kOpenCases),
                         [](const testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

TEST_P(OpenEffectWindowTest, OpensThenCloseUndoesEverything)
{
    const OpenCase& row = GetParam();
    // The watchers come before the open so the hook and the planned answers are in place when the
    // open runs.
    CreationWatcher creations(false);
    MessageBoxWatcher boxes;
    boxes.PlanAnswers(row.answers);
    LogBoxes(boxes);
    // The shared system images as the host loads them, in the desktop's mode:
    // in another colour depth they come back as other handles.
    const HICON logo = LoadIconA(nullptr, IDI_WINLOGO);
    const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);

    // ASSERT rather than EXPECT, because every check that follows reads the open window.
    ASSERT_TRUE(OpenEffectWindow(kTitle, row.size.width, row.size.height, row.size.bits, row.fullScreenAsked));
    const EffectHostState& host = EffectHost();
    EXPECT_EQ(g_log, row.log);
    EXPECT_EQ(World(), row.worldOpen);
    EXPECT_EQ(host.fullScreen, row.fullScreenOpen);

    // The window as asked of CreateWindowEx, and as it stands.
    ASSERT_EQ(creations.created.size(), 1u);
    // The requested rectangle is compared with 0, 0, width and height, so a host that grew it to
    // fit the frame would fail here.
    const Creation& asked = creations.created[0];
    EXPECT_EQ(asked.window, host.window);
    EXPECT_EQ(asked.title, kTitle);
    EXPECT_EQ(asked.style, row.style);
    EXPECT_EQ(asked.exStyle, row.exStyle);
    const LONG width = static_cast<LONG>(row.size.width);
    const LONG height = static_cast<LONG>(row.size.height);
    EXPECT_EQ(asked.rect.left, 0);
    EXPECT_EQ(asked.rect.top, 0);
    EXPECT_EQ(asked.rect.right, width) << "the outer size is not enlarged for the frame";
    EXPECT_EQ(asked.rect.bottom, height);
    EXPECT_EQ(asked.parent, nullptr);
    EXPECT_EQ(asked.menu, nullptr);
    EXPECT_EQ(asked.instance, Module());
    EXPECT_EQ(asked.params, nullptr);

    // The created window has WS_VISIBLE on top of the asked style, so the open has shown it.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(host.window, GWL_STYLE)), row.style | WS_VISIBLE);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(host.window, GWL_EXSTYLE)), row.exStyle);
    RECT rect = {};
    GetWindowRect(host.window, &rect);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, width);
    EXPECT_EQ(rect.bottom, height);
    EXPECT_EQ(GetForegroundWindow(), host.window);
    EXPECT_EQ(GetFocus(), host.window);

    // A current, double-buffered GL context on the window's own DC, with the
    // viewport of the size asked for, and the trails seeded.
    ASSERT_NE(host.renderContext, nullptr);
    EXPECT_EQ(wglGetCurrentContext(), host.renderContext);
    EXPECT_EQ(wglGetCurrentDC(), host.deviceContext);
    // The same handle comes back from a fresh GetDC because the class has CS_OWNDC, which gives
    // the window one private DC for its lifetime.
    EXPECT_EQ(GetDC(host.window), host.deviceContext);
    PIXELFORMATDESCRIPTOR pfd = {};
    ASSERT_NE(DescribePixelFormat(host.deviceContext, GetPixelFormat(host.deviceContext), sizeof(pfd), &pfd), 0);
    const DWORD needed = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    EXPECT_EQ(pfd.dwFlags & needed, needed);
    EXPECT_EQ(pfd.iPixelType, PFD_TYPE_RGBA);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, width, height}));
    EXPECT_NE(TrailEffect().random.state, 1u) << "InitTrails did not run";

    // Close while another program's mode is in force: only a host that
    // changed the mode itself puts the desktop's mode back.
    if (CurrentDisplayMode() != kFullScreenMode) {
        // In the full-screen case the mode is already 800x600 and nothing changes; in the windowed
        // cases it is switched here, so those closes must leave "mode 800x600x16" in force.
        ASSERT_TRUE(SetDisplayMode(kFullScreenMode));
    }
    // Kept before the close, because host is a reference and the close clears its window field.
    const HWND window = host.window;
    CloseEffectWindow();
    EXPECT_EQ(World(), row.closeRestoresMode ? kUndone : "no window, mode 800x600x16, cursor shown");
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(host.window, nullptr);
    EXPECT_EQ(host.deviceContext, nullptr);
    EXPECT_EQ(host.renderContext, nullptr);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(host.fullScreen, row.fullScreenOpen) << "the close keeps the flag";

    // The class stays registered.
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    ASSERT_TRUE(GetClassInfoExA(Module(), kClassName, &wc));
    // CS_OWNDC is the style the GetDC comparison above relies on.
    EXPECT_EQ(wc.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW | CS_OWNDC));
    EXPECT_EQ(wc.lpfnWndProc, EffectWindowProc);
    EXPECT_EQ(wc.cbClsExtra, 0);
    EXPECT_EQ(wc.cbWndExtra, 0);
    EXPECT_EQ(wc.hIcon, logo);
    EXPECT_EQ(wc.hCursor, arrow);
    EXPECT_EQ(wc.hbrBackground, nullptr);
    EXPECT_EQ(wc.lpszMenuName, nullptr);
}

// Windowed at 24 bits, so no display change gets between the host and the pixel format calls.
TEST_F(EffectHostTest, AsksForTheDoubleBufferedRgbaPixelFormatOfTheColourDepthGiven)
{
    EffectCalls() = SpyCalls();
    ASSERT_TRUE(OpenEffectWindow(kTitle, 640, 480, 24, false));

    PIXELFORMATDESCRIPTOR expected = {};
    // 40 is the size of PIXELFORMATDESCRIPTOR; every field not set here is expected to be zero,
    // and the depth buffer is asked at 16 bits whatever the colour depth.
    expected.nSize = 40;
    expected.nVersion = 1;
    expected.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    expected.iPixelType = PFD_TYPE_RGBA;
    expected.cColorBits = 24;
    expected.cDepthBits = 16;
    expected.iLayerType = PFD_MAIN_PLANE;
    ASSERT_EQ(g_pixelFormatsAsked.size(), 2u);
    EXPECT_EQ(Describe(g_pixelFormatsAsked[0]), Describe(expected)) << "asked of ChoosePixelFormat";
    EXPECT_EQ(Describe(g_pixelFormatsAsked[1]), Describe(expected)) << "given to SetPixelFormat";
    EXPECT_NE(g_formatChosen, 0);
    EXPECT_EQ(g_formatSet, g_formatChosen);
    // The chosen format really reached the DC, not only the call.
    EXPECT_EQ(GetPixelFormat(EffectHost().deviceContext), g_formatChosen);
}

// ===========================================================================
// Failures: each undone first, then reported
// ===========================================================================

struct FailureCase {
    const char* name;
    Fault fault;
    bool opens;  // only a failing tear-down lets the open succeed
    std::vector<std::string> log;
};

void PrintTo(const FailureCase& row, std::ostream* out)
{
    *out << row.name;
}

class EffectFailureTest : public EffectHostTest, public testing::WithParamInterface<FailureCase> {};

// Open failures are warning boxes captioned ERROR, shown only once everything has been undone.
std::string OpenError(const char* text)
{
    return Box(text, "ERROR", "warning", "OK", kUndone);
}

// Tear-down failures are information boxes captioned SHUTDOWN ERROR; the world is given because
// they appear partway through the close.
std::string ShutdownError(const char* text, const char* world)
{
    return Box(text, "SHUTDOWN ERROR", "information", "OK", world);
}

// The whole of a successful open as the spies and the creation hook log it; each tear-down case
// starts from it.
const std::vector<std::string> kOpening = {"createWindow", "getDC",        "choosePixelFormat",
                                           "setPixelFormat", "createContext", "makeCurrent", "initTrails"};
// The world during the close while the window still exists: mode and cursor are still those of
// full screen, so they are restored only after the window is destroyed.
constexpr char kMidClose[] = "window, mode 800x600x16, cursor hidden";
// After a destroy that really happened but was reported as failed: the window is gone, yet mode
// and cursor are still not restored when the box is shown.
constexpr char kWindowGone[] = "no window, mode 800x600x16, cursor hidden";

// Each failing open undoes only what it had done, newest first: no DC means only destroyWindow,
// and no context means no deleteContext. A reported tear-down failure shows its box and then the
// remaining steps still run.
const FailureCase kFailureCases[] = {
    {"ClassAlreadyRegistered", Fault::ClassTaken, false, {OpenError("Failed To Register The Window Class.")}},
    {"ModeRefusedAndNo",
     Fault::ModeRefused,
     false,
     {Box(kModeQuestion, "Zelk GL", "warning", "Yes/No", kUndone),
      Box("Program Will Now Close.", "ERROR", "stop", "OK", kUndone)}},
    {"WindowRefused", Fault::CreateRefused, false, {"createWindow (refused)", OpenError("Window Creation Error.")}},
    {"NoDeviceContext",
     Fault::GetDC,
     false,
     {"createWindow", "getDC", "destroyWindow", OpenError("Can't Create A GL Device Context.")}},
    {"NoPixelFormat",
     Fault::ChoosePixelFormat,
     false,
     {"createWindow", "getDC", "choosePixelFormat", "releaseDC", "destroyWindow",
      OpenError("Can't Find A Suitable PixelFormat.")}},
    {"PixelFormatNotSet",
     Fault::SetPixelFormat,
     false,
     {"createWindow", "getDC", "choosePixelFormat", "setPixelFormat", "releaseDC", "destroyWindow",
      OpenError("Can't Set The PixelFormat.")}},
    {"NoRenderingContext",
     Fault::CreateContext,
     false,
     {"createWindow", "getDC", "choosePixelFormat", "setPixelFormat", "createContext", "releaseDC", "destroyWindow",
      OpenError("Can't Create A GL Rendering Context.")}},
    // Nothing is current then, so the tear-down's release fails for real too
    // (wglMakeCurrent(null, null) with no current context) and says so.
    {"ContextNotActivated",
     Fault::MakeCurrent,
     false,
     {"createWindow", "getDC", "choosePixelFormat", "setPixelFormat", "createContext", "makeCurrent",
      "makeCurrent(none)", ShutdownError("Release Of DC And RC Failed.", kMidClose), "deleteContext", "releaseDC",
      "destroyWindow", OpenError("Can't Activate The GL Rendering Context.")}},
    {"TrailsNotInitialised",
     Fault::InitTrails,
     false,
     Then(kOpening, {"makeCurrent(none)", "deleteContext", "releaseDC", "destroyWindow",
                     OpenError("Initialization Failed.")})},
    {"CloseCannotReleaseContext",
     Fault::ReleaseCurrent,
     true,
     Then(kOpening, {"makeCurrent(none)", ShutdownError("Release Of DC And RC Failed.", kMidClose), "deleteContext",
                     "releaseDC", "destroyWindow"})},
    {"CloseCannotDeleteContext",
     Fault::DeleteContext,
     true,
     Then(kOpening, {"makeCurrent(none)", "deleteContext",
                     ShutdownError("Release Rendering Context Failed.", kMidClose), "releaseDC", "destroyWindow"})},
    {"CloseCannotReleaseDeviceContext",
     Fault::ReleaseDC,
     true,
     Then(kOpening, {"makeCurrent(none)", "deleteContext", "releaseDC",
                     ShutdownError("Release Device Context Failed.", kMidClose), "destroyWindow"})},
    {"CloseCannotDestroyWindow",
     Fault::DestroyWindow,
     true,
     Then(kOpening, {"makeCurrent(none)", "deleteContext", "releaseDC", "destroyWindow",
                     ShutdownError("Could Not Release hWnd.", kWindowGone)})},
};

INSTANTIATE_TEST_SUITE_P(Fails, EffectFailureTest, testing::ValuesIn(kFailureCases),
                         [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Opens full screen with one step failing (for real where the platform can
// be made to, else through the seam) and closes if the open succeeded.
TEST_P(EffectFailureTest, IsUndoneBeforeItIsReported)
{
    const FailureCase& row = GetParam();
    // With the class already taken, the host's own registration fails for real, before any
    // platform call reaches the spies.
    if (row.fault == Fault::ClassTaken) {
        WNDCLASSA taken = {};
        taken.lpfnWndProc = DefWindowProcA;
        taken.hInstance = Module();
        taken.lpszClassName = kClassName;
        ASSERT_NE(RegisterClassA(&taken), 0);
    }
    g_fault = row.fault;
    // Set after g_fault, so the spies see this case's fault from the host's first call.
    EffectCalls() = SpyCalls();
    // Refuses the creation only in the WindowRefused case; in every other case it just logs it.
    CreationWatcher creations(row.fault == Fault::CreateRefused);
    MessageBoxWatcher boxes;
    // No ends the open after the second box, with no window ever created.
    if (row.fault == Fault::ModeRefused)
        boxes.PlanAnswers({IDNO});
    LogBoxes(boxes);

    const DisplayMode size = row.fault == Fault::ModeRefused ? kRefusedMode : kFullScreenMode;
    const bool opened = OpenEffectWindow(kTitle, size.width, size.height, size.bits, true);
    EXPECT_EQ(opened, row.opens);
    // Only the tear-down faults get this far, and the close is where their fault fires.
    if (opened)
        CloseEffectWindow();

    EXPECT_EQ(g_log, row.log);
    // Every case ends fully undone, even those that reported a failed tear-down, because the spies
    // always do the real work before falsifying the result.
    EXPECT_EQ(World(), kUndone);
    const EffectHostState& host = EffectHost();
    EXPECT_EQ(host.window, nullptr);
    EXPECT_EQ(host.deviceContext, nullptr);
    EXPECT_EQ(host.renderContext, nullptr);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
}

// ===========================================================================
// The window procedure
// ===========================================================================

// An open windowed effect window: the procedure's state and GL context are
// real, and no display mode changes.
class EffectWindowProcTest : public EffectHostTest {
protected:
    // Windowed, so the cases never change the display mode; pumping first handles the opening's
    // own messages before any case sends its own.
    void SetUp() override
    {
        EffectHostTest::SetUp();
        ASSERT_TRUE(OpenEffectWindow(kTitle, 640, 480, 16, false));
        window_ = EffectHost().window;
        PumpMessages(50);
    }

    HWND window_ = nullptr;
};

struct KeyState {
    bool active;
    std::vector<int> keysDown;
};

struct StateCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    KeyState before;
    KeyState after;
};

// Lists held keys in ascending code order, so Escape (0x1B) comes before 'A' in an expected list.
// An entry that is neither 0 nor 1 is listed negated and so can never match an expected list.
KeyState ReadState()
{
    const EffectHostState& host = EffectHost();
    KeyState state = {host.active, {}};
    for (int key = 0; key < 256; ++key) {
        if (host.keyDown[key] != 0)
            state.keysDown.push_back(host.keyDown[key] == 1 ? key : -key);  // negative: not 0 or 1
    }
    return state;
}

// Clears all 256 entries before setting the listed ones, so each case starts from exactly its own
// state and none depends on the one before.
void WriteState(const KeyState& state)
{
    EffectHostState& host = EffectHost();
    host.active = state.active;
    for (BYTE& key : host.keyDown)
        key = 0;
    for (int key : state.keysDown)
        host.keyDown[key] = 1;
}

TEST_F(EffectWindowProcTest, KeepsActivityAndKeysFromTheirMessages)
{
    // The rows show that WM_ACTIVATE goes by its high word alone: any non-zero value marks the
    // window inactive, zero marks it active even for WA_INACTIVE. Codes above 255 are ignored
    // rather than cut to their low byte, system keys are never recorded, and key messages leave
    // activity as it was.
    const StateCase cases[] = {
        {"activated", WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), {false, {}}, {true, {}}},
        {"activated by a click", WM_ACTIVATE, MAKEWPARAM(WA_CLICKACTIVE, 0), {false, {}}, {true, {}}},
        {"deactivated, not minimised: stays active", WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), {true, {}}, {true, {}}},
        {"deactivated, not minimised: becomes active", WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), {false, {}},
         {true, {}}},
        {"minimised", WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), {true, {}}, {false, {}}},
        {"activated while minimised", WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), {true, {}}, {false, {}}},
        {"any non-zero high word", WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0x8000), {true, {'A'}}, {false, {'A'}}},
        {"key down", WM_KEYDOWN, 'A', {true, {}}, {true, {'A'}}},
        {"Escape down", WM_KEYDOWN, VK_ESCAPE, {true, {'A'}}, {true, {VK_ESCAPE, 'A'}}},
        {"last code down", WM_KEYDOWN, 255, {true, {}}, {true, {255}}},
        {"key down again", WM_KEYDOWN, 'A', {false, {'A'}}, {false, {'A'}}},
        {"key up clears only its own entry", WM_KEYUP, 'A', {true, {'A', 'B'}}, {true, {'B'}}},
        {"code above 255 down", WM_KEYDOWN, 0x100 + 'A', {true, {}}, {true, {}}},
        {"code above 255 down, Escape's low byte", WM_KEYDOWN, 0x100 + VK_ESCAPE, {true, {}}, {true, {}}},
        {"code above 255 up", WM_KEYUP, 0x100 + 'A', {true, {'A'}}, {true, {'A'}}},
        {"system key down", WM_SYSKEYDOWN, 'A', {true, {}}, {true, {}}},
        {"system Escape down", WM_SYSKEYDOWN, VK_ESCAPE, {true, {}}, {true, {}}},
        {"system key up", WM_SYSKEYUP, 'A', {true, {'A'}}, {true, {'A'}}},
    };
    for (const StateCase& row : cases) {
        SCOPED_TRACE(row.name);
        WriteState(row.before);
        // The procedure answers 0 to every one of these messages.
        EXPECT_EQ(SendMessageA(window_, row.message, row.wParam, 1), 0);
        const KeyState after = ReadState();
        EXPECT_EQ(after.active, row.after.active);
        EXPECT_EQ(after.keysDown, row.after.keysDown);
    }
}

TEST_F(EffectWindowProcTest, SwallowsOnlyTheExactScreenSaverAndMonitorPowerCommands)
{
    struct Case {
        WPARAM command;
        LPARAM lParam;
        bool reachesDefault;
    };
    // Only the exact values are swallowed: SC_SCREENSAVE with any of its low four bits set, or
    // SC_MONITORPOWER + 1, goes on to default processing like SC_CLOSE.
    const Case cases[] = {
        {SC_SCREENSAVE, 0, false},   {SC_MONITORPOWER, 2, false}, {SC_SCREENSAVE + 1, 0, true},
        {SC_SCREENSAVE + 0xF, 0, true}, {SC_MONITORPOWER + 1, 2, true}, {SC_CLOSE, 0, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::Message() << "command 0x" << std::hex << row.command);
        // A fresh watcher for each case, so reachedDefault holds only that case's command.
        SysCommandWatcher defaults;
        EXPECT_EQ(SendMessageA(window_, WM_SYSCOMMAND, row.command, row.lParam), 0);
        EXPECT_EQ(defaults.reachedDefault,
                  row.reachesDefault ? std::vector<WPARAM>{row.command} : std::vector<WPARAM>{});
        EXPECT_TRUE(IsWindow(window_));
    }
}

TEST_F(EffectWindowProcTest, CloseQuitsWithExitCodeZeroAndKeepsTheWindow)
{
    // Drains the queue so the quit message found below can only be the one the close posted.
    MSG stale;
    while (PeekMessageA(&stale, nullptr, 0, 0, PM_REMOVE)) {
    }
    EXPECT_EQ(SendMessageA(window_, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(IsWindow(window_)) << "the window is destroyed by the tear-down, not by the close";
    MSG quit = {};
    ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "no quit message";
    // The quit message's wParam is the exit code; zero is expected.
    EXPECT_EQ(quit.wParam, 0u);
}

TEST_F(EffectWindowProcTest, SizeSetsViewportAndPerspective)
{
    struct Case {
        WORD width, height;
        GLint viewportHeight;
        double aspect;
    };
    const Case cases[] = {
        {640, 480, 480, 640.0 / 480.0}, {320, 0, 1, 320.0}, {1, 1, 1, 1.0}, {300, 700, 700, 300.0 / 700.0}};
    // The projection's element 5 for a 45 degree vertical field of view: 1 / tan(22.5 degrees),
    // about 2.4142; element 0 is that divided by the aspect.
    const double cot = 1.0 / std::tan(45.0 / 2.0 * 3.14159265358979323846 / 180.0);
    const double nearPlane = 0.1, farPlane = 100.0;
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::Message() << row.width << " x " << row.height);
        // Leave other matrices and the other matrix mode in place: the
        // resize must select and reset what it needs.
        glMatrixMode(GL_MODELVIEW);
        glTranslatef(1.0f, 2.0f, 3.0f);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glScalef(2.0f, 2.0f, 2.0f);

        EXPECT_EQ(SendMessageA(window_, WM_SIZE, SIZE_RESTORED, MAKELPARAM(row.width, row.height)), 0);

        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4),
                  (std::vector<GLint>{0, 0, row.width, row.viewportHeight}));
        GLfloat p[16] = {};
        glGetFloatv(GL_PROJECTION_MATRIX, p);
        EXPECT_NEAR(p[5], cot, 1e-5) << "45 degree field of view";
        EXPECT_NEAR(p[5] / p[0], row.aspect, row.aspect * 1e-5);
        // With near 0.1 and far 100, element 10 is -100.1 / 99.9, about -1.002, and element 14 is
        // -20 / 99.9, about -0.2002.
        EXPECT_NEAR(p[10], -(farPlane + nearPlane) / (farPlane - nearPlane), 1e-5);
        EXPECT_NEAR(p[14], -2.0 * farPlane * nearPlane / (farPlane - nearPlane), 1e-5);
        EXPECT_EQ(p[11], -1.0f);
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        GLfloat m[16] = {};
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        // Indices 0, 5, 10 and 15 form the diagonal: the model-view must be back to the identity
        // and must not keep the earlier translation.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f) << "model-view element " << i;
    }
}

}  // namespace
