// Every framework window hears other threads and programs. A message that
// carries a record, or that changes what a running saver does, is acted on
// only when it comes from this process the way the framework itself sends it:
// sent on the window's own thread, or posted with a mark nobody else knows.
#pragma once

#include <windows.h>

// A random value fixed for the life of the process. The framework puts it
// into what it posts to its own windows, so that a post can be told from one
// of another program.
LPARAM FrameworkCookie();

// True while handling a message that another thread sent: such a sender may
// be another program, whose values are no addresses in this process. (It
// stays true for the sends the handler makes on its own thread meanwhile.)
inline bool SentFromAnotherThread()
{
    return InSendMessage() != FALSE;
}

// Sends `message` to `target` as the framework itself, marking the send on
// this thread for the receiving handler to recognise.
LRESULT SendFromFramework(HWND target, UINT message, WPARAM wParam, LPARAM lParam);

// True when the message in hand at `window` may be acted on as one of this
// thread's own: the framework marked it as its send (the mark is taken), or
// no other thread sent it.
bool FromThisThread(HWND window, UINT message);

// Ends the mode's loop with `code`, as only the framework may: the loop and
// the filter below let a quit message through only while the framework has
// posted one of its own on this thread.
void PostFrameworkQuit(int code);
// True once, with the code, when the quit the framework posted has come.
bool TakeFrameworkQuit(int& code);
bool FrameworkQuitPending();

// Who a posted message is for, as far as the filter is concerned.
enum class PostTarget {
    Other,       // any other window: only the system's own messages are dropped
    Framework,   // a window in the framework's table: saver, preview, configuration host, sheet, page
    BridgeHost,  // the host window of the host-window entry, the client's own
};

// Whether a posted message is dropped before it is dispatched on a thread
// that runs a mode. Creation, initialisation and destruction messages are
// the system's alone and never posted by anybody who means well. At the
// framework's windows, messages whose values are addresses to be read or
// called (WM_NOTIFY, WM_HELP, a timer with a callback) are dropped: none of
// them is posted there by the framework, and the system sends the first two.
// The framework's own range is dropped there too unless it is one of the
// two timer messages the framework posts itself, carrying the cookie
// (start) or the window's timer record (had enough), compared and never
// read. At the bridge host only the bridge messages are dropped: the
// framework sends them, and the host may post its own others to itself.
bool PostedMessageDropped(UINT message, WPARAM wParam, LPARAM lParam, PostTarget target, LPARAM cookie,
                          LPARAM timerRecord);

// The host window that the host-window entry's run talks to (null outside
// such a run).
HWND BridgeHostWindow();

// While it lives, drops on this thread what PostedMessageDropped says, as
// each posted message is taken from the queue (by any message loop,
// dialogs' included).
class PostedMessageFilter {
public:
    PostedMessageFilter();
    ~PostedMessageFilter();
    PostedMessageFilter(const PostedMessageFilter&) = delete;
    PostedMessageFilter& operator=(const PostedMessageFilter&) = delete;

private:
    HHOOK hook_;
};
