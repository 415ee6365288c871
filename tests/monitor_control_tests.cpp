// The monitor control with real windows: its size in a dialog, the corner
// menus it opens, the commands it takes, its notices to the parent, the
// pixels it paints, its bitmaps as resources, its classes and shared
// resources across start-up and close, and its description for dialog
// editors.
#include "config/monitor_control.h"
#include "framework/framework_state.h"
#include "framework/owned.h"
#include "framework/zorvik.h"
#include "resources/zorvik_res.h"
#include "support/framework_prefs.h"
#include "support/monitor_description.h"
#include "support/screen_picture.h"
#include "support/win32_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The identifier every control made by AddMonitor gets; ParentProc's lines show it as "id 42", and
// the preview's inner window is expected to carry it too.
constexpr int kControlId = 42;
// Colours compared with painted or resource pixels: teal fills the picture's screen, dark red is
// the Never button's dot, black the Now button's check mark, light grey the case and the Default
// button's face.
constexpr COLORREF kTeal = RGB(0, 128, 128);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kDarkRed = RGB(128, 0, 0);
constexpr COLORREF kLightGrey = RGB(192, 192, 192);
// Found nowhere in the 16-colour pictures.
constexpr COLORREF kParentColour = RGB(0x31, 0x6A, 0xA5);

// Indexed by corner number 0 to 3, the same order the style fields, menus and rectangles use; used
// only to label log lines and failure messages.
const char* const kCornerNames[4] = {"top-left", "top-right", "bottom-right", "bottom-left"};

// Formats as "0x" plus upper-case hex digits with no padding, so 0x1101 gives "0x1101" and 0 gives
// "0x0"; sixteen bytes hold the longest 32-bit value with its prefix and terminator.
std::string Hex(unsigned long value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%lX", value);
    return text;
}

// Shows a colour as "(r,g,b)" so a failed comparison prints readable components rather than a
// packed COLORREF; the longest text, "(255,255,255)", fits the buffer.
std::string Rgb(COLORREF colour)
{
    char text[20];
    std::snprintf(text, sizeof text, "(%u,%u,%u)", GetRValue(colour), GetGValue(colour), GetBValue(colour));
    return text;
}

// Reads the live style from the window, so it shows any rewrite the control has made to its own
// corner bits.
DWORD StyleOf(HWND window)
{
    return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
}

// Looks the class up under the framework's resource module, the module both monitor classes belong
// to.
bool ClassRegistered(const char* name)
{
    WNDCLASSA info{};
    return GetClassInfoA(Framework().resourceInstance, name, &info) != 0;
}

// Goes through the preferences helper, which, per the comment in MonitorClassesTest, starts the
// framework first; debug mode decides whether the framework's failures are written to debug output
// and shown in boxes.
void SetDebug(BOOL debug)
{
    ChangePrefs([&](SaverPrefs& prefs) { prefs.debug = debug; });
}

// ---------------------------------------------------------------------------
// What the parent and the control receive, one line per message of interest.

std::vector<std::string> g_events;
// Set by WatchControl; DescribeSender compares each WM_COMMAND sender with it.
HWND g_control = nullptr;  // named "control" in the lines

// Maps a menu handle back to its corner by comparing it with the four shared corner menus; any
// other menu gives -1, which the log line shows as "unknown menu".
int CornerOfMenu(HMENU menu)
{
    for (int corner = 0; corner < 4; ++corner) {
        if (MonitorShared().cornerMenus[corner] == menu)
            return corner;
    }
    return -1;
}

// Lists the positions of checked items separated by commas, e.g. "2" when only Never is checked; a
// menu with no check gives "none", which the click tests expect once a menu has closed.
std::string CheckedPositions(HMENU menu)
{
    std::string checked;
    for (int position = 0; position < GetMenuItemCount(menu); ++position) {
        if (GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION) & MF_CHECKED) {
            if (!checked.empty())
                checked += ',';
            checked += std::to_string(position);
        }
    }
    return checked.empty() ? "none" : checked;
}

// What the user does with the next menu: leave it with Escape, or type a
// character that the control (the menu's owner) answers with the item to
// take, as a menu character.
struct MenuPlan {
    UINT choose = 0;  // the item's identifier; 0 leaves the menu
};
// Reset to "leave with Escape" by each fixture SetUp and set by a test just before its click.
MenuPlan g_menuPlan;

// Returns the zero-based position of the item with identifier `id`, or -1 when there is none,
// which WM_MENUCHAR then answers by closing the menu.
int PositionOf(HMENU menu, UINT id)
{
    for (int position = 0; position < GetMenuItemCount(menu); ++position) {
        if (GetMenuItemID(menu, position) == id)
            return position;
    }
    return -1;
}

// The control's previous window procedure, saved by WatchControl; every message is passed on to it
// after logging, so watching does not change what the control does.
WNDPROC g_controlProc = nullptr;

LRESULT CALLBACK WatchedControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // Sent while the popup is being prepared, after the control has marked the current value, so
    // CheckedPositions records the item it checked.
    case WM_INITMENUPOPUP: {
        const HMENU menu = reinterpret_cast<HMENU>(wParam);
        const int corner = CornerOfMenu(menu);
        g_events.push_back(std::string("control WM_INITMENUPOPUP ") + (corner < 0 ? "unknown menu" : kCornerNames[corner]) +
                           " checked " + CheckedPositions(menu));
        // The posted message is read inside the menu's modal loop; '#' matches no item's mnemonic,
        // so the menu asks its owner with WM_MENUCHAR, while Escape closes the menu without a
        // command.
        if (g_menuPlan.choose)
            PostMessageA(window, WM_CHAR, '#', 1);
        else
            PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 1);
        break;
    }
    case WM_MENUCHAR: {
        // lParam carries the menu that got the character; answering with the item's position and
        // MNC_EXECUTE makes the menu carry out that item as if clicked, so the control then
        // receives its WM_COMMAND.
        const int position = PositionOf(reinterpret_cast<HMENU>(lParam), g_menuPlan.choose);
        return position < 0 ? MAKELRESULT(0, MNC_CLOSE) : MAKELRESULT(position, MNC_EXECUTE);
    }
    case WM_EXITMENULOOP:
        g_events.push_back("control WM_EXITMENULOOP");
        break;
    case WM_COMMAND:
        g_events.push_back("control WM_COMMAND " + Hex(wParam) + " " + Hex(static_cast<unsigned long>(lParam)));
        break;
    case WM_PAINT:
        // Logged before the control's own painting runs, so the style in the line is the one that
        // paint draws from.
        g_events.push_back("control WM_PAINT style " + Hex(StyleOf(window)));
        break;
    }
    return CallWindowProcA(g_controlProc, window, message, wParam, lParam);
}

// Replaces the control's window procedure with WatchedControlProc and keeps the old one for
// forwarding; from then on notices from this control are logged as coming from "control".
void WatchControl(HWND control)
{
    g_control = control;
    g_controlProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchedControlProc)));
}

// Names the sender "control" when it is the watched control, otherwise prints its handle in hex.
std::string DescribeSender(LPARAM lParam)
{
    const HWND sender = reinterpret_cast<HWND>(lParam);
    return sender == g_control ? "control" : Hex(static_cast<unsigned long>(lParam));
}

// Records every WM_COMMAND notice with its identifier, notification code, sender and the sender's
// style at that moment, so a test can see which style a notice followed; all other messages go to
// the default procedure.
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        g_events.push_back("parent WM_COMMAND id " + std::to_string(LOWORD(wParam)) + " code " +
                           std::to_string(HIWORD(wParam)) + " from " + DescribeSender(lParam) + " style " +
                           Hex(StyleOf(reinterpret_cast<HWND>(lParam))));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Registered in each SetUp and unregistered in TearDown, so every test gets a fresh class using
// its own brush.
constexpr char kParentClass[] = "MonitorTestParent";

// ---------------------------------------------------------------------------
// A top-level parent painted in a colour of its own, with monitor controls
// on it; the framework started as every public call starts it.
class MonitorControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts the framework as the public calls do; the assertion stops the test if it did not
        // start.
        EnsureStarted();
        ASSERT_TRUE(Framework().frameworkStarted);
        SystemAgentDetected = 1;  // no warning box unless a test asks for one
        WNDCLASSA parentClass{};
        parentClass.lpfnWndProc = ParentProc;
        parentClass.hInstance = GetModuleHandleA(nullptr);
        // The class brush erases the parent in kParentColour, which no bitmap pixel has, so a
        // probe that sees it proves the background came through the mask.
        parentClass.hbrBackground = background_;
        parentClass.lpszClassName = kParentClass;
        ASSERT_NE(RegisterClassA(&parentClass), 0);
        // No WS_CLIPCHILDREN: the parent's colour lies under the controls,
        // where their masks let it through.
        parent_ = CreateWindowExA(0, kParentClass, "Monitor test", WS_POPUP | WS_VISIBLE, 100, 100, 260, 240, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(parent_, nullptr);
        // Paints the parent at once so its colour is on screen before any control is created over
        // it.
        UpdateWindow(parent_);
        // Events and the menu plan may be left over from an earlier test.
        g_events.clear();
        g_menuPlan = {};
    }

    // Destroys the parent, and with it any control still on it, before unregistering its class,
    // and deletes the brush only after the class that used it is gone.
    void TearDown() override
    {
        if (parent_)
            DestroyWindow(parent_);
        UnregisterClassA(kParentClass, GetModuleHandleA(nullptr));
        DeleteObject(background_);
    }

    // The default size is exactly the monitor picture, 184 by 170, so a control made with the
    // defaults keeps its position; other sizes are recentred by the control.
    HWND AddMonitor(DWORD style, int x = 20, int y = 20, int width = 184, int height = 170)
    {
        // The framework's control class, made a child of the parent with kControlId as identifier
        // and this program's module as instance.
        HWND control = CreateWindowExA(0, "ZorvikMonitorClass", "", WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                                       parent_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kControlId)),
                                       GetModuleHandleA(nullptr), nullptr);
        EXPECT_NE(control, nullptr);
        // Repaints the parent so the new control has drawn itself before a test reads its pixels.
        if (control)
            UpdateWindow(parent_);
        return control;
    }

    // The control as it would be clicked at `x`, `y` of its client area.
    void Click(HWND control, int x, int y)
    {
        // Sent rather than posted: a click that opens a menu runs the whole modal menu loop inside
        // this call, so the menu has been used and closed when Click returns.
        SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    }

    HWND parent_ = nullptr;
    // Created when the fixture is constructed, before SetUp registers the class that uses it.
    HBRUSH background_ = CreateSolidBrush(kParentColour);
};


// ---------------------------------------------------------------------------
// The pure steps.

TEST(MonitorCornerStyleTest, EachFieldDecodesByExactComparison)
{
    struct Row {
        DWORD bits;  // the field's two bits
        int value;
    };
    // A field reads as 0 Default, 1 Now or 2 Never; the pair 3, both bits set, matches neither 1
    // nor 2 exactly and reads as 0.
    const Row rows[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}};
    for (int corner = 0; corner < 4; ++corner) {
        for (const Row& row : rows) {
            // The other fields full of Never, and the type and window bits set.
            const DWORD others = (0xAAAu << 4) & ~(0x3u << (4 + 2 * corner));
            // The field sits at bit 4 + 2 * corner: corner 0 uses bits 4 and 5, corner 3 bits 10
            // and 11.
            const DWORD style = WS_CHILD | WS_VISIBLE | MS_CORNERS | others | (row.bits << (4 + 2 * corner));
            EXPECT_EQ(CornerValueFromStyle(style, corner), row.value)
                << kCornerNames[corner] << " bits " << row.bits << " in " << Hex(style);
        }
    }
}

TEST(MonitorCornerStyleTest, EncodingRewritesOnlyTheCornerFields)
{
    struct Row {
        DWORD style;
        BYTE values[4];
        DWORD expected;
    };
    // Each value lands at 4 + 2 * corner after the range 0xFF0 is cleared: in the second row 1, 2,
    // 1, 2 give 0x10, 0x80, 0x100 and 0x800, and the last row keeps every bit of an all-ones style
    // outside 0xFF0.
    const Row rows[] = {
        {0x50000002, {0, 0, 0, 0}, 0x50000002},
        {0x50000002, {1, 2, 1, 2}, 0x50000002 | 0x10 | 0x80 | 0x100 | 0x800},
        {0x50000FF2, {0, 0, 0, 0}, 0x50000002},  // both bits everywhere become Default
        {0x50000FF3, {2, 1, 2, 1}, 0x50000003 | 0x20 | 0x40 | 0x200 | 0x400},
        {0xFFFFFFFF, {1, 0, 0, 2}, 0xFFFFF00F | 0x10 | 0x800},
    };
    for (const Row& row : rows)
        EXPECT_EQ(StyleWithCorners(row.style, row.values), row.expected) << "from " << Hex(row.style);
}

TEST(MonitorScreenCornersTest, EightNumbersLayTheButtonsIntoTheCorners)
{
    const ScreenLayout before{};
    // The eight numbers are the outer points of the top-left, top-right, bottom-right and
    // bottom-left buttons; each button is the 24 by 22 size grown inward from its point, so
    // top-right (169, 17) gives {145, 17, 169, 39}.
    const ScreenLayout layout = ScanScreenCorners("16 17  169 17  169 130  16 130", SIZE{24, 22}, before);
    const RECT expected[4] = {{16, 17, 40, 39}, {145, 17, 169, 39}, {145, 108, 169, 130}, {16, 108, 40, 130}};
    for (int corner = 0; corner < 4; ++corner) {
        EXPECT_TRUE(EqualRect(&layout.cornerRects[corner], &expected[corner])) << kCornerNames[corner];
    }
    // The screen runs from the top-left point to the bottom-right point, whatever the button size.
    const RECT screen{16, 17, 169, 130};
    EXPECT_TRUE(EqualRect(&layout.screenRect, &screen));
}

TEST(MonitorScreenCornersTest, TextsAreReadAsScanfReadsIntegers)
{
    struct Row {
        const char* text;
        RECT topLeft;
        RECT screen;
    };
    // "0x10" reads as 16 and "010" as octal 8, negatives are kept and words after the eighth
    // number are ignored; in the first row the point (1, 2) with a 10 by 10 button gives {1, 2,
    // 11, 12}, and (5, 6) ends the screen.
    const Row rows[] = {
        {"1 2 3 4 5 6 7 8", {1, 2, 11, 12}, {1, 2, 5, 6}},
        {"0x10 0x11  100 17  100 90  16 90", {16, 17, 26, 27}, {16, 17, 100, 90}},
        {"010 -5  50 0  50 40  8 40 trailing words", {8, -5, 18, 5}, {8, -5, 50, 40}},
    };
    for (const Row& row : rows) {
        const ScreenLayout layout = ScanScreenCorners(row.text, SIZE{10, 10}, ScreenLayout{});
        EXPECT_TRUE(EqualRect(&layout.cornerRects[0], &row.topLeft)) << row.text;
        EXPECT_TRUE(EqualRect(&layout.screenRect, &row.screen)) << row.text;
    }
}

TEST(MonitorScreenCornersTest, NumbersAndEdgesBeyondALongAreHeldAtItsLimits)
{
    // A button's edge beyond a point at the limit once overflowed the LONG.
    const LONG highest = 2147483647;
    const LONG lowest = -2147483647 - 1;
    // Every sum and difference stays within the LONG range: 2147483647 + 24 stays 2147483647,
    // -2147483648 - 24 stays -2147483648, and 99999999999 reads as 2147483647, so the bottom-left
    // button's top is 2147483647 - 22.
    const ScreenLayout layout = ScanScreenCorners(
        "2147483647 0  -2147483648 0  -2147483648 -2147483648  2147483647 99999999999", SIZE{24, 22}, ScreenLayout{});
    const RECT expected[4] = {
        {highest, 0, highest, 22},
        {lowest, 0, lowest, 22},
        {lowest, lowest, lowest, lowest},
        {highest, highest - 22, highest, highest},
    };
    for (int corner = 0; corner < 4; ++corner)
        EXPECT_TRUE(EqualRect(&layout.cornerRects[corner], &expected[corner])) << kCornerNames[corner];
    const RECT screen{highest, 0, lowest, lowest};
    EXPECT_TRUE(EqualRect(&layout.screenRect, &screen));
}

TEST(MonitorScreenCornersTest, ATextWithoutAllEightNumbersChangesNothing)
{
    // The rectangles as a start-up leaves them before the scan: empty, and
    // the screen as it was.
    ScreenLayout current{};
    // The screen holds arbitrary values so the comparison shows they are carried over rather than
    // cleared.
    current.screenRect = {3, 4, 50, 60};
    // An empty text, seven numbers, a non-number third, no numbers and blanks alone: each must
    // give back `current` unchanged.
    for (const char* text : {"", "16 17  169 17  169 130  16", "16 17 x 17 169 130 16 130", "no numbers", "  "}) {
        const ScreenLayout layout = ScanScreenCorners(text, SIZE{24, 22}, current);
        EXPECT_EQ(std::memcmp(&layout, &current, sizeof layout), 0) << "\"" << text << "\"";
    }
}

TEST(MonitorHitTest, EdgesAndOverlapsDecideTheCorner)
{
    const RECT standard[4] = {{16, 17, 40, 39}, {145, 17, 169, 39}, {145, 108, 169, 130}, {16, 108, 40, 130}};
    struct Row {
        POINT point;
        int corner;
    };
    // A button holds its left and top edges but not its right and bottom: (16, 17) and (39, 38)
    // hit top-left, (40, 39), (40, 20) and (20, 39) miss it, and the screen centre (92, 73) hits
    // nothing.
    const Row rows[] = {
        {{16, 17}, 0},  {{39, 38}, 0},  {{40, 39}, -1}, {{40, 20}, -1}, {{20, 39}, -1}, {{15, 17}, -1},
        {{16, 16}, -1}, {{145, 17}, 1}, {{144, 17}, -1}, {{168, 38}, 1}, {{169, 20}, -1}, {{168, 129}, 2},
        {{145, 108}, 2}, {{168, 130}, -1}, {{16, 129}, 3}, {{16, 107}, -1}, {{92, 73}, -1}, {{0, 0}, -1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CornerAtPoint(standard, row.point), row.corner) << row.point.x << "," << row.point.y;

    // Where rectangles overlap, the last corner that holds the point wins.
    const RECT overlapping[4] = {{0, 0, 10, 10}, {5, 5, 15, 15}, {0, 0, 0, 0}, {8, 8, 20, 20}};
    EXPECT_EQ(CornerAtPoint(overlapping, POINT{6, 6}), 1);
    EXPECT_EQ(CornerAtPoint(overlapping, POINT{9, 9}), 3);
    EXPECT_EQ(CornerAtPoint(overlapping, POINT{2, 2}), 0);
}

TEST(MonitorCommandIdTest, CornerAndValueComeFromTheirFieldsOnly)
{
    struct Row {
        UINT id;
        bool accepted;
        CornerChoice choice;
    };
    // The corner comes from bits 8 to 11 and the value from the low bits; a corner of 4 or more or
    // a value of 3 or more is refused, while bits 12 and up are ignored, so 0x0001 is top-left Now
    // and 0xF302 bottom-left Never.
    const Row rows[] = {
        {0x1000, true, {0, 0}}, {0x1001, true, {0, 1}}, {0x1002, true, {0, 2}}, {0x1101, true, {1, 1}},
        {0x1202, true, {2, 2}}, {0x1300, true, {3, 0}}, {0x0001, true, {0, 1}}, {0xF302, true, {3, 2}},
        {0x1003, false, {}},    {0x1403, false, {}},    {0x0503, false, {}},    {0x1400, false, {}},
        {0x0F00, false, {}},    {0x10FF, false, {}},
    };
    for (const Row& row : rows) {
        const std::optional<CornerChoice> choice = CornerChoiceFromId(row.id);
        EXPECT_EQ(choice.has_value(), row.accepted) << Hex(row.id);
        // Checking row.accepted as well keeps a wrongly accepted identifier from being compared
        // with its row's empty choice.
        if (choice && row.accepted) {
            EXPECT_EQ(choice->corner, row.choice.corner) << Hex(row.id);
            EXPECT_EQ(choice->value, row.choice.value) << Hex(row.id);
        }
    }
    // The reverse mapping: corner 2 and value 1 give 0x1000 + 0x200 + 1 = 0x1201.
    for (int corner = 0; corner < 4; ++corner) {
        for (int value = 0; value < 3; ++value)
            EXPECT_EQ(CornerMenuId(corner, value), 0x1000u + 0x100u * corner + value);
    }
}

// ---------------------------------------------------------------------------
// Shared resources, classes, start-up and close.

TEST(MonitorResourcesTest, StartUpBuildsPicturesMenusAndRectangles)
{
    EnsureStarted();
    const MonitorResources& monitor = MonitorShared();
    // The control's width is half of the 368-pixel bitmap, whose other half is the mask, and the
    // button size matches the button bitmaps.
    EXPECT_EQ(monitor.monitorWidth, 184);
    EXPECT_EQ(monitor.monitorHeight, 170);
    EXPECT_EQ(monitor.cornerWidth, 24);
    EXPECT_EQ(monitor.cornerHeight, 22);
    // The same rectangles ScanScreenCorners makes of 16 17 169 17 169 130 16 130 with a 24 by 22
    // button.
    const RECT corners[4] = {{16, 17, 40, 39}, {145, 17, 169, 39}, {145, 108, 169, 130}, {16, 108, 40, 130}};
    for (int corner = 0; corner < 4; ++corner)
        EXPECT_TRUE(EqualRect(&monitor.cornerRects[corner], &corners[corner])) << kCornerNames[corner];
    const RECT screen{16, 17, 169, 130};
    EXPECT_TRUE(EqualRect(&monitor.screenRect, &screen));
    EXPECT_EQ(GetObjectType(monitor.monitorBitmap), static_cast<DWORD>(OBJ_BITMAP));
    for (HBITMAP bitmap : monitor.cornerBitmaps)
        EXPECT_EQ(GetObjectType(bitmap), static_cast<DWORD>(OBJ_BITMAP));

    // Every corner menu holds Default, Now and Never in that order, with identifiers from
    // CornerMenuId and state 0, unchecked and enabled.
    for (int corner = 0; corner < 4; ++corner) {
        const HMENU menu = monitor.cornerMenus[corner];
        ASSERT_TRUE(IsMenu(menu)) << kCornerNames[corner];
        Lines items;
        for (int position = 0; position < GetMenuItemCount(menu); ++position) {
            char text[32] = {};
            GetMenuStringA(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
            items.push_back(std::string(text) + " " + Hex(GetMenuItemID(menu, position)) + " " +
                            Hex(GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION)));
        }
        // The first four characters of the corner's base identifier, e.g. "0x11" for corner 1, to
        // which "00", "01" and "02" are added.
        const std::string base = Hex(0x1000u + 0x100u * corner).substr(0, 4);
        EXPECT_EQ(items, Lines({"Default " + base + "00 0x0", "Now " + base + "01 0x0", "Never " + base + "02 0x0"}))
            << kCornerNames[corner];
    }
}

TEST(MonitorResourcesTest, AModuleWithoutTheTextsAndPicturesLeavesThemOut)
{
    // The client's module has none of the framework's monitor resources.
    OwnedLibrary client(LoadLibraryA("client_module.dll"));
    ASSERT_TRUE(client);
    // Preset values show what a load does: the screen is kept when its numbers cannot be read,
    // while the corner rectangles are cleared.
    MonitorShared().screenRect = {1, 2, 3, 4};
    MonitorShared().cornerRects[2] = {5, 6, 7, 8};
    // Loads from the client's module instead of the framework's: the menus are still made but get
    // no items, and no bitmap is loaded.
    LoadMonitorResources(client.Get());

    const MonitorResources& monitor = MonitorShared();
    const RECT unchanged{1, 2, 3, 4};
    EXPECT_TRUE(EqualRect(&monitor.screenRect, &unchanged));
    const RECT empty{};
    for (const RECT& rect : monitor.cornerRects)
        EXPECT_TRUE(EqualRect(&rect, &empty));
    EXPECT_EQ(monitor.monitorBitmap, nullptr);
    EXPECT_EQ(monitor.monitorWidth, 0);
    for (HMENU menu : monitor.cornerMenus) {
        EXPECT_TRUE(IsMenu(menu));
        EXPECT_EQ(GetMenuItemCount(menu), 0);
    }
    // Releases what this load made.
    FreeMonitorResources();
}

TEST(MonitorClassesTest, StartAndCloseRegisterAndReleaseEverything)
{
    SetDebug(TRUE);  // starts the framework, then turns debug mode on
    // From here boxes and debug strings are recorded; with debug mode on, any failure would show
    // in both.
    MessageBoxWatcher boxes;
    DebugOutputCapture output;
    EXPECT_TRUE(ClassRegistered("ZorvikMonitorClass"));
    EXPECT_TRUE(ClassRegistered("ZorvikMonitorWindowClass"));
    WNDCLASSA control{}, inner{};
    // Global classes: found through any module.
    const HMODULE other = GetModuleHandleA("kernel32.dll");
    ASSERT_TRUE(GetClassInfoA(other, "ZorvikMonitorClass", &control));
    ASSERT_TRUE(GetClassInfoA(other, "ZorvikMonitorWindowClass", &inner));
    EXPECT_EQ(control.style, static_cast<UINT>(CS_GLOBALCLASS));
    // Only the inner window's class redraws whole when resized; the control's class has no redraw
    // flags.
    EXPECT_EQ(inner.style, static_cast<UINT>(CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(control.lpfnWndProc, MonitorControlProc);
    EXPECT_EQ(inner.lpfnWndProc, MonitorWindowProc);
    for (const WNDCLASSA& c : {control, inner}) {
        EXPECT_EQ(c.hbrBackground, GetStockObject(NULL_BRUSH));
        EXPECT_EQ(c.cbClsExtra, 0);
        EXPECT_EQ(c.cbWndExtra, 0);
        EXPECT_EQ(c.hCursor, nullptr);
        EXPECT_EQ(c.hIcon, nullptr);
    }

    // Two more close and start cycles: each close releases the handles it
    // had, each start makes them anew.
    for (int cycle = 0; cycle < 2; ++cycle) {
        // A copy taken before closing, so the old handles can still be checked after the shared
        // record is cleared.
        const MonitorResources held = MonitorShared();
        output.Clear();
        EXPECT_TRUE(CloseFramework());
        EXPECT_EQ(output.Texts(), Lines({"Zorvik: closing process...", "Zorvik: successfully unregistered controls"}));
        EXPECT_FALSE(ClassRegistered("ZorvikMonitorClass"));
        EXPECT_FALSE(ClassRegistered("ZorvikMonitorWindowClass"));
        const MonitorResources& now = MonitorShared();
        EXPECT_EQ(now.monitorBitmap, nullptr);
        // GetObjectType gives 0 for a handle that no longer names a GDI object.
        EXPECT_EQ(GetObjectType(held.monitorBitmap), 0u) << "deleted, not only forgotten";
        for (int value = 0; value < 3; ++value) {
            EXPECT_EQ(now.cornerBitmaps[value], nullptr);
            EXPECT_EQ(GetObjectType(held.cornerBitmaps[value]), 0u);
        }
        for (int corner = 0; corner < 4; ++corner) {
            EXPECT_EQ(now.cornerMenus[corner], nullptr);
            EXPECT_FALSE(IsMenu(held.cornerMenus[corner]));
        }

        output.Clear();
        EXPECT_TRUE(StartFramework());
        // The log text is compared character for character, as the framework writes it.
        EXPECT_EQ(output.Texts(), Lines({"Zorvik: succesfully registered controls"}));
        EXPECT_TRUE(ClassRegistered("ZorvikMonitorClass"));
        EXPECT_TRUE(ClassRegistered("ZorvikMonitorWindowClass"));
        EXPECT_EQ(MonitorShared().monitorWidth, 184);
        EXPECT_TRUE(IsMenu(MonitorShared().cornerMenus[3]));
    }
    // With debug mode on, successful cycles write log lines but show no box.
    EXPECT_TRUE(boxes.Seen().empty());
}

// A class of the same name already there makes the framework's own fail.
struct RegisterFailureCase {
    // The class name this test registers first.
    const char* taken;
    // The debug output line expected for that failure.
    const char* logLine;
    const char* boxText;
    // Whether the framework goes on to the second class; after the first class fails, the start
    // stops.
    bool windowClassAttempted;
};

class MonitorRegisterFailureTest : public ::testing::TestWithParam<RegisterFailureCase> {};

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// Registers a global class of the test's own under `name` before the
// framework can: its registration of that name must then fail.
bool TakeClass(const char* name)
{
    // Registered as a global class in this program's module with PlainProc, so the later check
    // tells it apart by its window procedure.
    WNDCLASSA taken{};
    taken.style = CS_GLOBALCLASS;
    taken.lpfnWndProc = PlainProc;
    taken.hInstance = GetModuleHandleA(nullptr);
    taken.lpszClassName = name;
    return RegisterClassA(&taken) != 0;
}

TEST_P(MonitorRegisterFailureTest, LogsShowsTheDeveloperBoxAndFailsTheStart)
{
    const RegisterFailureCase& row = GetParam();
    SetDebug(TRUE);
    // Closing unregisters the framework's classes, which frees the name for TakeClass.
    ASSERT_TRUE(CloseFramework());
    ASSERT_TRUE(TakeClass(row.taken));

    MessageBoxWatcher boxes;
    DebugOutputCapture output;
    EXPECT_FALSE(StartFramework());
    EXPECT_EQ(output.Texts(), Lines({row.logLine}));
    ASSERT_EQ(boxes.Seen().size(), 1u);
    // A start failure's box has the caption "Zorvik DLL" and no owner.
    EXPECT_EQ(DescribeBox(boxes.Seen()[0]), std::string(row.boxText) + " | Zorvik DLL | no icon | OK");
    EXPECT_EQ(boxes.Seen()[0].owner, nullptr);

    // The class the test took is still the test's own.
    WNDCLASSA found{};
    ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), row.taken, &found));
    EXPECT_EQ(found.lpfnWndProc, PlainProc);
    if (!row.windowClassAttempted) {
        EXPECT_FALSE(ClassRegistered("ZorvikMonitorWindowClass")) << "the second class is not attempted";
    }
}

TEST_P(MonitorRegisterFailureTest, WithoutDebugModeNothingIsShown)
{
    const RegisterFailureCase& row = GetParam();
    // Debug mode is not turned on here; with it off, a failed start neither logs nor shows a box.
    ASSERT_TRUE(CloseFramework());
    ASSERT_TRUE(TakeClass(row.taken));

    MessageBoxWatcher boxes;
    DebugOutputCapture output;
    EXPECT_FALSE(StartFramework());
    EXPECT_TRUE(output.Lines().empty());
    EXPECT_TRUE(boxes.Seen().empty());
}

// The test names come from the taken class name; the two log lines differ in the capital F as well
// as in the class.
INSTANTIATE_TEST_SUITE_P(
    Classes, MonitorRegisterFailureTest,
    ::testing::Values(RegisterFailureCase{"ZorvikMonitorClass", "Zorvik: failed to register monitor class",
                                          "Failed to register monitor class", false},
                      RegisterFailureCase{"ZorvikMonitorWindowClass", "Zorvik: Failed to register monitor window class",
                                          "Failed to register monitor window class", true}),
    [](const ::testing::TestParamInfo<RegisterFailureCase>& info) { return std::string(info.param.taken); });

TEST(MonitorClassesTest, AClassAlreadyGoneFailsTheCloseButTheOtherIsStillUnregistered)
{
    SetDebug(TRUE);
    MessageBoxWatcher boxes;
    DebugOutputCapture output;
    // Unregistered before the framework's close tries it.
    ASSERT_TRUE(UnregisterClassA("ZorvikMonitorWindowClass", GetModuleHandleA(nullptr)));
    // The close reports failure for the missing window class yet still unregisters the monitor
    // class, as the last check shows.
    EXPECT_FALSE(CloseFramework());
    EXPECT_EQ(output.Texts(), Lines({"Zorvik: closing process...", "Zorvik: failed to unregister monitor window class",
                                     "Zorvik: error unregistering controls..."}));
    ASSERT_EQ(boxes.Seen().size(), 1u);
    // Close failures use the caption "Zorvik", not the start's "Zorvik DLL".
    EXPECT_EQ(DescribeBox(boxes.Seen()[0]), "Failed to unregister monitor window class | Zorvik | no icon | OK");
    EXPECT_EQ(boxes.Seen()[0].owner, nullptr);
    EXPECT_FALSE(ClassRegistered("ZorvikMonitorClass"));

    // Both gone: both fail, in order.
    ASSERT_TRUE(StartFramework());
    ASSERT_TRUE(UnregisterClassA("ZorvikMonitorWindowClass", GetModuleHandleA(nullptr)));
    ASSERT_TRUE(UnregisterClassA("ZorvikMonitorClass", GetModuleHandleA(nullptr)));
    output.Clear();
    // Tries the window class first and the monitor class second, logging each failure and then one
    // summary line.
    EXPECT_FALSE(UnregisterMonitorClasses());
    EXPECT_EQ(output.Texts(), Lines({"Zorvik: failed to unregister monitor window class",
                                     "Zorvik: failed to unregister monitor class",
                                     "Zorvik: error unregistering controls..."}));
    // The first box came from the close above; the two new ones follow in the order of the log.
    ASSERT_EQ(boxes.Seen().size(), 3u);
    EXPECT_EQ(DescribeBox(boxes.Seen()[2]), "Failed to unregister monitor class | Zorvik | no icon | OK");
}

// ---------------------------------------------------------------------------
// Creation.

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    // TRUE only for WM_INITDIALOG; every other message is left to the dialog manager.
    return message == WM_INITDIALOG;
}

TEST(MonitorDialogTest, ACornersControlLaidOutAt20By20DialogUnitsKeepsItsCentre)
{
    EnsureStarted();
    // A dialog with the General page's monitor control: 20 x 20 at 108, 82.
    std::vector<WORD> t;
    // Appends a DWORD as two WORDs, low word first, the little-endian layout of a dialog template.
    auto dword = [&](DWORD v) {
        t.push_back(LOWORD(v));
        t.push_back(HIWORD(v));
    };
    // One WORD per character plus a terminating zero; template strings are wide even when the
    // template goes to CreateDialogIndirectParamA.
    auto text = [&](const char* s) {
        for (; *s; ++s)
            t.push_back(static_cast<WORD>(*s));
        t.push_back(0);
    };
    // DLGTEMPLATE: style, extended style, item count, then x, y, cx and cy in dialog units.
    dword(WS_POPUP | WS_VISIBLE);
    dword(0);
    t.push_back(1);  // one control
    t.push_back(0);
    t.push_back(0);
    t.push_back(300);
    t.push_back(200);
    t.push_back(0);  // no menu
    t.push_back(0);  // the dialog class
    t.push_back(0);  // no title
    // The item must start on a DWORD boundary; the header comes to twelve WORDs, so nothing is
    // added here.
    if (t.size() % 2)
        t.push_back(0);
    // DLGITEMTEMPLATE: style, extended style, position and size, then identifier 3640, the class
    // name and the title.
    dword(WS_CHILD | WS_VISIBLE | MS_CORNERS);
    dword(0);
    const RECT laidOut{108, 82, 128, 102};
    t.push_back(static_cast<WORD>(laidOut.left));
    t.push_back(static_cast<WORD>(laidOut.top));
    t.push_back(20);
    t.push_back(20);
    t.push_back(3640);
    text("ZorvikMonitorClass");
    text("Control corners");
    t.push_back(0);  // no creation data

    HWND dialog = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(t.data()),
                                             nullptr, PlainDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    HWND control = GetDlgItem(dialog, 3640);
    ASSERT_NE(control, nullptr);
    // The laid-out rectangle in pixels, giving the centre the control must keep.
    RECT where = laidOut;
    MapDialogRect(dialog, &where);
    ASSERT_NE(where.right - where.left, 184) << "the layout must differ from the picture for this to mean anything";
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    // The centre is rounded down; the picture's halves are 184 / 2 = 92 and 170 / 2 = 85.
    const LONG centreX = (where.left + where.right) / 2;
    const LONG centreY = (where.top + where.bottom) / 2;
    EXPECT_EQ(rect.right - rect.left, 184);
    EXPECT_EQ(rect.bottom - rect.top, 170);
    EXPECT_EQ(rect.left, centreX - 92);
    EXPECT_EQ(rect.top, centreY - 85);
    EXPECT_EQ(GetWindow(control, GW_CHILD), nullptr) << "no inner window for the corners type";
    DestroyWindow(dialog);
}

TEST_F(MonitorControlTest, AnySizeBecomesThePicturesAroundTheSameCentre)
{
    struct Row {
        RECT laidOut;  // left, top, width, height
        POINT expected;
    };
    // left is centreX - 92 and top centreY - 85, the centre being left + width / 2 and top +
    // height / 2 rounded down: 100 + 21 / 2 = 110 and 100 + 31 / 2 = 115 give 18 and 30.
    const Row rows[] = {
        {{20, 20, 184, 170}, {20, 20}},     // already the picture's size: stays
        {{100, 100, 20, 20}, {18, 25}},     // centre (110, 110)
        {{100, 100, 21, 31}, {18, 30}},     // centre (110, 115), halves rounding down
        {{10, 5, 184, 171}, {10, 5}},       // centre (102, 90): one pixel taller
        {{0, 0, 300, 240}, {58, 35}},       // larger than the picture
    };
    for (const Row& row : rows) {
        // The RECT fields carry left, top, width and height here, passed straight to
        // CreateWindowExA.
        HWND control = AddMonitor(MS_NOTHING, row.laidOut.left, row.laidOut.top, row.laidOut.right, row.laidOut.bottom);
        ASSERT_NE(control, nullptr);
        RECT rect{};
        GetWindowRect(control, &rect);
        MapWindowPoints(nullptr, parent_, reinterpret_cast<POINT*>(&rect), 2);
        EXPECT_EQ(rect.left, row.expected.x) << "laid out at " << row.laidOut.left << "," << row.laidOut.top;
        EXPECT_EQ(rect.top, row.expected.y) << "laid out at " << row.laidOut.left << "," << row.laidOut.top;
        EXPECT_EQ(rect.right - rect.left, 184);
        EXPECT_EQ(rect.bottom - rect.top, 170);
        DestroyWindow(control);
    }
}

TEST_F(MonitorControlTest, OnlyThePreviewTypeGetsItsInnerWindowOverTheScreen)
{
    // Every corner bit 0xFF0 is set on each type, so no corner value brings an inner window; type
    // 0x3 behaves as a picture-only type.
    const DWORD pictureOnly[] = {MS_NOTHING, MS_CORNERS, 0x3};
    for (DWORD type : pictureOnly) {
        HWND control = AddMonitor(type | 0xFF0);
        EXPECT_EQ(GetWindow(control, GW_CHILD), nullptr) << "type " << type;
        DestroyWindow(control);
    }
    HWND control = AddMonitor(MS_PREVIEW);
    HWND inner = GetWindow(control, GW_CHILD);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(GetWindow(inner, GW_HWNDNEXT), nullptr) << "one child";
    EXPECT_EQ(ClassOf(inner), "ZorvikMonitorWindowClass");
    char title[32] = {};
    GetWindowTextA(inner, title, sizeof title);
    EXPECT_STREQ(title, "Monitor window");
    EXPECT_EQ(StyleOf(inner), static_cast<DWORD>(WS_CHILD | WS_VISIBLE));
    EXPECT_EQ(GetWindowLongA(inner, GWL_EXSTYLE), 0);
    // The inner window takes the control's identifier and this program's instance, both given to
    // the control by AddMonitor.
    EXPECT_EQ(GetDlgCtrlID(inner), kControlId);
    EXPECT_EQ(reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(inner, GWLP_HINSTANCE)), GetModuleHandleA(nullptr));
    // Both classes belong to the framework's resource module.
    EXPECT_EQ(reinterpret_cast<HMODULE>(GetClassLongPtrA(inner, GCLP_HMODULE)), Framework().resourceInstance);
    EXPECT_EQ(reinterpret_cast<HMODULE>(GetClassLongPtrA(control, GCLP_HMODULE)), Framework().resourceInstance);
    RECT rect{};
    GetWindowRect(inner, &rect);
    MapWindowPoints(nullptr, control, reinterpret_cast<POINT*>(&rect), 2);
    // The inner window covers the screen rectangle exactly: 169 - 16 = 153 wide and 130 - 17 = 113
    // high.
    EXPECT_EQ(rect.left, 16);
    EXPECT_EQ(rect.top, 17);
    EXPECT_EQ(rect.right - rect.left, 153);
    EXPECT_EQ(rect.bottom - rect.top, 113);
}

TEST_F(MonitorControlTest, TheInnerWindowErasesWithTheDesktopColour)
{
    HWND control = AddMonitor(MS_PREVIEW);
    HWND inner = GetWindow(control, GW_CHILD);
    ASSERT_NE(inner, nullptr);
    const COLORREF desktop = GetSysColor(COLOR_BACKGROUND);

    BITMAPINFO info{};
    // A top-down 32-bit section the inner window's size; the negative height puts row 0 at the
    // top.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 153, -113, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    OwnedBitmap target(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    OwnedMemoryDC dc(CreateCompatibleDC(nullptr));
    ASSERT_TRUE(target && dc);
    SelectionSlot selected(dc.Get());
    selected.Select(target.Get());
    auto* pixels = static_cast<DWORD*>(bits);
    // Each pixel of the section is 0x00RRGGBB, so this fills it with the complement of the desktop
    // colour, which differs from it in every channel and shows any pixel the erase misses.
    const DWORD before = ~((GetRValue(desktop) << 16) | (GetGValue(desktop) << 8) | GetBValue(desktop)) & 0xFFFFFF;
    std::fill(pixels, pixels + 153 * 113, before);

    // A nonzero answer to WM_ERASEBKGND says the background was erased.
    EXPECT_EQ(SendMessageA(inner, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.Get()), 0), 1);
    // Makes sure the drawing has reached the section's memory before it is read.
    GdiFlush();
    int wrong = 0;
    for (int i = 0; i < 153 * 113; ++i) {
        const DWORD p = pixels[i];
        // Turns the 0x00RRGGBB pixel back into a COLORREF for comparison.
        if (RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF) != desktop)
            ++wrong;
    }
    EXPECT_EQ(wrong, 0) << "pixels not in the desktop colour " << Rgb(desktop);
}

// The preview inside the inner window is a saver window: its timer goes
// with the inner window.
TEST_F(MonitorControlTest, DestroyingTheInnerWindowStopsItsFirstChildsTimer)
{
    // Debug mode on, so stopping the timer writes its debug line.
    SetDebug(TRUE);
    HWND empty = AddMonitor(MS_PREVIEW);
    HWND control = AddMonitor(MS_PREVIEW, 30, 30);
    HWND inner = GetWindow(control, GW_CHILD);
    ASSERT_NE(inner, nullptr);
    // A first child for the inner window; no timer was ever started for it.
    HWND preview = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, inner, nullptr, nullptr, nullptr);
    ASSERT_NE(preview, nullptr);

    DebugOutputCapture output;
    // Its inner window has no child, so no timer is stopped.
    DestroyWindow(empty);
    EXPECT_TRUE(output.Texts().empty()) << "an inner window without a preview stops no timer";
    DestroyWindow(control);
    // This preview never started a timer: the stop says so.
    EXPECT_EQ(output.Texts(), Lines({"ScrStopTimer: the timer had already been destroyed. This isn't necessarily bad."}));
}

// ---------------------------------------------------------------------------
// Clicks and menus.

// A menu or a box uncovering the control may have it repaint.
Lines WithoutPaints(const Lines& events)
{
    Lines kept;
    for (const std::string& line : events) {
        // rfind from position 0 matches only at the start, so just lines beginning with "control
        // WM_PAINT" are dropped.
        if (line.rfind("control WM_PAINT", 0) != 0)
            kept.push_back(line);
    }
    return kept;
}

struct ClickCase {
    // The type and corner bits the control is created with.
    DWORD style;
    POINT point;
    // The events expected, paints left out.
    Lines expected;
};

TEST_F(MonitorControlTest, AClickOpensTheMenuOfTheCornerUnderItWithTheValueChecked)
{
    // Bounds the test's run, since a menu left open would block inside Click.
    Watchdog watchdog(20000);
    const DWORD corners = MS_CORNERS;
    // The style picks the checked item: 0x80 is 2 at top-right (Never, position 2), 0x100 is 1 at
    // bottom-right (Now), and 0xC00 sets both bottom-left bits, which read as Default; a point one
    // past a button's right or bottom edge opens nothing.
    const ClickCase rows[] = {
        {corners, {16, 17}, {"control WM_INITMENUPOPUP top-left checked 0", "control WM_EXITMENULOOP"}},
        {corners, {40, 39}, {}},
        {corners, {39, 38}, {"control WM_INITMENUPOPUP top-left checked 0", "control WM_EXITMENULOOP"}},
        {corners | 0x80, {145, 17}, {"control WM_INITMENUPOPUP top-right checked 2", "control WM_EXITMENULOOP"}},
        {corners, {144, 17}, {}},
        {corners | 0x100, {168, 129}, {"control WM_INITMENUPOPUP bottom-right checked 1", "control WM_EXITMENULOOP"}},
        {corners, {169, 129}, {}},
        {corners | 0xC00, {16, 129}, {"control WM_INITMENUPOPUP bottom-left checked 0", "control WM_EXITMENULOOP"}},
        {corners, {16, 130}, {}},
        {corners, {92, 73}, {}},
        // The type is not consulted: every type opens the menus.
        {MS_NOTHING | 0x20, {20, 20}, {"control WM_INITMENUPOPUP top-left checked 2", "control WM_EXITMENULOOP"}},
        {MS_PREVIEW, {150, 110}, {"control WM_INITMENUPOPUP bottom-right checked 0", "control WM_EXITMENULOOP"}},
    };
    for (const ClickCase& row : rows) {
        HWND control = AddMonitor(row.style);
        ASSERT_NE(control, nullptr);
        WatchControl(control);
        g_events.clear();
        Click(control, row.point.x, row.point.y);
        // Lets messages posted while the menu was open be handled before the events are compared.
        PumpMessages(50);
        EXPECT_EQ(WithoutPaints(g_events), row.expected) << "click at " << row.point.x << "," << row.point.y << " on style "
                                          << Hex(row.style);
        // Closing a menu must remove the check the control set, in every shared menu.
        for (int corner = 0; corner < 4; ++corner)
            EXPECT_EQ(CheckedPositions(MonitorShared().cornerMenus[corner]), "none") << "after the menu";
        // With no plan the menu is left by Escape, so no command is sent and the style stays as
        // created.
        EXPECT_EQ(StyleOf(control), WS_CHILD | WS_VISIBLE | row.style) << "leaving a menu changes nothing";
        DestroyWindow(control);
    }
}

TEST_F(MonitorControlTest, ChoosingNowForANeverCornerRepaintsThenTellsTheParent)
{
    Watchdog watchdog(10000);
    // Top-right Never is 2 << 6 and bottom-left Now is 1 << 10.
    const DWORD before = WS_CHILD | WS_VISIBLE | MS_CORNERS | 0x80 | 0x400;  // top-right Never, bottom-left Now
    // Only the type and corner bits are passed, since AddMonitor adds WS_CHILD and WS_VISIBLE
    // itself.
    HWND control = AddMonitor(before & 0xFFF);
    ASSERT_NE(control, nullptr);
    WatchControl(control);
    PumpMessages(50);
    // (156, 27) lies 11 and 10 pixels into the top-right button, where the Never picture has its
    // dot.
    EXPECT_EQ(TakeWindowPicture(control).ColorAt(145 + 11, 17 + 10), kDarkRed) << "the Never button";
    g_events.clear();

    g_menuPlan.choose = 0x1101;  // top-right "Now"
    // (160, 30) falls in the top-right button {145, 17, 169, 39}.
    Click(control, 160, 30);
    const HMENU menu = MonitorShared().cornerMenus[1];
    EXPECT_EQ(CheckedPositions(menu), "none") << "the check mark goes with the menu";
    PumpMessages(100);

    // The top-right field goes from 2 to 1: 0x80 cleared, 0x40 set.
    const DWORD after = (before & ~0x80u) | 0x40;
    // The menu's command reaches the control with lParam 0; the control repaints with the new
    // style before telling the parent, with code 0 and its own handle.
    const Lines expected = {
        "control WM_INITMENUPOPUP top-right checked 2",
        "control WM_EXITMENULOOP",
        "control WM_COMMAND 0x1101 0x0",
        "control WM_PAINT style " + Hex(after),
        "parent WM_COMMAND id 42 code 0 from control style " + Hex(after),
    };
    EXPECT_EQ(g_events, expected);
    EXPECT_EQ(StyleOf(control), after);
    const ScreenPicture pixels = TakeWindowPicture(control);
    // (155, 31) is on the Now button's check mark; the dark red dot must be gone.
    EXPECT_EQ(pixels.ColorAt(145 + 10, 17 + 14), kBlack) << "the Now button's check mark";
    EXPECT_NE(pixels.ColorAt(145 + 11, 17 + 10), kDarkRed);
}

TEST_F(MonitorControlTest, BothBitsOfACornerShowAsDefaultAndTheNextChoiceRewritesThemCleanly)
{
    Watchdog watchdog(10000);
    // 0x30 sets both top-left bits; 0x200 is Never, 2 << 8, at bottom-right.
    const DWORD start = MS_CORNERS | 0x30 | 0x200;  // top-left both bits, bottom-right Never
    HWND control = AddMonitor(start);
    ASSERT_NE(control, nullptr);
    WatchControl(control);
    PumpMessages(50);
    // Both bits read as Default, so the plain light grey face shows where Never would have its
    // dot.
    EXPECT_EQ(TakeWindowPicture(control).ColorAt(16 + 11, 17 + 10), kLightGrey) << "the plain Default button";
    g_events.clear();

    g_menuPlan.choose = 0x1302;  // bottom-left "Never"
    // (20, 120) falls in the bottom-left button {16, 108, 40, 130}.
    Click(control, 20, 120);
    PumpMessages(100);
    ASSERT_GE(g_events.size(), 1u);
    EXPECT_EQ(g_events[0], "control WM_INITMENUPOPUP bottom-left checked 0");
    // The chosen value is written with every corner field taken from its decoded value, so the
    // top-left pair becomes 0, bottom-right keeps 0x200 and bottom-left gains 0x800.
    EXPECT_EQ(StyleOf(control), WS_CHILD | WS_VISIBLE | MS_CORNERS | 0x200 | 0x800) << "top-left cleared to Default";

    g_events.clear();
    g_menuPlan = {};
    // No pumping is needed: the menu's modal loop ends inside Click.
    Click(control, 20, 20);
    EXPECT_EQ(WithoutPaints(g_events), Lines({"control WM_INITMENUPOPUP top-left checked 0", "control WM_EXITMENULOOP"}));
}

// ---------------------------------------------------------------------------
// Commands sent straight to the control.

struct CommandCase {
    DWORD style;
    UINT id;
    DWORD expected;  // the corner and type bits afterwards
    // Whether the control repaints and tells the parent.
    bool notified;
};

TEST_F(MonitorControlTest, CommandsOutOfRangeChangeNothingAndTheOthersRewriteTheStyle)
{
    // Refused identifiers, with a corner of 4 or more or a value of 3 or more, leave the style
    // alone and send no notice; 0x0400 is refused for its corner 4 even though its value is 0.
    const CommandCase rows[] = {
        {MS_CORNERS, 0x1403, MS_CORNERS, false},
        {MS_CORNERS, 0x0503, MS_CORNERS, false},
        {MS_CORNERS | 0x80, 0x1003, MS_CORNERS | 0x80, false},
        {MS_CORNERS | 0x30, 0x0400, MS_CORNERS | 0x30, false},
        {MS_CORNERS, 0x0001, MS_CORNERS | 0x10, true},
        {MS_CORNERS | 0x20, 0x1000, MS_CORNERS, true},
        {MS_CORNERS, 0xF302, MS_CORNERS | 0x800, true},           // bits above 11 are not looked at
        {MS_CORNERS | 0x40, 0x1101, MS_CORNERS | 0x40, true},      // the same value is still a change
        {MS_CORNERS | 0x30 | 0xC0, 0x1202, MS_CORNERS | 0x200, true},  // both-bits corners become Default
        {MS_PREVIEW | 0x200, 0x1301, MS_PREVIEW | 0x200 | 0x400, true},
    };
    for (const CommandCase& row : rows) {
        HWND control = AddMonitor(row.style);
        ASSERT_NE(control, nullptr);
        WatchControl(control);
        PumpMessages(20);
        g_events.clear();
        // The control answers every WM_COMMAND with 0, accepted or not.
        EXPECT_EQ(SendMessageA(control, WM_COMMAND, row.id, 0), 0);
        const DWORD after = WS_CHILD | WS_VISIBLE | row.expected;
        Lines expected = {"control WM_COMMAND " + Hex(row.id) + " 0x0"};
        if (row.notified) {
            expected.push_back("control WM_PAINT style " + Hex(after));
            expected.push_back("parent WM_COMMAND id 42 code 0 from control style " + Hex(after));
        }
        EXPECT_EQ(g_events, expected) << Hex(row.id) << " on " << Hex(row.style);
        EXPECT_EQ(StyleOf(control), after) << Hex(row.id) << " on " << Hex(row.style);
        DestroyWindow(control);
    }
}

TEST_F(MonitorControlTest, WithoutTheSystemAgentTheFirstCommandWarnsOnceThenIsCarriedOut)
{
    Watchdog watchdog(10000);
    // With the agent not detected, the first command of any monitor control brings the warning.
    SystemAgentDetected = 0;
    HWND control = AddMonitor(MS_CORNERS);
    ASSERT_NE(control, nullptr);
    WatchControl(control);
    MessageBoxWatcher boxes;
    // Runs while the box is up: it records the style before the command takes effect and the
    // shared flag, which is already set by then.
    boxes.onShow = [&](const SeenBox&) {
        g_events.push_back("box shown, style " + Hex(StyleOf(control)) + ", warned " +
                           std::to_string(MonitorShared().cornerWarningShown));
    };
    PumpMessages(20);
    g_events.clear();

    g_menuPlan.choose = 0x1002;  // top-left "Never", chosen from the menu
    Click(control, 20, 20);
    PumpMessages(200);
    ASSERT_EQ(boxes.Seen().size(), 1u);
    const SeenBox& box = boxes.Seen()[0];
    EXPECT_EQ(DescribeBox(box),
              "You must have the System Agent loaded in order for the mouse hot corners to be active. | Warning | "
              "warning | OK");
    // This box is owned by the control's parent, unlike the framework's error boxes, which have no
    // owner.
    EXPECT_EQ(box.owner, parent_);
    const Lines seen = WithoutPaints(g_events);
    // After the box closes the command is carried out: top-left Never, 2 << 4 = 0x20.
    const Lines expected = {
        "control WM_INITMENUPOPUP top-left checked 0",
        "control WM_EXITMENULOOP",
        "control WM_COMMAND 0x1002 0x0",
        "box shown, style " + Hex(WS_CHILD | WS_VISIBLE | MS_CORNERS) + ", warned 1",
        "parent WM_COMMAND id 42 code 0 from control style " + Hex(WS_CHILD | WS_VISIBLE | MS_CORNERS | 0x20),
    };
    EXPECT_EQ(seen, expected);

    // Later commands, and other controls, show nothing more.
    HWND other = AddMonitor(MS_CORNERS, 30, 30);
    SendMessageA(control, WM_COMMAND, 0x1102, 0);
    SendMessageA(other, WM_COMMAND, 0x1001, 0);
    // Refused, so other's style keeps only its 0x10.
    SendMessageA(other, WM_COMMAND, 0x1403, 0);
    PumpMessages(50);
    EXPECT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(StyleOf(control), WS_CHILD | WS_VISIBLE | MS_CORNERS | 0x20 | 0x80);
    EXPECT_EQ(StyleOf(other), WS_CHILD | WS_VISIBLE | MS_CORNERS | 0x10);
}

TEST_F(MonitorControlTest, AnOutOfRangeFirstCommandStillWarnsAndTheAgentSilencesIt)
{
    MessageBoxWatcher boxes;
    HWND control = AddMonitor(MS_CORNERS);
    ASSERT_NE(control, nullptr);
    // Accepted: top-left Now, 0x10.
    SendMessageA(control, WM_COMMAND, 0x1001, 0);  // the System Agent is there
    EXPECT_TRUE(boxes.Seen().empty());
    EXPECT_FALSE(MonitorShared().cornerWarningShown);

    SystemAgentDetected = 0;
    // The warning depends only on the agent and the flag, not on whether the identifier is
    // accepted.
    SendMessageA(control, WM_COMMAND, 0x1403, 0);
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(boxes.Seen()[0].caption, "Warning");
    EXPECT_EQ(StyleOf(control), WS_CHILD | WS_VISIBLE | MS_CORNERS | 0x10) << "the command itself did nothing";
    // Accepted, but the flag is already set, so no second box.
    SendMessageA(control, WM_COMMAND, 0x1000, 0);
    EXPECT_EQ(boxes.Seen().size(), 1u);

    // A new start-up may warn again.
    DestroyWindow(control);  // no class goes while windows of it are left
    // Closing and starting again rebuild the shared resources, and with them the flag, so a new
    // control warns once more.
    ASSERT_TRUE(CloseFramework());
    ASSERT_TRUE(StartFramework());
    HWND again = AddMonitor(MS_CORNERS, 40, 40);
    SendMessageA(again, WM_COMMAND, 0x1000, 0);
    EXPECT_EQ(boxes.Seen().size(), 2u);
}

// ---------------------------------------------------------------------------
// Painting.

struct PaintCase {
    // Only the two low bits choose the type.
    DWORD type;
    // Whether the corner buttons are painted.
    bool cornersDrawn;
    // Whether the screen shows the inner window's desktop colour rather than teal.
    bool preview;
};

std::string PaintCaseName(const ::testing::TestParamInfo<PaintCase>& info)
{
    // Indexed by the type's two low bits, so each instantiated type gets its own name.
    const char* const names[] = {"Nothing", "Preview", "Corners", "Type3"};
    return names[info.param.type & 3];
}

class MonitorPaintTest : public MonitorControlTest, public ::testing::WithParamInterface<PaintCase> {};

TEST_P(MonitorPaintTest, ThePictureIsMaskedOverTheParentWithTheCornerButtons)
{
    const PaintCase& row = GetParam();
    // top-left Never, top-right Now, bottom-right Default, bottom-left Now
    HWND control = AddMonitor(row.type | 0x20 | 0x40 | 0x400);
    ASSERT_NE(control, nullptr);
    // Invalidates, erases and paints the parent and all its children at once, so the control draws
    // over a freshly erased parent.
    RedrawWindow(parent_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpMessages(50);
    const ScreenPicture pixels = TakeWindowPicture(control);
    // The preview type's inner window covers the screen and erases in the desktop colour; the
    // other types show the picture's teal.
    const COLORREF screen = row.preview ? GetSysColor(COLOR_BACKGROUND) : kTeal;

    struct Probe {
        const char* where;
        POINT at;
        COLORREF expected;
    };
    // Probes inside the screen, on the case, in the background beside and below the stand, and 10
    // or 11 pixels into each button, where its mark is.
    const Probe probes[] = {
        {"screen centre", {92, 73}, screen},
        {"screen's top-left pixel", {16, 17}, row.cornersDrawn ? RGB(255, 255, 255) : screen},  // a button's edge
        {"case beside the screen", {5, 80}, kLightGrey},
        {"beside the stand, left", {5, 160}, kParentColour},
        {"beside the stand, right", {178, 150}, kParentColour},
        {"below the stand", {92, 168}, kParentColour},
        {"bottom-left pixel", {0, 169}, kParentColour},
        {"top-left Never dot", {16 + 11, 17 + 10}, row.cornersDrawn ? kDarkRed : screen},
        {"top-right Now check mark", {145 + 10, 17 + 14}, row.cornersDrawn ? kBlack : screen},
        {"bottom-right Default face", {145 + 11, 108 + 10}, row.cornersDrawn ? kLightGrey : screen},
        {"bottom-left Now check mark", {16 + 10, 108 + 14}, row.cornersDrawn ? kBlack : screen},
    };
    for (const Probe& probe : probes)
        EXPECT_EQ(Rgb(pixels.ColorAt(probe.at.x, probe.at.y)), Rgb(probe.expected)) << probe.where;
}

INSTANTIATE_TEST_SUITE_P(Types, MonitorPaintTest,
                         ::testing::Values(PaintCase{MS_CORNERS, true, false}, PaintCase{MS_NOTHING, false, false},
                                           PaintCase{MS_PREVIEW, false, true}, PaintCase{0x3, false, false}),
                         PaintCaseName);

// ---------------------------------------------------------------------------
// The bitmaps as resources.

struct ResourceBitmap {
    int width = 0;
    int height = 0;
    int bitCount = 0;
    std::vector<COLORREF> palette;
    // Points into the locked resource just after the colour table; each row is padded to whole
    // DWORDs.
    const BYTE* bits = nullptr;
    // False when biHeight is negative, a top-down bitmap.
    bool bottomUp = true;

    // Reads one pixel of a 4-bit bitmap, the only depth the bitmap tests assert.
    COLORREF At(int x, int y) const
    {
        // Rows are padded to four bytes: 368 pixels at 4 bits need (1472 + 31) / 32 * 4 = 184
        // bytes, and 24 pixels need 12.
        const int stride = ((width * bitCount + 31) / 32) * 4;
        // A bottom-up bitmap stores its last row first, so y is flipped.
        const int row = bottomUp ? height - 1 - y : y;
        const BYTE pair = bits[row * stride + x / 2];
        // Two pixels per byte, the left one in the high nibble: x = 5 reads the low nibble of byte
        // 2.
        return palette[x % 2 ? pair & 0x0F : pair >> 4];
    }
};

// Gives a zero-sized bitmap when the resource is missing or cannot be locked, which the callers'
// size assertions then catch.
ResourceBitmap FindBitmap(UINT id)
{
    ResourceBitmap bitmap;
    const HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), RT_BITMAP);
    if (!found)
        return bitmap;
    // A bitmap resource holds a BITMAPINFOHEADER, the colour table and the pixels, with no file
    // header in front.
    const auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module, found)));
    if (!header)
        return bitmap;
    bitmap.width = header->biWidth;
    bitmap.height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    bitmap.bottomUp = header->biHeight > 0;
    bitmap.bitCount = header->biBitCount;
    // A biClrUsed of 0 means the full table for the depth, 16 entries at 4 bits.
    const int colours = header->biClrUsed ? static_cast<int>(header->biClrUsed) : 1 << header->biBitCount;
    // The table starts biSize bytes after the header; its RGBQUAD entries store blue first, which
    // RGB reorders.
    const auto* quads = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(header) + header->biSize);
    for (int i = 0; i < colours; ++i)
        bitmap.palette.push_back(RGB(quads[i].rgbRed, quads[i].rgbGreen, quads[i].rgbBlue));
    bitmap.bits = reinterpret_cast<const BYTE*>(quads + colours);
    return bitmap;
}

// The sixteen colours in the order the bitmaps' tables must use.
const std::vector<COLORREF> kStandardPalette = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0), RGB(0, 0, 128),   RGB(128, 0, 128),
    RGB(0, 128, 128),   RGB(192, 192, 192), RGB(128, 128, 128), RGB(255, 0, 0), RGB(0, 255, 0), RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255),
};

TEST(MonitorBitmapsTest, ThePictureHasItsScreenWhereTheControlExpectsIt)
{
    const ResourceBitmap monitor = FindBitmap(IDB_MONITOR);
    // The resource is twice the control's width: the picture fills the left 184 columns and its
    // mask the right 184.
    ASSERT_EQ(monitor.width, 368);
    ASSERT_EQ(monitor.height, 170);
    ASSERT_EQ(monitor.bitCount, 4);
    ASSERT_EQ(monitor.palette, kStandardPalette);

    int notTeal = 0;
    // The screen rectangle {16, 17, 169, 130}, right and bottom excluded, must be solid teal.
    for (int y = 17; y < 130; ++y)
        for (int x = 16; x < 169; ++x)
            notTeal += monitor.At(x, y) != kTeal;
    EXPECT_EQ(notTeal, 0) << "pixels of (16, 17)-(169, 130) that are not teal";
    // The one-pixel ring from (15, 16) to (169, 130) must hold no teal, so the teal ends exactly
    // at the screen rectangle.
    int ringTeal = 0;
    for (int x = 15; x <= 169; ++x)
        ringTeal += (monitor.At(x, 16) == kTeal) + (monitor.At(x, 130) == kTeal);
    for (int y = 16; y <= 130; ++y)
        ringTeal += (monitor.At(15, y) == kTeal) + (monitor.At(169, y) == kTeal);
    EXPECT_EQ(ringTeal, 0) << "teal pixels in the ring just outside the screen";
}

TEST(MonitorBitmapsTest, TheMaskLetsTheBackgroundThroughOnlyWhereThePictureIsBlack)
{
    const ResourceBitmap monitor = FindBitmap(IDB_MONITOR);
    ASSERT_EQ(monitor.width, 368);
    ASSERT_EQ(monitor.height, 170);
    const COLORREF white = RGB(255, 255, 255);
    int otherColours = 0, colourUnderWhite = 0;
    for (int y = 0; y < 170; ++y) {
        for (int x = 0; x < 184; ++x) {
            // The mask pixel for (x, y) lies 184 columns to the right.
            const COLORREF mask = monitor.At(184 + x, y);
            otherColours += mask != kBlack && mask != white;
            // Where the mask is white the picture must be black, so the background shows through
            // unmixed.
            colourUnderWhite += mask == white && monitor.At(x, y) != kBlack;
        }
    }
    EXPECT_EQ(otherColours, 0) << "mask pixels neither black nor white";
    EXPECT_EQ(colourUnderWhite, 0) << "picture pixels that are not black where the mask is white";

    // Opaque: the whole screen and the case around it.
    int screenThrough = 0;
    for (int y = 17; y < 130; ++y)
        for (int x = 16; x < 169; ++x)
            screenThrough += monitor.At(184 + x, y) != kBlack;
    EXPECT_EQ(screenThrough, 0);
    // Points on the case and the stand, which must be opaque.
    for (POINT p : {POINT{2, 2}, POINT{181, 2}, POINT{5, 80}, POINT{180, 140}, POINT{92, 150}, POINT{92, 160}})
        EXPECT_EQ(monitor.At(184 + p.x, p.y), kBlack) << "opaque at " << p.x << "," << p.y;
    // Through: beside and below the stand.
    for (POINT p : {POINT{0, 169}, POINT{183, 169}, POINT{0, 150}, POINT{183, 150}, POINT{30, 160}, POINT{92, 168}})
        EXPECT_EQ(monitor.At(184 + p.x, p.y), white) << "background at " << p.x << "," << p.y;
}

TEST(MonitorBitmapsTest, TheCornerButtonsCarryTheirMarks)
{
    struct Row {
        UINT id;
        bool check;  // black on the face
        bool dot;    // dark red on the face
    };
    // Default has neither mark, Now a black check mark and Never a dark red dot.
    for (const Row& row : {Row{IDB_CORNER_DEFAULT, false, false}, Row{IDB_CORNER_NOW, true, false},
                           Row{IDB_CORNER_NEVER, false, true}}) {
        const ResourceBitmap button = FindBitmap(row.id);
        ASSERT_EQ(button.width, 24) << row.id;
        ASSERT_EQ(button.height, 22) << row.id;
        ASSERT_EQ(button.bitCount, 4) << row.id;
        EXPECT_EQ(button.palette, kStandardPalette) << row.id;
        // The face inside the two-pixel raised edge, whose shadow may be black.
        int black = 0, darkRed = 0;
        // The face spans x 2 to 21 and y 2 to 19.
        for (int y = 2; y < 20; ++y) {
            for (int x = 2; x < 22; ++x) {
                black += button.At(x, y) == kBlack;
                darkRed += button.At(x, y) == kDarkRed;
            }
        }
        EXPECT_EQ(black > 0, row.check) << row.id << ": " << black << " black pixels";
        EXPECT_EQ(darkRed > 0, row.dot) << row.id << ": " << darkRed << " dark red pixels";
        EXPECT_EQ(button.At(11, 1), RGB(192, 192, 192)) << row.id << ": light grey face";
    }
}

// ---------------------------------------------------------------------------
// The description for dialog editors.

TEST(MonitorControlInfoTest, ANullRecordIsAnsweredWithOneAndNothingElse)
{
    // A null record is answered with 1 and the framework stays unstarted.
    EXPECT_EQ(MonitorControlInfo(nullptr), 1u);
    EXPECT_FALSE(Framework().frameworkStarted) << "no start-up for a question without a record";
}

TEST(MonitorControlInfoTest, TheRecordDescribesTheControlAndItsFifteenStyles)
{
    CCINFOA info;
    // Filled with 0xCD first, so any field the call does not write keeps that pattern for
    // ExpectMonitorDescription to find.
    std::memset(&info, 0xCD, sizeof info);
    EXPECT_EQ(MonitorControlInfo(&info), 1u);
    ExpectMonitorDescription(info);
    EXPECT_EQ(info.lpfnStyle, MonitorStyleCallback);
    EXPECT_EQ(info.lpfnSizeToText, MonitorSizeToText);

    // The table outlives the call.
    CCINFOA second{};
    MonitorControlInfo(&second);
    // Both calls hand out the same table pointer, so the table is not made per call.
    EXPECT_EQ(second.aStyleFlags, info.aStyleFlags);
}

TEST(MonitorControlInfoTest, SizeToTextAnswersThePicturesWidthForAnything)
{
    EnsureStarted();
    char text[] = "some text";
    // Neither style, font nor text changes the answer: always the picture width, 184.
    EXPECT_EQ(MonitorSizeToText(0, 0, nullptr, nullptr), 184);
    EXPECT_EQ(MonitorSizeToText(0xFFFFFFFF, 0xFFFFFFFF, static_cast<HFONT>(GetStockObject(SYSTEM_FONT)), text), 184);
    EXPECT_EQ(MonitorSizeToText(MS_CORNERS, WS_EX_CLIENTEDGE, nullptr, text), 184);
}

TEST_F(MonitorControlTest, TheStyleCallbackOnlySaysStylesAreChangedElsewhere)
{
    MessageBoxWatcher boxes;
    CCSTYLEA style{};
    style.flStyle = WS_CHILD | MS_CORNERS | 0x10;
    // Returns TRUE after showing a box owned by the window passed in.
    EXPECT_EQ(MonitorStyleCallback(parent_, &style), TRUE);
    ASSERT_EQ(boxes.Seen().size(), 1u) << "shown with debug mode off";
    EXPECT_EQ(DescribeBox(boxes.Seen()[0]), "Function for changing style | Custom control | no icon | OK");
    EXPECT_EQ(boxes.Seen()[0].owner, parent_);
    // The style record comes back unchanged.
    EXPECT_EQ(style.flStyle, static_cast<DWORD>(WS_CHILD | MS_CORNERS | 0x10));
}

}  // namespace
