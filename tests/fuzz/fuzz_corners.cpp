// The hot corners as "Mouse Corners" text: any text decodes to four valid
// corners without reading past its end, and decoding what was encoded gives
// the same corners again.
#include "config/corner_codes.h"

#include "fuzz_support.h"

#include <cstdint>

namespace {

bool Valid(const std::uint8_t corners[4])
{
    for (int c = 0; c < 4; ++c) {
        if (corners[c] > CORNER_NEVER)
            return false;
    }
    return true;
}

void RequireStoredText(const char text[5])
{
    FUZZ_REQUIRE(text[4] == '\0');
    for (int c = 0; c < 4; ++c)
        FUZZ_REQUIRE(text[c] == '-' || text[c] == 'Y' || text[c] == 'N');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Any four values encode to stored text; those above Never as Default.
    if (size >= 4) {
        char text[5];
        EncodeCorners(data, text);
        RequireStoredText(text);
        std::uint8_t decoded[4];
        DecodeCorners(text, decoded);
        for (int c = 0; c < 4; ++c)
            FUZZ_REQUIRE(decoded[c] == (data[c] <= CORNER_NEVER ? data[c] : CORNER_DEFAULT));
    }

    // Any text decodes to valid corners; a corner past the text's end is Default.
    const ExactText text(std::string(reinterpret_cast<const char*>(data), size));
    std::uint8_t corners[4];
    DecodeCorners(text.Get(), corners);
    FUZZ_REQUIRE(Valid(corners));
    for (std::size_t c = text.Length(); c < 4; ++c)
        FUZZ_REQUIRE(corners[c] == CORNER_DEFAULT);
    for (std::size_t c = 0; c < 4 && c < text.Length(); ++c) {
        const char code = text.Get()[c];
        FUZZ_REQUIRE(corners[c] == (code == 'N' ? CORNER_NEVER : code == 'Y' ? CORNER_NOW : CORNER_DEFAULT));
    }

    // Decode, encode, decode: stable.
    char stored[5];
    EncodeCorners(corners, stored);
    RequireStoredText(stored);
    std::uint8_t again[4];
    DecodeCorners(stored, again);
    for (int c = 0; c < 4; ++c)
        FUZZ_REQUIRE(again[c] == corners[c]);
    char storedAgain[5];
    EncodeCorners(again, storedAgain);
    FUZZ_REQUIRE(std::memcmp(stored, storedAgain, sizeof stored) == 0);
    return 0;
}
