#include "framework/scan_number.h"

#include <cstdlib>

std::optional<LONG> ScanNumber(const char* text)
{
    const char* end = nullptr;
    return ScanNumber(text, &end);
}

std::optional<LONG> ScanNumber(const char* text, const char** end)
{
    // strtol reads what "%i" reads, but defines what happens past the limits.
    *end = text;
    if (!text)
        return std::nullopt;
    char* stop = nullptr;
    const long number = std::strtol(text, &stop, 0);
    if (stop == text)
        return std::nullopt;
    *end = stop;
    // Where long is wider than LONG (natively on 64-bit Linux), strtol's own
    // limits are not LONG's.
    constexpr long kLowest = -2147483647L - 1;
    constexpr long kHighest = 2147483647L;
    return static_cast<LONG>(number < kLowest ? kLowest : number > kHighest ? kHighest : number);
}
