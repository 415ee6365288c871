// Log lines: whatever the prefix, text, ending and buffer size, the line fits
// its buffer, holds what fits of "prefix: text" and always ends with its
// ending (with as much of the ending's tail as a tiny buffer holds).
#include "framework/log_line.h"

#include "fuzz_support.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

namespace {

const char* const kLogEndings[] = {"___________  \n\r", "_________  \n\r", ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::size_t lineSize = input.ConsumeBool() ? kLogLineSize : input.ConsumeIntegralInRange<std::size_t>(0, 300);
    const bool prefixed = input.ConsumeBool();
    const std::string suffixText =
        input.ConsumeBool() ? input.PickValueInArray(kLogEndings) : input.ConsumeRandomLengthString(40);
    const ExactText prefix(input.ConsumeRandomLengthString(250));
    const ExactText suffix(suffixText);
    const ExactText text(input.ConsumeRemainingBytesAsString());

    // The buffer of exactly its size, filled with a mark, so that writing past
    // it is an overflow and an unterminated line shows.
    std::unique_ptr<char[]> line(new char[lineSize]);
    std::memset(line.get(), '#', lineSize);
    FormatLogLine(line.get(), lineSize, prefixed ? prefix.Get() : nullptr, text.Get(), suffix.Get());
    if (lineSize == 0)
        return 0;

    const std::size_t length = strnlen(line.get(), lineSize);
    FUZZ_REQUIRE(length < lineSize);
    const std::string written(line.get(), length);
    const std::string ending(suffix.Get());
    const std::size_t endingKept = ending.size() < lineSize - 1 ? ending.size() : lineSize - 1;
    FUZZ_REQUIRE(written.size() >= endingKept);
    FUZZ_REQUIRE(written.compare(written.size() - endingKept, endingKept, ending, ending.size() - endingKept) == 0);

    // Before the ending: the start of "prefix: text", as much as there was room for.
    const std::string body = (prefixed ? std::string(prefix.Get()) + ": " : std::string()) + text.Get();
    const std::size_t room = lineSize - 1 - endingKept;
    const std::size_t bodyKept = body.size() < room ? body.size() : room;
    FUZZ_REQUIRE(written.size() == bodyKept + endingKept);
    FUZZ_REQUIRE(written.compare(0, bodyKept, body, 0, bodyKept) == 0);
    return 0;
}
