#include "framework/preview_host.h"

#include "framework/framework_state.h"
#include "framework/system_paths.h"
#include "resources/zorvik_res.h"

#include <string>

namespace {

constexpr int kNameSize = 100;     // 99 characters and the terminator
constexpr int kMessageSize = 200;  // 199 characters and the terminator

std::string LowerCase(std::string text)
{
    CharLowerBuffA(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// Tells the user why the host cannot show the preview; the caption is the
// host's name as the string table writes it.
HWND Fail(UINT messageId, const char* caption)
{
    const auto message = FrameworkString<kMessageSize>(messageId);
    if (message)
        MessageBoxA(nullptr, message.Text(), caption, MB_OK);
    return nullptr;
}

// Starts one file as the host, with the lower-case name as its whole command
// line: true when the process was made, with its handle; false with the
// system's error otherwise.
bool StartProcess(const std::string& file, const std::string& name, PROCESS_INFORMATION& process, DWORD& error)
{
    std::string commandLine = name;  // CreateProcess may write into it
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    if (CreateProcessA(file.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                       CREATE_DEFAULT_ERROR_MODE | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &process))
        return true;
    error = GetLastError();
    return false;
}

// Starts the host and waits until it is ready for input: 0 when it is,
// otherwise the message that says why not. Only the host's program file
// beside the screensaver is started: a bare name or the current directory
// would run whatever file of that name a folder holds.
UINT StartHost(const std::string& name)
{
    const std::string file = HostProgramFile(ModuleFileName(nullptr, MAX_PATH), name);
    PROCESS_INFORMATION process = {};
    DWORD error = 0;
    if (file.empty() || !StartProcess(file, name, process, error))
        return IDS_HOST_NOT_STARTED;
    const DWORD ready = WaitForInputIdle(process.hProcess, kPreviewHostStartLimit);
    // The host keeps running on its own; only the handles are given up.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (ready == WAIT_TIMEOUT)
        return IDS_HOST_NO_RESPONSE;
    if (ready == WAIT_FAILED)
        return IDS_HOST_INIT_FAILED;
    return 0;
}

}  // namespace

std::string HostProgramFile(const std::string& programPath, const std::string& name)
{
    // Only a full path names the screensaver's folder.
    const std::size_t slash = programPath.find_last_of("\\/");
    if (slash == std::string::npos)
        return {};
    return programPath.substr(0, slash + 1) + name + ".exe";
}

HWND LaunchPreviewHost(const char* text)
{
    const auto hostName = FrameworkString<kNameSize>(IDS_PREVIEW_HOST);
    if (!hostName || !text || !*text)
        return nullptr;
    const std::string name = LowerCase(hostName.Text());

    const char* candidate = text + 1;  // past the option letter, whatever follows it
    while (*candidate == ' ')
        ++candidate;
    if (LowerCase(candidate) != name)
        return nullptr;

    // The host's main window is known by its class, the lower-case name.
    HWND host = FindWindowA(name.c_str(), nullptr);
    if (!host) {
        if (const UINT failure = StartHost(name))
            return Fail(failure, hostName.Text());
        host = FindWindowA(name.c_str(), nullptr);
        if (host)
            SetForegroundWindow(host);
    }
    if (!host)
        return Fail(IDS_HOST_NOT_FOUND, hostName.Text());
    HWND child = GetWindow(host, GW_CHILD);
    if (!child)
        return Fail(IDS_HOST_NO_CHILD, hostName.Text());
    return child;
}
