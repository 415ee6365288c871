/*
 * Holds the table of trust rules and the checks that pick which rule, if any, drops a message
 * taken from a framework thread's queue or refuses one sent from another thread. The table is
 * indexed by the TrustRule value, so TrustRowOf is a plain lookup. RuleDroppingPost tests timer
 * callbacks first, then posts to the thread itself, then creation and destruction messages, and
 * only then the rules of the window's PostTarget. RuleRefusingSend decides by message number
 * alone, except for SCRM_INTERNAL, where the timer record is compared.
 */
#include "framework/trust_rules.h"

#include "framework/zorvik.h"

namespace {

constexpr UINT kSystemTimer = 0x0118;  // WM_SYSTIMER: dispatched like WM_TIMER, callback included
// The host-window entry's messages with the two reserved numbers behind them.
constexpr UINT kLastHostMessage = 0x806D;

// Row i must describe the TrustRule whose value is i, so rows follow the enum's order; the first
// row stands for None and is empty.
constexpr TrustRow kRows[] = {
    {TrustRule::None, "", "", "", ""},
    {TrustRule::PostedFrameworkNumber,
     "posts SCRM_VERIFYPW to SCRM_DIALOGACTIVE, SCRM_INTERNAL or an SCRM_HOST message",
     "the saver and preview windows, the configuration host, sheet and page; the host window of ScrMainHost",
     "dropped before dispatch, unless it is the framework's own timer post, which carries a mark nobody else knows",
     "every other number, WM_APP and WM_USER ones included, posted to any window; the framework's numbers sent "
     "from its own thread; ScrStartTimer and ScrStopTimer"},
    {TrustRule::PostedRecord, "posts WM_NOTIFY or WM_HELP, whose lParam the receiver reads as an address",
     "the saver and preview windows, the configuration host, sheet and page", "dropped before dispatch",
     "the system's own WM_NOTIFY and WM_HELP, which are sent; its own windows' posts"},
    {TrustRule::PostedLifeMessage, "posts WM_NCCREATE, WM_CREATE, WM_INITDIALOG, WM_DESTROY or WM_NCDESTROY",
     "every window of the run's thread", "dropped before dispatch",
     "nothing: only the system makes these messages, and it sends them"},
    {TrustRule::TimerCallback, "posts WM_TIMER with a procedure address in lParam, which DispatchMessage calls",
     "every window of the run's thread and the thread itself, the IME's window included; the trail demo",
     "dropped before dispatch", "SetTimer without a procedure (WM_TIMER) and SCRM_TIMER; a timer procedure never runs"},
    {TrustRule::ForeignQuit, "posts WM_QUIT to the run's thread or one of its windows",
     "the saver and preview modes' own message loop",
     "passed over: only the framework ends that loop, when the mode's window is destroyed",
     "every nested loop, its own and the system's dialogs', sees every quit as on plain Win32; a quit that a "
     "nested loop hands on after the framework asked the run to end still ends it"},
    {TrustRule::ForeignSend,
     "sends SCRM_VERIFYPW, SCRM_ACTIVECONFIG, SCRM_PREFSCHANGED, SCRM_DIALOGACTIVE, SCRM_INTERNAL or a creation "
     "message from another thread",
     "the saver and preview windows, the configuration host, sheet and page",
     "answered as DefWindowProc answers, with nothing done (SCRM_PREFSCHANGED answers 1); only the window's own "
     "timer worker asks for its period",
     "every framework message sent from its own thread, from its SCRM_TIMER handler and anything nested in it "
     "included, gets the written answer"},
    {TrustRule::ForeignDestruction,
     "destroys the full-screen saver window from another thread or program (a foreign parent destroyed with it)",
     "the full-screen saver window",
     "the run goes on with a new saver window, the password delay and switch as they were",
     "DestroyWindow from its own thread ends the run, as the framework's own destruction after the password does"},
    {TrustRule::PlaceTaken, "hides, minimizes, moves, resizes, takes the top-most place of or reparents the "
                            "full-screen saver window",
     "the full-screen saver window (not the debug window)",
     "undone: the window stays shown, top-most and where it was made", "nothing of its own: draw inside the window"},
    {TrustRule::PasswordSwitchHeld, "turns the desktop's ScreenSaveUsePassword off, or deletes it, under a running saver",
     "the full-screen saver", "the switch is read once, when the run's saver window starts, and held for the run",
     "nothing"},
    {TrustRule::PasswordComponentHeld, "locks PASSWORD.CPL so that it cannot be loaded when the saver asks",
     "the full-screen saver",
     "the component is loaded once, when the run first needs it, and kept; one that is there but will not load, or "
     "lacks its function, keeps the saver running",
     "nothing"},
};
// Only the count of rows is checked, not that their order matches the enum.
static_assert(sizeof kRows / sizeof kRows[0] == static_cast<size_t>(TrustRule::Count), "one row per rule");

// Both numbers call a non-zero lParam as a procedure when dispatched, so both must be caught.
bool IsTimerMessage(UINT message)
{
    return message == WM_TIMER || message == kSystemTimer;
}

bool IsLifeMessage(UINT message)
{
    switch (message) {
    case WM_NCCREATE:
    case WM_CREATE:
    case WM_INITDIALOG:
    case WM_DESTROY:
    case WM_NCDESTROY:
        return true;
    default:
        return false;
    }
}

// The numbers the framework itself gives a meaning to. The rest of the
// application range is the client's.
bool IsFrameworkNumber(UINT message)
{
    // The framework's numbers are 0x8000 to 0x8004, 0x8009 and 0x8064 to 0x806D; 0x8005, for
    // example, is the client's and passes.
    return (message >= SCRM_VERIFYPW && message <= SCRM_DIALOGACTIVE) || message == SCRM_INTERNAL ||
           (message >= SCRM_HOSTPREVIEWDLG && message <= kLastHostMessage);
}

bool IsHostNumber(UINT message)
{
    return message >= SCRM_HOSTPREVIEWDLG && message <= kLastHostMessage;
}

// The two timer posts the framework makes to its own windows.
bool CarriesFrameworkMark(const MSG& message, const FrameworkMarks& marks)
{
    // Only SCRM_INTERNAL can carry a mark, so every other number is unmarked. The "had enough"
    // post also needs a non-zero record, so that a window with no timer (record 0) cannot be
    // matched by a post with lParam 0; a posted SCRINTERNAL_ASKPERIOD never matches and is
    // dropped.
    if (message.message != SCRM_INTERNAL)
        return false;
    if (message.wParam == SCRINTERNAL_STARTTIMER)
        return message.lParam == marks.cookie;
    if (message.wParam == SCRINTERNAL_HADENOUGH)
        return marks.timerRecord != 0 && message.lParam == marks.timerRecord;
    return message.wParam == SCRINTERNAL_KEEPPLACE && message.lParam == marks.cookie;
}

}  // namespace

const TrustRow& TrustRowOf(TrustRule rule)
{
    const auto index = static_cast<size_t>(rule);
    // An index past the table, such as Count, answers the empty None row instead of reading beyond
    // it.
    return index < sizeof kRows / sizeof kRows[0] ? kRows[index] : kRows[0];
}

// The timer check comes before the null-window check because a callback in lParam runs for a
// thread message just as for a window message. Apart from that, a post to the thread itself is
// never dropped here.
TrustRule RuleDroppingPost(const MSG& message, PostTarget target, const FrameworkMarks& marks)
{
    // Dispatched, a timer message with an lParam calls that address, at a
    // window or at the thread alike.
    if (IsTimerMessage(message.message) && message.lParam != 0)
        return TrustRule::TimerCallback;
    if (!message.hwnd)
        return TrustRule::None;
    // Creation and destruction messages are dropped whatever the target, the client's own windows
    // included.
    if (IsLifeMessage(message.message))
        return TrustRule::PostedLifeMessage;
    switch (target) {
    case PostTarget::Framework:
        if (message.message == WM_NOTIFY || message.message == WM_HELP)
            return TrustRule::PostedRecord;
        // The framework's own timer posts pass only with their matching cookie or record.
        if (IsFrameworkNumber(message.message) && !CarriesFrameworkMark(message, marks))
            return TrustRule::PostedFrameworkNumber;
        return TrustRule::None;
    // At the host window only the host range counts; SCRM_VERIFYPW posted there, for example, is
    // dispatched as on plain Win32.
    case PostTarget::BridgeHost:
        return IsHostNumber(message.message) ? TrustRule::PostedFrameworkNumber : TrustRule::None;
    case PostTarget::Other:
        break;
    }
    return TrustRule::None;
}

// Only the number, and for SCRM_INTERNAL its wParam and lParam, decide; a refused send is answered
// without its handler running.
TrustRule RuleRefusingSend(UINT message, WPARAM wParam, LPARAM lParam, const FrameworkMarks& marks)
{
    switch (message) {
    case SCRM_VERIFYPW:
    case SCRM_ACTIVECONFIG:
    case SCRM_PREFSCHANGED:
    case SCRM_DIALOGACTIVE:
    case WM_NCCREATE:
    case WM_CREATE:
    case WM_INITDIALOG:
        return TrustRule::ForeignSend;
    case SCRM_INTERNAL:
        // The window's own worker shows its record when it asks.
        if (wParam == SCRINTERNAL_ASKPERIOD && marks.timerRecord != 0 && lParam == marks.timerRecord)
            return TrustRule::None;
        return TrustRule::ForeignSend;
    // Every other number passes, including SCRM_TIMER and the host numbers.
    default:
        return TrustRule::None;
    }
}
