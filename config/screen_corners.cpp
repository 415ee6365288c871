#include "config/screen_corners.h"

#include "framework/scan_number.h"

#include <cstdint>

namespace {

// One edge: a point moved by a button's size, held at the LONG's limits
// rather than wrapped to the other side of the control.
LONG Edge(LONG point, std::int64_t offset)
{
    constexpr std::int64_t kLowest = -2147483647LL - 1;
    constexpr std::int64_t kHighest = 2147483647LL;
    const std::int64_t edge = point + offset;
    return static_cast<LONG>(edge < kLowest ? kLowest : edge > kHighest ? kHighest : edge);
}

}  // namespace

ScreenLayout ScanScreenCorners(const char* text, SIZE cornerSize, const ScreenLayout& current)
{
    // Eight numbers, each behind any white space, as "%i %i  %i %i ..." reads them.
    LONG x[4] = {};
    LONG y[4] = {};
    const char* p = text;
    for (int corner = 0; corner < 4; ++corner) {
        for (LONG* number : {&x[corner], &y[corner]}) {
            const auto scanned = ScanNumber(p, &p);
            if (!scanned)
                return current;
            *number = *scanned;
        }
    }
    const std::int64_t w = cornerSize.cx;
    const std::int64_t h = cornerSize.cy;
    ScreenLayout layout{};
    layout.cornerRects[0] = {x[0], y[0], Edge(x[0], w), Edge(y[0], h)};
    layout.cornerRects[1] = {Edge(x[1], -w), y[1], x[1], Edge(y[1], h)};
    layout.cornerRects[2] = {Edge(x[2], -w), Edge(y[2], -h), x[2], y[2]};
    layout.cornerRects[3] = {x[3], Edge(y[3], -h), Edge(x[3], w), y[3]};
    layout.screenRect = {x[0], y[0], x[2], y[2]};
    return layout;
}
