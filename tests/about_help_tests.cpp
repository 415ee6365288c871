// The About box (the framework's template and a client's), the version text
// in both modes, and the help lookup. About boxes run for real as modal
// dialogs and are driven from a timer while they are up. Help requests are
// caught where the platform's help engine receives them: WinHelpA hands each
// request to the window of class "MS_WINHELP" as WM_COPYDATA, and a test
// window of that class takes them, so no test ever starts the help viewer.
#include "config/about.h"
#include "config/help.h"
#include "framework/framework_state.h"
#include "framework/owned.h"
#include "framework/zorvik.h"
#include "support/framework_prefs.h"
#include "support/win32_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr DWORD kTestTimeoutMs = 10000;
constexpr int kVersionGroupId = 10;

// client_module.dll, built beside the test program: a client's strings
// (3560 "client.hlp"), About template 2004 and a version resource.
OwnedLibrary LoadClientModule()
{
    return OwnedLibrary(LoadLibraryA((BesideProgram("client_module.dll")).c_str()));
}

// A plain window to own the dialogs.
struct OwnerWindow {
    OwnerWindow() { window = CreateWindowA("STATIC", "owner", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr); }
    ~OwnerWindow() { DestroyWindow(window); }
    OwnerWindow(const OwnerWindow&) = delete;
    OwnerWindow& operator=(const OwnerWindow&) = delete;
    HWND window;
};

// ---------------------------------------------------------------------------
// Modal dialogs driven from a timer.

// What a test saw of a dialog while it was up.
struct DialogSeen {
    bool shown = false;
    std::string caption;
    std::string versionGroup;  // control 10's text, "(none)" without that control
    HWND owner = nullptr;
    bool iconShown = false;    // an icon control of the template holds its icon
};

BOOL CALLBACK FindShownIcon(HWND control, LPARAM shown)
{
    if ((GetWindowLongPtrA(control, GWL_STYLE) & SS_TYPEMASK) != SS_ICON)
        return TRUE;
    if (SendMessageA(control, STM_GETICON, 0, 0))
        *reinterpret_cast<bool*>(shown) = true;
    return TRUE;
}

BOOL CALLBACK FindThreadDialog(HWND window, LPARAM found)
{
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    if (lstrcmpA(className, "#32770") != 0)
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

std::function<void(HWND)> g_whileUp;

void CALLBACK ModalTick(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindThreadDialog, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog || !g_whileUp)
        return;
    KillTimer(nullptr, timer);
    const auto whileUp = std::exchange(g_whileUp, nullptr);
    whileUp(dialog);
}

// Runs `show`, a modal dialog call on this thread; once its dialog is up,
// records what it shows and lets `end` end it. Answers the dialog's result.
INT_PTR RunModal(const std::function<INT_PTR()>& show, DialogSeen& seen, const std::function<void(HWND)>& end)
{
    g_whileUp = [&](HWND dialog) {
        seen.shown = true;
        seen.caption = TitleOf(dialog);
        const HWND group = GetDlgItem(dialog, kVersionGroupId);
        seen.versionGroup = group ? TitleOf(group) : "(none)";
        seen.owner = GetWindow(dialog, GW_OWNER);
        EnumChildWindows(dialog, FindShownIcon, reinterpret_cast<LPARAM>(&seen.iconShown));
        end(dialog);
    };
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, ModalTick);
    const INT_PTR result = show();
    KillTimer(nullptr, timer);
    g_whileUp = nullptr;
    return result;
}

// The ways a user ends an About box.
void PressOk(HWND dialog)
{
    SendMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
}

void PressEscape(HWND dialog)
{
    // The dialog's own message loop turns the key into its Cancel command.
    const HWND target = GetDlgItem(dialog, IDOK) ? GetDlgItem(dialog, IDOK) : dialog;
    PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    PostMessageA(target, WM_KEYUP, VK_ESCAPE, 0xC0010001);
}

void PressCloseBox(HWND dialog)
{
    PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// A dialog template made in memory, for About boxes a client might bring.
class DialogTemplate {
public:
    DialogTemplate(const char* caption, short width, short height)
    {
        DLGTEMPLATE header = {};
        header.style = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
        header.cx = width;
        header.cy = height;
        Append(&header, sizeof header);
        words_.push_back(0);  // no menu
        words_.push_back(0);  // the dialog class
        AppendText(caption);
        words_.push_back(8);
        AppendText("MS Sans Serif");
    }

    DialogTemplate& Control(WORD classAtom, DWORD style, WORD id, const std::string& text, short x, short y, short cx,
                            short cy)
    {
        if (words_.size() % 2)  // items start on a DWORD boundary
            words_.push_back(0);
        DLGITEMTEMPLATE item = {};
        item.style = WS_CHILD | WS_VISIBLE | style;
        item.x = x;
        item.y = y;
        item.cx = cx;
        item.cy = cy;
        item.id = id;
        Append(&item, sizeof item);
        words_.push_back(0xFFFF);
        words_.push_back(classAtom);
        AppendText(text.c_str());
        words_.push_back(0);  // no creation data
        ++reinterpret_cast<DLGTEMPLATE*>(words_.data())->cdit;
        return *this;
    }

    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    void Append(const void* data, size_t size)
    {
        const size_t at = words_.size();
        words_.resize(at + size / sizeof(WORD));
        std::memcpy(words_.data() + at, data, size);
    }
    void AppendText(const char* text)
    {
        for (; *text; ++text)
            words_.push_back(static_cast<unsigned char>(*text));
        words_.push_back(0);
    }

    std::vector<WORD> words_;
};

constexpr WORD kButtonAtom = 0x0080;
constexpr WORD kStaticAtom = 0x0082;

// ---------------------------------------------------------------------------
// About box

TEST(AboutBoxTest, FrameworkBoxShowsTheVersionInItsGroupAndOkEndsItWith1)
{
    Watchdog watchdog(kTestTimeoutMs);
    OwnerWindow owner;
    DialogSeen seen;
    EXPECT_EQ(RunModal([&] { return MainShowAbout(owner.window); }, seen, PressOk), IDOK);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.caption, "About Zorvik");
    EXPECT_EQ(seen.versionGroup, "Zorvik v1.5s");
    EXPECT_EQ(seen.owner, owner.window);
    EXPECT_TRUE(seen.iconShown);  // the framework's icon 199, even as the first thing the program shows
}

// Escape and the close box both come to the dialog as its Cancel command;
// commands of other controls leave the box up.
TEST(AboutBoxTest, EscapeAndTheCloseBoxEndItWith2AndOtherCommandsDoNothing)
{
    Watchdog watchdog(kTestTimeoutMs);
    OwnerWindow owner;
    const struct {
        const char* how;
        void (*end)(HWND);
    } cases[] = {
        {"Escape", PressEscape},
        {"close box", PressCloseBox},
    };
    for (const auto& c : cases) {
        DialogSeen seen;
        const INT_PTR result = RunModal([&] { return MainShowAbout(owner.window); }, seen, [&](HWND dialog) {
            // Neither the group box's id nor IDABORT's ends the box: the
            // result is still that of the key or close box that follows.
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kVersionGroupId, BN_CLICKED), 0);
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDABORT, BN_CLICKED), 0);
            c.end(dialog);
        });
        EXPECT_TRUE(seen.shown) << c.how;
        EXPECT_EQ(result, IDCANCEL) << c.how;
    }
}

TEST(AboutBoxTest, ClientTemplateIsShownOnlyWhenTheClientAsksForIt)
{
    Watchdog watchdog(kTestTimeoutMs);
    const OwnedLibrary client = LoadClientModule();
    ASSERT_TRUE(client);
    Framework().clientInstance = client.Get();
    OwnerWindow owner;

    DialogSeen framework;
    EXPECT_EQ(RunModal([&] { return MainShowAbout(owner.window); }, framework, PressOk), IDOK);
    EXPECT_EQ(framework.caption, "About Zorvik");

    UseClientAbout = 1;
    DialogSeen own;
    EXPECT_EQ(RunModal([&] { return MainShowAbout(owner.window); }, own, PressOk), IDOK);
    ASSERT_TRUE(own.shown);
    EXPECT_EQ(own.caption, "About the client");
    EXPECT_EQ(own.versionGroup, "Client v1.5s");
    EXPECT_EQ(own.owner, owner.window);

    DialogSeen closed;
    EXPECT_EQ(RunModal([&] { return MainShowAbout(owner.window); }, closed, PressCloseBox), IDCANCEL);
    EXPECT_EQ(closed.caption, "About the client");
}

// A client box without control 10 shows no version anywhere; the text of
// control 10 is read up to 99 characters before the version is appended.
TEST(AboutBoxTest, VersionGoesOnlyIntoControl10AndItsTextIsReadUpTo99Characters)
{
    Watchdog watchdog(kTestTimeoutMs);
    OwnerWindow owner;

    DialogTemplate plain("Plain about", 160, 80);
    plain.Control(kButtonAtom, BS_GROUPBOX, 11, "Client", 5, 5, 150, 40)
        .Control(kStaticAtom, SS_LEFT, 12, "Zorvik", 10, 15, 100, 8)
        .Control(kButtonAtom, BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, "OK", 55, 55, 50, 14);
    std::vector<std::string> texts;
    DialogSeen seen;
    const INT_PTR plainResult = RunModal(
        [&] { return DialogBoxIndirectParamA(GetModuleHandleA(nullptr), plain.Get(), owner.window, AboutDlgProc, 0); },
        seen, [&](HWND dialog) {
            for (int id : {11, 12, IDOK})
                texts.push_back(TitleOf(GetDlgItem(dialog, id)));
            PressEscape(dialog);
        });
    EXPECT_EQ(plainResult, IDCANCEL);
    EXPECT_EQ(seen.caption, "Plain about");
    EXPECT_EQ(seen.versionGroup, "(none)");
    EXPECT_EQ(texts, (std::vector<std::string>{"Client", "Zorvik", "OK"}));

    const std::string longText(120, 'x');
    DialogTemplate wordy("Wordy about", 160, 80);
    wordy.Control(kButtonAtom, BS_GROUPBOX, kVersionGroupId, longText, 5, 5, 150, 40)
        .Control(kButtonAtom, BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, "OK", 55, 55, 50, 14);
    DialogSeen wordySeen;
    const auto showWordy = [&] {
        return DialogBoxIndirectParamA(GetModuleHandleA(nullptr), wordy.Get(), owner.window, AboutDlgProc, 0);
    };
    EXPECT_EQ(RunModal(showWordy, wordySeen, PressOk), IDOK);
    EXPECT_EQ(wordySeen.versionGroup, longText.substr(0, 99) + " v1.5s");
}

// In DLL mode the version comes from the resource module's version
// resource: a module without one leaves the group box as it is.
TEST(AboutBoxTest, InDllModeTheGroupShowsTheModulesFileVersionOrStaysAsItIs)
{
    Watchdog watchdog(kTestTimeoutMs);
    const OwnedLibrary client = LoadClientModule();
    ASSERT_TRUE(client);
    OwnerWindow owner;
    FrameworkState& framework = Framework();
    framework.dllMode = true;

    framework.resourceInstance = GetModuleHandleA(nullptr);  // the framework's templates, no version resource
    DialogSeen unversioned;
    EXPECT_EQ(RunModal([&] { return MainShowAbout(owner.window); }, unversioned, PressOk), IDOK);
    EXPECT_EQ(unversioned.versionGroup, "Zorvik");

    framework.resourceInstance = client.Get();
    framework.clientInstance = client.Get();
    UseClientAbout = 1;
    DialogSeen versioned;
    EXPECT_EQ(RunModal([&] { return MainShowAbout(owner.window); }, versioned, PressOk), IDOK);
    EXPECT_EQ(versioned.versionGroup, "Client v2.7 (client build)");
}

// A dialog procedure answers TRUE only for what it handles: the dialog
// manager does its default work for every FALSE.
TEST(AboutBoxTest, DialogProcedureAnswersTrueOnlyForItsOwnMessages)
{
    OwnerWindow owner;
    const HWND dialog =
        CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(3602), owner.window, AboutDlgProc, 0);
    ASSERT_NE(dialog, nullptr);
    const struct {
        UINT message;
        WPARAM wParam;
        INT_PTR answer;
    } cases[] = {
        {WM_COMMAND, MAKEWPARAM(kVersionGroupId, BN_CLICKED), FALSE},
        {WM_COMMAND, MAKEWPARAM(IDABORT, BN_CLICKED), FALSE},
        {WM_COMMAND, MAKEWPARAM(IDHELP, 0), FALSE},
        {WM_CLOSE, 0, FALSE},
        {WM_CTLCOLORDLG, 0, FALSE},
        {WM_HELP, 0, FALSE},
        {WM_TIMER, 1, FALSE},
        {WM_COMMAND, MAKEWPARAM(IDOK, 1), TRUE},  // from an accelerator
        {WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), TRUE},
        {WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), TRUE},
        {WM_INITDIALOG, 0, TRUE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AboutDlgProc(dialog, c.message, c.wParam, 0), c.answer)
            << "message 0x" << std::hex << c.message << " wParam 0x" << c.wParam;
    DestroyWindow(dialog);
}

// ---------------------------------------------------------------------------
// Version text

// A buffer with guard bytes around it, so that a write before or after the
// room a call was given shows.
struct GuardedBuffer {
    static constexpr int kGuard = 8;
    char bytes[64];
    GuardedBuffer() { std::memset(bytes, '#', sizeof bytes); }
    char* Room() { return bytes + kGuard; }
    // The text written, or "(untouched)" when the room still holds its fill.
    std::string Text() const { return bytes[kGuard] == '#' ? "(untouched)" : std::string(bytes + kGuard); }
    // True when nothing was written outside the first `room` bytes.
    bool KeptOutside(int room) const
    {
        for (int i = 0; i < static_cast<int>(sizeof bytes); ++i) {
            const bool inside = i >= kGuard && i < kGuard + std::max(room, 0);
            if (!inside && bytes[i] != '#')
                return false;
        }
        return true;
    }
};

struct VersionCase {
    int maxLength;
    const char* text;
    int result;
};

void ExpectVersionCases(const std::vector<VersionCase>& cases)
{
    for (const VersionCase& c : cases) {
        GuardedBuffer buffer;
        EXPECT_EQ(GetVersionText(buffer.Room(), c.maxLength), c.result) << "maxLength " << c.maxLength;
        EXPECT_EQ(buffer.Text(), c.text) << "maxLength " << c.maxLength;
        EXPECT_TRUE(buffer.KeptOutside(c.maxLength)) << "maxLength " << c.maxLength;
    }
}

TEST(VersionTextTest, LinkedIntoAProgramItIs15sCutToTheRoomGiven)
{
    ExpectVersionCases({
        {49, "1.5s", 4},
        {5, "1.5s", 4},
        {4, "1.5", 3},
        {3, "1.", 2},
        {1, "", 0},
        {0, "(untouched)", 0},
        {-1, "(untouched)", 0},
    });
    EXPECT_EQ(GetVersionText(nullptr, 0), 4);
    EXPECT_EQ(GetVersionText(nullptr, 49), 4);
    EXPECT_TRUE(Framework().frameworkStarted);  // the version text starts the framework first
}

TEST(VersionTextTest, InDllModeItIsTheFileVersionOfTheResourceModule)
{
    const OwnedLibrary client = LoadClientModule();
    ASSERT_TRUE(client);
    FrameworkState& framework = Framework();
    framework.dllMode = true;
    framework.resourceInstance = client.Get();

    const std::string version = "2.7 (client build)";  // in the block of its own translation, en-GB Unicode
    ExpectVersionCases({
        {49, version.c_str(), static_cast<int>(version.size())},
        {19, version.c_str(), 18},
        {18, "2.7 (client build", 17},
        {3, "2.", 2},
        {1, "", 0},
        {0, "(untouched)", 0},
    });
    EXPECT_EQ(GetVersionText(nullptr, 0), static_cast<int>(version.size()) + 1);
    EXPECT_FALSE(framework.frameworkStarted);  // nothing starts the framework in DLL mode but its entry
}

TEST(VersionTextTest, InDllModeAModuleWithoutVersionResourceHasNoVersion)
{
    FrameworkState& framework = Framework();
    framework.dllMode = true;
    framework.resourceInstance = GetModuleHandleA(nullptr);
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    DWORD unused = 0;
    ASSERT_EQ(GetFileVersionInfoSizeA(path, &unused), 0u) << "the test program must carry no version resource";

    ExpectVersionCases({{49, "(untouched)", 0}, {3, "(untouched)", 0}});
    EXPECT_EQ(GetVersionText(nullptr, 0), 0);
}

// ---------------------------------------------------------------------------
// Help

// A help request as the help engine receives it: WinHelpA's record (16-bit
// size and command, the data, a reserved word, offsets of the file name and
// of copied data) after WM_COPYDATA with the engine's marker.
#pragma pack(push, 1)
struct HelpEngineRecord {
    WORD size;
    WORD command;
    LONG data;
    LONG reserved;
    WORD fileNameOffset;
    WORD dataOffset;
};
#pragma pack(pop)
constexpr ULONG_PTR kHelpEngineMarker = 0xA1DE505;

struct HelpRequest {
    HWND window = nullptr;
    UINT command = 0;
    std::string file;
    std::vector<DWORD> table;  // the control and context pairs up to the closing zeros, and those
};

// Stands in for the help viewer: the window the platform's WinHelpA looks
// for first. Every request of a test reaches it instead of the viewer.
class HelpEngineStandIn {
public:
    HelpEngineStandIn()
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = Proc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "MS_WINHELP";
        RegisterClassA(&windowClass);
        window_ = CreateWindowA("MS_WINHELP", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, windowClass.hInstance,
                                nullptr);
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~HelpEngineStandIn()
    {
        DestroyWindow(window_);
        UnregisterClassA("MS_WINHELP", GetModuleHandleA(nullptr));
    }
    HelpEngineStandIn(const HelpEngineStandIn&) = delete;
    HelpEngineStandIn& operator=(const HelpEngineStandIn&) = delete;

    // True when WinHelpA will find this window and no other.
    bool Answers() const { return window_ && FindWindowA("MS_WINHELP", nullptr) == window_; }
    const std::vector<HelpRequest>& Requests() const { return requests_; }
    void Clear() { requests_.clear(); }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<HelpEngineStandIn*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (message != WM_COPYDATA || !self)
            return DefWindowProcA(window, message, wParam, lParam);
        self->Receive(reinterpret_cast<HWND>(wParam), *reinterpret_cast<const COPYDATASTRUCT*>(lParam));
        return TRUE;
    }

    void Receive(HWND sender, const COPYDATASTRUCT& data)
    {
        HelpRequest request;
        request.window = sender;
        if (data.dwData != kHelpEngineMarker || data.cbData < sizeof(HelpEngineRecord)) {
            request.file = "(not a help request)";
            requests_.push_back(request);
            return;
        }
        const auto* bytes = static_cast<const char*>(data.lpData);
        HelpEngineRecord record;
        std::memcpy(&record, bytes, sizeof record);
        request.command = record.command;
        if (record.fileNameOffset)
            request.file.assign(bytes + record.fileNameOffset, strnlen(bytes + record.fileNameOffset,
                                                                         data.cbData - record.fileNameOffset));
        request.table = TableAt(static_cast<ULONG>(record.data));
        requests_.push_back(request);
    }

    // The table travels as its address in the record's 32-bit data word.
    // The request is sent on this thread while the caller's table lives on
    // this thread's stack, above this frame: read it only from there.
    static std::vector<DWORD> TableAt(ULONG_PTR address)
    {
        ULONG_PTR stackLow = 0;
        ULONG_PTR high = 0;
        GetCurrentThreadStackLimits(&stackLow, &high);
        const char here = 0;
        const auto low = reinterpret_cast<ULONG_PTR>(&here);
        std::vector<DWORD> table;
        if (address <= low || address % sizeof(DWORD) != 0)
            return table;
        for (const auto* pair = reinterpret_cast<const DWORD*>(address);
             reinterpret_cast<ULONG_PTR>(pair + 2) <= high && table.size() < 16; pair += 2) {
            table.insert(table.end(), pair, pair + 2);
            if (pair[0] == 0 && pair[1] == 0)
                break;
        }
        return table;
    }

    HWND window_ = nullptr;
    std::vector<HelpRequest> requests_;
};

// A file that exists for the life of a test, beside the test program.
class FileBesideProgram {
public:
    explicit FileBesideProgram(const char* name) : path_(BesideProgram(name))
    {
        const HANDLE file = CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        created_ = file != INVALID_HANDLE_VALUE;
        if (created_)
            CloseHandle(file);
    }
    ~FileBesideProgram() { DeleteFileA(path_.c_str()); }
    FileBesideProgram(const FileBesideProgram&) = delete;
    FileBesideProgram& operator=(const FileBesideProgram&) = delete;
    bool Created() const { return created_; }

private:
    std::string path_;
    bool created_ = false;
};

bool FileCanBeFound(const char* name)
{
    char found[MAX_PATH];
    return SearchPathA(nullptr, name, nullptr, MAX_PATH, found, nullptr) != 0;
}

constexpr DWORD kActiveConfigContext = 3106;  // only in the framework's (or the client's) help file
constexpr DWORD kCornersContext = 3100;
constexpr int kControlId = 4321;

class HelpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A help file a crashed run left behind would change every answer.
        for (const char* name : {"zorvik.hlp", "client.hlp", "Plus!.HLP"})
            DeleteFileA((BesideProgram(name)).c_str());
        for (const char* name : {"zorvik.hlp", "client.hlp", "Plus!.HLP"})
            ASSERT_FALSE(FileCanBeFound(name)) << name;
        // Without the stand-in, WinHelpA would start the real viewer.
        ASSERT_TRUE(engine_.Answers());
        parent_ = CreateWindowA("STATIC", "dialog", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
        control_ = CreateWindowA("BUTTON", "control", WS_CHILD | WS_VISIBLE, 5, 5, 50, 20, parent_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kControlId)), nullptr, nullptr);
        ASSERT_NE(control_, nullptr);
    }
    void TearDown() override { DestroyWindow(parent_); }

    // The file name the help engine was handed for `context`, "(nothing)"
    // when no request came.
    std::string FileFor(DWORD context)
    {
        engine_.Clear();
        ScrHelp(control_, HELP_CONTEXTPOPUP, context);
        if (engine_.Requests().empty())
            return "(nothing)";
        EXPECT_EQ(engine_.Requests().size(), 1u);
        return engine_.Requests().back().file;
    }

    HelpEngineStandIn engine_;
    HWND parent_ = nullptr;
    HWND control_ = nullptr;
};

// Help is asked for only of a file that is there, by its full path: a
// request for a missing file would only start a viewer that says so (Wine
// starts it by its bare name, from wherever the program was started).
TEST_F(HelpTest, FrameworkFileServesItsOwnTopicAndOtherTopicsFallBackToTheSystemsFile)
{
    EXPECT_EQ(FileFor(kActiveConfigContext), "(nothing)");
    EXPECT_EQ(FileFor(kCornersContext), "(nothing)");

    const FileBesideProgram system("Plus!.HLP");
    ASSERT_TRUE(system.Created());
    EXPECT_EQ(FileFor(kCornersContext), BesideProgram("Plus!.HLP"));
    EXPECT_EQ(FileFor(kActiveConfigContext), "(nothing)") << "its topic lives only in the framework's file";

    const FileBesideProgram file("zorvik.hlp");
    ASSERT_TRUE(file.Created());
    EXPECT_EQ(FileFor(kCornersContext), BesideProgram("zorvik.hlp"));
    EXPECT_EQ(FileFor(kActiveConfigContext), BesideProgram("zorvik.hlp"));
}

// The client's help file (its string 3560) takes the framework's place for
// every topic, under the same rule.
TEST_F(HelpTest, ClientFileWinsWhenItIsThere)
{
    const OwnedLibrary client = LoadClientModule();
    ASSERT_TRUE(client);
    Framework().clientInstance = client.Get();
    // The framework's file is there but not consulted once the client names one.
    const FileBesideProgram frameworkFile("zorvik.hlp");
    ASSERT_TRUE(frameworkFile.Created());
    const FileBesideProgram system("Plus!.HLP");
    ASSERT_TRUE(system.Created());

    EXPECT_EQ(FileFor(kActiveConfigContext), "(nothing)");
    EXPECT_EQ(FileFor(kCornersContext), BesideProgram("Plus!.HLP"));

    const FileBesideProgram clientFile("client.hlp");
    ASSERT_TRUE(clientFile.Created());
    EXPECT_EQ(FileFor(kActiveConfigContext), BesideProgram("client.hlp"));
    EXPECT_EQ(FileFor(kCornersContext), BesideProgram("client.hlp"));
    EXPECT_EQ(FileFor(3101), BesideProgram("client.hlp"));
}

TEST_F(HelpTest, WithoutAnyHelpFileNameNothingIsRequested)
{
    // A module without a string table stands for the client and the framework.
    const HINSTANCE bare = GetModuleHandleA("kernel32.dll");
    char text[100];
    ASSERT_EQ(LoadStringA(bare, 3560, text, sizeof text), 0);
    ASSERT_EQ(LoadStringA(bare, 3533, text, sizeof text), 0);
    Framework().resourceInstance = bare;
    Framework().clientInstance = bare;

    EXPECT_EQ(FileFor(kActiveConfigContext), "(nothing)");
    EXPECT_EQ(FileFor(kCornersContext), "(nothing)");
}

// The engine gets the control as the window asking, the command unchanged
// and a table of one pair, the control's id and the context, ended by zeros.
TEST_F(HelpTest, RequestCarriesTheControlTheCommandAndTheControlContextTable)
{
    const FileBesideProgram system("Plus!.HLP");
    ASSERT_TRUE(system.Created());
    const UINT commands[] = {HELP_CONTEXTPOPUP, HELP_CONTEXT, HELP_FINDER, HELP_FORCEFILE};
    for (UINT command : commands) {
        engine_.Clear();
        ScrHelp(control_, command, 3102);
        ASSERT_EQ(engine_.Requests().size(), 1u) << "command " << command;
        const HelpRequest& request = engine_.Requests()[0];
        EXPECT_EQ(request.window, control_);
        EXPECT_EQ(request.command, command);
        EXPECT_EQ(request.file, BesideProgram("Plus!.HLP"));
        EXPECT_EQ(request.table, (std::vector<DWORD>{kControlId, 3102, 0, 0})) << "command " << command;
    }
}

TEST_F(HelpTest, DebugModeLogsTheCall)
{
    const FileBesideProgram system("Plus!.HLP");
    ASSERT_TRUE(system.Created());
    ChangePrefs([](SaverPrefs& prefs) { prefs.debug = TRUE; });
    DebugOutputCapture output;
    ScrHelp(control_, HELP_CONTEXTPOPUP, kCornersContext);
    EXPECT_EQ(output.Texts(), std::vector<std::string>{"Zorvik: calling ScrHelp"});
    EXPECT_EQ(engine_.Requests().size(), 1u);
}

}  // namespace
