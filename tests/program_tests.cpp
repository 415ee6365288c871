// The built program as a process of its own: started the way the system
// starts a screensaver, watched from outside through its window and the
// display mode, and ended with real input.
#include "support/win32_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr char kEffectClass[] = "OpenGL";
constexpr char kEffectTitle[] = "Tobren's Vintrelle Screen Saver";
constexpr DWORD kDesktopWidth = 1024;
constexpr DWORD kDesktopHeight = 768;
constexpr DWORD kEffectWidth = 800;
constexpr DWORD kEffectHeight = 600;
constexpr DWORD kEffectBits = 16;

// Generous bounds: a cold Wine start and llvmpipe's first frame are slow on a
// loaded machine, and none of these is a speed check.
constexpr DWORD kWindowTimeoutMs = 30000;
constexpr DWORD kExitTimeoutMs = 15000;
constexpr DWORD kDrawTimeoutMs = 10000;
constexpr DWORD kPollMs = 50;
constexpr DWORD kKeyHoldMs = 300;
// A handful of 3-pixel points: more than 25 heads stacked on one spot cover.
constexpr std::size_t kMinTrailPixels = 200;

// The program sits in the build tree's top directory, this test one below.
std::string ProgramPath()
{
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path, length);
    dir.erase(dir.find_last_of("\\/") + 1);
    return dir + "..\\" + VINTRELLE_PROGRAM;
}

// One run of the program. Whatever happens in a test, the destructor leaves
// no process behind and puts the desktop back into its registry mode, so a
// failed run cannot spoil the next test's display.
class ProgramRun {
public:
    explicit ProgramRun(const std::string& arguments)
    {
        std::string commandLine = "\"";
        commandLine += ProgramPath();
        commandLine += '"';
        if (!arguments.empty()) {
            commandLine += ' ';
            commandLine += arguments;
        }
        std::vector<char> buffer(commandLine.begin(), commandLine.end());
        buffer.push_back('\0');
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        started_ = CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                  &info_) != 0;
        if (!started_)
            startError_ = GetLastError();
    }

    ~ProgramRun()
    {
        if (!started_)
            return;
        if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(info_.hProcess, 0xDEAD);
            WaitForSingleObject(info_.hProcess, kExitTimeoutMs);
            ChangeDisplaySettingsA(nullptr, 0);
        }
        CloseHandle(info_.hThread);
        CloseHandle(info_.hProcess);
    }

    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool Started() const { return started_; }
    DWORD StartError() const { return startError_; }
    bool Running() const { return started_ && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }

    // Paces a poll: waits up to `ms` and notices at once when the program ends.
    bool StillRunningAfter(DWORD ms) const
    {
        return started_ && WaitForSingleObject(info_.hProcess, ms) == WAIT_TIMEOUT;
    }

    // The program's effect window once it is shown and has the keyboard
    // focus, or null when that did not happen in time or the program ended
    // first. Until the focus is set a key would reach the window as a system
    // key, which the demo ignores.
    HWND WaitForEffectWindow()
    {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < kWindowTimeoutMs) {
            const HWND window = FindWindowA(kEffectClass, kEffectTitle);
            DWORD owner = 0;
            const DWORD thread = window ? GetWindowThreadProcessId(window, &owner) : 0;
            GUITHREADINFO gui = {};
            gui.cbSize = sizeof(gui);
            if (window && owner == info_.dwProcessId && IsWindowVisible(window) &&
                GetGUIThreadInfo(thread, &gui) && gui.hwndFocus == window)
                return window;
            if (!StillRunningAfter(kPollMs))
                return nullptr;
        }
        return nullptr;
    }

    // True with the exit code once the program has ended within the bound.
    bool WaitForExit(DWORD& exitCode)
    {
        if (WaitForSingleObject(info_.hProcess, kExitTimeoutMs) != WAIT_OBJECT_0)
            return false;
        return GetExitCodeProcess(info_.hProcess, &exitCode) != 0;
    }

private:
    PROCESS_INFORMATION info_ = {};
    bool started_ = false;
    DWORD startError_ = 0;
};

// Presses and releases a key as the user would: through the system's input
// queue to the window that has the foreground, here the effect window. The
// key is held for a while, as a hand holds it: the demo looks at its key
// state only between messages, so a press and release that arrive together
// would be seen as no press at all.
bool PressKey(const ProgramRun& run, HWND window, WORD key)
{
    SetForegroundWindow(window);
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    const bool down = SendInput(1, &input, sizeof(INPUT)) == 1;
    run.StillRunningAfter(kKeyHoldMs);
    input.ki.dwFlags = KEYEVENTF_KEYUP;
    const bool up = SendInput(1, &input, sizeof(INPUT)) == 1;
    return down && up;
}

// Owners of the GDI objects a screen capture takes.
struct ScreenDC {
    HDC dc = GetDC(nullptr);
    ~ScreenDC() { ReleaseDC(nullptr, dc); }
};
struct MemoryDC {
    HDC dc;
    explicit MemoryDC(HDC like) : dc(CreateCompatibleDC(like)) {}
    ~MemoryDC() { DeleteDC(dc); }
};
struct Selected {
    HDC dc;
    HGDIOBJ old;
    Selected(HDC into, HGDIOBJ object) : dc(into), old(SelectObject(into, object)) {}
    ~Selected() { SelectObject(dc, old); }
};
struct Bitmap {
    HBITMAP bitmap = nullptr;
    ~Bitmap()
    {
        if (bitmap)
            DeleteObject(bitmap);
    }
};

// What a rectangle of the screen shows: how many pixels are black, how many
// have a colour of their own (neither black nor the bare desktop's), and a
// fingerprint to tell two pictures apart.
struct ScreenPicture {
    bool taken = false;
    std::size_t black = 0;
    std::size_t coloured = 0;
    std::uint64_t fingerprint = 0;
};

// Taken from the desktop, which shows the window's GL output as the user
// sees it.
ScreenPicture TakeScreenPicture(const RECT& area)
{
    ScreenPicture picture;
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (width <= 0 || height <= 0)
        return picture;
    const ScreenDC screen;
    const MemoryDC memory(screen.dc);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    Bitmap bitmap;
    bitmap.bitmap = CreateDIBSection(screen.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap.bitmap || !bits || !memory.dc)
        return picture;
    const Selected selected(memory.dc, bitmap.bitmap);
    if (!BitBlt(memory.dc, 0, 0, width, height, screen.dc, area.left, area.top, SRCCOPY))
        return picture;
    GdiFlush();
    // Before the first frame is shown the desktop can still show through.
    const COLORREF desktop = GetSysColor(COLOR_DESKTOP);
    const std::uint32_t desktopRgb = (static_cast<std::uint32_t>(GetRValue(desktop)) << 16) |
                                     (static_cast<std::uint32_t>(GetGValue(desktop)) << 8) | GetBValue(desktop);
    picture.taken = true;
    picture.fingerprint = 14695981039346656037ull;  // FNV-1a
    const auto* pixel = static_cast<const std::uint32_t*>(bits);
    for (int i = 0; i < width * height; ++i) {
        const std::uint32_t rgb = pixel[i] & 0x00FFFFFF;
        if (rgb == 0)
            ++picture.black;
        else if (rgb != desktopRgb)
            ++picture.coloured;
        picture.fingerprint = (picture.fingerprint ^ rgb) * 1099511628211ull;
    }
    return picture;
}

// The trails as drawn: a screen cleared to black with coloured points spread
// over it. Heads that never move would pile up on one spot of a few pixels.
bool LooksLikeTrails(const ScreenPicture& picture)
{
    return picture.taken && picture.coloured >= kMinTrailPixels && picture.black > picture.coloured;
}

bool UnderWine()
{
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every run starts from the desktop's own mode; a run that changed it
        // and did not restore it would hide a fault of the next one.
        const DisplayMode mode = CurrentDisplayMode();
        ASSERT_EQ(kDesktopWidth, mode.width);
        ASSERT_EQ(kDesktopHeight, mode.height);
    }

    void TearDown() override
    {
        // A program that left its mode behind has failed its test already;
        // put the desktop back so the next test starts clean.
        const DisplayMode mode = CurrentDisplayMode();
        if (mode.width != kDesktopWidth || mode.height != kDesktopHeight)
            ChangeDisplaySettingsA(nullptr, 0);
    }

    // Starts the program and waits for its effect window.
    HWND Start(ProgramRun& run)
    {
        EXPECT_TRUE(run.Started()) << "CreateProcess error " << run.StartError() << " for " << ProgramPath();
        if (!run.Started())
            return nullptr;
        const HWND window = run.WaitForEffectWindow();
        EXPECT_NE(nullptr, window) << "no visible \"" << kEffectTitle << "\" window of class \"" << kEffectClass
                                   << "\" from the program";
        return window;
    }

    static void ExpectExitsWith(ProgramRun& run, DWORD expected)
    {
        DWORD code = 0xFFFFFFFF;
        ASSERT_TRUE(run.WaitForExit(code)) << "the program did not end within " << kExitTimeoutMs << " ms";
        EXPECT_EQ(expected, code);
    }

    static void ExpectDesktopModeBack()
    {
        const DisplayMode mode = CurrentDisplayMode();
        EXPECT_EQ(kDesktopWidth, mode.width);
        EXPECT_EQ(kDesktopHeight, mode.height);
    }
};

TEST_F(ProgramTest, EscapeEndsTheDemoWithZeroAndRestoresTheDisplay)
{
    ProgramRun run("");
    const HWND window = Start(run);
    ASSERT_NE(nullptr, window);

    ASSERT_TRUE(PressKey(run, window, VK_ESCAPE));
    ASSERT_NO_FATAL_FAILURE(ExpectExitsWith(run, 0));
    ExpectDesktopModeBack();
}

TEST_F(ProgramTest, RunsFullScreenAt800x600With16BitsAndDraws)
{
    ProgramRun run("");
    const HWND window = Start(run);
    ASSERT_NE(nullptr, window);

    const DisplayMode mode = CurrentDisplayMode();
    EXPECT_EQ(kEffectWidth, mode.width);
    EXPECT_EQ(kEffectHeight, mode.height);
    // Wine keeps the X screen's depth and tells other processes so; only the
    // program itself sees its 16 bits there.
    if (!UnderWine()) {
        EXPECT_EQ(kEffectBits, mode.bits);
    }

    const LONG style = GetWindowLongA(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_FALSE(style & WS_CAPTION);
    EXPECT_FALSE(style & WS_THICKFRAME);
    RECT rect = {};
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(0, rect.left);
    EXPECT_EQ(0, rect.top);
    EXPECT_EQ(static_cast<LONG>(kEffectWidth), rect.right);
    EXPECT_EQ(static_cast<LONG>(kEffectHeight), rect.bottom);

    // The first frames draw few or no points: look until the trails show,
    // and then until they have moved, so a still picture does not count.
    ScreenPicture first;
    bool moving = false;
    const DWORD start = GetTickCount();
    while (!moving && GetTickCount() - start < kDrawTimeoutMs) {
        const ScreenPicture now = TakeScreenPicture(rect);
        if (!LooksLikeTrails(now))
            first = ScreenPicture();
        else if (!first.taken)
            first = now;
        else
            moving = now.fingerprint != first.fingerprint;
        if (!moving && !run.StillRunningAfter(kPollMs))
            break;
    }
    EXPECT_TRUE(first.taken) << "no trails on a black screen were seen";
    EXPECT_TRUE(moving) << "the trails did not move";
    EXPECT_TRUE(run.Running());

    ASSERT_TRUE(PressKey(run, window, VK_ESCAPE));
    ExpectExitsWith(run, 0);
}

TEST_F(ProgramTest, ClosingTheWindowEndsTheDemoWithZero)
{
    ProgramRun run("");
    const HWND window = Start(run);
    ASSERT_NE(nullptr, window);

    ASSERT_TRUE(PostMessageA(window, WM_CLOSE, 0, 0));
    ASSERT_NO_FATAL_FAILURE(ExpectExitsWith(run, 0));
    ExpectDesktopModeBack();
}

// Whatever the command line, every run begins with the trail demo; what
// follows it depends on the command line.
struct CommandLineCase {
    const char* arguments;
    DWORD exitCode;  // after the demo has been ended with Escape
};

const CommandLineCase kCommandLineCases[] = {
    {"", 0},
    {"/s", 0},
    {"/S", 0},
    {"-s", 0},
    {"/c", 0},
    {"/c:1234", 0},
    {"/p 123", 0},
    {"/l 123", 0},
    {"/a 123", 0},
    {"/x", 0},
    {"nonsense words", 0},
};

void PrintTo(const CommandLineCase& c, std::ostream* os)
{
    *os << "\"" << c.arguments << "\" exits with " << c.exitCode;
}

class ProgramCommandLineTest : public ProgramTest, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(ProgramCommandLineTest, StartsWithTheDemo)
{
    const CommandLineCase& c = GetParam();
    ProgramRun run(c.arguments);
    const HWND window = Start(run);
    ASSERT_NE(nullptr, window);

    ASSERT_TRUE(PressKey(run, window, VK_ESCAPE));
    ASSERT_NO_FATAL_FAILURE(ExpectExitsWith(run, c.exitCode));
    ExpectDesktopModeBack();
}

std::string CaseName(const ::testing::TestParamInfo<CommandLineCase>& info)
{
    std::string name = std::to_string(info.index) + "_";
    for (const char* p = info.param.arguments; *p; ++p) {
        if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9'))
            name += *p;
        else if (*p == '/')
            name += "slash";
        else if (*p == '-')
            name += "dash";
        else
            name += '_';
    }
    if (!*info.param.arguments)
        name += "none";
    return name;
}

INSTANTIATE_TEST_SUITE_P(CommandLines, ProgramCommandLineTest, ::testing::ValuesIn(kCommandLineCases), CaseName);

// The resources the system reads from a screensaver file without running it:
// the name for its list, the icon, the manifest and the version.
TEST(ProgramResourcesTest, NameIconManifestAndVersion)
{
    const std::string path = ProgramPath();
    const HMODULE program = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr);

    char name[128] = {};
    EXPECT_EQ(LoadStringA(program, 1, name, sizeof(name)), 31);
    EXPECT_STREQ(name, kEffectTitle);

    for (int size : {32, 16}) {
        SCOPED_TRACE(testing::Message() << "icon 100 at " << size << " px");
        const HICON icon = static_cast<HICON>(LoadImageA(program, MAKEINTRESOURCEA(100), IMAGE_ICON, size, size, 0));
        ASSERT_NE(icon, nullptr);
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP colour = {};
        GetObjectA(info.hbmColor, sizeof(colour), &colour);
        EXPECT_EQ(colour.bmWidth, size) << "an image of this size exists and was not scaled";
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }

    const HRSRC manifestInfo = FindResourceA(program, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    ASSERT_NE(manifestInfo, nullptr);
    const std::string manifest(static_cast<const char*>(LockResource(LoadResource(program, manifestInfo))),
                               SizeofResource(program, manifestInfo));
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    EXPECT_NE(manifest.find("version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(manifest.find("<dpiAware"), std::string::npos);
    FreeLibrary(program);

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    ASSERT_NE(size, 0u) << "no version resource";
    std::vector<char> version(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, version.data()));
    char* description = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(version.data(), "\\StringFileInfo\\040904E4\\FileDescription",
                               reinterpret_cast<void**>(&description), &length));
    EXPECT_STREQ(description, kEffectTitle);
}

// The framework loads its texts from the program's own module: registry and
// component names, and messages. A text missing or mistyped there silently
// switches a step off, so each is checked as the system uses it.
// Every text of the framework's string table, as the program carries it.
TEST(ProgramResourcesTest, CarriesTheFrameworksTexts)
{
    struct Text {
        UINT id;
        const char* text;
    };
    const Text texts[] = {
        {50, "Tevrin"},
        {51, "Tevrin was not present: and there was an error attempting to load it. Check that an "
             "up-to-date version is in the current path."},
        {52, "Tevrin was succesfully loaded, but didn't seem to respond. Try again, or try loading it separately."},
        {53, "Tevrin was succesfully loaded, but there was some error with its initialisation. Try loading it "
             "separately."},
        {54, "Tevrin could not be found."},
        {55, "Tevrin was there, but not its child. Check you have the latest version."},
        {56, "Zorvik has been incorrectly installed.\r\nIt must be placed in the windows directory"},
        {500, "Software\\Microsoft\\Windows\\CurrentVersion\\Screen Savers"},
        {501, "Password Delay"},
        {502, "Password Delay Index"},
        {503, "Mouse Threshold"},
        {504, "Mouse Threshold Index"},
        {505, "Mouse Corners"},
        {506, "Mute Sound"},
        {507, "Active Config"},
        {3050, "Default"},
        {3051, "Now"},
        {3052, "Never"},
        {3055, "16 17  169 17  169 130  16 130"},
        {3057, "Warning"},
        {3058, "You must have the System Agent loaded in order for the mouse hot corners to be active."},
        {3500, "&About"},
        {3501, "Screen Saver Properties"},
        {3520, "MPR.DLL"},
        {3521, "PwdChangePasswordA"},
        {3522, "SCRSAVE"},
        {3523, "Control Panel\\Desktop"},
        {3524, "ScreenSaveUsePassword"},
        {3525, "PASSWORD.CPL"},
        {3526, "VerifyScreenSavePwd"},
        {3530, "Sage.DLL"},
        {3531, "System_Agent_Detect"},
        {3532, "Screen_Saver_Changed"},
        {3533, "Plus!.HLP"},
        {3534, "High,0"},
        {3535, "Normal,200"},
        {3536, "Low, 400"},
        {3537, "Keyboard only (ignore mouse movement),999999"},
        {3538, "seconds"},
        {3539, "minutes"},
        {3540, "This screensaver always uses a password"},
        {3541, "This screensaver never requires a password"},
        {3560, "zorvik.hlp"},
    };
    const HMODULE program = LoadLibraryExA(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr);
    for (const Text& t : texts) {
        char loaded[256] = {};
        LoadStringA(program, t.id, loaded, sizeof loaded);
        EXPECT_STREQ(loaded, t.text) << "string " << t.id;
    }
    FreeLibrary(program);
}

// A dialog template as the resource holds it (the classic DLGTEMPLATE form).
struct TemplateItem {
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    WORD id = 0;
    std::string windowClass;  // a name, or "#n" for a predefined class atom
    std::string text;         // a text, or "#n" for a resource number
};

struct DialogTemplate {
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string caption;
    WORD pointSize = 0;
    std::string font;
    std::vector<TemplateItem> items;
};

class TemplateReader {
public:
    explicit TemplateReader(const BYTE* data) : p_(data), start_(data) {}

    template <typename T>
    T Read()
    {
        T value;
        std::memcpy(&value, p_, sizeof value);
        p_ += sizeof value;
        return value;
    }
    std::string Text()
    {
        std::string text;
        for (WORD c; (c = Read<WORD>()) != 0;)
            text += static_cast<char>(c);
        return text;
    }
    // A name, or an ordinal behind 0xFFFF.
    std::string NameOrOrdinal()
    {
        WORD first;
        std::memcpy(&first, p_, sizeof first);
        if (first == 0xFFFF) {
            p_ += 2;
            std::string ordinal = "#";
            ordinal += std::to_string(Read<WORD>());
            return ordinal;
        }
        return Text();
    }
    void AlignToDword()
    {
        while ((p_ - start_) % 4)
            ++p_;
    }
    void Skip(size_t bytes) { p_ += bytes; }

private:
    const BYTE* p_;
    const BYTE* start_;
};

DialogTemplate ReadDialogTemplate(HMODULE module, WORD id)
{
    DialogTemplate result;
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), RT_DIALOG);
    if (!found)
        return result;
    TemplateReader in(static_cast<const BYTE*>(LockResource(LoadResource(module, found))));
    result.style = in.Read<DWORD>();
    in.Read<DWORD>();  // extended style
    const WORD count = in.Read<WORD>();
    result.x = in.Read<short>();
    result.y = in.Read<short>();
    result.cx = in.Read<short>();
    result.cy = in.Read<short>();
    in.NameOrOrdinal();  // menu
    in.NameOrOrdinal();  // class
    result.caption = in.Text();
    if (result.style & DS_SETFONT) {
        result.pointSize = in.Read<WORD>();
        result.font = in.Text();
    }
    for (WORD i = 0; i < count; ++i) {
        in.AlignToDword();
        TemplateItem item;
        item.style = in.Read<DWORD>();
        in.Read<DWORD>();
        item.x = in.Read<short>();
        item.y = in.Read<short>();
        item.cx = in.Read<short>();
        item.cy = in.Read<short>();
        item.id = in.Read<WORD>();
        item.windowClass = in.NameOrOrdinal();
        item.text = in.NameOrOrdinal();
        in.Skip(in.Read<WORD>());
        result.items.push_back(item);
    }
    return result;
}

// What a template item must be: the style bits listed must be set, those
// in `absent` must be clear.
struct ExpectedItem {
    WORD id;
    const char* windowClass;
    const char* text;
    short x, y, cx, cy;
    DWORD style;
    DWORD absent;
};

void ExpectItems(const DialogTemplate& dialog, const std::vector<ExpectedItem>& expected)
{
    ASSERT_EQ(dialog.items.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const TemplateItem& item = dialog.items[i];
        const ExpectedItem& e = expected[i];
        SCOPED_TRACE("item " + std::to_string(i) + ", id " + std::to_string(static_cast<short>(e.id)));
        EXPECT_EQ(item.id, e.id);
        // Class names compare without case, as the system looks them up.
        EXPECT_EQ(lstrcmpiA(item.windowClass.c_str(), e.windowClass), 0) << item.windowClass;
        EXPECT_EQ(item.text, e.text);
        EXPECT_EQ(item.x, e.x);
        EXPECT_EQ(item.y, e.y);
        EXPECT_EQ(item.cx, e.cx);
        EXPECT_EQ(item.cy, e.cy);
        EXPECT_EQ(item.style & e.style, e.style) << std::hex << item.style;
        EXPECT_EQ(item.style & e.absent, 0u) << std::hex << item.style;
        EXPECT_TRUE(item.style & WS_VISIBLE);
    }
}

// Predefined control classes by atom.
constexpr char kButton[] = "#128";
constexpr char kEdit[] = "#129";
constexpr char kStatic[] = "#130";
constexpr char kComboBox[] = "#133";
constexpr WORD kNoId = 0xFFFF;
constexpr DWORD kTypeMask = 0xF;  // the kind bits of buttons and statics

class FrameworkTemplatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        program_ = LoadLibraryExA(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(program_, nullptr);
    }
    void TearDown() override { FreeLibrary(program_); }

    HMODULE program_ = nullptr;
};

TEST_F(FrameworkTemplatesTest, HiddenConfigurationHost)
{
    const DialogTemplate host = ReadDialogTemplate(program_, 3600);
    EXPECT_EQ(host.caption, "Only used to call main dialog - never displayed");
    EXPECT_EQ(host.cx, 186);
    EXPECT_EQ(host.cy, 95);
    EXPECT_FALSE(host.style & WS_VISIBLE);
    EXPECT_TRUE(host.items.empty());
}

TEST_F(FrameworkTemplatesTest, GeneralPage)
{
    const DialogTemplate page = ReadDialogTemplate(program_, 3601);
    EXPECT_EQ(page.caption, "General");
    EXPECT_EQ(page.cx, 237);
    EXPECT_EQ(page.cy, 220);
    EXPECT_EQ(page.pointSize, 8);
    EXPECT_EQ(page.font, "MS Sans Serif");
    EXPECT_TRUE(page.style & WS_CHILD);
    const DWORD list = CBS_DROPDOWNLIST | WS_VSCROLL;
    const DWORD upDown = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS;
    ExpectItems(page, {
        {3638, kStatic,
         "You can display the screen saver immediately, or prevent it from\nappearing at all, by moving the mouse "
         "pointer to a corner on \nthe screen.  Click the corners you want to use.",
         13, 8, 282, 43, SS_LEFT, kTypeMask},
        {3639, kStatic,
         "The system agent must be active in order for you to display \nthe screen saver immediately by moving the "
         "mouse \npointer to a corner on the screen.",
         13, 13, 282, 43, SS_LEFT, kTypeMask},
        {3630, kButton, "Options for dismissing the screen saver", 7, 154, 223, 47, BS_GROUPBOX, 0},
        {3631, kStatic, "&Mouse sensitivity", 13, 169, 58, 12, SS_LEFT, kTypeMask},
        {3632, kComboBox, "", 74, 167, 148, 72, list, CBS_SORT},
        {3633, kStatic, "&Wait", 13, 184, 16, 12, SS_RIGHT, 0},
        {3634, kEdit, "", 32, 184, 25, 12, WS_BORDER, ES_NUMBER},
        {3635, "msctls_updown32", "Generic1", 57, 184, 11, 36, upDown, 0},
        {3636, kComboBox, "", 74, 184, 50, 36, list, CBS_SORT},
        {3637, kStatic, "before requiring a password", 130, 185, 95, 11, SS_LEFT, kTypeMask},
        {3644, kStatic, "Always require password", 13, 184, 282, 11, SS_LEFT, kTypeMask},
        {3640, "ZorvikMonitorClass", "Control corners", 108, 82, 20, 20, WS_CHILD | 0x2, 0x1 | 0xFF0},
        {3641, kButton, "Mute Sound", 11, 202, 65, 15, BS_AUTOCHECKBOX, 0},
        {3643, kButton, "Allow active-configuration", 116, 202, 101, 15, BS_AUTOCHECKBOX, 0},
    });
    // The right-aligned text and the check boxes are exactly of their kind.
    EXPECT_EQ(page.items[5].style & kTypeMask, static_cast<DWORD>(SS_RIGHT));
    EXPECT_EQ(page.items[12].style & kTypeMask, static_cast<DWORD>(BS_AUTOCHECKBOX));
    EXPECT_EQ(page.items[13].style & kTypeMask, static_cast<DWORD>(BS_AUTOCHECKBOX));
}

TEST_F(FrameworkTemplatesTest, AboutBox)
{
    const DialogTemplate about = ReadDialogTemplate(program_, 3602);
    EXPECT_EQ(about.caption, "About Zorvik");
    EXPECT_EQ(about.style, 0x80C820C4u);
    EXPECT_EQ(about.x, 53);
    EXPECT_EQ(about.y, 20);
    EXPECT_EQ(about.cx, 163);
    EXPECT_EQ(about.cy, 112);
    EXPECT_EQ(about.pointSize, 8);
    EXPECT_EQ(about.font, "Helv");
    ASSERT_EQ(about.items.size(), 12u);
    // The icon, the button, the group box and the places of the texts.
    const TemplateItem& icon = about.items[0];
    EXPECT_TRUE(icon.windowClass == kStatic || lstrcmpiA(icon.windowClass.c_str(), "Static") == 0) << icon.windowClass;
    EXPECT_EQ(icon.text, "#199");
    EXPECT_EQ(icon.style & kTypeMask, static_cast<DWORD>(SS_ICON));
    EXPECT_EQ((std::vector<short>{icon.x, icon.y, icon.cx, icon.cy}), (std::vector<short>{11, 4, 21, 20}));
    const TemplateItem& ok = about.items[1];
    EXPECT_EQ(ok.id, IDOK);
    EXPECT_EQ(ok.text, "OK");
    EXPECT_EQ(ok.style & kTypeMask, static_cast<DWORD>(BS_DEFPUSHBUTTON));
    EXPECT_EQ((std::vector<short>{ok.x, ok.y, ok.cx, ok.cy}), (std::vector<short>{59, 94, 40, 14}));
    const TemplateItem& group = about.items[5];
    EXPECT_EQ(group.id, 10);
    EXPECT_EQ(group.text, "Zorvik");
    EXPECT_EQ(group.style & kTypeMask, static_cast<DWORD>(BS_GROUPBOX));
    EXPECT_EQ((std::vector<short>{group.x, group.y, group.cx, group.cy}), (std::vector<short>{3, 28, 157, 61}));
    const short statementWidths[] = {115, 108, 108};
    for (int line = 0; line < 3; ++line) {
        const TemplateItem& text = about.items[2 + line];
        EXPECT_EQ(text.id, kNoId);
        EXPECT_EQ(text.style & kTypeMask, static_cast<DWORD>(SS_LEFT));
        EXPECT_EQ((std::vector<short>{text.x, text.y, text.cx, text.cy}),
                  (std::vector<short>{39, static_cast<short>(2 + 8 * line), statementWidths[line], 8}));
        EXPECT_FALSE(text.text.empty());
    }
    for (int line = 0; line < 6; ++line) {
        const TemplateItem& text = about.items[6 + line];
        EXPECT_EQ(text.id, kNoId);
        EXPECT_EQ(text.style & kTypeMask, static_cast<DWORD>(SS_CENTER));
        EXPECT_EQ((std::vector<short>{text.x, text.y, text.cx, text.cy}),
                  (std::vector<short>{7, static_cast<short>(37 + 8 * line), 148, 8}));
        EXPECT_FALSE(text.text.empty());
    }
}

INT_PTR CALLBACK NothingHandled(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

// The About box's own texts fit their controls in the box's font: none is cut.
TEST_F(FrameworkTemplatesTest, AboutTextsFitTheirControls)
{
    HWND about = CreateDialogParamA(program_, MAKEINTRESOURCEA(3602), nullptr, NothingHandled, 0);
    ASSERT_NE(about, nullptr);
    HDC dc = GetDC(about);
    int texts = 0;
    for (HWND item = GetWindow(about, GW_CHILD); item; item = GetWindow(item, GW_HWNDNEXT)) {
        char className[16] = {};
        GetClassNameA(item, className, sizeof className);
        char text[100] = {};
        GetWindowTextA(item, text, sizeof text);
        const bool icon = (GetWindowLongA(item, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
        if (lstrcmpiA(className, "Static") != 0 || icon)
            continue;
        ++texts;
        const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(about, WM_GETFONT, 0, 0)));
        SIZE extent{};
        GetTextExtentPoint32A(dc, text, lstrlenA(text), &extent);
        SelectObject(dc, previous);
        RECT room{};
        GetClientRect(item, &room);
        EXPECT_LE(extent.cx, room.right) << text;
    }
    ReleaseDC(about, dc);
    DestroyWindow(about);
    EXPECT_EQ(texts, 9);
}

// The framework's icon 199 is 32 x 32.
TEST_F(FrameworkTemplatesTest, FrameworkIcon)
{
    HICON icon = static_cast<HICON>(LoadImageA(program_, MAKEINTRESOURCEA(199), IMAGE_ICON, 0, 0, 0));
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bitmap{};
    GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, 32);
    EXPECT_EQ(bitmap.bmHeight, info.hbmColor ? 32 : 64);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
}

}  // namespace
