#include "framework/scan_number.h"

#include <cstdlib>

std::optional<LONG> ScanNumber(const char* text)
{
    // strtol reads what "%i" reads, but defines what happens past the limits.
    if (!text)
        return std::nullopt;
    char* end = nullptr;
    const long number = std::strtol(text, &end, 0);
    if (end == text)
        return std::nullopt;
    return static_cast<LONG>(number);
}
