// The monitor picture's screen corners from a resource text: any text either
// changes nothing or lays four buttons of the given size into the corners it
// names, without reading past its end and without overflowing an edge.
#include "config/screen_corners.h"

#include "fuzz_support.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstdint>
#include <cstdlib>

namespace {

bool Same(const ScreenLayout& a, const ScreenLayout& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::int64_t Width(const RECT& rect)
{
    return static_cast<std::int64_t>(rect.right) - rect.left;
}

std::int64_t Height(const RECT& rect)
{
    return static_cast<std::int64_t>(rect.bottom) - rect.top;
}

// Every value of the layout well inside the LONG range: no edge was held.
bool Modest(const ScreenLayout& layout, SIZE button)
{
    const LONG* values = &layout.cornerRects[0].left;
    for (int i = 0; i < 20; ++i) {
        if (std::llabs(values[i]) > (1LL << 30))
            return false;
    }
    return std::llabs(button.cx) < (1LL << 29) && std::llabs(button.cy) < (1LL << 29);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const SIZE button{input.ConsumeIntegral<LONG>(), input.ConsumeIntegral<LONG>()};
    ScreenLayout current{};
    current.screenRect = {3, 4, 50, 60};
    const ExactText text(input.ConsumeRemainingBytesAsString());

    const ScreenLayout layout = ScanScreenCorners(text.Get(), button, current);
    if (Same(layout, current))
        return 0;
    // Read: the screen runs from the top-left point to the bottom-right one,
    // and each button sits against its own point.
    const RECT* corners = layout.cornerRects;
    FUZZ_REQUIRE(layout.screenRect.left == corners[0].left && layout.screenRect.top == corners[0].top);
    FUZZ_REQUIRE(layout.screenRect.right == corners[2].right && layout.screenRect.bottom == corners[2].bottom);
    if (Modest(layout, button)) {
        for (int c = 0; c < 4; ++c) {
            FUZZ_REQUIRE(Width(corners[c]) == button.cx);
            FUZZ_REQUIRE(Height(corners[c]) == button.cy);
        }
    }
    // Anything after the eight numbers is not read.
    const ExactText longer(std::string(text.Get()) + " 1 2 3 4 5 6 7 8");
    FUZZ_REQUIRE(Same(ScanScreenCorners(longer.Get(), button, current), layout));
    return 0;
}
