/*
 * Turns the four corner values into the "Mouse Corners" text and back, one character per corner,
 * by indexing "-YN" with the value.
 */
#include "config/corner_codes.h"

namespace {
constexpr char kCornerCodes[] = "-YN";
}

void DecodeCorners(const char* text, std::uint8_t corners[4])
{
    bool ended = false;
    for (int c = 0; c < 4; ++c) {
        // After the first terminator no later byte is read: "Y" decodes as Now, then three
        // Defaults.
        ended = ended || text[c] == '\0';
        const char code = ended ? '\0' : text[c];
        corners[c] = code == 'N' ? CORNER_NEVER : code == 'Y' ? CORNER_NOW : CORNER_DEFAULT;
    }
}

void EncodeCorners(const std::uint8_t corners[4], char text[5])
{
    for (int c = 0; c < 4; ++c)
        text[c] = corners[c] <= CORNER_NEVER ? kCornerCodes[corners[c]] : kCornerCodes[CORNER_DEFAULT];
    text[4] = '\0';
}
