/*
 * Builds a log line by first reserving room for the suffix at the end, then copying prefix,
 * separator and text only up to that limit.
 */
#include "framework/log_line.h"

#include <algorithm>
#include <cstring>

namespace {

// Appends as much of `text` as fits before `end`.
char* AppendCut(char* out, const char* end, const char* text)
{
    // Copies at most up to `end` and writes no terminator.
    const std::size_t length = std::min(std::strlen(text), static_cast<std::size_t>(end - out));
    std::memcpy(out, text, length);
    return out + length;
}

}  // namespace

void FormatLogLine(char* line, std::size_t size, const char* prefix, const char* text, const char* suffix)
{
    if (size == 0)
        return;
    const std::size_t fullSuffix = std::strlen(suffix);
    const std::size_t suffixLength = std::min(fullSuffix, size - 1);
    // With size 200 and the 15-character suffix, the body may fill 184 bytes; with size 4,
    // suffixLength is 3 and the body gets no room.
    const char* bodyEnd = line + (size - 1 - suffixLength);
    char* out = line;
    if (prefix) {
        out = AppendCut(out, bodyEnd, prefix);
        out = AppendCut(out, bodyEnd, ": ");
    }
    out = AppendCut(out, bodyEnd, text);
    std::memcpy(out, suffix + (fullSuffix - suffixLength), suffixLength);
    out[suffixLength] = '\0';
}
