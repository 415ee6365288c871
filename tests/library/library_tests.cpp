// zorvik.dll as a client program or a dialog editor meets it: loaded by its
// path and reached only through its exports (this program links none of the
// framework). The library belongs in the Windows directory; tests that load
// it from there install a copy for their own life only.
#include "support/monitor_description.h"
#include "support/win32_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <custcntl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// The build's library, copied beside this program by the build.
std::string LibraryInBuildTree()
{
    return BesideProgram("zorvik.dll");
}

std::string WindowsDirectory()
{
    char directory[MAX_PATH] = {};
    GetWindowsDirectoryA(directory, MAX_PATH);
    std::string path = directory;
    if (path.empty() || path.back() != '\\')
        path += '\\';
    return path;
}

std::string LibraryInWindowsDirectory()
{
    return WindowsDirectory() + "zorvik.dll";
}

// Where the install message says the library belongs: the Windows
// directory's zorvik.dll in lower case, its drive letter and colon blanked.
std::string PathShownInMessage()
{
    std::string path = LibraryInWindowsDirectory();
    path.replace(0, 2, "  ");
    CharLowerBuffA(path.data(), static_cast<DWORD>(path.size()));
    return path;
}

// A loaded module, freed when it goes unless freed before.
class Library {
public:
    explicit Library(HMODULE module) : module_(module) {}
    ~Library() { Free(); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    HMODULE Get() const { return module_; }
    explicit operator bool() const { return module_ != nullptr; }
    void Reset(HMODULE module)
    {
        Free();
        module_ = module;
    }
    void Free()
    {
        if (module_)
            FreeLibrary(module_);
        module_ = nullptr;
    }

    template <typename Fn>
    Fn Export(const char* name) const
    {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }

private:
    HMODULE module_;
};

// The names in a loaded module's export directory, in its (sorted) order.
Names ExportNames(HMODULE module)
{
    const auto* base = reinterpret_cast<const BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    Names names;
    if (entry.VirtualAddress == 0)
        return names;
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
    const auto* nameOffsets = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        names.emplace_back(reinterpret_cast<const char*>(base + nameOffsets[i]));
    return names;
}

bool ClassRegistered(HINSTANCE instance, const char* name)
{
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    return GetClassInfoExA(instance, name, &windowClass) != FALSE;
}

const char* const kMonitorClasses[] = {"ZorvikMonitorClass", "ZorvikMonitorWindowClass"};

DWORD WINAPI DoNothing(void*)
{
    return 0;
}


using ControlInfoFn = UINT(WINAPI*)(LPCCINFOA);
using DllEntryFn = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A copy that a run ended by force left behind would change what loads.
        RemoveInstalledCopy();
        ASSERT_NE(GetFileAttributesA(LibraryInBuildTree().c_str()), INVALID_FILE_ATTRIBUTES)
            << LibraryInBuildTree();
    }
    void TearDown() override
    {
        installed_.Free();
        RemoveInstalledCopy();
    }

    // Puts a copy of the build's library into the Windows directory until the
    // test ends.
    static bool Install() { return CopyFileA(LibraryInBuildTree().c_str(), LibraryInWindowsDirectory().c_str(), FALSE); }
    static void RemoveInstalledCopy() { DeleteFileA(LibraryInWindowsDirectory().c_str()); }

    // Installs the library and loads it from the Windows directory, with its
    // entry and its control description looked up; a fatal failure when any
    // of that fails.
    void LoadInstalled()
    {
        ASSERT_TRUE(Install());
        installed_.Reset(LoadLibraryA(LibraryInWindowsDirectory().c_str()));
        ASSERT_TRUE(installed_);
        entry_ = installed_.Export<DllEntryFn>("FrameworkDllEntry");
        controlInfo_ = installed_.Export<ControlInfoFn>("MonitorControlInfo");
        ASSERT_NE(entry_, nullptr);
        ASSERT_NE(controlInfo_, nullptr);
    }

    Library installed_{nullptr};
    DllEntryFn entry_ = nullptr;
    ControlInfoFn controlInfo_ = nullptr;

    Watchdog watchdog_{10000};
};

TEST_F(LibraryTest, OutsideTheWindowsDirectoryTheAttachSaysWhereItBelongsAndFails)
{
    MessageBoxWatcher boxes;
    SetLastError(0);
    Library library(LoadLibraryA(LibraryInBuildTree().c_str()));
    EXPECT_FALSE(library);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));

    ASSERT_EQ(boxes.Seen().size(), 1u);
    const SeenBox& box = boxes.Seen()[0];
    EXPECT_EQ(DescribeBox(box), "Zorvik has been incorrectly installed.\r\nIt must be placed in the windows directory\r\n" +
                                    PathShownInMessage() + " | Zorvik | no icon | OK");
    EXPECT_EQ(box.owner, nullptr);
    // The failed start-up stopped before the monitor classes.
    for (const char* name : kMonitorClasses)
        EXPECT_FALSE(ClassRegistered(GetModuleHandleA(nullptr), name)) << name;
}

TEST_F(LibraryTest, InTheWindowsDirectoryItLoadsSilentlyWithItsMonitorClassesUntilFreed)
{
    ASSERT_TRUE(Install());
    MessageBoxWatcher boxes;
    Library library(LoadLibraryA(LibraryInWindowsDirectory().c_str()));
    ASSERT_TRUE(library) << "error " << GetLastError();
    EXPECT_TRUE(boxes.Seen().empty());

    for (const char* name : kMonitorClasses) {
        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        ASSERT_TRUE(GetClassInfoExA(library.Get(), name, &windowClass)) << name;
        EXPECT_EQ(windowClass.hInstance, library.Get()) << name;
        EXPECT_TRUE(windowClass.style & CS_GLOBALCLASS) << name;
    }

    // The detach closes the framework: no class of the module outlives it.
    const HINSTANCE instance = library.Get();
    library.Free();
    for (const char* name : kMonitorClasses) {
        EXPECT_FALSE(ClassRegistered(instance, name)) << name;
        EXPECT_FALSE(ClassRegistered(GetModuleHandleA(nullptr), name)) << name;
    }
    EXPECT_TRUE(boxes.Seen().empty());
}

TEST_F(LibraryTest, ExportsThePublicOperationsUnderPlainNames)
{
    ASSERT_TRUE(Install());
    Library library(LoadLibraryA(LibraryInWindowsDirectory().c_str()));
    ASSERT_TRUE(library);

    EXPECT_EQ(ExportNames(library.Get()),
              (Names{"CreatePreview", "CustomControlInfoA", "DefHostProc", "DefSaverProc", "FrameworkDllEntry",
                     "MonitorControlInfo", "ScrCopyPrefs", "ScrGetGeneralPrefs", "ScrHelp", "ScrMain",
                     "ScrMainCallbacks", "ScrMainHost", "ScrSetPrefs", "ScrStartTimer", "ScrStopTimer"}));
    for (const char* name : {"ScrMain", "ScrMainCallbacks", "ScrMainHost", "DefHostProc", "CreatePreview",
                             "DefSaverProc", "ScrCopyPrefs", "ScrSetPrefs", "ScrStartTimer", "ScrStopTimer",
                             "ScrGetGeneralPrefs", "ScrHelp", "MonitorControlInfo", "CustomControlInfoA",
                             "FrameworkDllEntry"})
        EXPECT_NE(GetProcAddress(library.Get(), name), nullptr) << name;
    // Dialog editors ask for the description under the protocol's name.
    EXPECT_EQ(library.Export<void*>("CustomControlInfoA"), library.Export<void*>("MonitorControlInfo"));
}

// What a dialog editor learns about the monitor control: the sizes come
// from the library's own monitor picture.
TEST_F(LibraryTest, DescribesTheMonitorControlToDialogEditors)
{
    ASSERT_TRUE(Install());
    Library library(LoadLibraryA(LibraryInWindowsDirectory().c_str()));
    ASSERT_TRUE(library);
    const auto controlInfo = library.Export<ControlInfoFn>("CustomControlInfoA");
    ASSERT_NE(controlInfo, nullptr);

    EXPECT_EQ(controlInfo(nullptr), 1u);
    CCINFOA info;
    std::memset(&info, 0xCD, sizeof info);
    ASSERT_EQ(controlInfo(&info), 1u);
    ExpectMonitorDescription(info);

    ASSERT_NE(info.lpfnSizeToText, nullptr);
    const HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    char text[] = "a long text for the control";
    EXPECT_EQ(info.lpfnSizeToText(0, 0, nullptr, nullptr), 184);
    EXPECT_EQ(info.lpfnSizeToText(0x50000002, WS_EX_CLIENTEDGE, font, text), 184);

    // The style callback only says that styles are changed elsewhere.
    ASSERT_NE(info.lpfnStyle, nullptr);
    const HWND editor = CreateWindowA("STATIC", "editor", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    CCSTYLEA style = {};
    style.flStyle = 0x50000001;
    MessageBoxWatcher boxes;
    EXPECT_EQ(info.lpfnStyle(editor, &style), TRUE);
    EXPECT_EQ(style.flStyle, 0x50000001u);
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(DescribeBox(boxes.Seen()[0]), "Function for changing style | Custom control | no icon | OK");
    EXPECT_EQ(boxes.Seen()[0].owner, editor);
    DestroyWindow(editor);
}

// Thread notifications, by hand or from a real thread, neither start nor
// close anything: the classes and pictures stay until the detach.
TEST_F(LibraryTest, ThreadNotificationsAnswerFalseAndChangeNothing)
{
    MessageBoxWatcher boxes;
    ASSERT_NO_FATAL_FAILURE(LoadInstalled());

    EXPECT_FALSE(entry_(installed_.Get(), DLL_THREAD_ATTACH, nullptr));
    EXPECT_FALSE(entry_(installed_.Get(), DLL_THREAD_DETACH, nullptr));
    const HANDLE thread = CreateThread(nullptr, 0, DoNothing, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    CloseHandle(thread);

    for (const char* name : kMonitorClasses)
        EXPECT_TRUE(ClassRegistered(installed_.Get(), name)) << name;
    CCINFOA info = {};
    controlInfo_(&info);
    EXPECT_EQ(info.cxDefault, 184u);
    EXPECT_EQ(info.cyDefault, 170u);
    EXPECT_TRUE(boxes.Seen().empty());

    const HINSTANCE instance = installed_.Get();
    installed_.Free();
    for (const char* name : kMonitorClasses)
        EXPECT_FALSE(ClassRegistered(instance, name)) << name;
}

// The detach of a process that is ending (a non-null reserved argument) does
// no window or graphics work: classes and pictures stay, the system takes
// them. A FreeLibrary still closes the framework fully.
TEST_F(LibraryTest, TheDetachAtProcessExitLeavesEverythingAndFreeLibraryStillCloses)
{
    MessageBoxWatcher boxes;
    ASSERT_NO_FATAL_FAILURE(LoadInstalled());

    int processEnding = 0;
    EXPECT_TRUE(entry_(installed_.Get(), DLL_PROCESS_DETACH, &processEnding));
    for (const char* name : kMonitorClasses)
        EXPECT_TRUE(ClassRegistered(installed_.Get(), name)) << name;
    // The monitor picture is still loaded: its size comes from the bitmap.
    CCINFOA info = {};
    controlInfo_(&info);
    EXPECT_EQ(info.cxDefault, 184u);
    EXPECT_EQ(info.cyDefault, 170u);

    const HINSTANCE instance = installed_.Get();
    installed_.Free();
    for (const char* name : kMonitorClasses)
        EXPECT_FALSE(ClassRegistered(instance, name)) << name;
    EXPECT_TRUE(boxes.Seen().empty());
}

// In DLL mode the About box shows the library's FileVersion: the version
// resource carries it in the block its translation names.
TEST_F(LibraryTest, CarriesItsVersionInItsVersionResource)
{
    const std::string path = LibraryInBuildTree();
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &unused);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, info.data()));
    void* translation = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", &translation, &length));
    ASSERT_GE(length, 4u);
    const WORD* pair = static_cast<const WORD*>(translation);
    char query[64];
    std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\FileVersion", pair[0], pair[1]);
    void* version = nullptr;
    ASSERT_TRUE(VerQueryValueA(info.data(), query, &version, &length)) << query;
    EXPECT_STREQ(static_cast<const char*>(version), "1.5s");
}

}  // namespace
