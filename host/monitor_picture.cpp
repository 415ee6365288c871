#include "host/monitor_picture.h"

#include "config/screen_corners.h"
#include "resources/zorvik_res.h"

namespace host {

namespace {

constexpr UINT kBaseDpi = 96;

int Scaled(int value, UINT dpi)
{
    return MulDiv(value, static_cast<int>(dpi), static_cast<int>(kBaseDpi));
}

}  // namespace

MonitorPicture::MonitorPicture(HINSTANCE instance)
    : bitmap_(LoadBitmapA(instance, MAKEINTRESOURCEA(IDB_MONITOR)))
{
    BITMAP info = {};
    if (bitmap_ && GetObjectA(bitmap_.Get(), sizeof info, &info) && info.bmWidth >= 2 && info.bmHeight > 0)
        size_ = {info.bmWidth / 2, info.bmHeight};
    else
        bitmap_.Reset();
    // The screen from the framework's corner points, as the monitor control
    // reads them.
    char corners[64] = {};
    ScreenLayout layout{};
    layout.screenRect = screen_;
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

void MonitorPicture::Draw(HDC dc, POINT at, UINT dpi, HBRUSH background) const
{
    if (!bitmap_)
        return;
    // The picture is put together at its own size over the background (the
    // mask keeps the background where the picture is transparent), then
    // drawn at the window's size in one go, smoothed where it grows.
    OwnedMemoryDC source(CreateCompatibleDC(dc));
    OwnedMemoryDC composed(CreateCompatibleDC(dc));
    OwnedBitmap canvas(CreateCompatibleBitmap(dc, size_.cx, size_.cy));
    if (!source || !composed || !canvas)
        return;
    SelectionSlot sourceSlot(source.Get());
    sourceSlot.Select(bitmap_.Get());
    SelectionSlot canvasSlot(composed.Get());
    canvasSlot.Select(canvas.Get());
    RECT whole = {0, 0, size_.cx, size_.cy};
    FillRect(composed.Get(), &whole, background);
    BitBlt(composed.Get(), 0, 0, size_.cx, size_.cy, source.Get(), size_.cx, 0, SRCAND);
    BitBlt(composed.Get(), 0, 0, size_.cx, size_.cy, source.Get(), 0, 0, SRCPAINT);
    const SIZE shown = Size(dpi);
    if (shown.cx == size_.cx && shown.cy == size_.cy) {
        BitBlt(dc, at.x, at.y, shown.cx, shown.cy, composed.Get(), 0, 0, SRCCOPY);
        return;
    }
    const int previousMode = SetStretchBltMode(dc, HALFTONE);
    POINT origin = {};
    SetBrushOrgEx(dc, 0, 0, &origin);  // HALFTONE asks for it
    StretchBlt(dc, at.x, at.y, shown.cx, shown.cy, composed.Get(), 0, 0, size_.cx, size_.cy, SRCCOPY);
    SetBrushOrgEx(dc, origin.x, origin.y, nullptr);
    SetStretchBltMode(dc, previousMode);
}

}  // namespace host
