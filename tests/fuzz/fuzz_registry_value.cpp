// The General settings' registry values as the registry hands them back: any
// data of any size, stored as any type, becomes a field (or leaves it alone)
// without reading past its size, and what the settings write reads back.
#include "config/registry_rules.h"

#include "config/corner_codes.h"
#include "fuzz_support.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

namespace {

// The limits of the table: the delay and threshold taken as stored, the two indices held.
constexpr DWORD kHighests[] = {MAXDWORD, 1, 3};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const DWORD highest = input.ConsumeBool() ? input.PickValueInArray(kHighests) : input.ConsumeIntegral<DWORD>();
    const std::size_t claimed = input.ConsumeIntegralInRange<std::size_t>(0, 8);
    const std::string bytes = input.ConsumeBytesAsString(claimed);
    const ExactBytes value(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
    const auto valueSize = static_cast<DWORD>(value.Size());

    // A number: the little-endian bytes there are, held unsigned at the limit.
    const auto number = NumberFromValue(value.Get(), valueSize, highest);
    if (valueSize > kNumberValueSize) {
        FUZZ_REQUIRE(!number);
    } else {
        FUZZ_REQUIRE(number.has_value());
        DWORD stored = 0;
        std::memcpy(&stored, value.Get(), valueSize);  // little-endian host, zero-padded
        FUZZ_REQUIRE(static_cast<DWORD>(*number) == (stored > highest ? highest : stored));
    }

    // The corners: untouched when too large; else as decoded from the data padded with zeros.
    BYTE corners[4] = {0xA5, 0xA5, 0xA5, 0xA5};
    const bool read = CornersFromValue(value.Get(), valueSize, corners);
    FUZZ_REQUIRE(read == (valueSize <= kCornersValueSize));
    if (!read) {
        for (BYTE corner : corners)
            FUZZ_REQUIRE(corner == 0xA5);
    } else {
        char padded[kCornersValueSize + 1] = {};
        std::memcpy(padded, value.Get(), valueSize < 4 ? valueSize : 4);
        BYTE expected[4];
        DecodeCorners(padded, expected);
        FUZZ_REQUIRE(std::memcmp(corners, expected, sizeof corners) == 0);
    }

    // What the settings write reads back: a number as its 4 bytes, the
    // corners as four characters and the terminator.
    const auto field = input.ConsumeIntegral<LONG>();
    BYTE written[kNumberValueSize];
    std::memcpy(written, &field, sizeof written);
    const ExactBytes writtenNumber(written, sizeof written);
    FUZZ_REQUIRE(NumberFromValue(writtenNumber.Get(), kNumberValueSize, MAXDWORD) == field);

    BYTE fieldCorners[4];
    for (BYTE& corner : fieldCorners)
        corner = input.ConsumeIntegralInRange<BYTE>(CORNER_DEFAULT, CORNER_NEVER);
    char text[kCornersValueSize];
    EncodeCorners(fieldCorners, text);
    const ExactBytes writtenCorners(reinterpret_cast<const BYTE*>(text), sizeof text);
    BYTE readBack[4] = {};
    FUZZ_REQUIRE(CornersFromValue(writtenCorners.Get(), kCornersValueSize, readBack));
    FUZZ_REQUIRE(std::memcmp(readBack, fieldCorners, sizeof readBack) == 0);
    return 0;
}
