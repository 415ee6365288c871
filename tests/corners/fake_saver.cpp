// A stand-in for the user's chosen screensaver: records how it was started.
#include "fake_saver.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr DWORD kLongestStayMs = 60000;

const char* Arguments(const char* line)
{
    if (*line == '"') {
        line = std::strchr(line + 1, '"');
        line = line ? line + 1 : "";
    } else {
        while (*line && *line != ' ' && *line != '\t')
            ++line;
    }
    while (*line == ' ' || *line == '\t')
        ++line;
    return line;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    LARGE_INTEGER started;
    QueryPerformanceCounter(&started);
    // Made before the line is written, so that a test that sees the line can set it.
    HANDLE quit = CreateEventA(nullptr, TRUE, FALSE, FAKE_SAVER_QUIT_EVENT);
    const char* arguments = Arguments(GetCommandLineA());
    char path[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA(FAKE_SAVER_LOG, path, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
        if (FILE* log = std::fopen(path, "a")) {
            std::fprintf(log, "%s\t%lld\n", arguments, static_cast<long long>(started.QuadPart));
            std::fclose(log);
        }
    }
    const bool hold = GetEnvironmentVariableA(FAKE_SAVER_HOLD, nullptr, 0) > 0;
    if (hold && quit && (arguments[0] == '/' || arguments[0] == '-') && (arguments[1] == 's' || arguments[1] == 'S'))
        WaitForSingleObject(quit, kLongestStayMs);
    if (quit)
        CloseHandle(quit);
    return 0;
}
