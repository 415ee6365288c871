#include "framework/scan_number.h"

#include <cstdlib>

std::optional<LONG> ScanNumber(const char* text)
{
    const char* end = nullptr;
    return ScanNumber(text, &end);
}

namespace {

std::optional<LONG> Scan(const char* text, const char** end, int base)
{
    // strtol reads what "%i" reads, but defines what happens past the limits.
    *end = text;
    if (!text)
        return std::nullopt;
    char* stop = nullptr;
    const long number = std::strtol(text, &stop, base);
    if (stop == text)
        return std::nullopt;
    *end = stop;
    // Where long is wider than LONG (natively on 64-bit Linux), strtol's own
    // limits are not LONG's.
    constexpr long kLowest = -2147483647L - 1;
    constexpr long kHighest = 2147483647L;
    return static_cast<LONG>(number < kLowest ? kLowest : number > kHighest ? kHighest : number);
}

}  // namespace

std::optional<LONG> ScanNumber(const char* text, const char** end)
{
    return Scan(text, end, 0);
}

std::optional<LONG> ScanDecimal(const char* text)
{
    const char* end = nullptr;
    return Scan(text, &end, 10);
}
