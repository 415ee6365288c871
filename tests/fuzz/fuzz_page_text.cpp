// The General page's texts: any sensitivity text splits at its last comma
// into what the list shows and a threshold, and any text typed into the delay
// box is a decimal number of seconds or minutes that is never negative.
#include "config/general_page_text.h"

#include "framework/scan_number.h"
#include "fuzz_support.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

namespace {

void RequireSensitivity(const ExactText& text)
{
    const SensitivityChoice choice = SplitSensitivity(text.Get());
    const std::string whole(text.Get());
    const auto comma = whole.rfind(',');
    if (comma == std::string::npos) {
        FUZZ_REQUIRE(choice.shown == whole);
        FUZZ_REQUIRE(!choice.threshold);
        return;
    }
    FUZZ_REQUIRE(choice.shown == whole.substr(0, comma));
    FUZZ_REQUIRE(choice.threshold == ScanNumber(whole.c_str() + comma + 1));
}

void RequireDelay(const ExactText& text, LONG unit)
{
    // Typed, a number is decimal ("010" is ten); a negative one is refused.
    auto typed = ScanDecimal(text.Get());
    if (typed && *typed < 0)
        typed.reset();
    const auto seconds = DelayFromText(text.Get(), unit);
    FUZZ_REQUIRE(seconds.has_value() == typed.has_value());
    if (!typed)
        return;
    if (unit != 1) {
        FUZZ_REQUIRE(seconds == typed);
        FUZZ_REQUIRE(DelayShown(*seconds, unit) == *seconds);
        return;
    }
    // Minutes: sixty times the number, held at the limit, never wrapped
    // round to a negative or a short delay.
    const std::int64_t exact = static_cast<std::int64_t>(*typed) * 60;
    const std::int64_t held = exact > kLongHighest ? kLongHighest : exact;
    FUZZ_REQUIRE(*seconds == held);
    FUZZ_REQUIRE(*seconds >= 0);
    // Shown again in minutes: the number typed, when its seconds fit.
    if (exact == held)
        FUZZ_REQUIRE(DelayShown(*seconds, unit) == *typed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const LONG unit = input.ConsumeBool() ? input.ConsumeIntegralInRange<LONG>(0, 1) : input.ConsumeIntegral<LONG>();

    // Any delay in seconds is shown as whole minutes toward zero.
    const auto stored = input.ConsumeIntegral<LONG>();
    const LONG shown = DelayShown(stored, 1);
    FUZZ_REQUIRE(static_cast<std::int64_t>(shown) * 60 <= (stored < 0 ? 0 : stored));
    FUZZ_REQUIRE(static_cast<std::int64_t>(shown) * 60 >= (stored < 0 ? stored : 0));
    FUZZ_REQUIRE(static_cast<std::int64_t>(stored) - static_cast<std::int64_t>(shown) * 60 < 60);
    FUZZ_REQUIRE(static_cast<std::int64_t>(stored) - static_cast<std::int64_t>(shown) * 60 > -60);

    const ExactText text(input.ConsumeRemainingBytesAsString());
    RequireSensitivity(text);
    RequireDelay(text, unit);
    return 0;
}
