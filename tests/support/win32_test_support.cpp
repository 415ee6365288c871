/*
 * Holds the helpers that the window tests build on: message pumping, cursor settling, display
 * modes, window lookup, a watchdog thread, a shared CBT hook, a message box watcher and a debug
 * output capture. Every CbtHook registers its callback in one shared list behind a single hook,
 * and MessageBoxWatcher is one such hook, whose callback hands each activated message box to
 * Capture. Capture records the box, runs onShow, then posts the next planned answer.
 * DebugOutputCapture publishes itself through a global pointer that a vectored exception handler
 * reads on any thread, so only one may be alive at a time.
 */
#include "support/win32_test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// One thread hook serves every CbtHook installed: the platform's hook
// procedure carries no context of its own.
HHOOK g_cbtHook = nullptr;
// Points at each live CbtHook's callback_ in install order. The hook is set when this list goes
// from empty to one entry and removed when it becomes empty again.
std::vector<CbtHook::Callback*> g_cbtCallbacks;

// Set on a box once Capture has recorded it, and removed at HCBT_DESTROYWND.
constexpr char kSeenProp[] = "MessageBoxWatcher.seen";

// The message box's text control has this id on Windows and under Wine; the
// icon control's id differs between the two.
constexpr int kBoxTextId = 0xFFFF;
constexpr int kBoxIconIds[] = {0x14, 0x440};

// Asks each possible icon control for its icon and compares it with the shared system icons from
// LoadIconA(nullptr, ...). A missing control or an unmatched icon gives 0, which DescribeBox shows
// as "no icon".
UINT IconStyleOf(HWND box)
{
    struct Known {
        LPCSTR id;
        UINT style;
    };
    static const Known known[] = {{IDI_EXCLAMATION, MB_ICONEXCLAMATION},
                                  {IDI_ASTERISK, MB_ICONINFORMATION},
                                  {IDI_HAND, MB_ICONSTOP},
                                  {IDI_QUESTION, MB_ICONQUESTION}};
    for (int id : kBoxIconIds) {
        const HWND control = GetDlgItem(box, id);
        if (!control)
            continue;
        const HICON shown = reinterpret_cast<HICON>(SendMessageA(control, STM_GETICON, 0, 0));
        for (const Known& k : known) {
            if (shown && shown == LoadIconA(nullptr, k.id))
                return k.style;
        }
    }
    return 0;
}

// Infers the style from which buttons exist. Yes, No and Cancel give MB_YESNOCANCEL; Retry/Cancel
// has only IDCANCEL of these, so it reads as MB_OKCANCEL; Abort/Retry/Ignore reads as MB_OK.
UINT ButtonsOf(HWND box)
{
    const bool yes = GetDlgItem(box, IDYES) != nullptr;
    const bool no = GetDlgItem(box, IDNO) != nullptr;
    const bool cancel = GetDlgItem(box, IDCANCEL) != nullptr;
    if (yes && no)
        return cancel ? MB_YESNOCANCEL : MB_YESNO;
    return cancel ? MB_OKCANCEL : MB_OK;
}

}  // namespace

// Returns as soon as the queue is empty, without waiting.
void DispatchPending()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void PumpMessages(DWORD ms)
{
    const DWORD start = GetTickCount();
    // Dispatches at least once, even for 0 ms. The unsigned subtraction stays correct when the
    // tick count wraps, and each pass may overrun by up to the 10 ms wait.
    do {
        DispatchPending();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    } while (GetTickCount() - start < ms);
}

bool PumpMessagesUntil(const std::function<bool()>& done, DWORD capMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        DispatchPending();
        // Checked right after dispatching, so a condition made true by a dispatched message is
        // seen before any wait or cap check.
        if (done())
            return true;
        if (GetTickCount() - start >= capMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

bool SettleCursor(POINT at, DWORD capMs)
{
    // Four equal reads 15 ms apart: the cursor must hold `at` for roughly 45 ms. A wrong read
    // resets the count and moves the cursor again.
    constexpr int kSteadyReads = 4;
    constexpr DWORD kReadGapMs = 15;
    constexpr UINT kDesktopAnswerMs = 500;
    const DWORD start = GetTickCount();
    int steady = 0;
    SetCursorPos(at.x, at.y);
    while (GetTickCount() - start < capMs) {
        // The desktop window's thread takes in its pending pointer events
        // before it answers.
        DWORD_PTR ignored = 0;
        // SMTO_ABORTIFHUNG and the 500 ms limit keep a hung desktop thread from blocking the loop
        // beyond its cap.
        SendMessageTimeoutA(GetDesktopWindow(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kDesktopAnswerMs, &ignored);
        POINT now = {};
        GetCursorPos(&now);
        if (now.x == at.x && now.y == at.y) {
            if (++steady >= kSteadyReads)
                return true;
        } else {
            steady = 0;
            SetCursorPos(at.x, at.y);
        }
        // Not a message wait: callers may hold messages that must stay queued.
        Sleep(kReadGapMs);
    }
    return false;
}

std::string WindowsPath(const std::string& path)
{
    // For example, "/tmp/x.log" becomes "Z:\tmp\x.log", and an empty path gives "Z:".
    std::string windows = "Z:" + path;
    for (char& c : windows) {
        if (c == '/')
            c = '\\';
    }
    return windows;
}

TestWindow::TestWindow(int x, int y, int width, int height)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    windowClass.lpszClassName = "VintrelleTestWindow";
    RegisterClassA(&windowClass);  // fails harmlessly for the second window
    window_ = CreateWindowExA(0, windowClass.lpszClassName, "Test window", WS_POPUP | WS_VISIBLE, x, y, width, height,
                              nullptr, nullptr, windowClass.hInstance, nullptr);
    // Dispatches what the creation queued, once, before the constructor returns.
    PumpMessages(0);
}

void TestWindow::Destroy()
{
    // The window may already be gone through DestroyWindow elsewhere. Clearing window_ makes the
    // destructor's second call do nothing.
    if (window_ && IsWindow(window_))
        DestroyWindow(window_);
    window_ = nullptr;
}

std::string ProgramDirectory()
{
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string program(path, length);
    // With no separator, find_last_of gives npos and the whole name is kept; a failed call gives
    // length 0 and an empty string.
    return program.substr(0, program.find_last_of("\\/"));
}

std::string BesideProgram(const std::string& name)
{
    return ProgramDirectory() + "\\" + name;
}

std::string ClassOf(HWND window)
{
    char name[256] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string TitleOf(HWND window)
{
    // Longer titles come back cut to 511 characters.
    char text[512] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

DWORD ProcessOf(HWND window)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process;
}

DisplayMode CurrentDisplayMode()
{
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode))
        return {};
    return {mode.dmPelsWidth, mode.dmPelsHeight, mode.dmBitsPerPel};
}

bool SetDisplayMode(const DisplayMode& wanted)
{
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmPelsWidth = wanted.width;
    mode.dmPelsHeight = wanted.height;
    mode.dmBitsPerPel = wanted.bits;
    // CDS_FULLSCREEN keeps the change out of the registry, so the Watchdog's
    // ChangeDisplaySettingsA(nullptr, 0) returns to the registry mode.
    return ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}

std::string ToString(const DisplayMode& mode)
{
    return std::to_string(mode.width) + "x" + std::to_string(mode.height) + "x" + std::to_string(mode.bits);
}

int CursorDisplayCount()
{
    // Each call returns the new count: up one, then back down to where it was.
    ShowCursor(TRUE);
    // With a count of 0: ShowCursor(TRUE) returns 1, ShowCursor(FALSE) returns 0, and 0 is
    // returned.
    return ShowCursor(FALSE);
}

Watchdog::Watchdog(DWORD ms) : ms_(ms)
{
    // Manual-reset and initially unset. Without the event no thread starts, and no deadline is
    // kept.
    done_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (done_)
        thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

Watchdog::~Watchdog()
{
    if (thread_) {
        // Signalling makes Run's wait return WAIT_OBJECT_0, so it exits quietly. The thread is
        // joined before the event is closed, so Run never waits on a closed handle.
        SetEvent(done_);
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
    if (done_)
        CloseHandle(done_);
}

DWORD WINAPI Watchdog::Run(void* self)
{
    const Watchdog& dog = *static_cast<const Watchdog*>(self);
    if (WaitForSingleObject(dog.done_, dog.ms_) != WAIT_TIMEOUT)
        return 0;
    std::fprintf(stderr, "Watchdog: the test still runs after %lu ms; ending the process.\n",
                 static_cast<unsigned long>(dog.ms_));
    std::fflush(stderr);
    // The next test must not start in a mode this one left behind.
    ChangeDisplaySettingsA(nullptr, 0);
    // Exit code 3 marks the timeout.
    TerminateProcess(GetCurrentProcess(), 3);
    return 0;
}

std::string DescribeBox(const SeenBox& box)
{
    const char* icon = "no icon";
    switch (box.icon) {
    case MB_ICONEXCLAMATION: icon = "warning"; break;
    case MB_ICONSTOP: icon = "stop"; break;
    case MB_ICONINFORMATION: icon = "information"; break;
    case MB_ICONQUESTION: icon = "question"; break;
    }
    const char* buttons = "other buttons";
    switch (box.buttons) {
    case MB_OK: buttons = "OK"; break;
    case MB_OKCANCEL: buttons = "OK/Cancel"; break;
    case MB_YESNO: buttons = "Yes/No"; break;
    case MB_YESNOCANCEL: buttons = "Yes/No/Cancel"; break;
    }
    // For example, text "Saved", caption "Notice", icon 0 and MB_OK give "Saved | Notice | no icon
    // | OK".
    return box.text + " | " + box.caption + " | " + icon + " | " + buttons;
}

CbtHook::CbtHook(Callback callback) : callback_(std::move(callback))
{
    if (g_cbtCallbacks.empty())
        g_cbtHook = SetWindowsHookExA(WH_CBT, Proc, nullptr, GetCurrentThreadId());
    g_cbtCallbacks.push_back(&callback_);
}

CbtHook::~CbtHook()
{
    g_cbtCallbacks.erase(std::find(g_cbtCallbacks.begin(), g_cbtCallbacks.end(), &callback_));
    // The hook outlives every CbtHook but the last.
    if (g_cbtCallbacks.empty() && g_cbtHook) {
        UnhookWindowsHookEx(g_cbtHook);
        g_cbtHook = nullptr;
    }
}

LRESULT CALLBACK CbtHook::Proc(int code, WPARAM wParam, LPARAM lParam)
{
    // A callback may install or remove hooks (a box shown from it): walk a copy.
    const std::vector<Callback*> callbacks = g_cbtCallbacks;
    for (Callback* callback : callbacks) {
        // The first callback to refuse ends the walk; the remaining callbacks and later hooks see
        // nothing.
        if ((*callback)(code, wParam, lParam))
            return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

MessageBoxWatcher::MessageBoxWatcher()
    : hook_([this](int code, WPARAM wParam, LPARAM) {
          if (code == HCBT_ACTIVATE) {
              const HWND window = reinterpret_cast<HWND>(wParam);
              char className[16] = {};
              GetClassNameA(window, className, sizeof(className));
              // The dialog class alone would match any dialog: only a message box also has the
              // text control. A longer class name is cut to 15 characters and cannot compare
              // equal.
              if (lstrcmpA(className, "#32770") == 0 && GetDlgItem(window, kBoxTextId))
                  Capture(window);
          } else if (code == HCBT_DESTROYWND) {
              // A window must lose its properties before it is destroyed.
              RemovePropA(reinterpret_cast<HWND>(wParam), kSeenProp);
          }
          // Never refuses, so the box still activates.
          return false;
      })
{
}

void MessageBoxWatcher::Capture(HWND box)
{
    // A box activates again after it regains the focus: record it once.
    if (GetPropA(box, kSeenProp))
        return;
    // The value only has to be nonzero for the GetPropA check.
    SetPropA(box, kSeenProp, reinterpret_cast<HANDLE>(1));

    SeenBox seen;
    char buffer[1024] = {};
    GetWindowTextA(box, buffer, sizeof(buffer));
    seen.caption = buffer;
    GetDlgItemTextA(box, kBoxTextId, buffer, sizeof(buffer));
    seen.text = buffer;
    seen.icon = IconStyleOf(box);
    seen.buttons = ButtonsOf(box);
    seen.owner = GetWindow(box, GW_OWNER);
    seen_.push_back(seen);
    if (onShow)
        onShow(seen);

    // Answers are used front first: after PlanAnswers({IDYES, IDNO}), three boxes get IDYES, IDNO,
    // then IDOK.
    int answer = IDOK;
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.erase(answers_.begin());
    }
    // Posted, not sent, so the click reaches the box through its own loop after its activation has
    // finished.
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
}

namespace {
DebugOutputCapture* g_debugOutputCapture = nullptr;
}

// OutputDebugString raises DBG_PRINTEXCEPTION_C with the text when no
// debugger takes it; a vectored handler sees it first on every thread.
DebugOutputCapture::DebugOutputCapture()
{
    // The lock and the global pointer are ready before the handler can run. Priority 1 puts the
    // handler first in the chain.
    InitializeCriticalSection(&lock_);
    g_debugOutputCapture = this;
    handler_ = AddVectoredExceptionHandler(1, Handler);
}

DebugOutputCapture::~DebugOutputCapture()
{
    // Removed first, so the handler cannot read a cleared pointer or a deleted lock.
    RemoveVectoredExceptionHandler(handler_);
    g_debugOutputCapture = nullptr;
    DeleteCriticalSection(&lock_);
}

LONG CALLBACK DebugOutputCapture::Handler(EXCEPTION_POINTERS* exception)
{
    const EXCEPTION_RECORD* record = exception->ExceptionRecord;
    DebugOutputCapture* self = g_debugOutputCapture;
    if (self && record->ExceptionCode == DBG_PRINTEXCEPTION_C && record->NumberParameters >= 2) {
        // The second parameter points at the ANSI text; it is copied up to its terminating null.
        const auto* text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
        EnterCriticalSection(&self->lock_);
        self->lines_.emplace_back(text);
        LeaveCriticalSection(&self->lock_);
    }
    // Continuing the search leaves OutputDebugString's own handling unchanged.
    return EXCEPTION_CONTINUE_SEARCH;
}

std::vector<std::string> DebugOutputCapture::Lines() const
{
    EnterCriticalSection(&lock_);
    // A copy taken under the lock, because writers may be on any thread.
    std::vector<std::string> lines = lines_;
    LeaveCriticalSection(&lock_);
    return lines;
}

std::vector<std::string> DebugOutputCapture::Texts() const
{
    std::vector<std::string> texts = Lines();
    for (std::string& text : texts) {
        const std::string ending = "  \n\r";
        if (text.size() < ending.size() || text.compare(text.size() - ending.size(), ending.size(), ending) != 0)
            continue;
        // "hello___  \n\r" becomes "hello"; "___  \n\r" gives npos and an empty string. Lines
        // without the ending stay as they are.
        const size_t bodyEnd = text.find_last_not_of('_', text.size() - ending.size() - 1);
        text.erase(bodyEnd == std::string::npos ? 0 : bodyEnd + 1);
    }
    return texts;
}

void DebugOutputCapture::Clear()
{
    EnterCriticalSection(&lock_);
    lines_.clear();
    LeaveCriticalSection(&lock_);
}

namespace {

// Passed through the LPARAM: the filters go in, and found stays null until a window matches.
struct WindowQuery {
    DWORD process;
    const char* className;
    const char* title;
    bool visibleOnly;
    HWND found;
};

BOOL CALLBACK MatchProcessWindow(HWND window, LPARAM parameter)
{
    auto* query = reinterpret_cast<WindowQuery*>(parameter);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char className[256] = {};
    char title[256] = {};
    GetClassNameA(window, className, sizeof className);
    GetWindowTextA(window, title, sizeof title);
    // A null class or title filter matches any window. Names longer than 255 characters are cut
    // and never match.
    if (process != query->process || (query->className && std::strcmp(className, query->className) != 0) ||
        (query->title && std::strcmp(title, query->title) != 0) || (query->visibleOnly && !IsWindowVisible(window)))
        return TRUE;
    query->found = window;
    // FALSE stops the enumeration at the first match.
    return FALSE;
}

}  // namespace

HWND FindProcessWindow(DWORD process, const char* className, const char* title, bool visibleOnly)
{
    WindowQuery query = {process, className, title, visibleOnly, nullptr};
    EnumWindows(MatchProcessWindow, reinterpret_cast<LPARAM>(&query));
    return query.found;
}

bool UnderWine()
{
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    // Wine's ntdll exports wine_get_version; Windows' ntdll does not.
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
