/*
 * Draws the host window's monitor picture, scaled to a DPI and laid over a background colour, and
 * gives the screen area inside it at that DPI. The constructor loads a bitmap whose left half is
 * the picture and whose right half is its mask, and reads the screen rectangle from a string of
 * corner points. Compose builds the scaled picture once per DPI and background and keeps it. Draw
 * composes when needed, then copies the kept picture to the given place.
 */
#include "host/monitor_picture.h"

#include "config/screen_corners.h"
#include "host/dpi_measures.h"
#include "resources/zorvik_res.h"

namespace host {

namespace {

using OwnedBrush = Owned<HBRUSH, DeleteObject>;

// Converts a measure given at kBaseDpi to the given DPI with MulDiv, which rounds; at twice
// kBaseDpi a width of 40 becomes 80.
int Scaled(int value, UINT dpi)
{
    return MulDiv(value, static_cast<int>(dpi), static_cast<int>(kBaseDpi));
}

}  // namespace

MonitorPicture::MonitorPicture(HINSTANCE instance)
    : bitmap_(LoadBitmapA(instance, MAKEINTRESOURCEA(IDB_MONITOR)))
{
    BITMAP info = {};
    // A bitmap under two pixels wide has no room for both halves, so it is dropped and Draw then
    // paints nothing.
    if (bitmap_ && GetObjectA(bitmap_.Get(), sizeof info, &info) && info.bmWidth >= 2 && info.bmHeight > 0)
        size_ = {info.bmWidth / 2, info.bmHeight};
    else
        bitmap_.Reset();
    // The screen from the framework's corner points, as the monitor control
    // reads them.
    char corners[64] = {};
    ScreenLayout layout{};
    layout.screenRect = screen_;
    // When the string cannot be loaded, screen_ keeps the value it already held.
    if (LoadStringA(instance, IDS_SCREEN_CORNERS, corners, sizeof corners) > 0)
        screen_ = ScanScreenCorners(corners, SIZE{1, 1}, layout).screenRect;
}

SIZE MonitorPicture::Size(UINT dpi) const
{
    return {Scaled(size_.cx, dpi), Scaled(size_.cy, dpi)};
}

RECT MonitorPicture::Screen(UINT dpi) const
{
    return {Scaled(screen_.left, dpi), Scaled(screen_.top, dpi), Scaled(screen_.right, dpi),
            Scaled(screen_.bottom, dpi)};
}

bool MonitorPicture::Compose(HDC dc, UINT dpi, COLORREF background)
{
    if (shown_ && shownDpi_ == dpi && shownBackground_ == background)
        return true;
    // Dropped before rebuilding, so a failed build keeps no picture and the next call tries again.
    shown_.Reset();
    // Put together at its own size over the background (the mask keeps the
    // background where the picture is transparent), then brought to the
    // window's size in one go, smoothed where it grows.
    const SIZE size = Size(dpi);
    OwnedMemoryDC source(CreateCompatibleDC(dc));
    OwnedMemoryDC composed(CreateCompatibleDC(dc));
    OwnedMemoryDC scaled(CreateCompatibleDC(dc));
    OwnedBitmap canvas(CreateCompatibleBitmap(dc, size_.cx, size_.cy));
    OwnedBitmap result(CreateCompatibleBitmap(dc, size.cx, size.cy));
    if (!source || !composed || !scaled || !canvas || !result)
        return false;
    {
        SelectionSlot sourceSlot(source.Get());
        sourceSlot.Select(bitmap_.Get());
        SelectionSlot canvasSlot(composed.Get());
        canvasSlot.Select(canvas.Get());
        SelectionSlot resultSlot(scaled.Get());
        resultSlot.Select(result.Get());
        const OwnedBrush brush(CreateSolidBrush(background));
        RECT whole = {0, 0, size_.cx, size_.cy};
        FillRect(composed.Get(), &whole, brush.Get());
        // The right (mask) half is ANDed in to clear the picture's pixels, then the left (picture)
        // half is ORed over them.
        BitBlt(composed.Get(), 0, 0, size_.cx, size_.cy, source.Get(), size_.cx, 0, SRCAND);
        BitBlt(composed.Get(), 0, 0, size_.cx, size_.cy, source.Get(), 0, 0, SRCPAINT);
        SetStretchBltMode(scaled.Get(), HALFTONE);
        SetBrushOrgEx(scaled.Get(), 0, 0, nullptr);  // HALFTONE asks for it
        StretchBlt(scaled.Get(), 0, 0, size.cx, size.cy, composed.Get(), 0, 0, size_.cx, size_.cy, SRCCOPY);
    }
    shown_ = std::move(result);
    shownDpi_ = dpi;
    shownBackground_ = background;
    return true;
}

void MonitorPicture::Draw(HDC dc, POINT at, UINT dpi, COLORREF background)
{
    if (!bitmap_ || !Compose(dc, dpi, background))
        return;
    OwnedMemoryDC memory(CreateCompatibleDC(dc));
    if (!memory)
        return;
    SelectionSlot slot(memory.Get());
    // Compose returns at once while the DPI and background match the kept picture, so calling it
    // on each Draw is cheap.
    slot.Select(shown_.Get());
    const SIZE size = Size(dpi);
    BitBlt(dc, at.x, at.y, size.cx, size.cy, memory.Get(), 0, 0, SRCCOPY);
}

}  // namespace host
