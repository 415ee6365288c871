// Which posted messages a run drops before they are dispatched and which
// sends from other threads a framework window refuses, each as a table, and
// the cookie that marks the framework's own posts.
#include "framework/message_trust.h"
#include "framework/zorvik.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <string>

namespace {

constexpr LPARAM kCookie = 0x5A5A1234;
constexpr LPARAM kRecord = 0x00AB0000;

using Rule = TrustRule;

struct PostRow {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    PostTarget target;
    LPARAM timerRecord;
    Rule dropping;  // the rule that drops it, None when it is dispatched
    HWND window = reinterpret_cast<HWND>(0x1234);  // null: a message to the thread
};

const PostRow kPostRows[] = {
    // The system's own messages: never posted by anybody who means well.
    {"CreateAnywhere", WM_CREATE, 0, 1, PostTarget::Other, 0, Rule::PostedLifeMessage},
    {"DestroyAtSaver", WM_DESTROY, 0, 0, PostTarget::Framework, 0, Rule::PostedLifeMessage},
    {"NcDestroyAnywhere", WM_NCDESTROY, 0, 0, PostTarget::Other, 0, Rule::PostedLifeMessage},
    {"InitDialogAtAPage", WM_INITDIALOG, 0, 1, PostTarget::Other, 0, Rule::PostedLifeMessage},
    // Everyday messages pass.
    {"KeyAtSaver", WM_KEYDOWN, 'A', 0, PostTarget::Framework, 0, Rule::None},
    {"CloseAtSaver", WM_CLOSE, 0, 0, PostTarget::Framework, 0, Rule::None},
    {"NullAtHost", WM_NULL, 0, 0, PostTarget::Framework, 0, Rule::None},
    // The framework's own numbers at its windows.
    {"VerifyPassword", SCRM_VERIFYPW, 0, 0, PostTarget::Framework, 0, Rule::PostedFrameworkNumber},
    {"ActiveConfig", SCRM_ACTIVECONFIG, 0, 0, PostTarget::Framework, 0, Rule::PostedFrameworkNumber},
    {"PrefsChanged", SCRM_PREFSCHANGED, 1, 1, PostTarget::Framework, 0, Rule::PostedFrameworkNumber},
    {"Timer", SCRM_TIMER, 0, 0, PostTarget::Framework, 0, Rule::PostedFrameworkNumber},
    {"DialogActive", SCRM_DIALOGACTIVE, 1, 0, PostTarget::Framework, 0, Rule::PostedFrameworkNumber},
    {"HostNumberAtSaver", SCRM_HOSTSAVER, 0, 0, PostTarget::Framework, 0, Rule::PostedFrameworkNumber},
    {"LastHostNumberAtSaver", 0x806D, 0, 0, PostTarget::Framework, 0, Rule::PostedFrameworkNumber},
    // The rest of the application range is the client's, at any window.
    {"NumberBetweenDialogActiveAndInternal", 0x8005, 0, 0, PostTarget::Framework, 0, Rule::None},
    {"AppPlus20AtSaver", WM_APP + 20, 0, 0, PostTarget::Framework, 0, Rule::None},
    {"BehindTheHostNumbers", 0x806E, 0, 0, PostTarget::Framework, 0, Rule::None},
    {"AppPlus0x70AtSaver", WM_APP + 0x70, 0, 0, PostTarget::Framework, 0, Rule::None},
    {"UserNumberAtSaver", WM_USER + 5, 0, 0, PostTarget::Framework, 0, Rule::None},
    // The framework's own posts, with their marks.
    {"StartWithCookie", SCRM_INTERNAL, SCRINTERNAL_STARTTIMER, kCookie, PostTarget::Framework, 0, Rule::None},
    {"StartWithout", SCRM_INTERNAL, SCRINTERNAL_STARTTIMER, 0, PostTarget::Framework, 0,
     Rule::PostedFrameworkNumber},
    {"StartWithRecord", SCRM_INTERNAL, SCRINTERNAL_STARTTIMER, kRecord, PostTarget::Framework, kRecord,
     Rule::PostedFrameworkNumber},
    {"HadEnoughWithRecord", SCRM_INTERNAL, SCRINTERNAL_HADENOUGH, kRecord, PostTarget::Framework, kRecord, Rule::None},
    {"HadEnoughOtherRecord", SCRM_INTERNAL, SCRINTERNAL_HADENOUGH, kRecord + 8, PostTarget::Framework, kRecord,
     Rule::PostedFrameworkNumber},
    {"HadEnoughWithoutTimer", SCRM_INTERNAL, SCRINTERNAL_HADENOUGH, 0, PostTarget::Framework, 0,
     Rule::PostedFrameworkNumber},
    {"HadEnoughWithCookie", SCRM_INTERNAL, SCRINTERNAL_HADENOUGH, kCookie, PostTarget::Framework, kRecord,
     Rule::PostedFrameworkNumber},
    {"AskPeriod", SCRM_INTERNAL, SCRINTERNAL_ASKPERIOD, kRecord, PostTarget::Framework, kRecord,
     Rule::PostedFrameworkNumber},
    {"KeepPlaceWithCookie", SCRM_INTERNAL, SCRINTERNAL_KEEPPLACE, kCookie, PostTarget::Framework, 0, Rule::None},
    {"KeepPlaceWithout", SCRM_INTERNAL, SCRINTERNAL_KEEPPLACE, 0, PostTarget::Framework, 0,
     Rule::PostedFrameworkNumber},
    // Addresses to read, at the framework's windows.
    {"NotifyAtPage", WM_NOTIFY, 0, 0x4141, PostTarget::Framework, 0, Rule::PostedRecord},
    {"HelpAtPage", WM_HELP, 0, 0x4141, PostTarget::Framework, 0, Rule::PostedRecord},
    {"NotifyAtAClientWindow", WM_NOTIFY, 0, 0x4141, PostTarget::Other, 0, Rule::None},
    // Addresses to call: at every window of the run's thread and at the thread.
    {"TimerCallbackAtSaver", WM_TIMER, 7, 0x4141, PostTarget::Framework, 0, Rule::TimerCallback},
    {"SystemTimerCallbackAtSheet", 0x0118, 7, 0x4141, PostTarget::Framework, 0, Rule::TimerCallback},
    {"TimerCallbackAtAClientWindow", WM_TIMER, 7, 0x4141, PostTarget::Other, 0, Rule::TimerCallback},
    {"TimerCallbackAtTheThread", WM_TIMER, 7, 0x4141, PostTarget::Other, 0, Rule::TimerCallback, nullptr},
    {"PlainTimerAtSaver", WM_TIMER, 7, 0, PostTarget::Framework, 0, Rule::None},
    {"PlainTimerAtTheThread", WM_TIMER, 7, 0, PostTarget::Other, 0, Rule::None, nullptr},
    // Other windows keep their own use of the range.
    {"AppMessageAtAClientWindow", SCRM_VERIFYPW, 0, 0, PostTarget::Other, 0, Rule::None},
    {"AppMessageAtTheBridgeHost", 0x8001, 0, 0, PostTarget::BridgeHost, 0, Rule::None},
    {"FirstBridgeMessageAtHost", SCRM_HOSTPREVIEWDLG, 1, 1, PostTarget::BridgeHost, 0, Rule::PostedFrameworkNumber},
    {"ReservedBridgeMessageAtHost", 0x806D, 0, 0, PostTarget::BridgeHost, 0, Rule::PostedFrameworkNumber},
    {"BehindTheBridgeAtHost", 0x806E, 0, 0, PostTarget::BridgeHost, 0, Rule::None},
    // A quit is no post to drop: only the mode's loop passes over one.
    {"QuitAtTheThread", WM_QUIT, 2, 0, PostTarget::Other, 0, Rule::None, nullptr},
};

void PrintTo(const PostRow& row, std::ostream* out)
{
    *out << row.name;
}

class PostedMessageRule : public testing::TestWithParam<PostRow> {};

TEST_P(PostedMessageRule, DropsWhatOnlyTheSystemOrTheFrameworkPosts)
{
    const PostRow& row = GetParam();
    MSG message = {};
    message.hwnd = row.window;
    message.message = row.message;
    message.wParam = row.wParam;
    message.lParam = row.lParam;
    FrameworkMarks marks;
    marks.cookie = kCookie;
    marks.timerRecord = row.timerRecord;
    EXPECT_EQ(RuleDroppingPost(message, row.target, marks), row.dropping);
}

INSTANTIATE_TEST_SUITE_P(Rows, PostedMessageRule, testing::ValuesIn(kPostRows),
                         [](const testing::TestParamInfo<PostRow>& info) { return std::string(info.param.name); });

struct SendRow {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    Rule refusing;
};

// What another thread's send may make a framework window do. The window's
// own timer worker asks for its period with its record.
const SendRow kSendRows[] = {
    {"VerifyPassword", SCRM_VERIFYPW, 0, 0, Rule::ForeignSend},
    {"ActiveConfig", SCRM_ACTIVECONFIG, 0, 0, Rule::ForeignSend},
    {"PrefsChanged", SCRM_PREFSCHANGED, 1, 0x4141, Rule::ForeignSend},
    {"DialogActive", SCRM_DIALOGACTIVE, 1, 0, Rule::ForeignSend},
    {"Create", WM_CREATE, 0, 0x4141, Rule::ForeignSend},
    {"NcCreate", WM_NCCREATE, 0, 0x4141, Rule::ForeignSend},
    {"InitDialog", WM_INITDIALOG, 0, 0x4141, Rule::ForeignSend},
    {"AskPeriodWithRecord", SCRM_INTERNAL, SCRINTERNAL_ASKPERIOD, kRecord, Rule::None},
    {"AskPeriodWithout", SCRM_INTERNAL, SCRINTERNAL_ASKPERIOD, 0, Rule::ForeignSend},
    {"StartTimer", SCRM_INTERNAL, SCRINTERNAL_STARTTIMER, kCookie, Rule::ForeignSend},
    {"HadEnough", SCRM_INTERNAL, SCRINTERNAL_HADENOUGH, kRecord, Rule::ForeignSend},
    // Asking changes nothing: the client answers its ticks; the others are
    // the system's everyday sends.
    {"Tick", SCRM_TIMER, 0, 0, Rule::None},
    {"Close", WM_CLOSE, 0, 0, Rule::None},
    {"Key", WM_KEYDOWN, 'A', 0, Rule::None},
    {"AppNumber", WM_APP + 20, 0, 0, Rule::None},
};

void PrintTo(const SendRow& row, std::ostream* out)
{
    *out << row.name;
}

class SentMessageRule : public testing::TestWithParam<SendRow> {};

TEST_P(SentMessageRule, RefusesWhatOnlyTheWindowsOwnThreadMaySend)
{
    const SendRow& row = GetParam();
    FrameworkMarks marks;
    marks.cookie = kCookie;
    marks.timerRecord = kRecord;
    EXPECT_EQ(RuleRefusingSend(row.message, row.wParam, row.lParam, marks), row.refusing);
}

INSTANTIATE_TEST_SUITE_P(Rows, SentMessageRule, testing::ValuesIn(kSendRows),
                         [](const testing::TestParamInfo<SendRow>& info) { return std::string(info.param.name); });

// Every rule has its row, read by the log lines and the client authors' page.
TEST(TrustTableTest, EveryRuleHasARowThatSaysWhatTheClientKeeps)
{
    for (int rule = 1; rule < static_cast<int>(TrustRule::Count); ++rule) {
        const TrustRow& row = TrustRowOf(static_cast<TrustRule>(rule));
        EXPECT_EQ(row.rule, static_cast<TrustRule>(rule)) << "row " << rule << " is out of place";
        EXPECT_STRNE(row.move, "") << "rule " << rule;
        EXPECT_STRNE(row.clientKeeps, "") << "rule " << rule;
    }
}

TEST(FrameworkCookieTest, StaysTheSameAndIsNotZero)
{
    const LPARAM first = FrameworkCookie();
    EXPECT_NE(first, 0);
    EXPECT_EQ(FrameworkCookie(), first);
}

}  // namespace
