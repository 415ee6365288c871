// The monitor control with the keyboard and for screen readers: the keys it
// takes, the corner it frames, what it asks of the dialog manager, the
// object it hands to accessibility clients (read here in the same process,
// and by access_probe.exe from another), and the events it raises.
#include "config/label_text.h"
#include "config/monitor_access.h"
#include "config/monitor_control.h"
#include "framework/framework_state.h"
#include "framework/message_trust.h"
#include "framework/zorvik.h"
#include "support/named_rows.h"
#include "support/program_run.h"
#include "support/screen_picture.h"
#include "support/test_constants.h"
#include "support/win32_test_support.h"

#include <gtest/gtest.h>

#include <oleacc.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using named_rows::PrintTo;
using named_rows::RowName;

constexpr int kControlId = 42;
// Screen position of the borderless popup parent. It is added to kControlAt to get the screen
// coordinates that accLocation and accHitTest use. For example, an offset of (16,17) inside the
// control is (136,137) on screen.
constexpr POINT kParentAt{100, 100};
constexpr POINT kControlAt{20, 20};
const char* const kCornerNames[4] = {"top-left", "top-right", "bottom-right", "bottom-left"};

// Prints a value in uppercase hex with a 0x prefix. It is used for styles, menu IDs and HRESULTs,
// so a failing HRESULT always starts with "0x8". Sixteen bytes hold "0x", eight digits and the
// terminator.
std::string Hex(unsigned long value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%lX", value);
    return text;
}

// The cast to DWORD makes styles with the high bit set compare as unsigned values against the
// expected style constants.
DWORD StyleOf(HWND window)
{
    return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
}

// ---------------------------------------------------------------------------
// What the control and its parent receive, one line per message of interest,
// and what the user does with each menu: leave it, or take an item by a
// menu character that the control (the menu's owner) answers.

Lines g_events;
UINT g_choose = 0;  // the item to take from the next menu; 0 leaves it
// The procedure that was in place before subclassing. AddMonitor overwrites it on every call, and
// WatchedControlProc hands every message to it.
WNDPROC g_controlProc = nullptr;

// Linear search of the four shared corner menus. It returns -1 for any other menu, which the log
// shows as "unknown".
int CornerOfMenu(HMENU menu)
{
    for (int corner = 0; corner < 4; ++corner) {
        if (MonitorShared().cornerMenus[corner] == menu)
            return corner;
    }
    return -1;
}

// Zero-based positions of the checked items, joined by commas. For example, only the third item
// checked gives "2", and no checked item gives "none".
std::string CheckedPositions(HMENU menu)
{
    std::string checked;
    for (int position = 0; position < GetMenuItemCount(menu); ++position) {
        if (!(GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION) & MF_CHECKED))
            continue;
        if (!checked.empty())
            checked += ',';
        checked += std::to_string(position);
    }
    return checked.empty() ? "none" : checked;
}

// Logs the messages of interest and then always forwards to the original procedure. When a corner
// menu opens, it also queues the keystroke that decides the menu's fate: '#' to take g_choose, or
// Escape to close it.
LRESULT CALLBACK WatchedControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITMENUPOPUP: {
        const HMENU menu = reinterpret_cast<HMENU>(wParam);
        const int corner = CornerOfMenu(menu);
        g_events.push_back(std::string("menu ") + (corner < 0 ? "unknown" : kCornerNames[corner]) + " checked " +
                           CheckedPositions(menu));
        // The key is posted rather than sent because the modal menu loop has to be running to take
        // it from the queue. A sent key would arrive before the menu could act on it.
        if (g_choose)
            PostMessageA(window, WM_CHAR, '#', 1);
        else
            PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 1);
        break;
    }
    // The menu loop asks the owner about '#'. Returning the position of the item whose ID equals
    // g_choose, with MNC_EXECUTE, runs that item as if it were clicked. If no item matches,
    // MNC_CLOSE dismisses the menu.
    case WM_MENUCHAR: {
        const HMENU menu = reinterpret_cast<HMENU>(lParam);
        for (int position = 0; position < GetMenuItemCount(menu); ++position) {
            if (GetMenuItemID(menu, position) == g_choose)
                return MAKELRESULT(position, MNC_EXECUTE);
        }
        return MAKELRESULT(0, MNC_CLOSE);
    }
    // The line is logged before forwarding, so the expected order shows the control's command
    // ahead of the notification the parent receives while the command is handled.
    case WM_COMMAND:
        g_events.push_back("control WM_COMMAND " + Hex(wParam));
        break;
    case WM_PAINT:
        g_events.push_back("control WM_PAINT");
        break;
    }
    return CallWindowProcA(g_controlProc, window, message, wParam, lParam);
}

// Logs the notification with the control's style as read at that moment. This lets a test see
// whether the style was already updated when the parent heard of the change. It returns 0 without
// default handling.
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        g_events.push_back("parent WM_COMMAND id " + std::to_string(LOWORD(wParam)) + " code " +
                           std::to_string(HIWORD(wParam)) + " style " + Hex(StyleOf(reinterpret_cast<HWND>(lParam))));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The menus opened, without the paints that come and go with them.
Lines Menus()
{
    Lines menus;
    for (const std::string& line : g_events) {
        // rfind from position 0 works as a prefix test, so only lines that start with "menu " are
        // kept.
        if (line.rfind("menu ", 0) == 0)
            menus.push_back(line);
    }
    return menus;
}

// Registered in SetUp and unregistered in TearDown, so each test registers it afresh;
// RegisterClassA would fail on a class that is still registered.
constexpr char kParentClass[] = "MonitorKeyboardTestParent";

// Keys as the keyboard hands them to the focused control, on its own
// thread: Shift as the thread's key state has it, a held key marked as one.
void KeyDown(HWND control, UINT key, bool system = false, bool shift = false, bool repeat = false)
{
    // Only Shift is changed in the thread's key state, and it is cleared again afterwards so later
    // keys don't see it. In lParam, bit 0 is a repeat count of 1, bit 29 marks Alt as held for
    // WM_SYSKEYDOWN, and bit 30 says the key was already down.
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    const LPARAM flags = 1 | (system ? (1 << 29) : 0) | (repeat ? (1 << 30) : 0);
    SendMessageA(control, system ? WM_SYSKEYDOWN : WM_KEYDOWN, key, flags);
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
}

// The focus frame's outer line, a few pixels down the left edge of a corner's frame.
POINT FramePixel(int corner)
{
    // Coordinates are in the control's client space, like cornerRects. For example, a rect with
    // left 16 and top 17 gives (13,25).
    const RECT& button = MonitorShared().cornerRects[corner];
    return {button.left - 3, button.top + 8};
}

// The corners whose frame shows in the control's picture, as "0,2".
std::string FramedCorners(HWND control)
{
    // A corner counts as framed only when its pixel is exactly COLOR_HIGHLIGHT. If the picture
    // could not be taken, every corner is skipped, so a failed capture reads as "none".
    const ScreenPicture picture = TakeWindowPicture(control);
    std::string framed;
    for (int corner = 0; corner < 4; ++corner) {
        const POINT at = FramePixel(corner);
        if (!picture.Taken() || picture.ColorAt(at.x, at.y) != GetSysColor(COLOR_HIGHLIGHT))
            continue;
        if (!framed.empty())
            framed += ',';
        framed += std::to_string(corner);
    }
    return framed.empty() ? "none" : framed;
}

// A top-level parent with monitor controls on it; the framework started as
// every public call starts it.
class MonitorKeyboardTest : public ::testing::Test {
protected:
    // A failing ASSERT here ends the test before its body runs. g_events and g_choose are reset so
    // that nothing from an earlier test carries over.
    void SetUp() override
    {
        EnsureStarted();
        SystemAgentDetected = 1;  // no warning box
        WNDCLASSA parentClass{};
        parentClass.lpfnWndProc = ParentProc;
        parentClass.hInstance = GetModuleHandleA(nullptr);
        parentClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        parentClass.lpszClassName = kParentClass;
        ASSERT_NE(RegisterClassA(&parentClass), 0);
        parent_ = CreateWindowExA(0, kParentClass, "Monitor keyboard test", WS_POPUP | WS_VISIBLE, kParentAt.x,
                                  kParentAt.y, 300, 240, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(parent_, nullptr);
        SetForegroundWindow(parent_);
        g_events.clear();
        g_choose = 0;
    }

    // The parent is destroyed first, which takes its child monitors and labels with it;
    // UnregisterClassA fails while windows of the class still exist.
    void TearDown() override
    {
        if (parent_)
            DestroyWindow(parent_);
        UnregisterClassA(kParentClass, GetModuleHandleA(nullptr));
    }

    // Creates a 184x170 child at kControlAt with the ID kControlId, then subclasses it.
    // UpdateWindow paints the parent so later pictures show the drawn control. EXPECT is used
    // instead of ASSERT because the function returns a value; callers assert on the handle.
    HWND AddMonitor(DWORD style)
    {
        HWND control = CreateWindowExA(0, "ZorvikMonitorClass", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style,
                                       kControlAt.x, kControlAt.y, 184, 170, parent_,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(kControlId)),
                                       GetModuleHandleA(nullptr), nullptr);
        EXPECT_NE(control, nullptr);
        if (control) {
            g_controlProc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchedControlProc)));
            UpdateWindow(parent_);
        }
        return control;
    }

    // The control with the focus, painted, and nothing recorded yet.
    void Focus(HWND control)
    {
        // The pumped focus and paint messages are cleared from the log, so expectations only see
        // what the test does next.
        SetFocus(control);
        UpdateWindow(control);
        PumpMessages(20);
        g_events.clear();
    }

    HWND parent_ = nullptr;
    // Caps how long one test may run.
    Watchdog watchdog_{testbed::kWindowCapMs};
};

// ---------------------------------------------------------------------------
// The keys as values.

struct KeyRow {
    const char* name;
    bool system;
    UINT key;
    bool shift;
    bool repeat;
    MonitorKey expected;
};

class MonitorKeyTest : public ::testing::TestWithParam<KeyRow> {};

// A pure mapping test; no window is involved.
TEST_P(MonitorKeyTest, MovesOrOpensTheMenu)
{
    const KeyRow& row = GetParam();
    EXPECT_EQ(MonitorKeyFor(row.system, row.key, row.shift, row.repeat), row.expected);
}

// Held arrows keep moving, but a held menu key yields None, so holding it opens one menu only. F10
// alone and Alt+F4 map to None, which leaves them to the system.
const KeyRow kKeyRows[] = {
    {"Left", false, VK_LEFT, false, false, MonitorKey::Left},
    {"Right", false, VK_RIGHT, false, false, MonitorKey::Right},
    {"Up", false, VK_UP, false, false, MonitorKey::Up},
    {"Down", false, VK_DOWN, false, false, MonitorKey::Down},
    {"HeldArrowStillMoves", false, VK_RIGHT, false, true, MonitorKey::Right},
    {"ShiftArrowMoves", false, VK_LEFT, true, false, MonitorKey::Left},
    {"Space", false, VK_SPACE, false, false, MonitorKey::OpenMenu},
    {"Enter", false, VK_RETURN, false, false, MonitorKey::OpenMenu},
    {"F4", false, VK_F4, false, false, MonitorKey::OpenMenu},
    {"AltDown", true, VK_DOWN, false, false, MonitorKey::OpenMenu},
    {"ShiftF10", true, VK_F10, true, false, MonitorKey::OpenMenu},
    {"ContextMenuKey", false, VK_APPS, false, false, MonitorKey::OpenMenu},
    {"HeldSpaceOpensOnce", false, VK_SPACE, false, true, MonitorKey::None},
    {"HeldAltDownOpensOnce", true, VK_DOWN, false, true, MonitorKey::None},
    {"F10AloneIsTheMenuBars", true, VK_F10, false, false, MonitorKey::None},
    {"AltF4ClosesTheWindow", true, VK_F4, false, false, MonitorKey::None},
    {"AltUp", true, VK_UP, false, false, MonitorKey::None},
    {"AltRight", true, VK_RIGHT, false, false, MonitorKey::None},
    {"Tab", false, VK_TAB, false, false, MonitorKey::None},
    {"Escape", false, VK_ESCAPE, false, false, MonitorKey::None},
    {"Letter", false, 'N', false, false, MonitorKey::None},
};
// RowName names each instance after its row's name field.
INSTANTIATE_TEST_SUITE_P(Keys, MonitorKeyTest, ::testing::ValuesIn(kKeyRows), RowName<KeyRow>);

// Each row of expected is indexed by arrow in the order of arrows. For example, top-right (1) with
// Down gives 2, while Right leaves it at 1 because there is no wrap at the edge.
TEST(MonitorCornerStepTest, ArrowsGoAlongTheEdgesAndAcrossAndStopAtTheEdge)
{
    // From each corner: Left, Right, Up, Down.
    const int expected[4][4] = {
        {0, 1, 0, 3},  // top-left
        {0, 1, 1, 2},  // top-right
        {3, 2, 1, 2},  // bottom-right
        {3, 2, 0, 3},  // bottom-left
    };
    const MonitorKey arrows[4] = {MonitorKey::Left, MonitorKey::Right, MonitorKey::Up, MonitorKey::Down};
    for (int corner = 0; corner < 4; ++corner) {
        for (int arrow = 0; arrow < 4; ++arrow)
            EXPECT_EQ(CornerAfterKey(corner, arrows[arrow]), expected[corner][arrow]) << kCornerNames[corner] << " " << arrow;
        EXPECT_EQ(CornerAfterKey(corner, MonitorKey::OpenMenu), corner);
    }
}

// MnemonicOfLabel reads the label alone, so "R&D as written" still gives 'D' even though its name
// keeps the ampersand when marked is false. Mnemonics come back uppercased ('p' gives 'P'), "&&"
// is a literal ampersand, runs of whitespace become one space, and an ampersand at the end or
// before a space gives no mnemonic.
TEST(MonitorLabelTest, NamesAndMnemonicsAreReadAsTheDialogShowsThem)
{
    const struct {
        const char* label;
        bool marked;
        const char* name;
        char mnemonic;
    } rows[] = {
        {"&Hot corners", true, "Hot corners", 'H'},
        {"Click the &corners\nyou  want\r\nto use. ", true, "Click the corners you want to use.", 'C'},
        {"Salt && &pepper", true, "Salt & pepper", 'P'},
        {"Salt && pepper", true, "Salt & pepper", 0},
        {"  leading and trailing  ", true, "leading and trailing", 0},
        {"A lone marker at the end&", true, "A lone marker at the end", 0},
        {"a & b", true, "a b", 0},
        {"&&&x", true, "&x", 'X'},
        {"R&D as written", false, "R&D as written", 'D'},
        {"", true, "", 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(NameFromLabel(row.label, row.marked), row.name) << "\"" << row.label << "\"";
        EXPECT_EQ(MnemonicOfLabel(row.label), row.mnemonic) << "\"" << row.label << "\"";
    }
}

// ---------------------------------------------------------------------------
// The keys on a real control.

TEST_F(MonitorKeyboardTest, ArrowsMoveTheFramedCornerOnlyWhileTheControlHasTheFocus)
{
    HWND control = AddMonitor(MS_CORNERS);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(FramedCorners(control), "none") << "no frame without the focus";
    Focus(control);
    EXPECT_EQ(FramedCorners(control), "0") << "the top-left corner is current at first";

    // Each step gives a key and the corner expected after it. The repeated keys at an edge show
    // that the corner stays put and never wraps.
    const struct {
        UINT key;
        int corner;
    } steps[] = {{VK_RIGHT, 1}, {VK_RIGHT, 1}, {VK_DOWN, 2}, {VK_DOWN, 2}, {VK_LEFT, 3}, {VK_UP, 0}, {VK_UP, 0},
                 {VK_LEFT, 0},  {VK_DOWN, 3}, {VK_RIGHT, 2}, {VK_UP, 1}};
    for (const auto& step : steps) {
        KeyDown(control, step.key);
        PumpMessages(20);
        EXPECT_EQ(MonitorCurrentCorner(control), step.corner) << "key " << step.key;
        EXPECT_EQ(FramedCorners(control), std::to_string(step.corner)) << "key " << step.key;
    }

    // Without the focus the frame goes and keys do nothing.
    SetFocus(parent_);
    PumpMessages(20);
    EXPECT_EQ(FramedCorners(control), "none");
    // KeyDown sends the message straight to the control, yet the corner stays at 1, because the
    // control ignores arrows while it lacks the focus.
    KeyDown(control, VK_LEFT);
    EXPECT_EQ(MonitorCurrentCorner(control), 1);
}

TEST_F(MonitorKeyboardTest, TheFrameTakesTheSchemesHighlightColours)
{
    // A high-contrast scheme's highlight, for as long as the test lasts.
    const INT elements[2] = {COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT};
    // SetSysColors changes the colours system-wide. The Restore destructor puts the saved ones
    // back on every exit path that follows, including a failed ASSERT.
    const COLORREF before[2] = {GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_HIGHLIGHTTEXT)};
    const COLORREF contrast[2] = {RGB(255, 255, 0), RGB(0, 0, 0)};
    ASSERT_TRUE(SetSysColors(2, elements, contrast));
    struct Restore {
        const INT* elements;
        const COLORREF* colours;
        ~Restore() { SetSysColors(2, elements, colours); }
    } restore{elements, before};

    HWND control = AddMonitor(MS_CORNERS);
    ASSERT_NE(control, nullptr);
    Focus(control);
    const ScreenPicture picture = TakeWindowPicture(control);
    const POINT outer = FramePixel(0);
    // The frame reads as two pixels of the highlight colour followed by one of the highlight-text
    // colour, all in the scheme set above.
    EXPECT_EQ(picture.ColorAt(outer.x, outer.y), contrast[0]);
    EXPECT_EQ(picture.ColorAt(outer.x + 1, outer.y), contrast[0]) << "two pixels wide";
    EXPECT_EQ(picture.ColorAt(outer.x + 2, outer.y), contrast[1]) << "the inner line";
}

// focused false moves the focus to the parent before the key is sent; opens says whether one menu
// is expected.
struct MenuKeyRow {
    const char* name;
    DWORD type;
    bool focused;
    bool system;
    UINT key;
    bool shift;
    bool repeat;
    bool opens;
};

class MonitorMenuKeyTest : public MonitorKeyboardTest, public ::testing::WithParamInterface<MenuKeyRow> {};

TEST_P(MonitorMenuKeyTest, OpensTheCurrentCornersMenuWithItsValueChecked)
{
    const MenuKeyRow& row = GetParam();
    HWND control = AddMonitor(row.type | 0x100);  // bottom-right Now
    ASSERT_NE(control, nullptr);
    Focus(control);
    // Right, then Down, makes the bottom-right corner (2) current before the key under test.
    KeyDown(control, VK_RIGHT);
    KeyDown(control, VK_DOWN);
    if (!row.focused)
        SetFocus(parent_);
    PumpMessages(20);
    // Clears the log so only what the tested key causes is compared.
    g_events.clear();

    KeyDown(control, row.key, row.system, row.shift, row.repeat);
    PumpMessages(50);
    EXPECT_EQ(Menus(), row.opens ? Lines{"menu bottom-right checked 1"} : Lines{});
    // Once the menu has closed, the shared menu has no check left, so the check is set only while
    // that menu is open.
    EXPECT_EQ(CheckedPositions(MonitorShared().cornerMenus[2]), "none") << "the check goes with the menu";
    // The style is unchanged, because the menu is always dismissed by Escape here and no value is
    // taken.
    EXPECT_EQ(StyleOf(control), WS_CHILD | WS_VISIBLE | WS_TABSTOP | row.type | 0x100);
}

const MenuKeyRow kMenuKeyRows[] = {
    {"Space", MS_CORNERS, true, false, VK_SPACE, false, false, true},
    {"Enter", MS_CORNERS, true, false, VK_RETURN, false, false, true},
    {"F4", MS_CORNERS, true, false, VK_F4, false, false, true},
    {"AltDown", MS_CORNERS, true, true, VK_DOWN, false, false, true},
    {"ShiftF10", MS_CORNERS, true, true, VK_F10, true, false, true},
    {"ContextMenuKey", MS_CORNERS, true, false, VK_APPS, false, false, true},
    {"HeldSpace", MS_CORNERS, true, false, VK_SPACE, false, true, false},
    {"SpaceWithoutTheFocus", MS_CORNERS, false, false, VK_SPACE, false, false, false},
    {"SpaceOnAPreview", MS_PREVIEW, true, false, VK_SPACE, false, false, false},
    {"SpaceOnABarePicture", MS_NOTHING, true, false, VK_SPACE, false, false, false},
};
INSTANTIATE_TEST_SUITE_P(Keys, MonitorMenuKeyTest, ::testing::ValuesIn(kMenuKeyRows), RowName<MenuKeyRow>);

TEST_F(MonitorKeyboardTest, AKeyboardChoiceReachesTheParentAsAClicksDoes)
{
    const DWORD before = WS_CHILD | WS_VISIBLE | WS_TABSTOP | MS_CORNERS | 0x80;  // top-right Never
    // The expected style has the 0x80 bit cleared and the 0x40 bit set; the rest of before is
    // kept.
    const DWORD after = (before & ~0x80u) | 0x40;
    // The same choice of "Now" for the top-right corner, by a click and by Enter.
    const Lines expected = {
        "menu top-right checked 2",
        "control WM_COMMAND 0x1101",
        "control WM_PAINT",
        "parent WM_COMMAND id 42 code 0 style " + Hex(after),
    };
    for (const bool byKeyboard : {false, true}) {
        // The mask keeps only the low twelve bits, dropping WS_CHILD, WS_VISIBLE and WS_TABSTOP,
        // which AddMonitor adds itself.
        HWND control = AddMonitor(before & 0xFFF);
        ASSERT_NE(control, nullptr);
        if (byKeyboard) {
            Focus(control);
            KeyDown(control, VK_RIGHT);
            PumpMessages(20);
        }
        g_events.clear();
        // Set after the clear so the next menu takes this item through WM_MENUCHAR.
        g_choose = 0x1101;
        if (byKeyboard)
            KeyDown(control, VK_RETURN);
        else
            SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(160, 30));
        // The menu, the command, the repaint and the parent's notification all go through the
        // queue, so pumping is needed before the log is complete.
        PumpMessages(100);
        EXPECT_EQ(g_events, expected) << (byKeyboard ? "by keyboard" : "by a click");
        EXPECT_EQ(StyleOf(control), after);
        DestroyWindow(control);
    }
}

TEST_F(MonitorKeyboardTest, AClickMakesItsCornerCurrentWithoutTakingTheFocus)
{
    HWND control = AddMonitor(MS_CORNERS);
    ASSERT_NE(control, nullptr);
    SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 120));  // bottom-left; the menu is left
    PumpMessages(20);
    // The click made its corner current but left the focus where it was.
    EXPECT_NE(GetFocus(), control);
    EXPECT_EQ(MonitorCurrentCorner(control), 3);
    Focus(control);
    EXPECT_EQ(FramedCorners(control), "3");
    // A choice made from the menu (here, by a command) makes its corner current too.
    SendMessageA(control, WM_COMMAND, 0x1101, 0);
    PumpMessages(20);
    EXPECT_EQ(FramedCorners(control), "1");
}

TEST_F(MonitorKeyboardTest, TheDialogManagerLeavesTheArrowsAndEnterToTheFocusedControl)
{
    HWND corners = AddMonitor(MS_CORNERS);
    HWND preview = AddMonitor(MS_PREVIEW);
    ASSERT_TRUE(corners && preview);
    // Builds a MSG for the message in question and passes its address, or passes 0 when message is
    // 0, as a dialog manager does for a general query.
    auto code = [](HWND control, UINT message, WPARAM key) {
        MSG queued{control, message, key, 1, 0, {}};
        return SendMessageA(control, WM_GETDLGCODE, key, message ? reinterpret_cast<LPARAM>(&queued) : 0);
    };
    Focus(corners);
    EXPECT_EQ(code(corners, 0, 0), DLGC_WANTARROWS);
    // Only a focused control with corners shown claims Enter's keydown. Tab, Escape and Enter's
    // WM_CHAR stay with the dialog.
    EXPECT_EQ(code(corners, WM_KEYDOWN, VK_RETURN), DLGC_WANTARROWS | DLGC_WANTMESSAGE);
    EXPECT_EQ(code(corners, WM_KEYDOWN, VK_TAB), DLGC_WANTARROWS);
    EXPECT_EQ(code(corners, WM_KEYDOWN, VK_ESCAPE), DLGC_WANTARROWS) << "Escape still cancels the dialog";
    EXPECT_EQ(code(corners, WM_CHAR, '\r'), DLGC_WANTARROWS);
    EXPECT_EQ(code(preview, WM_KEYDOWN, VK_RETURN), 0) << "no corners shown, no keys taken";
    SetFocus(parent_);
    EXPECT_EQ(code(corners, WM_KEYDOWN, VK_RETURN), DLGC_WANTARROWS) << "without the focus Enter is the dialog's";
    EnableWindow(corners, FALSE);
    // A disabled control claims no keys at all.
    EXPECT_EQ(code(corners, 0, 0), 0);
}

TEST_F(MonitorKeyboardTest, KeysAndMenuRequestsFromElsewhereOpenNothing)
{
    HWND control = AddMonitor(MS_CORNERS);
    ASSERT_NE(control, nullptr);
    Focus(control);
    // Another thread's keys, and its dialog-code question and style notice
    // (with addresses that are none here).
    std::atomic<bool> done{false};
    // These sends are inter-thread, so the control gets them only while the main thread pumps;
    // without PumpMessagesUntil each SendMessageA would block. The WM_GETDLGCODE answer shows that
    // the bogus lParam 0x1234 is not read as a MSG.
    std::thread other([&] {
        SendMessageA(control, WM_KEYDOWN, VK_SPACE, 1);
        SendMessageA(control, WM_SYSKEYDOWN, VK_DOWN, 1 | (1 << 29));
        SendMessageA(control, WM_KEYDOWN, VK_RIGHT, 1);
        EXPECT_EQ(SendMessageA(control, WM_GETDLGCODE, 0, 0x1234), DLGC_WANTARROWS);
        SendMessageA(control, WM_STYLECHANGED, GWL_STYLE, 0x1234);
        done = true;
    });
    PumpMessagesUntil([&] { return done.load(); }, testbed::kWindowCapMs);
    other.join();
    // A menu request posted without the framework's mark.
    PostMessageA(control, kMonitorOpenMenuMessage, 1, 0);
    PostMessageA(control, kMonitorOpenMenuMessage, 1, FrameworkCookie() + 1);
    PumpMessages(50);
    EXPECT_EQ(g_events, Lines{});
    // The log is empty and the corner is still 0, so even the other thread's Right key moved
    // nothing.
    EXPECT_EQ(MonitorCurrentCorner(control), 0);
}

// ---------------------------------------------------------------------------
// The accessible object, read in this process.

IAccessible* AccessibleOf(HWND control)
{
    IAccessible* object = nullptr;
    const HRESULT found = AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), kAccessibleInterface,
                                                     reinterpret_cast<void**>(&object));
    return SUCCEEDED(found) ? object : nullptr;
}

// Releases an object the test holds.
struct Held {
    IAccessible* object;
    ~Held()
    {
        if (object)
            object->Release();
    }
    IAccessible* operator->() const { return object; }
};

// A VT_I4 variant owns nothing, so it needs no VariantClear.
VARIANT Child(LONG child)
{
    VARIANT variant;
    VariantInit(&variant);
    variant.vt = VT_I4;
    variant.lVal = child;
    return variant;
}

// Converts to the ANSI code page, truncated to 512 bytes; a null BSTR reads as empty.
std::string Narrow(BSTR text)
{
    char narrow[512] = {};
    WideCharToMultiByte(CP_ACP, 0, text ? text : L"", -1, narrow, sizeof narrow, nullptr, nullptr);
    return narrow;
}

// A text property: the text, "none" for S_FALSE, else the result.
template <typename Get>
std::string TextOf(Get get)
{
    BSTR text = nullptr;
    const HRESULT result = get(&text);
    const std::string answer = result == S_OK ? Narrow(text) : result == S_FALSE ? "none" : Hex(result);
    SysFreeString(text);
    return answer;
}

std::string NameOf(IAccessible* object, LONG child)
{
    return TextOf([&](BSTR* out) { return object->get_accName(Child(child), out); });
}

// Calls the getter through a member pointer. It returns -1 when the call fails or the variant is
// not VT_I4, so a failure can't pass for a real value.
LONG NumberOf(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, VARIANT*), IAccessible* object, LONG child)
{
    VARIANT value;
    VariantInit(&value);
    return SUCCEEDED((object->*get)(Child(child), &value)) && value.vt == VT_I4 ? value.lVal : -1;
}

class MonitorAccessTest : public MonitorKeyboardTest {
protected:
    // The label is placed below the monitor; creating it first puts it earlier in the parent's
    // child order.
    HWND AddLabel(const char* text, DWORD style = SS_LEFT)
    {
        return CreateWindowExA(0, "STATIC", text, WS_CHILD | WS_VISIBLE | style, 10, 200, 200, 20, parent_, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    }
};

// The windows made before the control, in the parent's order.
enum class Before { Label, HiddenLabel, LabelWithoutMnemonics, Button };

TEST_F(MonitorAccessTest, TheControlIsNamedAfterTheLabelJustBeforeIt)
{
    const struct {
        const char* name;
        std::vector<std::pair<Before, const char*>> before;
        const char* expectedName;
        const char* expectedShortcut;
    } rows[] = {
        {"no label", {}, "Screen corners", "none"},
        {"a label", {{Before::Label, "&Hot corners"}}, "Hot corners", "Alt+H"},
        {"a hidden label is passed over", {{Before::Label, "&Shown"}, {Before::HiddenLabel, "&Hidden"}}, "Shown", "Alt+S"},
        {"a label without mnemonics", {{Before::LabelWithoutMnemonics, "R&D corners"}}, "R&D corners", "none"},
        {"a button just before names nothing", {{Before::Label, "&Label"}, {Before::Button, "&Button"}}, "Screen corners",
         "none"},
    };
    // Each row makes its windows, then the control, and destroys them all before the next row
    // starts. The name and shortcut come from the nearest window before the control: hidden labels
    // are skipped, a button blocks naming, and SS_NOPREFIX keeps the ampersand and gives no
    // shortcut.
    for (const auto& row : rows) {
        std::vector<HWND> made;
        for (const auto& [kind, text] : row.before) {
            HWND window = kind == Before::Button
                              ? CreateWindowExA(0, "BUTTON", text, WS_CHILD | WS_VISIBLE, 10, 210, 80, 20, parent_,
                                                nullptr, GetModuleHandleA(nullptr), nullptr)
                              : AddLabel(text, kind == Before::LabelWithoutMnemonics ? SS_LEFT | SS_NOPREFIX : SS_LEFT);
            if (kind == Before::HiddenLabel)
                ShowWindow(window, SW_HIDE);
            made.push_back(window);
        }
        HWND control = AddMonitor(MS_CORNERS);
        ASSERT_NE(control, nullptr);
        Held object{AccessibleOf(control)};
        ASSERT_NE(object.object, nullptr) << row.name;
        EXPECT_EQ(NameOf(object.object, CHILDID_SELF), row.expectedName) << row.name;
        EXPECT_EQ(TextOf([&](BSTR* out) { return object->get_accKeyboardShortcut(Child(CHILDID_SELF), out); }),
                  row.expectedShortcut)
            << row.name;
        DestroyWindow(control);
        for (HWND window : made)
            DestroyWindow(window);
    }
}

TEST_F(MonitorAccessTest, FourMenuButtonsTellTheirActionsStatesAndPlaces)
{
    // top-left Now, top-right Never, bottom-left both bits (Default).
    HWND control = AddMonitor(MS_CORNERS | 0x10 | 0x80 | 0xC00);
    ASSERT_NE(control, nullptr);
    Focus(control);
    // Right makes corner 1 current, so get_accFocus reports child 2.
    KeyDown(control, VK_RIGHT);
    Held object{AccessibleOf(control)};
    ASSERT_NE(object.object, nullptr);

    LONG count = 0;
    EXPECT_EQ(object->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(NumberOf(&IAccessible::get_accRole, object.object, CHILDID_SELF), ROLE_SYSTEM_GROUPING);
    EXPECT_EQ(NumberOf(&IAccessible::get_accState, object.object, CHILDID_SELF), STATE_SYSTEM_FOCUSABLE);
    VARIANT focus;
    VariantInit(&focus);
    EXPECT_EQ(object->get_accFocus(&focus), S_OK);
    EXPECT_EQ(focus.vt, VT_I4);
    EXPECT_EQ(focus.lVal, 2) << "the current corner has the focus";

    Lines children;
    // element starts non-null, so a call that leaves it untouched can't pass for a simple element:
    // only S_FALSE with null counts as one.
    for (LONG child = 1; child <= 4; ++child) {
        LONG left = 0, top = 0, width = 0, height = 0;
        object->accLocation(&left, &top, &width, &height, Child(child));
        IDispatch* element = reinterpret_cast<IDispatch*>(1);
        const HRESULT simple = object->get_accChild(Child(child), &element);
        children.push_back(
            NameOf(object.object, child) + " | " +
            TextOf([&](BSTR* out) { return object->get_accValue(Child(child), out); }) + " | " +
            Hex(NumberOf(&IAccessible::get_accRole, object.object, child)) + " | " +
            Hex(NumberOf(&IAccessible::get_accState, object.object, child)) + " | " +
            TextOf([&](BSTR* out) { return object->get_accDefaultAction(Child(child), out); }) + " | " +
            std::to_string(left) + "," + std::to_string(top) + " " + std::to_string(width) + "x" +
            std::to_string(height) + (simple == S_FALSE && !element ? "" : " (not a simple element)"));
    }
    // With no borders, the control's client origin is at (120,120) on screen. So at(16,17) gives
    // "136,137 24x22".
    const int x = kParentAt.x + kControlAt.x;
    const int y = kParentAt.y + kControlAt.y;
    auto at = [&](int left, int top) { return std::to_string(x + left) + "," + std::to_string(y + top) + " 24x22"; };
    // Role 0x39 is ROLE_SYSTEM_BUTTONMENU. State 0x40100000 is HASPOPUP plus FOCUSABLE, and the
    // extra 0x4 on child 2 is FOCUSED, for the current corner.
    EXPECT_EQ(children, (Lines{
                            "Top-left corner | Now | 0x39 | 0x40100000 | Open menu | " + at(16, 17),
                            "Top-right corner | Never | 0x39 | 0x40100004 | Open menu | " + at(145, 17),
                            "Bottom-right corner | Default | 0x39 | 0x40100000 | Open menu | " + at(145, 108),
                            "Bottom-left corner | Default | 0x39 | 0x40100000 | Open menu | " + at(16, 108),
                        }));

    // A preview shows no corners: they are there but unavailable, without an action.
    SetWindowLongA(control, GWL_STYLE, static_cast<LONG>((StyleOf(control) & ~MS_TYPEMASK) | MS_PREVIEW));
    for (LONG child = 1; child <= 4; ++child) {
        // 0x40100001 adds UNAVAILABLE to HASPOPUP and FOCUSABLE.
        EXPECT_EQ(NumberOf(&IAccessible::get_accState, object.object, child), 0x40100001) << child;
        EXPECT_EQ(TextOf([&](BSTR* out) { return object->get_accDefaultAction(Child(child), out); }), "none");
        EXPECT_EQ(object->accDoDefaultAction(Child(child)), DISP_E_MEMBERNOTFOUND);
    }
    // With no corners shown, FOCUSED is reported on the control itself.
    EXPECT_EQ(NumberOf(&IAccessible::get_accState, object.object, CHILDID_SELF),
              STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED);

    // Numbers beyond the children, and children named otherwise, are refused.
    BSTR name = nullptr;
    // Valid child numbers are 0 to 4, so -1 and 5 are refused.
    for (LONG child : {-1L, 5L})
        EXPECT_EQ(object->get_accName(Child(child), &name), E_INVALIDARG) << child;
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = nullptr;
    // A child given as anything but VT_I4 is refused, and the out parameter is left null.
    EXPECT_EQ(object->get_accName(text, &name), E_INVALIDARG);
    EXPECT_EQ(name, nullptr);
}

TEST_F(MonitorAccessTest, NavigationAndHitTestsFollowThePicture)
{
    HWND control = AddMonitor(MS_CORNERS);
    ASSERT_NE(control, nullptr);
    Held object{AccessibleOf(control)};
    ASSERT_NE(object.object, nullptr);
    // Formats the end of a move: the child number, "none" for S_FALSE, or the failing HRESULT.
    auto navigate = [&](LONG direction, LONG start) {
        VARIANT end;
        VariantInit(&end);
        const HRESULT result = object->accNavigate(direction, Child(start), &end);
        return result == S_OK && end.vt == VT_I4 ? std::to_string(end.lVal) : result == S_FALSE ? "none" : Hex(result);
    };
    // FIRSTCHILD and LASTCHILD from the control give 1 and 4, and NEXT and PREVIOUS don't wrap.
    // The arrows follow the layout (1 right to 2, 2 down to 3, 3 left to 4, 4 up to 1), and
    // FIRSTCHILD from a child is refused.
    const struct {
        LONG direction;
        LONG start;
        std::string end;
    } moves[] = {
        {NAVDIR_FIRSTCHILD, CHILDID_SELF, "1"}, {NAVDIR_LASTCHILD, CHILDID_SELF, "4"}, {NAVDIR_NEXT, CHILDID_SELF, "none"},
        {NAVDIR_NEXT, 1, "2"},  {NAVDIR_NEXT, 4, "none"}, {NAVDIR_PREVIOUS, 1, "none"}, {NAVDIR_PREVIOUS, 3, "2"},
        {NAVDIR_RIGHT, 1, "2"}, {NAVDIR_RIGHT, 2, "none"}, {NAVDIR_DOWN, 2, "3"},       {NAVDIR_LEFT, 3, "4"},
        {NAVDIR_UP, 4, "1"},    {NAVDIR_FIRSTCHILD, 2, Hex(E_INVALIDARG)},
    };
    for (const auto& move : moves)
        EXPECT_EQ(navigate(move.direction, move.start), move.end) << move.direction << " from " << move.start;

    // Converts client offsets to screen points before hit-testing.
    auto hit = [&](int x, int y) {
        VARIANT found;
        VariantInit(&found);
        const HRESULT result = object->accHitTest(kParentAt.x + kControlAt.x + x, kParentAt.y + kControlAt.y + y, &found);
        return result == S_OK && found.vt == VT_I4 ? std::to_string(found.lVal) : result == S_FALSE ? "none" : Hex(result);
    };
    EXPECT_EQ(hit(16, 17), "1");
    // (168,129) is the last pixel inside the bottom-right button: 145 + 24 - 1 and 108 + 22 - 1.
    EXPECT_EQ(hit(168, 129), "3");
    // (40,39) lies just past the top-left button's right and bottom edges (16 + 24 and 17 + 22),
    // so those edges are exclusive.
    EXPECT_EQ(hit(40, 39), "0") << "beside the buttons: the control itself";
    EXPECT_EQ(hit(-1, 50), "none") << "outside the control";
}

TEST_F(MonitorAccessTest, TakingTheFocusAndTheDefaultActionWorkAsTheKeysDo)
{
    HWND control = AddMonitor(MS_CORNERS | 0x800);
    ASSERT_NE(control, nullptr);
    Held object{AccessibleOf(control)};
    ASSERT_NE(object.object, nullptr);
    // Taking the focus on child 4 focuses the control and makes corner 3 current; a child's corner
    // is its number minus 1.
    EXPECT_EQ(object->accSelect(SELFLAG_TAKEFOCUS, Child(4)), S_OK);
    EXPECT_EQ(GetFocus(), control);
    EXPECT_EQ(MonitorCurrentCorner(control), 3);
    EXPECT_EQ(object->accSelect(SELFLAG_TAKESELECTION, Child(4)), E_INVALIDARG);

    // The menu opens once the call has returned.
    EXPECT_EQ(object->accDoDefaultAction(Child(4)), S_OK);
    // The call returned S_OK, yet no menu has opened; it opens only once messages are pumped.
    EXPECT_EQ(Menus(), Lines{}) << "not inside the call";
    PumpMessages(50);
    EXPECT_EQ(Menus(), Lines{"menu bottom-left checked 2"});
    // The control itself has no default action; only its corners have one.
    EXPECT_EQ(object->accDoDefaultAction(Child(CHILDID_SELF)), DISP_E_MEMBERNOTFOUND);
}

TEST_F(MonitorAccessTest, AnObjectHeldAfterTheControlIsGoneOnlySaysSo)
{
    HWND control = AddMonitor(MS_CORNERS);
    ASSERT_NE(control, nullptr);
    IAccessible* object = AccessibleOf(control);
    ASSERT_NE(object, nullptr);
    DestroyWindow(control);
    // Another window may get the same handle: the object does not follow it.
    HWND successor = AddMonitor(MS_CORNERS);
    ASSERT_NE(successor, nullptr);
    BSTR name = nullptr;
    EXPECT_EQ(object->get_accName(Child(1), &name), CO_E_OBJNOTCONNECTED);
    EXPECT_EQ(name, nullptr);
    LONG count = 7;
    EXPECT_EQ(object->get_accChildCount(&count), CO_E_OBJNOTCONNECTED);
    EXPECT_EQ(object->accDoDefaultAction(Child(1)), CO_E_OBJNOTCONNECTED);
    PumpMessages(20);
    EXPECT_EQ(Menus(), Lines{});
    // Release returning 0 shows that the test's reference was the last one held.
    EXPECT_EQ(object->Release(), 0u) << "the control let go of its own reference";
}

// ---------------------------------------------------------------------------
// Events for screen readers.

Lines g_winEvents;
// Only events for this window's client object are recorded.
HWND g_eventWindow = nullptr;

// Events for other windows or objects are dropped. Within the hooked range, anything other than
// focus, value or state is logged as "other" so it still shows up in the comparison.
void CALLBACK RecordWinEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD)
{
    if (window != g_eventWindow || object != OBJID_CLIENT)
        return;
    const char* name = event == EVENT_OBJECT_FOCUS         ? "focus"
                       : event == EVENT_OBJECT_VALUECHANGE ? "value"
                       : event == EVENT_OBJECT_STATECHANGE ? "state"
                                                           : "other";
    g_winEvents.push_back(std::string(name) + " " + std::to_string(child));
}

TEST_F(MonitorAccessTest, ScreenReadersHearOfTheFocusAndOfEachChangedCorner)
{
    HWND control = AddMonitor(MS_CORNERS);
    ASSERT_NE(control, nullptr);
    g_eventWindow = control;
    g_winEvents.clear();
    // The range from EVENT_OBJECT_FOCUS to EVENT_OBJECT_VALUECHANGE includes
    // EVENT_OBJECT_STATECHANGE. Out-of-context callbacks arrive through this thread's message
    // loop, which is why each step is followed by PumpMessages.
    const HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_VALUECHANGE, nullptr, RecordWinEvent,
                                               GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    const struct {
        const char* step;
        std::function<void()> act;
        Lines heard;
    } steps[] = {
        // The system tells of the control, then the control of its corner.
        {"the focus", [&] { SetFocus(control); }, {"focus 0", "focus 1"}},
        {"Right", [&] { KeyDown(control, VK_RIGHT); }, {"focus 2"}},
        {"Right at the edge", [&] { KeyDown(control, VK_RIGHT); }, {}},
        {"Now chosen for the top-right corner", [&] { SendMessageA(control, WM_COMMAND, 0x1101, 0); }, {"value 2"}},
        {"the same again", [&] { SendMessageA(control, WM_COMMAND, 0x1101, 0); }, {}},
        {"the parent writes two corners",
         [&] { SetWindowLongA(control, GWL_STYLE, static_cast<LONG>(StyleOf(control) | 0x20 | 0x800)); },
         {"value 1", "value 4"}},
        {"the corners hidden",
         [&] { SetWindowLongA(control, GWL_STYLE, static_cast<LONG>((StyleOf(control) & ~MS_TYPEMASK) | MS_PREVIEW)); },
         {"state 1", "state 2", "state 3", "state 4"}},
    };
    // The log is cleared before each step, so each expectation covers only that step's events.
    for (const auto& step : steps) {
        g_winEvents.clear();
        step.act();
        PumpMessages(50);
        EXPECT_EQ(g_winEvents, step.heard) << step.step;
    }
    UnhookWinEvent(hook);
    g_eventWindow = nullptr;
}

// ---------------------------------------------------------------------------
// The accessible object read from another process.

class MonitorProbeTest : public MonitorAccessTest {
protected:
    // Runs access_probe.exe on `control` with `steps`, answering this thread
    // (where the object's calls arrive) meanwhile; the lines it wrote.
    Lines Probe(HWND control, const std::string& steps, DWORD capMs = testbed::kWindowCapMs)
    {
        // Any old output is deleted first, so a probe that writes nothing can't pass on stale
        // lines.
        const std::string out = BesideProgram("access_probe.out");
        DeleteFileA(out.c_str());
        // The probe gets the control's handle in decimal, the output path and the steps; a run
        // that doesn't exit with code 0 within capMs fails the test.
        const std::optional<DWORD> code = RunToEnd(
            BesideProgram(ACCESS_PROBE), std::to_string(reinterpret_cast<INT_PTR>(control)) + " \"" + out + "\" " + steps,
            capMs);
        EXPECT_EQ(code, std::optional<DWORD>(0)) << steps;
        return FileLines(out);
    }
    static Lines FileLines(const std::string& path)
    {
        Lines lines;
        std::ifstream file(path);
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }
};

TEST_F(MonitorProbeTest, AnotherProcessReadsTheCornersFollowsAChangeAndOpensAMenu)
{
    // Made before the monitor so it names the control and gives its shortcut.
    AddLabel("&Hot corners");
    HWND control = AddMonitor(MS_CORNERS | 0x10 | 0x80);  // top-left Now, top-right Never
    ASSERT_NE(control, nullptr);
    Focus(control);
    // From corner 0, Down gives corner 3, so the client reports focus=0x4 and child 4 carries the
    // 0x4 FOCUSED bit.
    KeyDown(control, VK_DOWN);  // the bottom-left corner is current
    const int x = kParentAt.x + kControlAt.x;
    const int y = kParentAt.y + kControlAt.y;
    auto at = [&](int left, int top) { return std::to_string(x + left) + "," + std::to_string(y + top) + " 24x22"; };
    // Builds the line the probe writes for one child.
    auto child = [&](int number, const char* name, const char* value, const char* state, const std::string& where) {
        return "child " + std::to_string(number) + " name=\"" + name + "\" role=0x39 state=" + state + " value=\"" +
               value + "\" action=\"Open menu\" at=" + where;
    };
    // Role 0x14 is ROLE_SYSTEM_GROUPING, and 0x100000 is FOCUSABLE.
    EXPECT_EQ(Probe(control, "read"),
              (Lines{
                  "client name=\"Hot corners\" role=0x14 state=0x100000 children=4 shortcut=\"Alt+H\" focus=0x4",
                  child(1, "Top-left corner", "Now", "0x40100000", at(16, 17)),
                  child(2, "Top-right corner", "Never", "0x40100000", at(145, 17)),
                  child(3, "Bottom-right corner", "Default", "0x40100000", at(145, 108)),
                  child(4, "Bottom-left corner", "Default", "0x40100004", at(16, 108)),
              }));

    // The value follows a choice.
    SendMessageA(control, WM_COMMAND, 0x1302, 0);  // bottom-left Never
    // Only child 4's line is compared; the other lines were checked by the first read.
    const Lines after = Probe(control, "read");
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(after[4], child(4, "Bottom-left corner", "Never", "0x40100004", at(16, 108)));

    // The default action opens the corner's menu, with its value checked.
    g_events.clear();
    // The probe reports an HRESULT of 0 for the default action on child 2. The menu opens only
    // once this thread pumps, so the test waits for it.
    EXPECT_EQ(Probe(control, "do 2"), Lines{"do 2: hr:0x0"});
    PumpMessagesUntil([] { return !Menus().empty(); }, testbed::kWindowCapMs);
    EXPECT_EQ(Menus(), Lines{"menu top-right checked 2"});
}

TEST_F(MonitorProbeTest, AClientHoldingTheObjectHearsThatTheControlIsGone)
{
    HWND control = AddMonitor(MS_CORNERS);
    ASSERT_NE(control, nullptr);
    char eventName[64];
    // The process ID in the name keeps concurrent runs from sharing the event.
    std::snprintf(eventName, sizeof eventName, "monitor-probe-%lu", GetCurrentProcessId());
    // Manual-reset and created unsignalled, so the probe holds the object until SetEvent.
    const HANDLE release = CreateEventA(nullptr, TRUE, FALSE, eventName);
    ASSERT_NE(release, nullptr);
    const std::string out = BesideProgram("access_probe.out");
    DeleteFileA(out.c_str());
    ProgramRun probe(BesideProgram(ACCESS_PROBE), std::to_string(reinterpret_cast<INT_PTR>(control)) + " \"" + out +
                                                       "\" hold " + eventName + " read");
    ASSERT_TRUE(probe.Started());
    // The probe writes "holding" once it has the object and is waiting on the event.
    ASSERT_TRUE(probe.WaitFor([&] { return FileLines(out) == Lines{"holding"}; })) << "the probe did not take the object";
    // The control is destroyed before the event is set, so every read in the probe happens after
    // the disconnect.
    DestroyWindow(control);
    SetEvent(release);
    ASSERT_TRUE(probe.WaitFor([&] { return !probe.Running(); }));
    CloseHandle(release);
    // The object was disconnected with the control: every call fails (Wine
    // says the interface is unknown), and the probe ends as it should.
    EXPECT_EQ(probe.WaitForExit(), std::optional<DWORD>(0));
    const Lines lines = FileLines(out);
    // One "holding" line plus the five lines of the read.
    ASSERT_EQ(lines.size(), 6u);
    for (size_t line = 1; line < lines.size(); ++line) {
        // Each read line's name field must start "hr:0x8": any failing HRESULT passes, whichever
        // code the object returns.
        const std::string name = lines[line].substr(lines[line].find("name=") + 5, 6);
        EXPECT_EQ(name, "hr:0x8") << lines[line];
    }
}

}  // namespace
