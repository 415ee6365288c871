// The preview host with the keyboard alone, through real keys: the focus
// starts on the list, Tab walks every control in the order the eye reads
// them, each label's letter moves to its control, Enter presses the
// default button (the focused push button, else OK) and Escape cancels.
#include "host_bed.h"

#include "support/fake_saver.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace host_bed;
using testbed::kStaysMs;

std::string NameOf(HWND host, HWND control)
{
    if (!control)
        return "(nothing)";
    if (control == host)
        return "(the window)";
    const int id = GetDlgCtrlID(control);
    const std::pair<int, const char*> names[] = {
        {kSaverList, "list"},         {kSettingsButton, "Settings"}, {kPreviewButton, "Preview"},
        {kMinutesEdit, "minutes"},    {kSecureCheck, "password check"}, {kPasswordButton, "Password"},
        {IDOK, "OK"},                 {IDCANCEL, "Cancel"},          {kApplyButton, "Apply"},
    };
    for (const auto& [number, name] : names) {
        if (number == id)
            return name;
    }
    return "control " + std::to_string(id);
}

// The name of the control with the host's focus once it held still after a key.
std::string FocusAfter(HWND host, WORD key, WORD held = 0)
{
    const HWND before = FocusOf(host);
    Press(key, held);
    WaitFor([&] { return FocusOf(host) != before; });
    return NameOf(host, FocusOf(host));
}

// A host with every control enabled: a saver chosen that has a password
// dialog (the fake router beside it), and a change to apply.
class HostKeyboardTest : public HostTest {
protected:
    HWND StartWithEverything(std::unique_ptr<TestProgram>& process)
    {
        Lay({{kPlainFake, "plain.scr"}, {kFakeRouter, "MPR.DLL"}});
        Choose("plain.scr");
        return StartHost(process);
    }
};

// The focus starts on the list; Tab walks the controls as the eye reads
// them (the list's row, the wait's row, the buttons) and comes round;
// Shift+Tab goes back.
TEST_F(HostKeyboardTest, TabWalksEveryControlInVisualOrder)
{
    std::unique_ptr<TestProgram> process;
    HWND host = StartWithEverything(process);
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(Front(host));
    EXPECT_EQ(NameOf(host, FocusOf(host)), "list");
    // A change, so that Apply takes part too: the check box by its letter.
    Press('R', VK_MENU);
    ASSERT_EQ(WaitFor([&] { return Enabled(host, kApplyButton); }), true);
    EXPECT_EQ(NameOf(host, FocusOf(host)), "password check");

    const std::vector<std::string> expected = {"Password", "OK",       "Cancel",  "Apply",         "list",
                                               "Settings", "Preview",  "minutes", "password check"};
    std::vector<std::string> walked;
    for (std::size_t i = 0; i < expected.size(); ++i)
        walked.push_back(FocusAfter(host, VK_TAB));
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(FocusAfter(host, VK_TAB, VK_SHIFT), "minutes");
}

struct MnemonicCase {
    char letter;
    const char* label;
    const char* control;
};

// Each label's underlined letter moves the focus to the control it names.
TEST_F(HostKeyboardTest, EachLabelLeadsToItsControl)
{
    std::unique_ptr<TestProgram> process;
    HWND host = StartWithEverything(process);
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(Front(host));
    const MnemonicCase cases[] = {
        {'W', "&Wait", "minutes"},
        {'S', "&Screen saver:", "list"},
    };
    for (const MnemonicCase& c : cases) {
        SCOPED_TRACE(c.label);
        const int label = c.letter == 'W' ? kWaitLabel : kSaverLabel;
        EXPECT_EQ(TextOf(GetDlgItem(host, label)), c.label);
        EXPECT_EQ(FocusAfter(host, static_cast<WORD>(c.letter), VK_MENU), c.control);
    }
}

struct EnterCase {
    const char* what;
    std::vector<WORD> keys;  // to where the focus is, from the list
    WORD key;                // then this
    const char* started;     // the option the saver was started with ("": none)
    bool closes;
};

// Enter presses the focused push button, and OK where the focus is on no
// push button; Escape cancels wherever the focus is.
TEST_F(HostKeyboardTest, EnterPressesTheDefaultButtonAndEscapeCancels)
{
    const EnterCase cases[] = {
        {"Enter on the list", {}, VK_RETURN, "", true},
        {"Enter on Settings", {VK_TAB}, VK_RETURN, "/c:", false},
        {"Enter on Preview", {VK_TAB, VK_TAB}, VK_RETURN, "/s", false},
        {"Enter on the minutes", {VK_TAB, VK_TAB, VK_TAB}, VK_RETURN, "", true},
        {"Escape on Settings", {VK_TAB}, VK_ESCAPE, "", true},
    };
    for (const EnterCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TestProgram> process;
        HWND host = StartWithEverything(process);
        ASSERT_NE(host, nullptr);
        ASSERT_TRUE(Front(host));
        // The start's own preview is the first line of the log.
        ASSERT_EQ(WaitFor([&] { return fake_saver::ArgumentLines(folder_ / "plain.log").size() == 1; }), true);
        for (WORD key : c.keys)
            FocusAfter(host, key);
        Press(c.key);
        if (c.closes) {
            EXPECT_EQ(process->WaitForExit(), std::optional<DWORD>(0));
        } else {
            EXPECT_EQ(WaitFor([&] { return fake_saver::ArgumentLines(folder_ / "plain.log").size() == 2; }), true);
            EXPECT_TRUE(process->Running());
        }
        const std::vector<std::string> lines = fake_saver::ArgumentLines(folder_ / "plain.log");
        const std::string last = lines.size() == 2 ? lines[1] : "";
        EXPECT_EQ(last.substr(0, std::string(c.started).size()), c.started) << last;
        EXPECT_EQ(lines.size(), *c.started ? 2u : 1u);
        EndHosts();
        DeleteFileA((folder_ / "plain.log").c_str());
    }
}

}  // namespace
