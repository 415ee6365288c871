// Another program on the same desktop against the preview host: each row is
// one move a neighbour can make (forged commands, timer messages that carry
// an address, the task list, a window put into the preview area, a
// squatted single-instance name, crafted saver files), and the host must
// neither act on it nor end, nor end anyone else's process.
#include "host_bed.h"

#include "support/fake_saver.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace host_bed;
using testbed::kDialogClass;
using testbed::kExitCapMs;
using testbed::kHostClass;
using testbed::kStaysMs;

// The host's limit for a preview told to close, and its slack beyond it.
constexpr DWORD kPreviewEndLimitMs = 3000;
constexpr DWORD kClosingSlackMs = 2000;

// A function every program of this architecture has at the same address:
// a timer message carrying it would make the receiver end itself.
LPARAM ExitProcessAddress()
{
    return reinterpret_cast<LPARAM>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "ExitProcess"));
}

bool Answers(HWND window)
{
    DWORD_PTR answer = 0;
    return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer) != 0;
}

// Another program sets the check box and the minutes and sends, posts and
// clicks Apply: nothing is written. What the user then does is what counts.
TEST_F(HostTest, ForgedApplyIsIgnored)
{
    Lay({{kPlainFake, "plain.scr"}});
    Choose("plain.scr");
    std::unique_ptr<TestProgram> process;
    HWND host = StartHost(process);
    ASSERT_NE(host, nullptr);
    HWND apply = GetDlgItem(host, kApplyButton);
    HWND check = GetDlgItem(host, kSecureCheck);
    SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(GetDlgItem(host, kMinutesEdit), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("9999"));
    const WPARAM click = MAKEWPARAM(kApplyButton, BN_CLICKED);
    SendMessageA(host, WM_COMMAND, click, reinterpret_cast<LPARAM>(apply));
    PostMessageA(host, WM_COMMAND, click, reinterpret_cast<LPARAM>(apply));
    PostMessageA(host, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(host, IDOK)));
    SendMessageA(apply, BM_CLICK, 0, 0);
    PostMessageA(apply, BM_CLICK, 0, 0);
    SendMessageA(host, WM_NULL, 0, 0);
    EXPECT_EQ(ReadStored("ScreenSaverIsSecure").type, static_cast<DWORD>(REG_NONE));
    EXPECT_EQ(ReadStored("ScreenSaveTimeOut").type, static_cast<DWORD>(REG_NONE));
    EXPECT_TRUE(process->Running()) << "a forged OK closed the host";

    // The user's own click on the check box and on Apply: the posted
    // forgeries before them in the queue are past by then.
    ASSERT_TRUE(ClickOn(check));
    EXPECT_EQ(WaitFor([&] { return IsWindowEnabled(apply) != FALSE; }), true);
    ASSERT_TRUE(ClickOn(apply));
    EXPECT_EQ(WaitFor([&] { return ReadStored("ScreenSaverIsSecure") == StoredValue{REG_SZ, "1"}; }), true);
    EXPECT_EQ(ReadStored("ScreenSaveTimeOut"), (StoredValue{REG_SZ, "900"})) << "the forged minutes were applied";
    EXPECT_TRUE(process->Running());
}

// Posted timer messages that carry an address (that of ExitProcess, which
// the dispatch would call) are dropped at every window and at the thread,
// in the window's own loop and in a message box's; the host keeps running.
TEST_F(HostTest, TimerWithAnAddressIsDropped)
{
    Lay({{kPlainFake, "plain.scr"}});
    Choose("plain.scr");
    std::unique_ptr<TestProgram> process;
    HWND host = StartHost(process);
    ASSERT_NE(host, nullptr);
    const LPARAM address = ExitProcessAddress();
    const DWORD thread = GetWindowThreadProcessId(host, nullptr);
    constexpr UINT kSystemTimer = 0x0118;
    for (HWND window : {host, AreaOf(host), GetDlgItem(host, kSaverList), GetDlgItem(host, IDOK)}) {
        PostMessageA(window, WM_TIMER, 1, address);
        PostMessageA(window, kSystemTimer, 1, address);
    }
    PostThreadMessageA(thread, WM_TIMER, 9, address);
    EXPECT_TRUE(Answers(host));
    // A message box runs its own loop: the question before closing.
    ASSERT_TRUE(TypeMinutes(host, "8"));
    PostMessageA(host, WM_CLOSE, 0, 0);
    HWND box = WaitFor([&] { return FindProcessWindow(process->Id(), kDialogClass, "Tevrin", true); });
    ASSERT_NE(box, nullptr);
    PostMessageA(box, WM_TIMER, 1, address);
    PostThreadMessageA(thread, WM_TIMER, 9, address);
    EXPECT_TRUE(Answers(box));
    SetForegroundWindow(box);
    ASSERT_EQ(WaitFor([&] { return GetForegroundWindow() == box; }), true);
    Press(VK_ESCAPE);
    EXPECT_EQ(WaitFor([&] { return FindProcessWindow(process->Id(), kDialogClass, "Tevrin", true) == nullptr; }), true);
    EXPECT_TRUE(Answers(host));
    EXPECT_TRUE(process->Running());
    ASSERT_TRUE(TypeMinutes(host, "15"));
}

// --- The task list ------------------------------------------------------------------

struct TaskListCase {
    const char* what;
    bool posted;         // posted, else sent
    bool besideTheHost;  // the planted program beside tevrin.exe, else only where the host was started
};

void PrintTo(const TaskListCase& c, std::ostream* out)
{
    *out << c.what;
}

class HostTaskListTest : public HostTest, public testing::WithParamInterface<TaskListCase> {};

// The system's default answer to the task-list command starts "taskman.exe"
// by its bare name. Posted to any window of the host, the queue drops it;
// sent (which no filter sees), the search finds nothing, since the host
// works in the system folder and not where it was started. A copy of the
// fake saver stands for the planted program: it writes a line when it runs.
TEST_P(HostTaskListTest, StartsNothing)
{
    const TaskListCase& c = GetParam();
    ScratchFolder started("tevrin_started");
    ASSERT_TRUE(started.Made());
    Lay({{kPlainFake, "plain.scr"}});
    ASSERT_TRUE(started.Copy(kPlainFake, "taskman.exe"));
    if (c.besideTheHost) {
        ASSERT_TRUE(folder_.Copy(kPlainFake, "taskman.exe"));
    }
    TestProgram process(folder_ / "tevrin.exe", "", started.Path());
    ASSERT_TRUE(process.Started());
    HWND host = WaitFor(HostWindow);
    ASSERT_NE(host, nullptr);

    const WPARAM taskList = SC_TASKLIST;
    for (HWND window : {host, AreaOf(host), GetDlgItem(host, kSaverList), GetDlgItem(host, IDOK)}) {
        if (c.posted) {
            PostMessageA(window, WM_SYSCOMMAND, taskList, 0);
        } else {
            DWORD_PTR answer = 0;
            SendMessageTimeoutA(window, WM_SYSCOMMAND, taskList, 0, SMTO_ABORTIFHUNG, 5000, &answer);
        }
    }
    EXPECT_TRUE(Answers(host));
    const auto ran = [&] {
        return !fake_saver::CommandLines(started / "taskman.log").empty() ||
               !fake_saver::CommandLines(folder_ / "taskman.log").empty() || !ProcessesNamed("taskman.exe").empty();
    };
    EXPECT_FALSE(PumpMessagesUntil(ran, kStaysMs)) << "a planted taskman.exe ran";
    EXPECT_TRUE(process.Running());
}

const TaskListCase kTaskListCases[] = {
    {"posted", true, true},
    {"sent", false, false},
};
INSTANTIATE_TEST_SUITE_P(Moves, HostTaskListTest, testing::ValuesIn(kTaskListCases),
                         [](const testing::TestParamInfo<TaskListCase>& info) { return std::string(info.param.what); });

// --- A window put into the area ----------------------------------------------------------

// A window of a program the host never started (here a preview that ignores
// its close, as a full-screen saver asks for its password instead), put
// into the area from outside: the host takes it for a preview, tells it to
// close when another saver comes, and never ends its process by force.
TEST_F(HostTest, ForeignWindowInTheAreaIsNeverEndedByForce)
{
    Lay({{kPlainFake, "plain.scr"}, {kPlainFake, "stubborn.scr"}});
    std::unique_ptr<TestProgram> process;
    HWND host = StartHost(process);
    ASSERT_NE(host, nullptr);
    HWND area = AreaOf(host);
    TestWindow home;
    TestProgram victim(folder_ / "stubborn.scr", "/p " + Number(home.Get()), folder_.Path());
    ASSERT_TRUE(victim.Started());
    HWND window = WaitFor([&] { return FakePreviewIn(home.Get()); });
    ASSERT_NE(window, nullptr);

    // The neighbour's move: the window into the area, then any file handed over.
    SetParent(window, area);
    ASSERT_EQ(GetParent(window), area);
    EXPECT_EQ(WaitFor([&] { return SelectedName(host) == "stubborn"; }), true) << SelectedName(host);
    const std::string path = folder_ / "plain.scr";
    COPYDATASTRUCT record = {0x54765246, static_cast<DWORD>(path.size()), const_cast<char*>(path.data())};
    DWORD_PTR answer = 0;
    ASSERT_NE(SendMessageTimeoutA(host, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record), SMTO_ABORTIFHUNG, 5000,
                                  &answer),
              0);
    EXPECT_EQ(WaitFor([&] { return FakePreviewIn(area) != nullptr && SelectedName(host) == "plain"; }), true);
    // Past the limit after which the host ends its own previews, and its slack.
    EXPECT_FALSE(PumpMessagesUntil([&] { return !victim.Running(); }, kPreviewEndLimitMs + kClosingSlackMs))
        << "the host ended a process it did not start";
    EXPECT_TRUE(process->Running());
}

// --- The one host of the session ---------------------------------------------------

// A window of the host's class that does not answer the host's question.
class SquattingWindow {
public:
    SquattingWindow()
    {
        WNDCLASSA squat = {};
        squat.lpfnWndProc = DefWindowProcA;
        squat.hInstance = GetModuleHandleA(nullptr);
        squat.lpszClassName = kHostClass;
        RegisterClassA(&squat);
        window_ = CreateWindowExA(0, kHostClass, "squat", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    }
    ~SquattingWindow()
    {
        if (window_)
            DestroyWindow(window_);
        UnregisterClassA(kHostClass, GetModuleHandleA(nullptr));
    }
    SquattingWindow(const SquattingWindow&) = delete;
    SquattingWindow& operator=(const SquattingWindow&) = delete;
    HWND Get() const { return window_; }

private:
    HWND window_ = nullptr;
};

// Another program that takes the host's names first (a mutex of the name
// the host once used, a window of its class that does not answer) does not
// stop the host from starting; a second start still finds the first host.
TEST_F(HostTest, SquattedNamesDoNotStopAStart)
{
    Lay({});
    const HANDLE mutex = CreateMutexA(nullptr, TRUE, "Local\\TevrinPreviewHost");
    ASSERT_NE(mutex, nullptr);
    SquattingWindow squat;
    ASSERT_NE(squat.Get(), nullptr);

    TestProgram first(folder_ / "tevrin.exe", "", folder_.Path());
    ASSERT_TRUE(first.Started());
    HWND host = WaitFor([&] { return FindProcessWindow(first.Id(), kHostClass, nullptr, true); });
    EXPECT_NE(host, nullptr) << "the host did not start";
    TestProgram second(folder_ / "tevrin.exe", "", folder_.Path());
    EXPECT_EQ(second.WaitForExit(), std::optional<DWORD>(0)) << "the second start did not give way";
    EXPECT_TRUE(first.Running());
    CloseHandle(mutex);
}

// --- Crafted saver files ---------------------------------------------------------------

std::uint32_t U32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}
std::uint16_t U16(const std::string& bytes, std::size_t at)
{
    std::uint16_t value = 0;
    std::memcpy(&value, bytes.data() + at, 2);
    return value;
}

// The file offset of the resource root directory, or 0.
std::size_t ResourceRoot(const std::string& image)
{
    const std::size_t header = U32(image, 0x3C);
    const std::size_t optional = header + 24;
    const std::size_t directories = U16(image, optional) == 0x20B ? 112 : 96;
    const std::uint32_t rva = U32(image, optional + directories + 2 * 8);  // the resource directory
    const std::size_t sections = optional + U16(image, header + 20);
    for (unsigned i = 0; i < U16(image, header + 6); ++i) {
        const std::size_t section = sections + 40 * i;
        const std::uint32_t address = U32(image, section + 12);
        if (rva >= address && rva - address < U32(image, section + 16))
            return U32(image, section + 20) + (rva - address);
    }
    return 0;
}

// The file offset of the entry with that id in the directory at `directory`
// (a file offset), or 0.
std::size_t EntryWithId(const std::string& image, std::size_t directory, std::uint16_t id)
{
    const unsigned named = U16(image, directory + 12);
    const unsigned ids = U16(image, directory + 14);
    for (unsigned i = named; i < named + ids; ++i) {
        const std::size_t entry = directory + 16 + 8 * i;
        if (U32(image, entry) == id)
            return entry;
    }
    return 0;
}

// The named fake with the data entry of its string block 1 pointing far
// outside the file: the system finds the resource, but cannot load it.
std::string EntryOutsideTheFile()
{
    std::string image = ReadFileText(kNamedFake);
    const std::size_t root = ResourceRoot(image);
    if (!root)
        return {};
    const std::size_t strings = EntryWithId(image, root, 6);  // RT_STRING
    if (!strings)
        return {};
    const std::size_t blocks = root + (U32(image, strings + 4) & 0x7FFFFFFF);
    const std::size_t block = EntryWithId(image, blocks, 1);
    if (!block)
        return {};
    const std::size_t languages = root + (U32(image, block + 4) & 0x7FFFFFFF);
    const std::size_t leaf = languages + 16 + 4;  // the first language's data entry
    const std::uint32_t outside = 0x7FFFFF00;
    std::memcpy(image.data() + leaf, &outside, 4);
    return image;
}

// The named fake with its string 1 claiming 0xFFFF characters.
std::string StringPastItsBlock()
{
    std::string image = ReadFileText(kNamedFake);
    // String 1 of the first block: its length, then its UTF-16 units.
    std::string wide;
    for (char c : std::string(kNamedFakeName)) {
        wide += c;
        wide += '\0';
    }
    const std::string counted = std::string(1, static_cast<char>(wide.size() / 2)) + '\0' + wide;
    const std::size_t at = image.find(counted);
    if (at == std::string::npos)
        return {};
    image[at] = '\xFF';
    image[at + 1] = '\xFF';
    return image;
}

struct CraftedCase {
    const char* what;
    std::string (*craft)();
};

// A crafted saver, beside the host and the stored choice, is listed by its
// file title; the host runs.
TEST_F(HostTest, CraftedSaverFilesAreReadSafely)
{
    const CraftedCase cases[] = {
        {"string past its block", StringPastItsBlock},
        {"resource entry outside the file", EntryOutsideTheFile},
    };
    for (const CraftedCase& c : cases) {
        SCOPED_TRACE(c.what);
        Lay({{kPlainFake, "plain.scr"}});
        const std::string image = c.craft();
        ASSERT_FALSE(image.empty()) << "the fake could not be crafted";
        ASSERT_TRUE(folder_.Write("crafted.scr", image));
        Choose("crafted.scr");

        std::unique_ptr<TestProgram> process;
        HWND host = StartHost(process, "tevrin", true);
        ASSERT_NE(host, nullptr);
        ASSERT_TRUE(ListFilled(host, 3));
        EXPECT_EQ(ListedNames(host), (std::vector<std::string>{"(None)", "crafted", "plain"}));
        EXPECT_EQ(SelectedName(host), "crafted");
        EXPECT_TRUE(process->Running());
        EndHosts();
    }
}

}  // namespace
