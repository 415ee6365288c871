// The client preferences: defaults, the copy handed out, and what installing
// a record changes, refuses and warns about.
#include "framework/framework_state.h"
#include "framework/prefs.h"
#include "support/framework_prefs.h"
#include "support/win32_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

SaverPrefs* Copy()
{
    SaverPrefs* prefs = ScrCopyPrefs();
    EXPECT_NE(prefs, nullptr);
    return prefs;
}

// Debug mode on or off, with the password flags cleared.
void SetDebug(BOOL debug)
{
    ChangePrefs([&](SaverPrefs& prefs) {
        prefs.debug = debug;
        prefs.alwaysPassword = 0;
        prefs.neverPassword = 0;
    });
}

TEST(PrefsTest, DefaultsWithoutAnyCallOfSetPrefs)
{
    SaverPrefs* prefs = Copy();
    EXPECT_EQ(prefs->size, static_cast<LONG>(sizeof(SaverPrefs)));
    EXPECT_EQ(prefs->allowActiveConfig, 0);
    EXPECT_EQ(prefs->offerMuteSound, 1);
    EXPECT_EQ(prefs->debug, 0);
    EXPECT_EQ(prefs->debugWindow, 0);
    EXPECT_EQ(prefs->noAboutMenu, 0);
    EXPECT_EQ(prefs->prefsCallback, nullptr);
    EXPECT_EQ(prefs->noTimers, 0);
    EXPECT_STREQ(prefs->text1, "");
    EXPECT_STREQ(prefs->text2, "");
    EXPECT_EQ(prefs->alwaysPassword, 0);
    EXPECT_EQ(prefs->neverPassword, 0);
    EXPECT_EQ(prefs->passwordBeforeActiveConfig, 1);
    ScrSetPrefs(prefs);
    EXPECT_TRUE(Framework().prefsDefaulted);
}

TEST(PrefsTest, InstalledValuesComeBackAndSizeIsIgnored)
{
    int callback = 0;
    SaverPrefs* prefs = Copy();
    // The size is set to 3 here, yet the copy read back still reports sizeof(SaverPrefs), so
    // whatever size the caller installs never reaches later copies.
    prefs->size = 3;
    prefs->allowActiveConfig = 1;
    prefs->offerMuteSound = 0;
    prefs->debugWindow = 1;
    prefs->noAboutMenu = 1;
    // The callback is only stored and compared as a pointer, so the address of a local int is
    // enough to show it comes back unchanged.
    prefs->prefsCallback = &callback;
    prefs->noTimers = 1;
    std::strcpy(prefs->text1, "first");
    std::strcpy(prefs->text2, "second");
    prefs->alwaysPassword = 1;
    prefs->passwordBeforeActiveConfig = 0;
    ScrSetPrefs(prefs);

    SaverPrefs* back = Copy();
    EXPECT_EQ(back->size, static_cast<LONG>(sizeof(SaverPrefs)));
    EXPECT_EQ(back->allowActiveConfig, 1);
    EXPECT_EQ(back->offerMuteSound, 0);
    EXPECT_EQ(back->debugWindow, 1);
    EXPECT_EQ(back->noAboutMenu, 1);
    EXPECT_EQ(back->prefsCallback, &callback);
    EXPECT_EQ(back->noTimers, 1);
    EXPECT_STREQ(back->text1, "first");
    EXPECT_STREQ(back->text2, "second");
    EXPECT_EQ(back->alwaysPassword, 1);
    EXPECT_EQ(back->neverPassword, 0);
    EXPECT_EQ(back->passwordBeforeActiveConfig, 0);
    // Each test ends by handing its copy back to ScrSetPrefs, the same call that installs a
    // record.
    ScrSetPrefs(back);
}

// A 300-character text runs from text1 on into text2: each comes back cut
// to its own 255 characters.
TEST(PrefsTest, OverlongTextIsCutTo255Characters)
{
    SaverPrefs* prefs = Copy();
    // text1 is filled to its end with no terminator, so its string runs on into text2's 44 'b'
    // characters; the copy read back holds 255 'a' and then a terminator, while text2 keeps its
    // 44.
    std::memset(prefs->text1, 'a', sizeof prefs->text1);
    std::memset(prefs->text2, 'b', 44);
    prefs->text2[44] = '\0';
    ScrSetPrefs(prefs);

    SaverPrefs* back = Copy();
    EXPECT_EQ(std::string(back->text1), std::string(255, 'a'));
    EXPECT_EQ(std::string(back->text2), std::string(44, 'b'));
    ScrSetPrefs(back);
}

TEST(PrefsTest, RefusedWhileAModeRunsKeepingTheCallersRecord)
{
    SetDebug(TRUE);
    SaverPrefs* prefs = Copy();
    prefs->allowActiveConfig = 1;
    prefs->debug = 0;

    // Setting the framework's flag directly stands for a running mode, with no mode actually
    // started.
    Framework().modesRunning = true;
    DebugOutputCapture output;
    MessageBoxWatcher boxes;
    ScrSetPrefs(prefs);
    EXPECT_EQ(output.Texts(), Lines({"You are not allowed to set prefs while screensaver is running"}));
    ASSERT_EQ(boxes.Seen().size(), 1u);
    // The message box has no owner window and offers only OK.
    EXPECT_EQ(DescribeBox(boxes.Seen()[0]),
              "You are not allowed to set prefs while screensaver is running | Prefs error | no icon | OK");
    EXPECT_EQ(boxes.Seen()[0].owner, nullptr);
    // Neither allowActiveConfig nor debug from the refused record took effect: the settings in
    // force stay 0 and 1.
    EXPECT_EQ(CurrentPrefs().allowActiveConfig, 0);
    EXPECT_EQ(CurrentPrefs().debug, 1);

    // Still the caller's: it can be handed over once the mode has ended.
    EXPECT_EQ(prefs->allowActiveConfig, 1);
    // Once the flag is cleared, the same untouched record installs without complaint.
    Framework().modesRunning = false;
    ScrSetPrefs(prefs);
    EXPECT_EQ(CurrentPrefs().allowActiveConfig, 1);
}

TEST(PrefsTest, NullRecordIsReportedInDebugModeOnly)
{
    DebugOutputCapture output;
    MessageBoxWatcher boxes;
    ScrSetPrefs(nullptr);
    // With debug off, a null record is dropped without any output or message box.
    EXPECT_TRUE(output.Lines().empty());
    EXPECT_TRUE(boxes.Seen().empty());

    SetDebug(TRUE);
    ScrSetPrefs(nullptr);
    EXPECT_EQ(output.Texts(), Lines({"ScrSetPrefs called with NULL preferences"}));
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(DescribeBox(boxes.Seen()[0]), "ScrSetPrefs called with NULL preferences | Prefs error | no icon | OK");
}

// Both password flags stay set; the warning follows the debug setting of the
// record being installed, the refusals the one in force before it.
TEST(PrefsTest, BothPasswordFlagsAreKeptWithAWarningUnderTheNewDebugSetting)
{
    Watchdog watchdog(20000);  // an unexpected box would wait for an answer
    constexpr char kWarning[] = "You have set always-require-password AND never-require-password, which is silly!";
    struct Case {
        BOOL debugBefore;
        BOOL debugInRecord;
        bool warned;
    };
    // Only the first case warns: the record's debug is TRUE there, while a TRUE debug already in
    // force (second case) produces nothing.
    for (const Case c : {Case{FALSE, TRUE, true}, Case{TRUE, FALSE, false}, Case{FALSE, FALSE, false}}) {
        SetDebug(c.debugBefore);
        SaverPrefs* prefs = Copy();
        prefs->debug = c.debugInRecord;
        prefs->alwaysPassword = 1;
        prefs->neverPassword = 1;
        DebugOutputCapture output;
        MessageBoxWatcher boxes;
        ScrSetPrefs(prefs);
        // Streaming both debug values into the failure message names which case failed.
        EXPECT_EQ(output.Texts(), c.warned ? Lines({kWarning}) : Lines()) << c.debugBefore << c.debugInRecord;
        EXPECT_EQ(boxes.Seen().size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_EQ(DescribeBox(boxes.Seen()[0]), std::string(kWarning) + " | Prefs error | no icon | OK");
        }
        // In every case both password flags are installed exactly as given, with or without the
        // warning.
        EXPECT_EQ(CurrentPrefs().alwaysPassword, 1);
        EXPECT_EQ(CurrentPrefs().neverPassword, 1);
    }
}

TEST(PrefsTest, RefusalFollowsTheDebugSettingInForce)
{
    // The record asks for debug, but the refusal below stays silent because the debug setting in
    // force is off.
    SaverPrefs* prefs = Copy();
    prefs->debug = 1;
    Framework().modesRunning = true;
    DebugOutputCapture output;
    MessageBoxWatcher boxes;
    ScrSetPrefs(prefs);
    EXPECT_TRUE(output.Lines().empty());
    EXPECT_TRUE(boxes.Seen().empty());
    // The refused record is not installed, so debug in force is still 0.
    EXPECT_EQ(CurrentPrefs().debug, 0);
    // Ending the mode and installing the record again leaves its debug of 1 in force.
    Framework().modesRunning = false;
    ScrSetPrefs(prefs);
}

}  // namespace
