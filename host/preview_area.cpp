#include "host/preview_area.h"

#include "framework/owned.h"

#include <algorithm>
#include <string>

namespace host {

namespace {

// The one area of this process, as this thread set it.
struct AreaLook {
    HWND area = nullptr;
    AreaNote note = AreaNote::None;
    std::wstring text;
    HFONT font = nullptr;
};
AreaLook g_look;

std::wstring Wide(const std::string& utf8)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    if (length <= 1)
        return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), length);
    wide.resize(static_cast<std::size_t>(length - 1));
    return wide;
}

AreaLook* LookOf(HWND area)
{
    if (!g_look.area)
        g_look.area = area;  // the first area made is the one
    return g_look.area == area ? &g_look : nullptr;
}

void Paint(HWND window)
{
    PaintScope paint(window);
    RECT client = {};
    GetClientRect(window, &client);
    FillRect(paint.Dc(), &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const AreaLook* look = LookOf(window);
    if (!look || !AreaShowsNote(look->note, GetWindow(window, GW_CHILD) != nullptr) || look->text.empty())
        return;
    SelectionSlot font(paint.Dc(), OBJ_FONT);
    font.Select(look->font);
    SetBkMode(paint.Dc(), TRANSPARENT);
    SetTextColor(paint.Dc(), RGB(255, 255, 255));
    InflateRect(&client, -4, -4);
    // Centred as a block: measured first, then placed. A long word (a file
    // name) breaks where it must rather than run out of the area.
    constexpr UINT kFormat = DT_CENTER | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX;
    RECT measured = client;
    DrawTextW(paint.Dc(), look->text.c_str(), -1, &measured, kFormat | DT_CALCRECT);
    const int height = measured.bottom - measured.top;
    client.top += std::max<int>(0, (client.bottom - client.top - height) / 2);
    DrawTextW(paint.Dc(), look->text.c_str(), -1, &client, kFormat);
}

LRESULT CALLBACK AreaProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_ERASEBKGND:
        return 1;  // the paint fills it
    case WM_PARENTNOTIFY:
        // A preview is being made in the area, not shown yet: the area
        // paints itself plain now, since a preview that paints nothing of
        // its own (one with a surface of its own, under Wine) would show
        // what lay there when it appeared. Anyone may send this: it only
        // paints.
        if (LOWORD(wParam) == WM_CREATE)
            RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN | RDW_UPDATENOW);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

bool RegisterPreviewArea(HINSTANCE instance)
{
    WNDCLASSA areaClass = {};
    areaClass.lpfnWndProc = AreaProc;
    areaClass.hInstance = instance;
    areaClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // the arrow
    areaClass.lpszClassName = kAreaClass;
    return RegisterClassA(&areaClass) != 0;
}

void ShowAreaNote(HWND area, AreaNote note, std::string_view file)
{
    AreaLook* look = LookOf(area);
    if (!look)
        return;
    look->note = note;
    look->text = Wide(AreaNoteText(note, file));
    SetWindowTextW(area, look->text.c_str());
    RepaintArea(area);
}

void SetAreaFont(HWND area, HFONT font)
{
    if (AreaLook* look = LookOf(area))
        look->font = font;
    RepaintArea(area);
}

AreaNote AreaNoteOf(HWND area)
{
    const AreaLook* look = LookOf(area);
    return look ? look->note : AreaNote::None;
}

void RepaintArea(HWND area)
{
    RedrawWindow(area, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

}  // namespace host
