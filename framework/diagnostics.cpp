/*
 * Writes log lines and message boxes only while the debug preference is non-zero, read anew on
 * every call. Each line is built in a stack buffer of kLogLineSize bytes, so callers on different
 * threads share no buffer.
 */
#include "framework/diagnostics.h"

#include "framework/prefs.h"

namespace {

constexpr char kLogSuffix[] = "___________  \n\r";
constexpr char kPrefixedLogSuffix[] = "_________  \n\r";

bool DebugMode()
{
    return CurrentPrefs().debug != 0;
}

}  // namespace

void DebugLog(const char* text)
{
    if (!DebugMode())
        return;
    char line[kLogLineSize];
    // A text too long for the buffer is cut, and the suffix is kept.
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
