// What every fuzz target shares: properties that end the run when they fail,
// and inputs in buffers of their exact size, so that AddressSanitizer reports
// the first byte read past their end.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

// The LONG's limits (natively, LONG_MAX and LONG_MIN are those of a wider long).
constexpr long kLongHighest = 2147483647L;
constexpr long kLongLowest = -2147483647L - 1;

// A property that does not hold is a crash for the fuzzer: it keeps the input.
#define FUZZ_REQUIRE(condition)                                                                  \
    do {                                                                                         \
        if (!(condition)) {                                                                      \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                        \
        }                                                                                        \
    } while (0)

// A text whose terminator is the last byte of its block (it ends at the
// first zero of `text`): reading one byte past the terminator is a heap
// overflow.
class ExactText {
public:
    explicit ExactText(const std::string& text) : size_(std::strlen(text.c_str()) + 1), block_(new char[size_])
    {
        std::memcpy(block_.get(), text.c_str(), size_);
    }
    const char* Get() const { return block_.get(); }
    std::size_t Length() const { return size_ - 1; }

private:
    std::size_t size_;
    std::unique_ptr<char[]> block_;
};

// Bytes in a block of exactly their number (none: a block of no bytes,
// which any read overflows).
class ExactBytes {
public:
    ExactBytes(const unsigned char* data, std::size_t size) : size_(size), block_(new unsigned char[size])
    {
        if (size)
            std::memcpy(block_.get(), data, size);
    }
    const unsigned char* Get() const { return block_.get(); }
    std::size_t Size() const { return size_; }

private:
    std::size_t size_;
    std::unique_ptr<unsigned char[]> block_;
};
