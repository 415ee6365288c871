// Numbers as users type them and command lines carry them: any text scans
// without reading past its end, and every number printed scans back.
#include "framework/scan_number.h"

#include "fuzz_support.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

namespace {

// Printed in each form "%i" reads, then scanned: the number itself, with the
// whole printed text read.
void RequireRoundTrip(LONG number)
{
    char forms[3][32];
    std::snprintf(forms[0], sizeof forms[0], "%ld", static_cast<long>(number));
    const auto magnitude = static_cast<std::uint32_t>(number);
    std::snprintf(forms[1], sizeof forms[1], "0x%lx", static_cast<unsigned long>(magnitude));
    std::snprintf(forms[2], sizeof forms[2], "0%lo", static_cast<unsigned long>(magnitude));
    for (int form = 0; form < 3; ++form) {
        const ExactText text(forms[form]);
        const char* end = nullptr;
        const auto scanned = ScanNumber(text.Get(), &end);
        FUZZ_REQUIRE(scanned.has_value());
        FUZZ_REQUIRE(end == text.Get() + text.Length());
        if (form == 0 || number >= 0)
            FUZZ_REQUIRE(*scanned == number);
        else  // hexadecimal and octal print the bits: the value beyond the limit is held there
            FUZZ_REQUIRE(*scanned == kLongHighest);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    RequireRoundTrip(input.ConsumeIntegral<LONG>());

    const ExactText text(input.ConsumeRemainingBytesAsString());
    const char* end = nullptr;
    const auto number = ScanNumber(text.Get(), &end);
    FUZZ_REQUIRE(ScanNumber(text.Get()) == number);
    if (!number) {
        FUZZ_REQUIRE(end == text.Get());
        return 0;
    }
    FUZZ_REQUIRE(end > text.Get() && end <= text.Get() + text.Length());
    RequireRoundTrip(*number);
    // What the scan stopped at is no part of the number: the text up to there
    // scans to the same.
    const ExactText read(std::string(text.Get(), end));
    FUZZ_REQUIRE(ScanNumber(read.Get()) == number);
    // White space before a number is skipped.
    const ExactText indented(" \t" + std::string(text.Get()));
    FUZZ_REQUIRE(ScanNumber(indented.Get()) == number);
    return 0;
}
