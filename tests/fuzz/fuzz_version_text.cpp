// The version text: any translation value gives the query for its first
// language without reading past the value, and the copy into a caller's
// buffer never writes past the room the caller gave.
#include "config/version_text.h"

#include "fuzz_support.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string translationBytes = input.ConsumeBytesAsString(input.ConsumeIntegralInRange<std::size_t>(0, 12));
    const ExactBytes translation(reinterpret_cast<const unsigned char*>(translationBytes.data()), translationBytes.size());
    const auto query = FileVersionQuery(translation.Get(), static_cast<UINT>(translation.Size()));
    if (translation.Size() < 4) {
        FUZZ_REQUIRE(!query);
    } else {
        FUZZ_REQUIRE(query.has_value());
        const std::string head = "\\StringFileInfo\\";
        const std::string tail = "\\FileVersion";
        FUZZ_REQUIRE(query->size() == head.size() + 8 + tail.size());
        FUZZ_REQUIRE(query->compare(0, head.size(), head) == 0);
        FUZZ_REQUIRE(query->compare(head.size() + 8, tail.size(), tail) == 0);
        // The language (first 16 bits) then the code page, as eight hexadecimal digits.
        const unsigned char* b = translation.Get();
        char block[9];
        std::snprintf(block, sizeof block, "%02x%02x%02x%02x", b[1], b[0], b[3], b[2]);
        FUZZ_REQUIRE(query->compare(head.size(), 8, block) == 0);
    }

    // The copy: at most maxLength - 1 characters and the terminator.
    const int maxLength = input.ConsumeIntegralInRange<int>(-2, 80);
    const ExactText version(input.ConsumeRemainingBytesAsString());
    if (maxLength <= 0) {
        char untouched = '#';
        FUZZ_REQUIRE(CopyVersion(version.Get(), &untouched, maxLength) == 0);
        FUZZ_REQUIRE(untouched == '#');
        return 0;
    }
    std::unique_ptr<char[]> buffer(new char[maxLength]);
    const int copied = CopyVersion(version.Get(), buffer.get(), maxLength);
    const auto expected = static_cast<int>(version.Length() < static_cast<std::size_t>(maxLength - 1) ? version.Length()
                                                                                                      : maxLength - 1);
    FUZZ_REQUIRE(copied == expected);
    FUZZ_REQUIRE(buffer[copied] == '\0');
    FUZZ_REQUIRE(std::memcmp(buffer.get(), version.Get(), copied) == 0);
    return 0;
}
