// What the framework keeps from other programs, as one table. Another
// program on the desktop can post and send any message to the framework's
// windows, post to the run's thread, and move, hide, reparent or restyle
// its windows. Each row names one such move, the windows it concerns, what
// the framework does about it, and what the framework's own clients keep of
// plain Win32 on their own thread. Every window procedure and loop of the
// framework decides through the functions below, so that a rule is made,
// tested and documented (docs/framework.md, "What the framework keeps from
// other programs") in one place.
#pragma once

#include <windows.h>

enum class TrustRule {
    None,
    PostedFrameworkNumber,  // the framework's own numbers, posted without its mark
    PostedRecord,           // WM_NOTIFY and WM_HELP posted: their lParam is an address
    PostedLifeMessage,      // creation and destruction messages posted
    TimerCallback,          // WM_TIMER carrying a procedure address
    ForeignQuit,            // a quit the framework did not ask for
    ForeignSend,            // the framework's numbers or creation messages sent by another thread
    ForeignDestruction,     // the full-screen window destroyed by another thread
    PlaceTaken,             // the full-screen window hidden, minimized, moved, resized or reparented
    PasswordSwitchHeld,     // the desktop's password switch, read once per run
    PasswordComponentHeld,  // the password component, loaded once per run
    Count
};

struct TrustRow {
    TrustRule rule;
    const char* move;         // what another program does
    const char* windows;      // where the rule applies
    const char* outcome;      // what the framework does instead
    const char* clientKeeps;  // what a client still does on its own thread
};

// The row of `rule` (None has an empty row).
const TrustRow& TrustRowOf(TrustRule rule);

// The full-screen window's own post that puts it back in its place, with
// the framework's cookie in lParam (not one of the timer protocol's codes).
constexpr WPARAM SCRINTERNAL_KEEPPLACE = 0x100;

// Who a posted message is for.
enum class PostTarget {
    Other,       // any other window of the run's thread (the client's, the IME's, a control's)
    Framework,   // a window in the framework's table: saver, preview, configuration host, sheet, page
    BridgeHost,  // the host window of the host-window entry, the client's own
};

// The marks only the framework's own posts carry, compared and never read:
// the process's cookie (the timer start) and the window's timer record
// ("had enough" from its worker).
struct FrameworkMarks {
    LPARAM cookie = 0;
    LPARAM timerRecord = 0;
};

// The rule that drops a message taken from the queue of a thread that runs
// framework windows (or the trail demo), or None when it is dispatched as
// on plain Win32. `message.hwnd` null is a message to the thread itself.
TrustRule RuleDroppingPost(const MSG& message, PostTarget target, const FrameworkMarks& marks);

// The rule that refuses a message sent by another thread to a framework
// window, or None. The worker of the window's own timer asks with its
// record, which `marks` carries.
TrustRule RuleRefusingSend(UINT message, WPARAM wParam, LPARAM lParam, const FrameworkMarks& marks);
