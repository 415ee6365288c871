/*
 * Creates the host window's controls and places them on a grid of dialog units, derived from the
 * message font at the window's dots per inch. MakeDialogFont gives the font and its base units,
 * and MakeControls creates every child once, in tab order. SetFont hands that font to the controls
 * that show text. LayOut then sizes each control from its own text and the system metrics at the
 * same dpi, and returns the client size. LayOut measures with the DialogFont's own font, so the
 * controls should hold that same font for their drawn text to fit.
 */
#include "host/host_layout.h"

#include "host/dpi_measures.h"

#include <commctrl.h>

#include <algorithm>

namespace host {

namespace {

// Layout in dialog units of the window's font (4 across a character, 8 down
// a line), as the system's own dialogs are laid out.
constexpr int kMarginDu = 7;
constexpr int kGapDu = 4;
constexpr int kButtonWidthDu = 50;
constexpr int kButtonHeightDu = 14;
constexpr int kEditHeightDu = 12;
constexpr int kLabelHeightDu = 8;
constexpr int kMinutesWidthDu = 28;
constexpr int kListMinWidthDu = 120;
constexpr int kDroppedLinesDu = 120;  // how far the list drops

// Converts dialog units to pixels. With base units {6, 13}, 50 units across give MulDiv(50, 6, 4)
// = 75 pixels, and 14 units down give 14 * 13 / 8 = 22.75, rounded to 23.
int Du(const DialogFont& font, int units, bool across)
{
    return MulDiv(units, across ? font.baseUnits.cx : font.baseUnits.cy, across ? 4 : 8);
}

// Measures single-line text in a scratch memory DC holding the font; DT_CALCRECT sizes the text
// without drawing it. The answer is 0 when no DC can be made, which leaves a control with only its
// padding or minimum width.
int TextWidth(const DialogFont& font, const char* text)
{
    OwnedMemoryDC dc(CreateCompatibleDC(nullptr));
    if (!dc)
        return 0;
    SelectionSlot slot(dc.Get(), OBJ_FONT);
    slot.Select(font.font.Get());
    RECT measured = {0, 0, 0, 0};
    DrawTextA(dc.Get(), text, -1, &measured, DT_CALCRECT | DT_SINGLELINE);
    return measured.right - measured.left;
}

int WindowTextWidth(const DialogFont& font, HWND window)
{
    // Text longer than 127 characters is cut before it is measured.
    char text[128] = {};
    GetWindowTextA(window, text, sizeof text);
    return TextWidth(font, text);
}

HWND MakeControl(HWND main, HINSTANCE instance, const char* className, const char* text, DWORD style, int id)
{
    // Controls are created at zero size, and LayOut gives each one its place. The id travels in
    // the menu-handle slot, which is where a child window takes it.
    return CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, main,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
}

void Place(HWND control, int x, int y, int width, int height)
{
    SetWindowPos(control, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// Builds the message font at `dpi`. If that font cannot be made, it uses the stock GUI font
// instead. It then measures the chosen font's base units.
DialogFont MakeDialogFont(UINT dpi)
{
    DialogFont made;
    made.dpi = dpi;
    LOGFONTA description = {};
    if (MessageFontAt(dpi, description))
        made.font.Reset(CreateFontIndirectA(&description));
    if (!made.font) {
        // The stock font is the system's; deleting it is harmless.
        made.font.Reset(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    }
    OwnedMemoryDC dc(CreateCompatibleDC(nullptr));
    // Without a DC the font is kept, but the base units stay at their defaults of 6 by 13.
    if (!dc)
        return made;
    SelectionSlot slot(dc.Get(), OBJ_FONT);
    slot.Select(made.font.Get());
    TEXTMETRICA text = {};
    SIZE letters = {};
    constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // The base width is the rounded mean width of the 52 letters. For example, an extent of 312
    // gives 312 / 26 = 12, and (12 + 1) / 2 = 6. The base height is the font's full cell height.
    if (GetTextMetricsA(dc.Get(), &text) && GetTextExtentPoint32A(dc.Get(), kLetters, 52, &letters))
        made.baseUnits = {(letters.cx / 26 + 1) / 2, text.tmHeight};
    return made;
}

bool MakeControls(HWND main, HINSTANCE instance, const char* areaClass, Controls& c)
{
    // The area is made first, from the caller's class, so it comes first among the children.
    c.area = CreateWindowExA(0, areaClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, main, nullptr, instance, nullptr);
    // Each label goes before its control: its mnemonic moves the focus to
    // the next control that takes it.
    c.saverLabel = MakeControl(main, instance, WC_STATICA, "&Screen saver:", SS_LEFT | WS_GROUP, kSaverLabel);
    c.list = MakeControl(main, instance, WC_COMBOBOXA, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, kSaverList);
    c.settingsButton =
        MakeControl(main, instance, WC_BUTTONA, "Se&ttings...", BS_PUSHBUTTON | BS_NOTIFY | WS_TABSTOP | WS_GROUP, kSettingsButton);
    c.previewButton = MakeControl(main, instance, WC_BUTTONA, "Pre&view", BS_PUSHBUTTON | BS_NOTIFY | WS_TABSTOP, kPreviewButton);
    c.waitLabel = MakeControl(main, instance, WC_STATICA, "&Wait", SS_LEFT | WS_GROUP, kWaitLabel);
    c.minutesEdit =
        MakeControl(main, instance, WC_EDITA, "", ES_NUMBER | ES_RIGHT | WS_BORDER | WS_TABSTOP, kMinutesEdit);
    c.spin = MakeControl(main, instance, UPDOWN_CLASSA, "",
                         UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, kMinutesSpin);
    // A unit after its box: no mnemonic of its own.
    c.minutesLabel = MakeControl(main, instance, WC_STATICA, "minutes", SS_LEFT | SS_NOPREFIX | WS_GROUP, kMinutesLabel);
    c.secureCheck = MakeControl(main, instance, WC_BUTTONA, "On &resume, password protect",
                                BS_CHECKBOX | BS_NOTIFY | WS_TABSTOP | WS_GROUP, kSecureCheck);
    c.status = MakeControl(main, instance, WC_STATICA, "", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS | WS_GROUP, kStatusLine);
    c.passwordButton = MakeControl(main, instance, WC_BUTTONA, "&Password...", BS_PUSHBUTTON | BS_NOTIFY | WS_TABSTOP | WS_GROUP,
                                   kPasswordButton);
    c.okButton = MakeControl(main, instance, WC_BUTTONA, "OK", BS_DEFPUSHBUTTON | BS_NOTIFY | WS_TABSTOP | WS_GROUP, kOkButton);
    c.cancelButton = MakeControl(main, instance, WC_BUTTONA, "Cancel", BS_PUSHBUTTON | BS_NOTIFY | WS_TABSTOP, kCancelButton);
    c.applyButton = MakeControl(main, instance, WC_BUTTONA, "&Apply", BS_PUSHBUTTON | BS_NOTIFY | WS_TABSTOP, kApplyButton);
    const HWND all[] = {c.area,        c.saverLabel,   c.list,         c.settingsButton, c.previewButton,
                        c.waitLabel,   c.minutesEdit,  c.spin,         c.minutesLabel,   c.secureCheck,
                        c.status,      c.passwordButton, c.okButton,   c.cancelButton,   c.applyButton};
    // A control that could not be made leaves a null handle, and that gives false. Handles already
    // made stay as children of `main`.
    if (std::find(std::begin(all), std::end(all), nullptr) != std::end(all))
        return false;
    // Links the up-down to the edit box, sets the allowed minutes, and caps typing at four
    // characters.
    SendMessageA(c.spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(c.minutesEdit), 0);
    SendMessageA(c.spin, UDM_SETRANGE32, kMinMinutes, kMaxMinutes);
    SendMessageA(c.minutesEdit, EM_LIMITTEXT, 4, 0);
    return true;
}

void SetFont(const Controls& c, HFONT font, bool redraw)
{
    // The area and the up-down control are not sent the font.
    for (HWND control : {c.saverLabel, c.list, c.settingsButton, c.previewButton, c.waitLabel, c.minutesEdit,
                         c.minutesLabel, c.secureCheck, c.status, c.passwordButton, c.okButton, c.cancelButton,
                         c.applyButton})
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
}

// The width is the widest name plus the arrow, four edges and one base unit. Unlike the list
// itself in LayOut, it has no minimum width, so with no savers only that allowance remains.
int DroppedWidth(const DialogFont& font, const std::vector<SaverEntry>& savers)
{
    int widest = 0;
    for (const SaverEntry& saver : savers)
        widest = std::max(widest, TextWidth(font, saver.name.c_str()));
    return widest + MetricAt(SM_CXVSCROLL, font.dpi) + 4 * MetricAt(SM_CXEDGE, font.dpi) + font.baseUnits.cx;
}

SIZE LayOut(const Controls& c, const DialogFont& font, const MonitorPicture& monitor,
            const std::vector<SaverEntry>& savers, POINT& monitorAt)
{
    // Every measure below is taken at the font's dpi, so one DialogFont fixes the whole layout.
    const UINT dpi = font.dpi;
    const int margin = Du(font, kMarginDu, true);
    const int gap = Du(font, kGapDu, true);
    const int buttonHeight = Du(font, kButtonHeightDu, false);
    const int editHeight = Du(font, kEditHeightDu, false);
    const int labelHeight = Du(font, kLabelHeightDu, false);
    const int edge = MetricAt(SM_CXEDGE, dpi);
    const int scrollWidth = MetricAt(SM_CXVSCROLL, dpi);
    const int padding = 2 * Du(font, 4, true);  // room beside a button's text
    auto buttonWidth = [&](HWND button) {
        // A button is at least 50 dialog units wide (75 pixels at base width 6), or wider when its
        // text plus padding needs more.
        return std::max(Du(font, kButtonWidthDu, true), WindowTextWidth(font, button) + padding);
    };
    auto labelWidth = [&](HWND label) { return WindowTextWidth(font, label) + edge; };

    // Row of the list: its label, the list, Settings and Preview.
    const int settingsWidth = buttonWidth(c.settingsButton);
    const int previewWidth = buttonWidth(c.previewButton);
    // The list starts at 120 dialog units and grows to the widest saver name.
    int listWidth = Du(font, kListMinWidthDu, true);
    for (const SaverEntry& saver : savers)
        listWidth = std::max(listWidth, TextWidth(font, saver.name.c_str()));
    // The arrow, the borders and a little air beside the longest name.
    listWidth += scrollWidth + 4 * edge + Du(font, 4, true);
    const int saverLabelWidth = labelWidth(c.saverLabel);
    // The needed width of each row is summed so that the window can be made as wide as the widest
    // row.
    const int listRow = saverLabelWidth + gap + listWidth + gap + settingsWidth + gap + previewWidth;

    // Row of the wait and the password flag.
    const int waitWidth = labelWidth(c.waitLabel);
    const int minutesWidth = Du(font, kMinutesWidthDu, true) + scrollWidth;
    const int unitWidth = labelWidth(c.minutesLabel);
    // The check box is measured as its box glyph and edges, a 3-unit gap before the text, the text
    // itself, and one more edge.
    const int checkWidth = MetricAt(SM_CXMENUCHECK, dpi) + 2 * edge + Du(font, 3, true) +
                           WindowTextWidth(font, c.secureCheck) + edge;
    const int waitRow = waitWidth + gap + minutesWidth + gap + unitWidth + 2 * gap + checkWidth;

    const int okWidth = buttonWidth(c.okButton);
    const int cancelWidth = buttonWidth(c.cancelButton);
    const int applyWidth = buttonWidth(c.applyButton);
    const int passwordWidth = buttonWidth(c.passwordButton);
    const int buttonRow = passwordWidth + 2 * gap + okWidth + gap + cancelWidth + gap + applyWidth;

    const SIZE picture = monitor.Size(dpi);
    // The window is as wide as the widest row or the monitor picture, plus a margin on each side.
    const int width = std::max({listRow, waitRow, buttonRow, static_cast<int>(picture.cx)}) + 2 * margin;
    int y = margin;
    // The picture is centred across the width. For example, a width of 400 and a picture of 184
    // give x = 108. `monitorAt` hands this position back to the caller.
    monitorAt = {(width - picture.cx) / 2, y};
    // The area child covers just the picture's screen part, moved into window coordinates.
    RECT screen = monitor.Screen(dpi);
    OffsetRect(&screen, monitorAt.x, monitorAt.y);
    Place(c.area, screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top);
    y += picture.cy + gap;

    const int listHeight = editHeight + Du(font, 2, false);
    // Labels and the list are centred vertically on the buttons' row.
    const int rowCenter = y + buttonHeight / 2;
    int x = margin;
    Place(c.saverLabel, x, rowCenter - labelHeight / 2, saverLabelWidth, labelHeight);
    x += saverLabelWidth + gap;
    // The list fills the row up to the buttons.
    const int listRight = width - margin - previewWidth - gap - settingsWidth - gap;
    // A drop-down list's window height includes its dropped part, so the dropped lines are added
    // to its height.
    Place(c.list, x, rowCenter - listHeight / 2, listRight - x, listHeight + Du(font, kDroppedLinesDu, false));
    Place(c.settingsButton, listRight + gap, y, settingsWidth, buttonHeight);
    Place(c.previewButton, width - margin - previewWidth, y, previewWidth, buttonHeight);
    // Rows are separated by one and a half gaps.
    y += buttonHeight + gap + gap / 2;

    x = margin;
    const int waitCenter = y + editHeight / 2;
    Place(c.waitLabel, x, waitCenter - labelHeight / 2, waitWidth, labelHeight);
    x += waitWidth + gap;
    // The arrows take their room from the right of the box.
    Place(c.minutesEdit, x, y, minutesWidth, editHeight);
    // Linking the buddy again after moving the edit box makes the right-aligned arrows take their
    // place beside the box.
    SendMessageA(c.spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(c.minutesEdit), 0);
    x += minutesWidth + gap;
    Place(c.minutesLabel, x, waitCenter - labelHeight / 2, unitWidth, labelHeight);
    // The check box is pushed to the right margin and centred on the edit box's row.
    Place(c.secureCheck, width - margin - checkWidth, waitCenter - editHeight / 2, checkWidth, editHeight);
    y += editHeight + gap + gap / 2;

    // The status line spans the full inner width and is two pixels taller than a label.
    Place(c.status, margin, y, width - 2 * margin, labelHeight + 2);
    y += labelHeight + 2 + gap;

    Place(c.passwordButton, margin, y, passwordWidth, buttonHeight);
    // The buttons are placed from the right edge leftward: Apply first, then Cancel, then OK.
    x = width - margin - applyWidth;
    Place(c.applyButton, x, y, applyWidth, buttonHeight);
    x -= gap + cancelWidth;
    Place(c.cancelButton, x, y, cancelWidth, buttonHeight);
    x -= gap + okWidth;
    Place(c.okButton, x, y, okWidth, buttonHeight);
    // The bottom margin closes the height, and {width, y} is the client size the caller frames.
    y += buttonHeight + margin;
    return {width, y};
}

}  // namespace host
