// The timer worker's wait: never longer than the period, the period less the
// time the answer took, the same wherever the tick count stands (its wrap
// every 49.7 days included).
#include "saver/remaining_wait.h"

#include "fuzz_support.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const auto period = input.ConsumeIntegral<DWORD>();
    const auto askedAt = input.ConsumeIntegral<DWORD>();
    const auto answeredAt = input.ConsumeIntegral<DWORD>();
    const auto shift = input.ConsumeIntegral<DWORD>();

    const DWORD wait = RemainingWait(period, askedAt, answeredAt);
    FUZZ_REQUIRE(wait <= period);
    const DWORD elapsed = answeredAt - askedAt;  // ticks, modulo 2^32
    if (elapsed < period)
        FUZZ_REQUIRE(static_cast<std::uint64_t>(wait) + elapsed == period);
    else
        FUZZ_REQUIRE(wait == 0);
    FUZZ_REQUIRE(RemainingWait(period, askedAt + shift, answeredAt + shift) == wait);
    // An answer that took longer never leaves a longer wait.
    if (elapsed != 0xFFFFFFFF)
        FUZZ_REQUIRE(RemainingWait(period, askedAt, answeredAt + 1) <= wait);
    return 0;
}
