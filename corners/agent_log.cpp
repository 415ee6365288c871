/*
 * Writes dated lines to hovlen.log in the temporary directory and echoes each to the debugger.
 * NextLogStep, given the last line written and the file's size, chooses to skip, append or start
 * the file over.
 */
#include "corners/agent_log.h"

#include "corners/agent_protocol.h"
#include "corners/corner_logic.h"

#include <windows.h>

#include <cstdio>

namespace corners {

namespace {

// Only the agent's main thread writes.
std::string g_lastLine;

std::uint64_t FileBytes(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    // 0 when the file is missing or unreadable, so the first write sees an empty log.
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

void Log(const std::string& text)
{
    char directory[MAX_PATH] = {};
    const DWORD length = GetTempPathA(MAX_PATH, directory);
    // A zero length means failure, and one of MAX_PATH or more would not fit, so nothing is
    // logged.
    if (length == 0 || length >= MAX_PATH)
        return;
    const std::string path = std::string(directory) + kLogFileName;
    const LogStep step = NextLogStep(g_lastLine, text, FileBytes(path));
    if (step == LogStep::kSkip)
        return;
    g_lastLine = text;
    if (FILE* file = std::fopen(path.c_str(), step == LogStep::kStartOver ? "w" : "a")) {
        SYSTEMTIME time;
        GetLocalTime(&time);
        std::fprintf(file, "%04u-%02u-%02u %02u:%02u:%02u hovlen: %s\n", time.wYear, time.wMonth, time.wDay,
                     time.wHour, time.wMinute, time.wSecond, text.c_str());
        std::fclose(file);
    }
    OutputDebugStringA(("hovlen: " + text + "\n").c_str());
}

}  // namespace corners
