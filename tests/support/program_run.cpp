#include "support/program_run.h"

#include "support/win32_test_support.h"

#include <vector>

namespace {

// What a program ended by the test answers, so that it tells from a code of its own.
constexpr UINT kForcedEndCode = 0xDEAD;

}  // namespace

ProgramRun::ProgramRun(const std::string& program, const std::string& arguments, const std::string& folder,
                       const char* wholeLine)
{
    std::string line = "\"" + program + "\"";
    if (!arguments.empty())
        line += " " + arguments;
    if (wholeLine)
        line = wholeLine;
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    // Without a whole line the system finds the file as the command line
    // names it, so a bare name such as "msiexec.exe" is searched for. Wine
    // now and then fails a start on a busy machine with an internal error
    // (seen once in a full run of both suites): that one is tried again.
    constexpr int kStartAttempts = 3;
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        if (CreateProcessA(wholeLine ? program.c_str() : nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
            startError_ = 0;
            break;
        }
        startError_ = GetLastError();
        if (startError_ != ERROR_INTERNAL_ERROR)
            return;
    }
    if (startError_ != 0)
        return;
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    id_ = info.dwProcessId;
}

ProgramRun::ProgramRun(const PROCESS_INFORMATION& started) : process_(started.hProcess), id_(started.dwProcessId)
{
    if (started.hThread)
        CloseHandle(started.hThread);
}

ProgramRun::~ProgramRun()
{
    End();
    if (process_)
        CloseHandle(process_);
}

bool ProgramRun::Running() const
{
    return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

bool ProgramRun::StillRunningAfter(DWORD ms) const
{
    if (!process_)
        return false;
    const DWORD start = GetTickCount();
    for (;;) {
        DispatchPending();
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= ms)
            return Running();
        if (MsgWaitForMultipleObjects(1, &process_, FALSE, ms - elapsed, QS_ALLINPUT) == WAIT_OBJECT_0)
            return false;
    }
}

HWND ProgramRun::WaitForWindow(const char* className, const char* title, bool visibleOnly, DWORD capMs) const
{
    return WaitFor([&] { return FindProcessWindow(id_, className, title, visibleOnly); }, capMs);
}

std::optional<DWORD> ProgramRun::WaitForExit(DWORD capMs) const
{
    if (!process_)
        return std::nullopt;
    const DWORD start = GetTickCount();
    while (StillRunningAfter(testbed::kPollMs)) {
        if (GetTickCount() - start >= capMs)
            return std::nullopt;
    }
    DWORD code = 0;
    if (!GetExitCodeProcess(process_, &code))
        return std::nullopt;
    return code;
}

bool ProgramRun::PressKey(WORD key) const
{
    const bool down = SendKey(key, true);
    // Held as a person holds it, answering this thread meanwhile.
    if (!StillRunningAfter(testbed::kKeyHoldMs))
        DispatchPending();
    return SendKey(key, false) && down;
}

bool ProgramRun::PressKeyIn(HWND window, WORD key) const
{
    // Under Wine the foreground changes only once the desktop's process has
    // taken the request in.
    constexpr DWORD kForegroundCapMs = 10000;
    SetForegroundWindow(window);
    const DWORD start = GetTickCount();
    while (GetForegroundWindow() != window) {
        if (GetTickCount() - start >= kForegroundCapMs)
            return false;
        Sleep(testbed::kPollMs);
    }
    return PressKey(key);
}

bool ProgramRun::End()
{
    if (!Running())
        return false;
    TerminateProcess(process_, kForcedEndCode);
    WaitForSingleObject(process_, testbed::kExitCapMs);
    return true;
}

std::optional<DWORD> RunToEnd(const std::string& program, const std::string& arguments, DWORD capMs,
                              const std::string& folder)
{
    ProgramRun run(program, arguments, folder);
    return run.WaitForExit(capMs);
}

bool SendKey(WORD key, bool down)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    return SendInput(1, &input, sizeof input) == 1;
}
