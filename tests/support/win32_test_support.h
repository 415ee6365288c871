// Helpers for tests that drive real windows under Wine.
#pragma once

#include <windows.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

// True when this program runs under Wine rather than Windows.
bool UnderWine();

// Dispatches the messages the thread has now, without waiting for more.
void DispatchPending();

// Dispatches the thread's messages for about `ms` milliseconds.
void PumpMessages(DWORD ms);

// Dispatches the thread's messages until `done` holds, at most `capMs`;
// true when it held.
bool PumpMessagesUntil(const std::function<bool()>& done, DWORD capMs);

// Puts the cursor at `at` and waits, at most `capMs`, until it stays there;
// true when it did. Under Wine's virtual desktop the pointer events of a move
// reach the desktop's own process later, and a late one of an earlier move
// can put the cursor back for a moment: so the desktop is asked to catch up
// on its events, and the cursor must read `at` several times in a row. The
// cap outlasts the display server's stalls on a loaded machine (seen: over
// 6 s), which hold the cursor and window creation alike.
bool SettleCursor(POINT at, DWORD capMs = 10000);

// The primary display's mode.
struct DisplayMode {
    DWORD width = 0;
    DWORD height = 0;
    DWORD bits = 0;
    bool operator==(const DisplayMode&) const = default;
};
DisplayMode CurrentDisplayMode();
// Switches the display the way a full-screen program does; true on success.
bool SetDisplayMode(const DisplayMode& mode);
std::string ToString(const DisplayMode& mode);  // "800x600x16"
inline void PrintTo(const DisplayMode& mode, std::ostream* out) { *out << ToString(mode); }

// A path of the build machine (Linux, "/a/b") as a Windows program under
// Wine sees it ("Z:\a\b").
std::string WindowsPath(const std::string& path);

// A plain grey pop-up window of the test: a preview's parent, an owner, a
// window in the foreground. Visible from the start; destroyed when it goes.
class TestWindow {
public:
    explicit TestWindow(int x = 100, int y = 100, int width = 240, int height = 180);
    ~TestWindow() { Destroy(); }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND Get() const { return window_; }
    // Destroys the window now; its children, whatever process made them, go with it.
    void Destroy();

private:
    HWND window_ = nullptr;
};

// The folder this test program runs from, without a trailing backslash.
std::string ProgramDirectory();
// `name` in that folder (a relative path goes from there).
std::string BesideProgram(const std::string& name);

// A window's class name, its text and the process that made it.
std::string ClassOf(HWND window);
std::string TitleOf(HWND window);
DWORD ProcessOf(HWND window);

// A top-level window of `process` with that class and title (null: any);
// with `visibleOnly`, only a visible one. Null when there is none.
HWND FindProcessWindow(DWORD process, const char* className, const char* title, bool visibleOnly = false);

// The thread's cursor display count, read without changing it: the cursor
// shows while it is 0 or more.
int CursorDisplayCount();

// Ends the process when a test is still running after `ms` milliseconds, so
// a test that waits for something that never comes fails instead of hanging.
// Puts the display back into its registry mode on the way out.
class Watchdog {
public:
    explicit Watchdog(DWORD ms);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    static DWORD WINAPI Run(void* self);

    DWORD ms_;
    HANDLE done_ = nullptr;
    HANDLE thread_ = nullptr;
};

// Owns a CBT hook on this thread that hands every notification to a callback.
// The callback answers true to refuse what is notified (a creation, an
// activation, a system command), as a CBT hook's nonzero result does. Several
// may be installed at once; each sees every notification until one refuses.
class CbtHook {
public:
    using Callback = std::function<bool(int code, WPARAM wParam, LPARAM lParam)>;

    explicit CbtHook(Callback callback);
    ~CbtHook();
    CbtHook(const CbtHook&) = delete;
    CbtHook& operator=(const CbtHook&) = delete;

private:
    static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam);

    Callback callback_;
};

// A message box seen by MessageBoxWatcher.
struct SeenBox {
    std::string text;
    std::string caption;
    UINT icon;     // MB_ICONEXCLAMATION, MB_ICONINFORMATION, MB_ICONSTOP, MB_ICONQUESTION or 0
    UINT buttons;  // MB_OK, MB_YESNO, ... as far as can be told from the box's buttons
    HWND owner;    // null for a box without owner
};

// "text | caption | icon | buttons", icon as "warning", "stop",
// "information", "question" or "no icon", buttons as "OK", "Yes/No", ...
std::string DescribeBox(const SeenBox& box);

// Collects what the process writes to the debugger output (OutputDebugString),
// from every thread, while it lives: one entry per call, as written. Only one
// may exist at a time.
class DebugOutputCapture {
public:
    DebugOutputCapture();
    ~DebugOutputCapture();
    DebugOutputCapture(const DebugOutputCapture&) = delete;
    DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;

    std::vector<std::string> Lines() const;
    // The lines without the framework's log-line ending (a row of
    // underscores, two spaces, a line feed and a carriage return).
    std::vector<std::string> Texts() const;
    void Clear();

private:
    static LONG CALLBACK Handler(EXCEPTION_POINTERS* exception);

    void* handler_ = nullptr;
    mutable CRITICAL_SECTION lock_;
    std::vector<std::string> lines_;
};

// Intercepts the message boxes this thread shows, through a CBT hook on the
// real boxes: records each one and answers it with the next planned button
// (IDOK when nothing was planned). `onShow` runs while each box is up, before
// it is answered, to check the state of the world at that moment.
class MessageBoxWatcher {
public:
    MessageBoxWatcher();
    MessageBoxWatcher(const MessageBoxWatcher&) = delete;
    MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;

    void PlanAnswers(std::vector<int> answers) { answers_ = std::move(answers); }
    std::function<void(const SeenBox&)> onShow;
    const std::vector<SeenBox>& Seen() const { return seen_; }

private:
    void Capture(HWND box);

    CbtHook hook_;
    std::vector<int> answers_;
    std::vector<SeenBox> seen_;
};
