#include "config/general_page_text.h"

#include "framework/scan_number.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr LONG kSecondsPerMinute = 60;
constexpr LONG kUnitMinutes = 1;

}  // namespace

SensitivityChoice SplitSensitivity(const char* text)
{
    const char* comma = std::strrchr(text, ',');
    if (!comma)
        return {text, std::nullopt};
    return {std::string(text, comma), ScanNumber(comma + 1)};
}

LONG DelayShown(LONG seconds, LONG unitIndex)
{
    return unitIndex == kUnitMinutes ? seconds / kSecondsPerMinute : seconds;
}

std::optional<LONG> DelayFromText(const char* text, LONG unitIndex)
{
    // Typed by a user: decimal, and never negative (a negative delay would
    // count as a very long one and turn the password off).
    const auto number = ScanDecimal(text);
    if (!number || *number < 0)
        return std::nullopt;
    if (unitIndex != kUnitMinutes)
        return number;
    // Held at the limit, as the scan holds the number itself: a delay
    // wrapped round the 32 bits would stand for a few seconds, or a negative
    // delay, instead of the very long one typed.
    constexpr std::int64_t kHighest = 2147483647LL;
    const std::int64_t seconds = static_cast<std::int64_t>(*number) * kSecondsPerMinute;
    return static_cast<LONG>(seconds > kHighest ? kHighest : seconds);
}
