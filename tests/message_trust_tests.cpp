// Which posted messages a run drops before they are dispatched: the rule as a
// table, and the cookie that marks the framework's own posts.
#include "framework/message_trust.h"
#include "framework/zorvik.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <string>

namespace {

constexpr LPARAM kCookie = 0x5A5A1234;
constexpr LPARAM kRecord = 0x00AB0000;

struct PostRow {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    PostTarget target;
    LPARAM timerRecord;
    bool dropped;
};

const PostRow kPostRows[] = {
    // The system's own messages: never posted by anybody who means well.
    {"CreateAnywhere", WM_CREATE, 0, 1, PostTarget::Other, 0, true},
    {"DestroyAtSaver", WM_DESTROY, 0, 0, PostTarget::Framework, 0, true},
    {"NcDestroyAnywhere", WM_NCDESTROY, 0, 0, PostTarget::Other, 0, true},
    {"InitDialogAtAPage", WM_INITDIALOG, 0, 1, PostTarget::Other, 0, true},
    // Everyday messages pass.
    {"KeyAtSaver", WM_KEYDOWN, 'A', 0, PostTarget::Framework, 0, false},
    {"CloseAtSaver", WM_CLOSE, 0, 0, PostTarget::Framework, 0, false},
    {"NullAtHost", WM_NULL, 0, 0, PostTarget::Framework, 0, false},
    // The framework's range at its windows.
    {"VerifyPassword", SCRM_VERIFYPW, 0, 0, PostTarget::Framework, 0, true},
    {"ActiveConfig", SCRM_ACTIVECONFIG, 0, 0, PostTarget::Framework, 0, true},
    {"PrefsChanged", SCRM_PREFSCHANGED, 1, 1, PostTarget::Framework, 0, true},
    {"Timer", SCRM_TIMER, 0, 0, PostTarget::Framework, 0, true},
    {"DialogActive", SCRM_DIALOGACTIVE, 1, 0, PostTarget::Framework, 0, true},
    {"LastOfTheRange", 0x806F, 0, 0, PostTarget::Framework, 0, true},
    {"BehindTheRange", 0x8070, 0, 0, PostTarget::Framework, 0, false},
    // The two timer messages the framework posts itself, with their marks.
    {"StartWithCookie", SCRM_INTERNAL, SCRINTERNAL_STARTTIMER, kCookie, PostTarget::Framework, 0, false},
    {"StartWithout", SCRM_INTERNAL, SCRINTERNAL_STARTTIMER, 0, PostTarget::Framework, 0, true},
    {"StartWithRecord", SCRM_INTERNAL, SCRINTERNAL_STARTTIMER, kRecord, PostTarget::Framework, kRecord, true},
    {"HadEnoughWithRecord", SCRM_INTERNAL, SCRINTERNAL_HADENOUGH, kRecord, PostTarget::Framework, kRecord, false},
    {"HadEnoughOtherRecord", SCRM_INTERNAL, SCRINTERNAL_HADENOUGH, kRecord + 8, PostTarget::Framework, kRecord,
     true},
    {"HadEnoughWithoutTimer", SCRM_INTERNAL, SCRINTERNAL_HADENOUGH, 0, PostTarget::Framework, 0, true},
    {"HadEnoughWithCookie", SCRM_INTERNAL, SCRINTERNAL_HADENOUGH, kCookie, PostTarget::Framework, kRecord, true},
    {"AskPeriod", SCRM_INTERNAL, SCRINTERNAL_ASKPERIOD, kRecord, PostTarget::Framework, kRecord, true},
    // Addresses to read or to call, at the framework's windows.
    {"NotifyAtPage", WM_NOTIFY, 0, 0x4141, PostTarget::Framework, 0, true},
    {"HelpAtPage", WM_HELP, 0, 0x4141, PostTarget::Framework, 0, true},
    {"TimerCallbackAtSaver", WM_TIMER, 7, 0x4141, PostTarget::Framework, 0, true},
    {"SystemTimerCallbackAtSheet", 0x0118, 7, 0x4141, PostTarget::Framework, 0, true},
    {"PlainTimerAtSaver", WM_TIMER, 7, 0, PostTarget::Framework, 0, false},
    {"TimerCallbackAtAClientWindow", WM_TIMER, 7, 0x4141, PostTarget::Other, 0, false},
    {"NotifyAtAClientWindow", WM_NOTIFY, 0, 0x4141, PostTarget::Other, 0, false},
    // Other windows keep their own use of the range.
    {"AppMessageAtAClientWindow", SCRM_VERIFYPW, 0, 0, PostTarget::Other, 0, false},
    {"AppMessageAtTheBridgeHost", 0x8001, 0, 0, PostTarget::BridgeHost, 0, false},
    {"FirstBridgeMessageAtHost", SCRM_HOSTPREVIEWDLG, 1, 1, PostTarget::BridgeHost, 0, true},
    {"ReservedBridgeMessageAtHost", 0x806D, 0, 0, PostTarget::BridgeHost, 0, true},
    {"BehindTheBridgeAtHost", 0x806E, 0, 0, PostTarget::BridgeHost, 0, false},
};


void PrintTo(const PostRow& row, std::ostream* out)
{
    *out << row.name;
}

class PostedMessageRule : public testing::TestWithParam<PostRow> {};

TEST_P(PostedMessageRule, DropsWhatOnlyTheSystemOrTheFrameworkPosts)
{
    const PostRow& row = GetParam();
    EXPECT_EQ(PostedMessageDropped(row.message, row.wParam, row.lParam, row.target, kCookie, row.timerRecord),
              row.dropped);
}

INSTANTIATE_TEST_SUITE_P(Rows, PostedMessageRule, testing::ValuesIn(kPostRows),
                         [](const testing::TestParamInfo<PostRow>& info) { return std::string(info.param.name); });

TEST(FrameworkCookieTest, StaysTheSameAndIsNotZero)
{
    const LPARAM first = FrameworkCookie();
    EXPECT_NE(first, 0);
    EXPECT_EQ(FrameworkCookie(), first);
}

}  // namespace
