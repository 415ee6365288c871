/*
 * Ends the other running agents so that this program's file is free. It first gathers every other
 * process whose image is this very file, found by name and then confirmed by volume serial and
 * file index. Next it posts kExitMessage to each window of the agent class. A window in a process
 * not of this file is asked only if it answers as an agent, and that process is waited for but
 * never forced. All waits share one cap. Whatever still runs this file after the cap is terminated
 * and given kForcedEndCapMs more to end.
 */
#include "corners/agent_end.h"

#include "corners/agent_find.h"
#include "corners/agent_log.h"
#include "corners/agent_protocol.h"
#include "corners/corner_logic.h"
#include "framework/owned.h"

#include <tlhelp32.h>

#include <string>
#include <vector>

namespace corners {

namespace {

// How long a process ended by force may take to let go of its file.
constexpr DWORD kForcedEndCapMs = 5000;

// A file as the file system knows it, whatever path names it.
struct FileIdentity {
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
    // Two paths name the same file only when all three fields match, so a copy of the program
    // elsewhere does not count.
    bool operator==(const FileIdentity&) const = default;
};

// Opens with no access rights and every share mode, only to read the file's information, so other
// handles on the file do not block it. Returns false when the path cannot be opened or queried,
// and leaves `identity` untouched then.
bool IdentityOf(const std::string& path, FileIdentity& identity)
{
    const HANDLE opened = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        return false;
    const OwnedHandle file(opened);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file.Get(), &information))
        return false;
    identity = {information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
    return true;
}

std::string OwnPath()
{
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A length of MAX_PATH means the path was cut short, so that case and a failure both give an
    // empty string, which the caller takes as nothing to find.
    return length > 0 && length < MAX_PATH ? std::string(path, length) : std::string();
}

// A process this program may wait for and end.
struct Process {
    DWORD id = 0;
    OwnedHandle handle;
    // True only for a process matched to this file. A process added for a window that answered as
    // an agent is false and is never terminated.
    bool runsThisFile = false;
};

OwnedHandle OpenForEnding(DWORD id)
{
    // Query to read the image name, SYNCHRONIZE to wait on it, terminate to force it.
    return OwnedHandle(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id));
}

bool RunsFile(HANDLE process, const FileIdentity& file)
{
    char path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    FileIdentity running;
    // `size` goes in as the buffer's length and comes back as the name's length. A process whose
    // name cannot be read counts as not running the file.
    return QueryFullProcessImageNameA(process, 0, path, &size) && IdentityOf(std::string(path, size), running) &&
           running == file;
}

// Every other process that runs this program's file, in any session this
// user may open; found by name first, then by the file itself.
std::vector<Process> ProcessesOfThisFile()
{
    std::vector<Process> found;
    const std::string own = OwnPath();
    FileIdentity file;
    if (own.empty() || !IdentityOf(own, file))
        return found;
    // With no backslash, npos + 1 wraps to 0 and the whole path is the name.
    const std::string name = own.substr(own.find_last_of('\\') + 1);
    const HANDLE made = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (made == INVALID_HANDLE_VALUE)
        return found;
    const OwnedHandle snapshot(made);
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot.Get(), &entry); more; more = Process32Next(snapshot.Get(), &entry)) {
        // The name comparison ignores case and is only a cheap filter. The file identity below
        // decides.
        if (entry.th32ProcessID == GetCurrentProcessId() || lstrcmpiA(entry.szExeFile, name.c_str()) != 0)
            continue;
        OwnedHandle process = OpenForEnding(entry.th32ProcessID);
        if (process && RunsFile(process.Get(), file))
            found.push_back({entry.th32ProcessID, std::move(process), true});
    }
    return found;
}

Process* Find(std::vector<Process>& processes, DWORD id)
{
    for (Process& process : processes) {
        if (process.id == id)
            return &process;
    }
    return nullptr;
}

bool Ended(const Process& process, DWORD waitMs)
{
    return process.handle && WaitForSingleObject(process.handle.Get(), waitMs) == WAIT_OBJECT_0;
}

}  // namespace

int EndRunningAgents(DWORD capMs)
{
    std::vector<Process> processes = ProcessesOfThisFile();
    // Asked first: an agent that answers, or any window of the class in a
    // process of this file (one that hangs does not answer).
    bool asked = false;
    for (HWND window = FindWindowExA(nullptr, nullptr, kAgentClass, nullptr); window;
         window = FindWindowExA(nullptr, window, kAgentClass, nullptr)) {
        DWORD id = 0;
        GetWindowThreadProcessId(window, &id);
        if (id == GetCurrentProcessId())
            continue;
        // Looked up again for each window, since the push_back below may move the vector's
        // elements.
        Process* process = Find(processes, id);
        if (!process && !AnswersAsAgent(window))
            continue;
        if (!process) {
            // A handle that cannot be opened stays null, and Ended then reports the process as not
            // ended.
            processes.push_back({id, OpenForEnding(id), false});
            process = &processes.back();
        }
        // PostMessage does not wait, so a hung agent cannot stall this loop. `asked` stays true
        // once any post succeeds.
        asked = PostMessageA(window, kExitMessage, 0, 0) || asked;
    }
    // kExitNoAgent only when no process of this file runs and no window answered as an agent.
    if (processes.empty())
        return kExitNoAgent;
    const DWORD start = GetTickCount();
    bool allEnded = true;
    for (Process& process : processes) {
        const DWORD gone = GetTickCount() - start;
        // Each wait gets what is left of the cap since `start`. For example, with capMs 5000, if
        // the first process took 3000 ms, the next waits at most 2000, and once the cap is spent
        // the wait is 0, a mere check. With nothing asked, no one was told to end, so no one is
        // waited for.
        if (Ended(process, asked && gone < capMs ? capMs - gone : 0))
            continue;
        // The forced end is asynchronous, hence the further wait before the process counts as
        // gone.
        if (process.runsThisFile && TerminateProcess(process.handle.Get(), kExitFailed) &&
            Ended(process, kForcedEndCapMs)) {
            Log("ended the agent in process " + std::to_string(process.id) + " by force: it did not end within " +
                std::to_string(capMs) + " ms");
            continue;
        }
        allEnded = false;
    }
    return allEnded ? kExitOk : kExitFailed;
}

}  // namespace corners
