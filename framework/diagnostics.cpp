#include "framework/diagnostics.h"

#include "framework/prefs.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kLogSuffix[] = "___________  \n\r";
constexpr char kPrefixedLogSuffix[] = "_________  \n\r";

bool DebugMode()
{
    return CurrentPrefs().debug != 0;
}

// Appends as much of `text` as fits before `end`.
char* AppendCut(char* out, const char* end, const char* text)
{
    const size_t length = std::min(std::strlen(text), static_cast<size_t>(end - out));
    std::memcpy(out, text, length);
    return out + length;
}

}  // namespace

void FormatLogLine(char* line, size_t size, const char* prefix, const char* text, const char* suffix)
{
    if (size == 0)
        return;
    const size_t suffixLength = std::min(std::strlen(suffix), size - 1);
    const char* bodyEnd = line + (size - 1 - suffixLength);
    char* out = line;
    if (prefix) {
        out = AppendCut(out, bodyEnd, prefix);
        out = AppendCut(out, bodyEnd, ": ");
    }
    out = AppendCut(out, bodyEnd, text);
    std::memcpy(out, suffix, suffixLength);
    out[suffixLength] = '\0';
}

void DebugLog(const char* text)
{
    if (!DebugMode())
        return;
    char line[kLogLineSize];
    FormatLogLine(line, sizeof line, nullptr, text, kLogSuffix);
    OutputDebugStringA(line);
}

void DebugLogPrefixed(const char* prefix, const char* text)
{
    if (!DebugMode())
        return;
    char line[kLogLineSize];
    FormatLogLine(line, sizeof line, prefix, text, kPrefixedLogSuffix);
    OutputDebugStringA(line);
}

void DebugMessageBox(HWND owner, const char* text, const char* caption)
{
    if (DebugMode())
        MessageBoxA(owner, text, caption, MB_OK);
}
