// The framework's monitor picture, in which the preview area sits, drawn at
// the window's dots per inch: at 96 as the bitmap is, larger in proportion
// above, so that the picture keeps its size beside the text.
#pragma once

#include "framework/owned.h"

#include <windows.h>

namespace host {

class MonitorPicture {
public:
    // Loads the bitmap (picture on the left half, its mask on the right)
    // and where its screen lies. Without the bitmap the picture draws
    // nothing and keeps the bitmap's usual size.
    explicit MonitorPicture(HINSTANCE instance);

    // The picture's size, and its screen within it, at `dpi`.
    SIZE Size(UINT dpi) const;
    RECT Screen(UINT dpi) const;

    // Draws the picture with its top-left corner at `at`, over the colour
    // `background`. The picture at that size is made once and kept.
    void Draw(HDC dc, POINT at, UINT dpi, COLORREF background);

private:
    // The picture over the background at `dpi`, in `shown_`.
    bool Compose(HDC dc, UINT dpi, COLORREF background);

    OwnedBitmap bitmap_;
    OwnedBitmap shown_;
    UINT shownDpi_ = 0;
    COLORREF shownBackground_ = CLR_INVALID;
    SIZE size_ = {184, 170};          // at 96 dots per inch
    RECT screen_ = {16, 17, 169, 130};  // ditto
};

}  // namespace host
