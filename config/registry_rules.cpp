/*
 * Turns the bytes of a General settings value into a field: numbers are assembled little-endian
 * and then clamped, and corner text is copied into a zero-filled buffer and decoded.
 */
#include "config/registry_rules.h"

#include "config/corner_codes.h"

#include <algorithm>

DWORD ClampIndex(DWORD value, DWORD highest)
{
    return std::min(value, highest);
}

std::optional<LONG> NumberFromValue(const BYTE* data, DWORD size, DWORD highest)
{
    if (size > kNumberValueSize)
        return std::nullopt;
    DWORD number = 0;
    // Byte i fills bits 8i upward, so the bytes 0x34, 0x12 give 0x1234.
    for (DWORD i = 0; i < size; ++i)
        number |= static_cast<DWORD>(data[i]) << (8 * i);
    return static_cast<LONG>(ClampIndex(number, highest));
}

bool CornersFromValue(const BYTE* data, DWORD size, BYTE corners[4])
{
    if (size > kCornersValueSize)
        return false;
    // Zero-filled and terminated, so that shorter data reads as if padded with zeros.
    char text[kCornersValueSize + 1] = {};
    // At most four characters are copied; a fifth byte, the terminator's room, is never copied.
    for (DWORD i = 0; i < size && i < 4; ++i)
        text[i] = static_cast<char>(data[i]);
    DecodeCorners(text, corners);
    return true;
}
