#include "host/host_system.h"

#include "framework/owned.h"
#include "framework/system_paths.h"

#include <algorithm>
#include <cstdint>

namespace host {

namespace {

constexpr DWORD kImageHeadBytes = 4096;   // enough for the program header
constexpr std::size_t kLongestName = 255;  // characters of a listed name

// A file opened for reading that others may go on reading, writing or
// deleting; null when it cannot be opened.
OwnedHandle OpenShared(const std::string& path)
{
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return OwnedHandle(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

// Up to `most` bytes from the start of an open file.
std::vector<std::uint8_t> ReadUpTo(HANDLE file, DWORD most)
{
    std::vector<std::uint8_t> bytes(most);
    DWORD read = 0;
    if (!ReadFile(file, bytes.data(), most, &read, nullptr))
        read = 0;
    bytes.resize(read);
    return bytes;
}

std::vector<std::uint8_t> FileHead(const std::string& path)
{
    const OwnedHandle file = OpenShared(path);
    return file ? ReadUpTo(file.Get(), kImageHeadBytes) : std::vector<std::uint8_t>();
}

// The mapping a module's file lies in (a module loaded as data has the low
// bits of its handle set).
void* MappingOf(HMODULE module)
{
    MEMORY_BASIC_INFORMATION region = {};
    const auto base = reinterpret_cast<std::uintptr_t>(module) & ~std::uintptr_t{3};
    if (!module || VirtualQuery(reinterpret_cast<const void*>(base), &region, sizeof region) == 0)
        return nullptr;
    return region.AllocationBase;
}

// True when `size` bytes from `data` lie in readable memory of `mapping`: a
// crafted file may point a resource entry anywhere, or give a resource a
// size beyond its own end.
bool Readable(const void* data, std::size_t size, void* mapping)
{
    MEMORY_BASIC_INFORMATION region = {};
    const auto* at = static_cast<const std::uint8_t*>(data);
    const std::uint8_t* const end = at + size;
    if (!data || !mapping || end < at || VirtualQuery(at, &region, sizeof region) == 0)
        return false;
    for (;;) {
        const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                               PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
        if (region.State != MEM_COMMIT || !(region.Protect & readable) || (region.Protect & PAGE_GUARD) ||
            region.AllocationBase != mapping)
            return false;
        const auto* regionEnd = static_cast<const std::uint8_t*>(region.BaseAddress) + region.RegionSize;
        if (end <= regionEnd)
            return true;
        if (VirtualQuery(regionEnd, &region, sizeof region) == 0)
            return false;
    }
}

std::string Folder(const std::string& path)
{
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void AddSaversIn(const std::string& folder, std::vector<SaverEntry>& savers)
{
    if (folder.empty())
        return;
    WIN32_FIND_DATAA found = {};
    const HANDLE search = FindFirstFileA((folder + "\\*.scr").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const std::string path = FullPath(folder + "\\" + found.cFileName);
        if (auto name = SaverName(path))
            savers.push_back({path, *name});
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

// The whole file, when it is not larger than `most` bytes.
std::vector<std::uint8_t> FileBytes(const std::string& path, DWORD most)
{
    const OwnedHandle file = OpenShared(path);
    LARGE_INTEGER size = {};
    if (!file || !GetFileSizeEx(file.Get(), &size) || size.QuadPart > most)
        return {};
    return ReadUpTo(file.Get(), static_cast<DWORD>(size.QuadPart));
}

bool IsFile(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// When a process started, for two hosts to tell which came first.
std::optional<HostStart> StartOf(DWORD process)
{
    OwnedHandle handle(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process));
    FILETIME created = {}, exited = {}, kernel = {}, user = {};
    if (!handle || !GetProcessTimes(handle.Get(), &created, &exited, &kernel, &user))
        return std::nullopt;
    return HostStart{(std::uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime, process};
}

}  // namespace

DesktopValues ReadDesktopValues()
{
    const desktop::DesktopSettings stored = desktop::ReadDesktopSettings();
    DesktopValues values;
    values.saver = stored.saver;
    values.minutes = MinutesFromSeconds(desktop::ReadText(desktop::kTimeoutValue));
    values.secure = stored.secure;
    return values;
}

LONG ApplyDesktopValues(const ShownValues& values)
{
    const unsigned minutes = std::clamp(values.minutes.value_or(kDefaultMinutes), kMinMinutes, kMaxMinutes);
    // The system's own record first, for the processes that ask it; the
    // stored values then in their usual form.
    SystemParametersInfoA(SPI_SETSCREENSAVETIMEOUT, minutes * 60, nullptr, SPIF_UPDATEINIFILE);
    if (values.saver)
        SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, values.saver->empty() ? FALSE : TRUE, nullptr,
                              SPIF_UPDATEINIFILE);
    LONG result = ERROR_SUCCESS;
    for (const ValueWrite& write : PlanApply(values)) {
        const LONG written = write.text ? desktop::WriteText(write.name, *write.text) : desktop::RemoveValue(write.name);
        if (result == ERROR_SUCCESS)
            result = written;
    }
    desktop::AnnounceChange();
    return result;
}

std::optional<std::string> SaverName(const std::string& path)
{
    if (!IsProgramImage(FileHead(path)))
        return std::nullopt;
    // Loaded as data: nothing of the file runs, and its resources are read
    // only within the size the file gives them.
    OwnedLibrary module(LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (!module)
        return std::nullopt;
    // String 1 is the second string of the first block. A crafted file can
    // point the entry anywhere: the entry is handed to the system only when
    // it lies in the file's own mapping, only an entry that LoadResource
    // took is asked its size, and the data is read only where it lies in
    // that mapping.
    std::optional<std::u16string> wide;
    void* const mapping = MappingOf(module.Get());
    const HRSRC found = FindResourceA(module.Get(), MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(6));  // RT_STRING
    const bool entryInFile = found && Readable(found, sizeof(IMAGE_RESOURCE_DATA_ENTRY), mapping);
    const HGLOBAL loaded = entryInFile ? LoadResource(module.Get(), found) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (data) {
        const DWORD size = SizeofResource(module.Get(), found);
        if (Readable(data, size, mapping))
            wide = StringFromBlock(static_cast<const std::uint8_t*>(data), size, 1);
    }
    if (!wide)
        return FileTitle(path);
    if (wide->size() > kLongestName)
        wide->resize(kLongestName);
    const auto* units = reinterpret_cast<const wchar_t*>(wide->data());
    const int length = static_cast<int>(wide->size());
    const int bytes = WideCharToMultiByte(CP_ACP, 0, units, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return FileTitle(path);
    std::string name(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, units, length, name.data(), bytes, nullptr, nullptr);
    return name;
}

std::vector<SaverEntry> FindSavers(const std::vector<std::string>& extra)
{
    std::vector<SaverEntry> savers;
    AddSaversIn(Folder(ModuleFileName(nullptr, MAX_PATH)), savers);
    AddSaversIn(DirectoryFrom(GetWindowsDirectoryA, MAX_PATH), savers);
    AddSaversIn(DirectoryFrom(GetSystemDirectoryA, MAX_PATH), savers);
    for (const std::string& path : extra) {
        if (path.empty())
            continue;
        const std::string full = FullPath(path);
        if (auto name = SaverName(full))
            savers.push_back({full, *name});
    }
    return OrderedSavers(std::move(savers));
}

bool SaverHasPasswordDialog(const std::string& saverPath)
{
    constexpr DWORD kLargestRouter = 64 << 20;
    for (const std::string& folder : {Folder(saverPath), DirectoryFrom(GetSystemDirectoryA, MAX_PATH),
                                      DirectoryFrom(GetWindowsDirectoryA, MAX_PATH)}) {
        if (folder.empty())
            continue;
        const std::string router = folder + (folder.back() == '\\' ? "" : "\\") + "MPR.DLL";
        if (IsFile(router))
            return RouterShowsPasswordDialog(FileBytes(router, kLargestRouter));
    }
    return false;
}

HWND FindRunningHost(HWND self)
{
    constexpr UINT kAnswerWaitMs = 5000;
    DWORD selfProcess = 0;
    if (self)
        GetWindowThreadProcessId(self, &selfProcess);
    const std::optional<HostStart> selfStart = self ? StartOf(selfProcess) : std::nullopt;
    for (HWND window = FindWindowExA(nullptr, nullptr, kHostClass, nullptr); window;
         window = FindWindowExA(nullptr, window, kHostClass, nullptr)) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (window == self || process == GetCurrentProcessId())
            continue;
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutA(window, kHostQuestion, 0, 0, SMTO_ABORTIFHUNG, kAnswerWaitMs, &answer) ||
            answer != kHostAnswer)
            continue;
        if (!self)
            return window;
        // Of two hosts that started together, the later one gives way; one
        // whose start cannot be told is no reason to.
        const std::optional<HostStart> otherStart = StartOf(process);
        if (selfStart && otherStart && GivesWayTo(*selfStart, *otherStart))
            return window;
    }
    return nullptr;
}

std::string FullPath(const std::string& path)
{
    char full[MAX_PATH] = {};
    const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH ? std::string(full, length) : path;
}

std::string ProcessPath(DWORD process)
{
    OwnedHandle handle(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process));
    if (!handle)
        return {};
    char path[MAX_PATH] = {};
    DWORD length = MAX_PATH;
    if (!QueryFullProcessImageNameA(handle.Get(), 0, path, &length) || length == 0 || length >= MAX_PATH)
        return {};
    return std::string(path, length);
}

}  // namespace host
