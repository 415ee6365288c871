/*
 * Counts the live objects the framework takes by rewriting this executable's import slots, so that
 * each call listed in kHooks goes through a wrapper that records the returned handle in a
 * per-family map (Take) or strikes it off before the real release (Give). InstallCounting has to
 * run before any object that should be counted: it saves each system entry in g_real, which the
 * wrappers call through, and points the slot at the wrapper. ReadCounts first prunes windows,
 * menus and ended threads that left without their release call, then sums the families into the
 * printed kinds; Difference subtracts two such readings. CountingSelfTest takes and releases one
 * object of each kind to check the whole chain, and ReadSystemCounts and PrivateBytes give the
 * system's own figures.
 */
#include "tools/soak_counting.h"

#include "framework/owned.h"

#include <psapi.h>

#include <map>

namespace {

// Each counted object belongs to one family, released by its own call; the
// families add up to the kinds that are printed.
enum Family {
    KernelHandle,  // CreateEvent, CreateThread / CloseHandle
    LocalBlock,    // LocalAlloc / LocalFree
    MemoryDc,      // CreateCompatibleDC / DeleteDC
    WindowDc,      // GetDC / ReleaseDC
    PaintDc,       // BeginPaint / EndPaint
    Bitmap,        // CreateCompatibleBitmap, LoadBitmap, LoadImage / DeleteObject
    Icon,          // LoadImage / DestroyIcon
    Menu,          // CreatePopupMenu, LoadMenu / DestroyMenu, or with its window
    Window,        // CreateWindowEx / DestroyWindow, or with its parent
    RegistryKey,   // RegOpenKeyEx, RegCreateKeyEx / RegCloseKey
    LoadedModule,  // LoadLibrary / FreeLibrary
    // The duplicated watch handle is counted here and not under KernelHandle, and PruneGone closes
    // it through the real entry, so it never touches the kernel figure.
    RunningThread, // CreateThread / the thread's end (a handle of our own)
    kFamilyCount
};

// Indexed by Family, so its order must follow the enum: for example LocalBlock, the second family,
// is printed as kernel, and Icon, the seventh, as user.
constexpr Kind kFamilyKind[kFamilyCount] = {
    Kind::Kernel, Kind::Kernel, Kind::Gdi,    Kind::Gdi,    Kind::Gdi,    Kind::Gdi,
    Kind::User,   Kind::User,   Kind::User,   Kind::RegKey, Kind::Module, Kind::Thread,
};

// Only touched under g_lock. A handle may be taken more than once (a module
// loaded twice, a class DC handed out twice): the value counts the takes.
std::map<UINT_PTR, long> g_live[kFamilyCount];
// Counts every take per kind and is never lowered, so a difference of two readings gives the
// acquisitions between them even when all were released again.
long g_taken[kKindCount] = {};
CRITICAL_SECTION g_lock;
// Set once by InstallCounting, which also initialises g_lock; the wrappers only run once a slot is
// rewritten, so they never enter the lock before then.
bool g_installed = false;
// When set, CountedGetCommandLineA hands this back in place of the process's own command line.
const char* g_commandLine = nullptr;

// The system's entries, as the import table held them before we wrapped them.
struct Originals {
    decltype(&::CreateEventA) CreateEventA = nullptr;
    decltype(&::CreateThread) CreateThread = nullptr;
    decltype(&::CloseHandle) CloseHandle = nullptr;
    decltype(&::LocalAlloc) LocalAlloc = nullptr;
    decltype(&::LocalFree) LocalFree = nullptr;
    decltype(&::CreateCompatibleDC) CreateCompatibleDC = nullptr;
    decltype(&::DeleteDC) DeleteDC = nullptr;
    decltype(&::GetDC) GetDC = nullptr;
    decltype(&::ReleaseDC) ReleaseDC = nullptr;
    decltype(&::BeginPaint) BeginPaint = nullptr;
    decltype(&::EndPaint) EndPaint = nullptr;
    decltype(&::CreateCompatibleBitmap) CreateCompatibleBitmap = nullptr;
    decltype(&::LoadBitmapA) LoadBitmapA = nullptr;
    decltype(&::LoadImageA) LoadImageA = nullptr;
    decltype(&::DeleteObject) DeleteObject = nullptr;
    decltype(&::DestroyIcon) DestroyIcon = nullptr;
    decltype(&::CreatePopupMenu) CreatePopupMenu = nullptr;
    decltype(&::LoadMenuA) LoadMenuA = nullptr;
    decltype(&::DestroyMenu) DestroyMenu = nullptr;
    decltype(&::CreateWindowExA) CreateWindowExA = nullptr;
    decltype(&::DestroyWindow) DestroyWindow = nullptr;
    decltype(&::RegOpenKeyExA) RegOpenKeyExA = nullptr;
    decltype(&::RegCreateKeyExA) RegCreateKeyExA = nullptr;
    decltype(&::RegCloseKey) RegCloseKey = nullptr;
    decltype(&::LoadLibraryA) LoadLibraryA = nullptr;
    decltype(&::LoadLibraryExA) LoadLibraryExA = nullptr;
    decltype(&::FreeLibrary) FreeLibrary = nullptr;
    decltype(&::GetCommandLineA) GetCommandLineA = nullptr;
};
Originals g_real;

// Bookkeeping keeps the caller's last error: the framework reads it after
// some of these calls.
void Take(Family family, const void* handle)
{
    // A failed call returns null, and a null is never counted.
    if (!handle)
        return;
    const DWORD error = GetLastError();
    EnterCriticalSection(&g_lock);
    // A repeated take raises the value, for example to 2 for a module loaded twice, which then
    // needs two releases before it leaves the map.
    ++g_live[family][reinterpret_cast<UINT_PTR>(handle)];
    ++g_taken[static_cast<int>(kFamilyKind[family])];
    LeaveCriticalSection(&g_lock);
    SetLastError(error);
}

// Called before the real release, so that a handle value the system hands
// out again at once to another thread is not struck off by mistake.
void Give(Family family, const void* handle)
{
    if (!handle)
        return;
    const DWORD error = GetLastError();
    EnterCriticalSection(&g_lock);
    auto& live = g_live[family];
    const auto found = live.find(reinterpret_cast<UINT_PTR>(handle));
    // A handle not in the map (taken before counting began, or of another family) is ignored, so a
    // count never goes below zero.
    if (found != live.end() && --found->second == 0)
        live.erase(found);
    LeaveCriticalSection(&g_lock);
    SetLastError(error);
}

HANDLE WINAPI CountedCreateEventA(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCSTR name)
{
    HANDLE event = g_real.CreateEventA(security, manualReset, initialState, name);
    Take(KernelHandle, event);
    return event;
}

HANDLE WINAPI CountedCreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stack, LPTHREAD_START_ROUTINE start,
                                  LPVOID parameter, DWORD flags, LPDWORD threadId)
{
    HANDLE thread = g_real.CreateThread(security, stack, start, parameter, flags, threadId);
    // Only a made thread is counted; the watch handle gets SYNCHRONIZE alone, enough for
    // PruneGone's zero-timeout wait.
    if (thread) {
        Take(KernelHandle, thread);
        // A handle of our own tells when the thread ends, whoever closes theirs.
        const DWORD error = GetLastError();
        HANDLE watch = nullptr;
        if (DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &watch, SYNCHRONIZE, FALSE, 0))
            Take(RunningThread, watch);
        // DuplicateHandle may have set its own error, so the one CreateThread left is put back.
        SetLastError(error);
    }
    return thread;
}

BOOL WINAPI CountedCloseHandle(HANDLE handle)
{
    Give(KernelHandle, handle);
    return g_real.CloseHandle(handle);
}

HLOCAL WINAPI CountedLocalAlloc(UINT flags, SIZE_T bytes)
{
    HLOCAL block = g_real.LocalAlloc(flags, bytes);
    Take(LocalBlock, block);
    return block;
}

HLOCAL WINAPI CountedLocalFree(HLOCAL block)
{
    Give(LocalBlock, block);
    return g_real.LocalFree(block);
}

HDC WINAPI CountedCreateCompatibleDC(HDC dc)
{
    HDC made = g_real.CreateCompatibleDC(dc);
    Take(MemoryDc, made);
    return made;
}

BOOL WINAPI CountedDeleteDC(HDC dc)
{
    Give(MemoryDc, dc);
    return g_real.DeleteDC(dc);
}

HDC WINAPI CountedGetDC(HWND window)
{
    HDC dc = g_real.GetDC(window);
    Take(WindowDc, dc);
    return dc;
}

int WINAPI CountedReleaseDC(HWND window, HDC dc)
{
    Give(WindowDc, dc);
    return g_real.ReleaseDC(window, dc);
}

HDC WINAPI CountedBeginPaint(HWND window, LPPAINTSTRUCT paint)
{
    HDC dc = g_real.BeginPaint(window, paint);
    Take(PaintDc, dc);
    return dc;
}

BOOL WINAPI CountedEndPaint(HWND window, const PAINTSTRUCT* paint)
{
    // EndPaint has no DC argument, so the DC is taken from the paint record BeginPaint filled.
    if (paint)
        Give(PaintDc, paint->hdc);
    return g_real.EndPaint(window, paint);
}

HBITMAP WINAPI CountedCreateCompatibleBitmap(HDC dc, int width, int height)
{
    HBITMAP bitmap = g_real.CreateCompatibleBitmap(dc, width, height);
    Take(Bitmap, bitmap);
    return bitmap;
}

HBITMAP WINAPI CountedLoadBitmapA(HINSTANCE instance, LPCSTR name)
{
    HBITMAP bitmap = g_real.LoadBitmapA(instance, name);
    Take(Bitmap, bitmap);
    return bitmap;
}

// Shared images belong to the system and are never released by their users.
HANDLE WINAPI CountedLoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height, UINT flags)
{
    HANDLE image = g_real.LoadImageA(instance, name, type, width, height, flags);
    // Any type other than a bitmap, such as an icon or a cursor, is counted in the Icon family.
    if (!(flags & LR_SHARED))
        Take(type == IMAGE_BITMAP ? Bitmap : Icon, image);
    return image;
}

BOOL WINAPI CountedDeleteObject(HGDIOBJ object)
{
    // Called for every kind of GDI object; one that is not a counted bitmap is not in the map and
    // leaves it unchanged.
    Give(Bitmap, object);
    return g_real.DeleteObject(object);
}

BOOL WINAPI CountedDestroyIcon(HICON icon)
{
    Give(Icon, icon);
    return g_real.DestroyIcon(icon);
}

HMENU WINAPI CountedCreatePopupMenu()
{
    HMENU menu = g_real.CreatePopupMenu();
    Take(Menu, menu);
    return menu;
}

HMENU WINAPI CountedLoadMenuA(HINSTANCE instance, LPCSTR name)
{
    HMENU menu = g_real.LoadMenuA(instance, name);
    Take(Menu, menu);
    return menu;
}

BOOL WINAPI CountedDestroyMenu(HMENU menu)
{
    Give(Menu, menu);
    return g_real.DestroyMenu(menu);
}

HWND WINAPI CountedCreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                                   int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    HWND window = g_real.CreateWindowExA(exStyle, className, title, style, x, y, width, height, parent, menu,
                                         instance, param);
    Take(Window, window);
    return window;
}

BOOL WINAPI CountedDestroyWindow(HWND window)
{
    Give(Window, window);
    return g_real.DestroyWindow(window);
}

LSTATUS WINAPI CountedRegOpenKeyExA(HKEY parent, LPCSTR path, DWORD options, REGSAM access, PHKEY key)
{
    const LSTATUS status = g_real.RegOpenKeyExA(parent, path, options, access, key);
    // The key is read only on success, when the call has written it.
    if (status == ERROR_SUCCESS && key)
        Take(RegistryKey, *key);
    return status;
}

LSTATUS WINAPI CountedRegCreateKeyExA(HKEY parent, LPCSTR path, DWORD reserved, LPSTR keyClass, DWORD options,
                                      REGSAM access, const LPSECURITY_ATTRIBUTES security, PHKEY key,
                                      LPDWORD disposition)
{
    const LSTATUS status =
        g_real.RegCreateKeyExA(parent, path, reserved, keyClass, options, access, security, key, disposition);
    if (status == ERROR_SUCCESS && key)
        Take(RegistryKey, *key);
    return status;
}

LSTATUS WINAPI CountedRegCloseKey(HKEY key)
{
    Give(RegistryKey, key);
    return g_real.RegCloseKey(key);
}

HMODULE WINAPI CountedLoadLibraryA(LPCSTR name)
{
    HMODULE module = g_real.LoadLibraryA(name);
    Take(LoadedModule, module);
    return module;
}

HMODULE WINAPI CountedLoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags)
{
    HMODULE module = g_real.LoadLibraryExA(name, file, flags);
    Take(LoadedModule, module);
    return module;
}

BOOL WINAPI CountedFreeLibrary(HMODULE module)
{
    Give(LoadedModule, module);
    return g_real.FreeLibrary(module);
}

LPSTR WINAPI CountedGetCommandLineA()
{
    if (const char* line = g_commandLine)
        return const_cast<LPSTR>(line);
    return g_real.GetCommandLineA();
}

// Ties one imported name to its wrapper and to the g_real field that receives the system entry.
struct Hook {
    const char* name;
    void* wrapper;
    void** original;
};

// The one type F makes the wrapper and the saved entry the same function type, so a wrapper with a
// different signature does not compile.
template <typename F>
Hook MakeHook(const char* name, F wrapper, F* original)
{
    return Hook{name, reinterpret_cast<void*>(wrapper), reinterpret_cast<void**>(original)};
}

// The one name must match the imported symbol, the wrapper and the Originals field:
// COUNTED(LoadBitmapA) gives "LoadBitmapA", CountedLoadBitmapA and &g_real.LoadBitmapA.
#define COUNTED(name) MakeHook(#name, Counted##name, &g_real.name)
const Hook kHooks[] = {
    COUNTED(CreateEventA),      COUNTED(CreateThread),     COUNTED(CloseHandle),
    COUNTED(LocalAlloc),        COUNTED(LocalFree),        COUNTED(CreateCompatibleDC),
    COUNTED(DeleteDC),          COUNTED(GetDC),            COUNTED(ReleaseDC),
    COUNTED(BeginPaint),        COUNTED(EndPaint),         COUNTED(CreateCompatibleBitmap),
    COUNTED(LoadBitmapA),       COUNTED(LoadImageA),       COUNTED(DeleteObject),
    COUNTED(DestroyIcon),       COUNTED(CreatePopupMenu),  COUNTED(LoadMenuA),
    COUNTED(DestroyMenu),       COUNTED(CreateWindowExA),  COUNTED(DestroyWindow),
    COUNTED(RegOpenKeyExA),     COUNTED(RegCreateKeyExA),  COUNTED(RegCloseKey),
    COUNTED(LoadLibraryA),      COUNTED(LoadLibraryExA),   COUNTED(FreeLibrary),
    COUNTED(GetCommandLineA),
};
#undef COUNTED

// A linear search over the 28 hooks; null means the import is not counted and its slot is left as
// it is.
const Hook* FindHook(const char* name)
{
    for (const Hook& hook : kHooks) {
        if (lstrcmpA(hook.name, name) == 0)
            return &hook;
    }
    return nullptr;
}

// The slot may lie in a read-only page, so it is made writable for the one write and then given
// back its former protection; false only when it cannot be made writable.
bool RewriteSlot(ULONG_PTR* slot, void* wrapper)
{
    DWORD protection = 0;
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection))
        return false;
    *slot = reinterpret_cast<ULONG_PTR>(wrapper);
    VirtualProtect(slot, sizeof *slot, protection, &protection);
    FlushInstructionCache(GetCurrentProcess(), slot, sizeof *slot);
    return true;
}

// Drops what went without its release call: windows with their parents,
// menus with their windows, threads that ended. Under g_lock.
void PruneGone()
{
    for (auto it = g_live[Window].begin(); it != g_live[Window].end();)
        it = IsWindow(reinterpret_cast<HWND>(it->first)) ? std::next(it) : g_live[Window].erase(it);
    for (auto it = g_live[Menu].begin(); it != g_live[Menu].end();)
        it = IsMenu(reinterpret_cast<HMENU>(it->first)) ? std::next(it) : g_live[Menu].erase(it);
    for (auto it = g_live[RunningThread].begin(); it != g_live[RunningThread].end();) {
        const auto watch = reinterpret_cast<HANDLE>(it->first);
        // WAIT_TIMEOUT means the thread still runs; any other result drops the entry and closes
        // the watch handle through the real entry, without Give.
        if (WaitForSingleObject(watch, 0) == WAIT_TIMEOUT) {
            ++it;
        } else {
            g_real.CloseHandle(watch);
            it = g_live[RunningThread].erase(it);
        }
    }
}

// The self-test thread's body: it stays alive until the event is set, so it is running when the
// taken counts are read.
DWORD WINAPI WaitForEvent(void* event)
{
    WaitForSingleObject(static_cast<HANDLE>(event), INFINITE);
    return 0;
}

}  // namespace

const char* KindName(Kind kind)
{
    // One name per Kind, in the enum's order.
    static const char* const kNames[kKindCount] = {"kernel", "gdi", "user", "regkey", "module", "thread"};
    return kNames[static_cast<int>(kind)];
}

CountChange Difference(const ObjectCounts& before, const ObjectCounts& after)
{
    CountChange change;
    for (int k = 0; k < kKindCount; ++k) {
        // Growth can be negative when more objects were released than taken between the readings.
        change.growth[k] = after.live[k] - before.live[k];
        change.taken[k] = after.taken[k] - before.taken[k];
    }
    return change;
}

// May be called again: the lock is made only once, a slot already holding its wrapper is skipped,
// and it returns the number of slots rewritten by this call. Only this executable's imports are
// rewritten, so calls made from inside other modules go uncounted.
int InstallCounting()
{
    if (!g_installed) {
        InitializeCriticalSection(&g_lock);
        g_installed = true;
    }
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // An executable without imports has nothing to rewrite.
    if (directory.VirtualAddress == 0)
        return 0;
    int rewritten = 0;
    // The descriptor list ends at one whose Name is zero.
    for (auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         library->Name != 0; ++library) {
        // The name table; without one the slots hold addresses only.
        if (library->OriginalFirstThunk == 0)
            continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
        // The name table and the slot table run in step, entry for entry, until a zero entry.
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // An import by ordinal has no name to match against kHooks.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            const Hook* hook = FindHook(reinterpret_cast<const char*>(byName->Name));
            // Skipping a slot that already holds the wrapper keeps a second install from saving
            // the wrapper as the real entry, which would make the wrapper call itself.
            if (!hook || reinterpret_cast<void*>(slots->u1.Function) == hook->wrapper)
                continue;
            // The first slot found for a name supplies its saved entry.
            if (!*hook->original)
                *hook->original = reinterpret_cast<void*>(slots->u1.Function);
            if (RewriteSlot(&slots->u1.Function, hook->wrapper))
                ++rewritten;
        }
    }
    return rewritten;
}

// Returns all zeros when counting is not installed.
ObjectCounts ReadCounts()
{
    ObjectCounts counts;
    if (!g_installed)
        return counts;
    EnterCriticalSection(&g_lock);
    PruneGone();
    for (int family = 0; family < kFamilyCount; ++family) {
        long& live = counts.live[static_cast<int>(kFamilyKind[family])];
        // Adds the take-counts, so a module loaded twice counts 2 toward module.
        for (const auto& entry : g_live[family])
            live += entry.second;
    }
    for (int k = 0; k < kKindCount; ++k)
        counts.taken[k] = g_taken[k];
    LeaveCriticalSection(&g_lock);
    return counts;
}

// Returns an empty string when every kind rose by the expected amount and came back down,
// otherwise one clause per problem.
std::string CountingSelfTest()
{
    if (!g_installed)
        return "counting is not installed";
    const ObjectCounts before = ReadCounts();

    // One object of each kind, each through this module's own imports; the
    // owners release theirs through the same entries the framework uses.
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The thread is made only with an event, since it waits on that event.
    HANDLE thread = event ? CreateThread(nullptr, 0, WaitForEvent, event, 0, nullptr) : nullptr;
    OwnedMemoryDC dc(CreateCompatibleDC(nullptr));
    OwnedBitmap bitmap(dc ? CreateCompatibleBitmap(dc.Get(), 4, 4) : nullptr);
    HWND window = CreateWindowExA(0, "STATIC", "soak self-test", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    HMENU menu = CreatePopupMenu();
    OwnedKey key;
    RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, key.Put());
    OwnedLibrary library(LoadLibraryA("kernel32.dll"));
    OwnedLocal block(LocalAlloc(LMEM_FIXED, 16));
    // Read while every object is still held.
    const ObjectCounts taken = ReadCounts();

    if (thread) {
        // Setting the event lets the thread end; its watch entry leaves at the next ReadCounts
        // only once the thread has ended, here after a wait of at most 10 seconds.
        SetEvent(event);
        WaitForSingleObject(thread, 10000);
        CloseHandle(thread);
    }
    if (event)
        CloseHandle(event);
    block.Reset();
    library.Reset();
    key.Reset();
    if (menu)
        DestroyMenu(menu);
    if (window)
        DestroyWindow(window);
    bitmap.Reset();
    dc.Reset();
    const ObjectCounts released = ReadCounts();

    // Event, thread handle and local block; DC and bitmap; window and menu.
    const long expected[kKindCount] = {3, 2, 2, 1, 1, 1};
    const CountChange up = Difference(before, taken);
    const CountChange back = Difference(before, released);
    std::string problems;
    for (int k = 0; k < kKindCount; ++k) {
        const char* name = KindName(static_cast<Kind>(k));
        if (up.growth[k] != expected[k])
            problems += std::string(name) + " rose by " + std::to_string(up.growth[k]) + ", not " +
                        std::to_string(expected[k]) + "; ";
        // After every release each kind must be back at the first reading.
        if (back.growth[k] != 0)
            problems += std::string(name) + " stayed " + std::to_string(back.growth[k]) + " up; ";
    }
    return problems;
}

// Keeps the pointer itself, so the text must outlive its use; null goes back to the real command
// line.
void OverrideCommandLine(const char* line)
{
    g_commandLine = line;
}

SystemCounts ReadSystemCounts()
{
    SystemCounts counts;
    counts.gdi = static_cast<long>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
    counts.user = static_cast<long>(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS));
    DWORD handles = 0;
    // When the count cannot be read, handles keeps the value SystemCounts starts with.
    if (GetProcessHandleCount(GetCurrentProcess(), &handles))
        counts.handles = static_cast<long>(handles);
    return counts;
}

// Uses the process's private usage; when that cannot be read or is zero, it sums instead every
// committed private region of the address space.
unsigned long long PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                             sizeof memory) &&
        memory.PrivateUsage != 0)
        return memory.PrivateUsage;
    unsigned long long committed = 0;
    MEMORY_BASIC_INFORMATION region{};
    // Walks the address space upward from zero until VirtualQuery no longer fills the record.
    for (const BYTE* address = nullptr; VirtualQuery(address, &region, sizeof region) == sizeof region;) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            committed += region.RegionSize;
        const BYTE* next = static_cast<const BYTE*>(region.BaseAddress) + region.RegionSize;
        // Stops when the next region would not lie above the current address, so a wrap at the top
        // cannot loop forever.
        if (next <= address)
            break;
        address = next;
    }
    return committed;
}
