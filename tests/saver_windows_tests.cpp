// The saver and preview windows made the way a run makes them: the shape of
// the full-screen window, previews inside system windows, client windows and
// monitor controls, what the client's procedure sees of the creation record,
// and the life of that record, counted for real through the process's own
// operator new and delete.
#include "framework/saver_windows.h"

#include "config/monitor_control.h"
#include "framework/framework_state.h"
#include "framework/mode_callbacks.h"
#include "framework/owned.h"
#include "framework/zorvik.h"
#include "support/named_rows.h"
#include "support/framework_prefs.h"
#include "support/win32_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <ostream>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// The ledger of record-sized blocks. The test links the framework statically,
// so these replacements serve its allocations too. A block freed twice is
// counted and not handed to free() again, so that a double free shows as a
// number instead of a corrupted heap.

namespace {

using named_rows::PrintTo;
using named_rows::RowName;

constexpr size_t kRecordSize = sizeof(SaverCreateParams);
constexpr int kTrackedBlocks = 256;

// Plain zero-initialised data: operator new runs before any constructor.
std::atomic_flag g_ledgerLock = ATOMIC_FLAG_INIT;
void* g_liveBlocks[kTrackedBlocks];
void* g_freedBlocks[kTrackedBlocks];  // until the address is handed out again
int g_nextFreed;
long g_blocksMade;
long g_strayFrees;

class LedgerLock {
public:
    LedgerLock()
    {
        while (g_ledgerLock.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~LedgerLock() { g_ledgerLock.clear(std::memory_order_release); }
    LedgerLock(const LedgerLock&) = delete;
    LedgerLock& operator=(const LedgerLock&) = delete;
};

bool Take(void** slots, void* block)
{
    for (int i = 0; i < kTrackedBlocks; ++i) {
        if (slots[i] == block) {
            slots[i] = nullptr;
            return true;
        }
    }
    return false;
}

void* Allocate(size_t size)
{
    void* block = std::malloc(size ? size : 1);
    if (!block)
        return nullptr;
    const LedgerLock lock;
    Take(g_freedBlocks, block);
    if (size == kRecordSize) {
        ++g_blocksMade;
        for (void*& slot : g_liveBlocks) {
            if (!slot) {
                slot = block;
                break;
            }
        }
    }
    return block;
}

void Release(void* block)
{
    if (!block)
        return;
    {
        const LedgerLock lock;
        if (Take(g_freedBlocks, block)) {
            ++g_strayFrees;
            return;
        }
        if (Take(g_liveBlocks, block)) {
            g_freedBlocks[g_nextFreed] = block;
            g_nextFreed = (g_nextFreed + 1) % kTrackedBlocks;
        }
    }
    std::free(block);
}

struct LedgerCounts {
    long made;        // record-sized blocks allocated so far
    long live;        // record-sized blocks not freed
    long strayFrees;  // frees of blocks already freed
};

LedgerCounts Ledger()
{
    const LedgerLock lock;
    LedgerCounts counts{g_blocksMade, 0, g_strayFrees};
    for (void* slot : g_liveBlocks)
        counts.live += slot ? 1 : 0;
    return counts;
}

bool IsLive(const void* block)
{
    const LedgerLock lock;
    for (void* slot : g_liveBlocks) {
        if (slot && slot == block)
            return true;
    }
    return false;
}

}  // namespace

void* operator new(size_t size)
{
    if (void* block = Allocate(size))
        return block;
    throw std::bad_alloc();
}
void* operator new[](size_t size)
{
    return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
void operator delete(void* block) noexcept
{
    Release(block);
}
void operator delete[](void* block) noexcept
{
    Release(block);
}
void operator delete(void* block, size_t) noexcept
{
    Release(block);
}
void operator delete[](void* block, size_t) noexcept
{
    Release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    Release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    Release(block);
}

namespace {

using Lines = std::vector<std::string>;
using OwnedWindow = Owned<HWND, DestroyWindow>;

constexpr char kParentClass[] = "SaverWindowsTestParent";
constexpr char kWrongStyleText[] =
    "CreatePreview: Cannot, because monitor has wrong style! Give it the MS_PREVIEW style.";

std::string Hex(unsigned long value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", value);
    return text;
}

unsigned long StyleOf(HWND window)
{
    return static_cast<unsigned long>(GetWindowLongA(window, GWL_STYLE));
}

unsigned long ExStyleOf(HWND window)
{
    return static_cast<unsigned long>(GetWindowLongA(window, GWL_EXSTYLE));
}

std::string Describe(const RECT& rect)
{
    return std::to_string(rect.left) + "," + std::to_string(rect.top) + " " + std::to_string(rect.right - rect.left) +
           "x" + std::to_string(rect.bottom - rect.top);
}

std::string ScreenRectOf(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return Describe(rect);
}

// Where a preview inside `parent` must lie: the parent's outer size, frame
// included, placed at the origin of its client area.
std::string PreviewPlaceIn(HWND parent)
{
    RECT outer{};
    GetWindowRect(parent, &outer);
    POINT origin{0, 0};
    ClientToScreen(parent, &origin);
    const RECT place{origin.x, origin.y, origin.x + outer.right - outer.left, origin.y + outer.bottom - outer.top};
    return Describe(place);
}

// The log lines that start with `prefix`.
Lines LinesOf(const DebugOutputCapture& output, const std::string& prefix)
{
    Lines found;
    for (const std::string& line : output.Texts()) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            found.push_back(line);
    }
    return found;
}

HINSTANCE ThisModule()
{
    return GetModuleHandleA(nullptr);
}

void SetDebug(BOOL debug)
{
    ChangePrefs([&](SaverPrefs& prefs) { prefs.debug = debug; });
}

// ---------------------------------------------------------------------------
// The client's saver procedure: passes everything to DefSaverProc, notes what
// the creation record looks like at WM_CREATE before and after, and misbehaves
// at creation when a test asks it to. Fixed storage only, so that the notes
// add nothing to the ledger.

struct CreationSeen {
    HWND window = nullptr;
    const SaverCreateParams* record = nullptr;  // before DefSaverProc
    LONG reserved = -1;
    LONG kind = -1;
    const void* recordAfter = nullptr;  // after DefSaverProc
    long liveAfter = -1;                // record-sized blocks alive after DefSaverProc
};

enum class ClientCreation {
    PassOn,            // WM_CREATE to DefSaverProc, its answer back
    RefuseNcCreate,    // FALSE to WM_NCCREATE: no WM_CREATE follows
    FailAfterDefault,  // WM_CREATE to DefSaverProc, then -1
    AnswerItself,      // 0 to WM_CREATE without DefSaverProc
};

constexpr int kMaxCreations = 8;
CreationSeen g_creations[kMaxCreations];
int g_creationCount;
ClientCreation g_clientCreation;

void ForgetCreations()
{
    for (CreationSeen& seen : g_creations)
        seen = CreationSeen{};
    g_creationCount = 0;
    g_clientCreation = ClientCreation::PassOn;
}

LRESULT CALLBACK ClientSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE && g_clientCreation == ClientCreation::RefuseNcCreate)
        return FALSE;
    if (message != WM_CREATE || g_creationCount == kMaxCreations)
        return DefSaverProc(window, message, wParam, lParam);

    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    CreationSeen& seen = g_creations[g_creationCount++];
    seen.window = window;
    seen.record = static_cast<const SaverCreateParams*>(create->lpCreateParams);
    if (seen.record) {
        seen.reserved = seen.record->reserved;
        seen.kind = seen.record->kind;
    }
    if (g_clientCreation == ClientCreation::AnswerItself)
        return 0;
    const LRESULT answer = DefSaverProc(window, message, wParam, lParam);
    seen.recordAfter = create->lpCreateParams;
    seen.liveAfter = Ledger().live;
    return g_clientCreation == ClientCreation::FailAfterDefault ? -1 : answer;
}

// A plain window procedure for the parents previews go into.
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

bool RegisterClientSaverClass()
{
    // As the main entry registers it.
    RegisterSaverClass(kSaverClassName, ClientSaverProc, ThisModule(), NULL_BRUSH);
    WNDCLASSA registered{};
    return GetClassInfoA(ThisModule(), kSaverClassName, &registered) && registered.lpfnWndProc == ClientSaverProc;
}

// ---------------------------------------------------------------------------
// The framework started and the saver class registered around the client's
// procedure, as the main entry leaves them before it makes windows; a
// captioned top-level window (frame and client area differ) as a parent.
class SaverWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureStarted();
        ASSERT_TRUE(Framework().frameworkStarted);
        Framework().clientInstance = ThisModule();
        ForgetCreations();
        ASSERT_TRUE(RegisterClientSaverClass());

        WNDCLASSA parentClass{};
        parentClass.lpfnWndProc = ParentProc;
        parentClass.hInstance = ThisModule();
        parentClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        parentClass.lpszClassName = kParentClass;
        ASSERT_NE(RegisterClassA(&parentClass), 0);
        parent_.Reset(CreateWindowExA(0, kParentClass, "Saver windows test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 120, 90,
                                      330, 250, nullptr, nullptr, ThisModule(), nullptr));
        ASSERT_TRUE(parent_);
    }

    // A bordered child of the parent: outer and client size differ too.
    HWND MakeChild(DWORD extraStyle = WS_BORDER)
    {
        const HWND child = CreateWindowExA(0, kParentClass, "child", WS_CHILD | WS_VISIBLE | extraStyle, 15, 12, 200,
                                           150, parent_.Get(), nullptr, ThisModule(), nullptr);
        EXPECT_NE(child, nullptr);
        return child;
    }

    OwnedWindow parent_;
};

// ---------------------------------------------------------------------------
// The saver window's shape: the whole desk, every monitor; in debugWindow
// mode a sixth of the primary monitor (integer division), at its origin.

struct ShapeCase {
    const char* name;
    DeskMetrics desk;
    bool debugWindow;
    SaverShape expected;
};
class SaverWindowsShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(SaverWindowsShape, PlaceSizeAndStyles)
{
    const ShapeCase& row = GetParam();
    const SaverShape shape = SaverWindowShape(row.desk, row.debugWindow);
    EXPECT_EQ(shape.x, row.expected.x);
    EXPECT_EQ(shape.y, row.expected.y);
    EXPECT_EQ(shape.width, row.expected.width);
    EXPECT_EQ(shape.height, row.expected.height);
    EXPECT_EQ(Hex(shape.exStyle), Hex(row.expected.exStyle));
    EXPECT_EQ(Hex(shape.style), Hex(row.expected.style));
}

constexpr DWORD kFullStyle = WS_POPUP | WS_VISIBLE;
constexpr DWORD kDebugStyle = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
// One monitor: the desk is the primary.
constexpr DeskMetrics kOne1024x768 = {0, 0, 1024, 768, 1024, 768};
// A 1024 x 768 primary with an 800 x 600 monitor to its right.
constexpr DeskMetrics kTwoSideBySide = {0, 0, 1824, 768, 1024, 768};
// A 1920 x 1080 primary with a 1280 x 1024 monitor to its left, 300 pixels higher.
constexpr DeskMetrics kTwoLeftAndHigher = {-1280, -300, 3200, 1380, 1920, 1080};

INSTANTIATE_TEST_SUITE_P(
    Desks, SaverWindowsShape,
    ::testing::Values(
        ShapeCase{"Full1024x768", kOne1024x768, false, {0, 0, 1024, 768, WS_EX_TOPMOST, kFullStyle}},
        ShapeCase{"Full641x479", {0, 0, 641, 479, 641, 479}, false, {0, 0, 641, 479, WS_EX_TOPMOST, kFullStyle}},
        ShapeCase{"FullTwoSideBySide", kTwoSideBySide, false, {0, 0, 1824, 768, WS_EX_TOPMOST, kFullStyle}},
        ShapeCase{"FullTwoLeftAndHigher", kTwoLeftAndHigher, false,
                  {-1280, -300, 3200, 1380, WS_EX_TOPMOST, kFullStyle}},
        ShapeCase{"Debug1024x768", kOne1024x768, true, {0, 0, 170, 128, 0, kDebugStyle}},
        ShapeCase{"Debug1023x767", {0, 0, 1023, 767, 1023, 767}, true, {0, 0, 170, 127, 0, kDebugStyle}},
        ShapeCase{"Debug800x600", {0, 0, 800, 600, 800, 600}, true, {0, 0, 133, 100, 0, kDebugStyle}},
        ShapeCase{"Debug5x11", {0, 0, 5, 11, 5, 11}, true, {0, 0, 0, 1, 0, kDebugStyle}},
        ShapeCase{"DebugTwoSideBySide", kTwoSideBySide, true, {0, 0, 170, 128, 0, kDebugStyle}},
        ShapeCase{"DebugTwoLeftAndHigher", kTwoLeftAndHigher, true, {0, 0, 320, 180, 0, kDebugStyle}}),
    RowName<ShapeCase>);

// ---------------------------------------------------------------------------
// MainMakeSaver on the 1024 x 768 virtual desktop.

struct SaverCase {
    const char* name;
    BOOL debugWindow;
    const char* rect;
    unsigned long style;  // what was asked, plus WS_CLIPSIBLINGS, which the system gives every top-level window
    unsigned long topMost;
};
class SaverWindowsMakeSaver : public SaverWindowsTest, public ::testing::WithParamInterface<SaverCase> {};

TEST_P(SaverWindowsMakeSaver, MakesTheWindowOfTheMode)
{
    const SaverCase& row = GetParam();
    ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    ChangePrefs([&](SaverPrefs& prefs) { prefs.debugWindow = row.debugWindow; });

    const OwnedWindow saver(MainMakeSaver());
    ASSERT_TRUE(saver);
    EXPECT_EQ(ScreenRectOf(saver.Get()), row.rect);
    // Kept as made, for putting the window back.
    RECT made = {};
    ASSERT_TRUE(MadeSaverRect(saver.Get(), made));
    EXPECT_EQ(Describe(made), row.rect);
    EXPECT_EQ(Hex(StyleOf(saver.Get())), Hex(row.style));
    EXPECT_EQ(Hex(ExStyleOf(saver.Get()) & WS_EX_TOPMOST), Hex(row.topMost));
    EXPECT_EQ(ClassOf(saver.Get()), kSaverClassName);
    EXPECT_EQ(TitleOf(saver.Get()), "SaverWindow");
    EXPECT_EQ(reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(saver.Get(), GWLP_HINSTANCE)), ThisModule());
    EXPECT_EQ(GetParent(saver.Get()), nullptr);
    EXPECT_EQ(GetWindow(saver.Get(), GW_OWNER), nullptr);
    EXPECT_EQ(GetMenu(saver.Get()), nullptr);
    ASSERT_EQ(g_creationCount, 1);
    EXPECT_EQ(g_creations[0].window, saver.Get());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SaverWindowsMakeSaver,
    ::testing::Values(SaverCase{"TopMostPopup", FALSE, "0,0 1024x768", kFullStyle | WS_CLIPSIBLINGS, WS_EX_TOPMOST},
                      SaverCase{"DebugWindow", TRUE, "0,0 170x128", kDebugStyle | WS_CLIPSIBLINGS, 0}),
    RowName<SaverCase>);

TEST_F(SaverWindowsTest, TheSaverWindowHasNoExtendedStyleButTopMost)
{
    const OwnedWindow saver(MainMakeSaver());
    ASSERT_TRUE(saver);
    EXPECT_EQ(Hex(ExStyleOf(saver.Get())), Hex(WS_EX_TOPMOST));
}

// ---------------------------------------------------------------------------
// MainMakePreview: the in-dialog flag picks the kind; the preview covers the
// parent's outer size from its client origin.

struct PreviewCase {
    const char* name;
    LONG inDialog;
    LONG kind;
};
class SaverWindowsMakePreview : public SaverWindowsTest, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(SaverWindowsMakePreview, CoversTheParentsOuterSizeFromItsClientOrigin)
{
    const PreviewCase& row = GetParam();
    const OwnedWindow preview(MainMakePreview(parent_.Get(), row.inDialog));
    ASSERT_TRUE(preview);
    EXPECT_EQ(ScreenRectOf(preview.Get()), PreviewPlaceIn(parent_.Get()));
    RECT client{};
    GetClientRect(parent_.Get(), &client);
    ASSERT_NE(ScreenRectOf(preview.Get()), Describe(client)) << "the parent's frame must make a difference";
    EXPECT_EQ(GetParent(preview.Get()), parent_.Get());
    EXPECT_EQ(Hex(StyleOf(preview.Get())), Hex(WS_CHILD | WS_VISIBLE));
    EXPECT_EQ(Hex(ExStyleOf(preview.Get())), Hex(0));
    EXPECT_EQ(ClassOf(preview.Get()), kSaverClassName);
    EXPECT_EQ(TitleOf(preview.Get()), "SaverPreview");
    EXPECT_EQ(GetDlgCtrlID(preview.Get()), 0);
    EXPECT_EQ(reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(preview.Get(), GWLP_HINSTANCE)), ThisModule());
    ASSERT_EQ(g_creationCount, 1);
    EXPECT_EQ(g_creations[0].kind, row.kind);
    RECT made = {};
    EXPECT_FALSE(MadeSaverRect(preview.Get(), made)) << "a preview has no saver's place to go back to";
}

INSTANTIATE_TEST_SUITE_P(Flags, SaverWindowsMakePreview,
                         ::testing::Values(PreviewCase{"System", 0, SCRKIND_SYSPREVIEW},
                                           PreviewCase{"InDialog", 1, SCRKIND_DLGPREVIEW},
                                           PreviewCase{"AnyNonZeroFlag", 7, SCRKIND_DLGPREVIEW}),
                         RowName<PreviewCase>);

// ---------------------------------------------------------------------------
// What the client's procedure finds in the creation record at WM_CREATE.

struct RecordCase {
    const char* name;
    HWND (*make)(HWND parent);
    LONG kind;
};
class SaverWindowsCreationRecord : public SaverWindowsTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(SaverWindowsCreationRecord, TheClientReadsTheKindAndThenFindsNoRecord)
{
    const RecordCase& row = GetParam();
    const OwnedWindow made(row.make(parent_.Get()));
    ASSERT_TRUE(made);
    ASSERT_EQ(g_creationCount, 1);
    const CreationSeen& seen = g_creations[0];
    EXPECT_EQ(seen.window, made.Get());
    EXPECT_NE(seen.record, nullptr);
    EXPECT_EQ(seen.reserved, 0);
    EXPECT_EQ(seen.kind, row.kind);
    EXPECT_EQ(seen.recordAfter, nullptr) << "DefSaverProc took the record";
}

INSTANTIATE_TEST_SUITE_P(
    Windows, SaverWindowsCreationRecord,
    ::testing::Values(RecordCase{"Saver", [](HWND) { return MainMakeSaver(); }, SCRKIND_FULL},
                      RecordCase{"DialogPreview", [](HWND parent) { return MainMakePreview(parent, 1); },
                                 SCRKIND_DLGPREVIEW},
                      RecordCase{"SystemPreview", [](HWND parent) { return MainMakePreview(parent, 0); },
                                 SCRKIND_SYSPREVIEW}),
    RowName<RecordCase>);

// ---------------------------------------------------------------------------
// CreatePreview with plain windows, before a run and with nothing.

class SaverWindowsCreatePreview : public SaverWindowsTest {
protected:
    void SetUp() override
    {
        SaverWindowsTest::SetUp();
        Callbacks().MakePreview = MainMakePreview;
    }
};

TEST_F(SaverWindowsCreatePreview, NullWindowGivesNullAndNothingElse)
{
    SetDebug(TRUE);
    MessageBoxWatcher boxes;
    DebugOutputCapture output;
    EXPECT_EQ(CreatePreview(nullptr), nullptr);
    EXPECT_EQ(output.Texts(), Lines{});
    EXPECT_TRUE(boxes.Seen().empty());
    EXPECT_EQ(g_creationCount, 0);
}

TEST_F(SaverWindowsCreatePreview, BeforeAnyRunThereIsNoPreview)
{
    Callbacks().MakePreview = nullptr;
    EXPECT_EQ(CreatePreview(parent_.Get()), nullptr);
    EXPECT_EQ(GetWindow(parent_.Get(), GW_CHILD), nullptr);
    EXPECT_EQ(g_creationCount, 0);
}

TEST_F(SaverWindowsCreatePreview, APlainChildWindowGetsADialogPreviewOfItsOuterSize)
{
    const HWND child = MakeChild();
    const OwnedWindow preview(CreatePreview(child));
    ASSERT_TRUE(preview);
    EXPECT_EQ(GetParent(preview.Get()), child);
    EXPECT_EQ(ScreenRectOf(preview.Get()), PreviewPlaceIn(child));
    EXPECT_EQ(TitleOf(preview.Get()), "SaverPreview");
    ASSERT_EQ(g_creationCount, 1);
    EXPECT_EQ(g_creations[0].kind, SCRKIND_DLGPREVIEW);
}

TEST_F(SaverWindowsCreatePreview, ATopLevelWindowGetsADialogPreviewToo)
{
    const OwnedWindow preview(CreatePreview(parent_.Get()));
    ASSERT_TRUE(preview);
    EXPECT_EQ(GetParent(preview.Get()), parent_.Get());
    EXPECT_EQ(ScreenRectOf(preview.Get()), PreviewPlaceIn(parent_.Get()));
    ASSERT_EQ(g_creationCount, 1);
    EXPECT_EQ(g_creations[0].kind, SCRKIND_DLGPREVIEW);
}

// ---------------------------------------------------------------------------
// CreatePreview with monitor controls: only the MS_PREVIEW type (the low two
// bits of the style) has the inner window a preview goes into.

struct MonitorCase {
    const char* name;
    DWORD monitorStyle;
    bool preview;
};
class SaverWindowsMonitorPreview : public SaverWindowsCreatePreview,
                                   public ::testing::WithParamInterface<MonitorCase> {
protected:
    HWND MakeMonitor(DWORD monitorStyle)
    {
        const HWND control = CreateWindowExA(0, kMonitorClassName, "", WS_CHILD | WS_VISIBLE | monitorStyle, 20, 20,
                                             200, 180, parent_.Get(), reinterpret_cast<HMENU>(INT_PTR{42}),
                                             ThisModule(), nullptr);
        EXPECT_NE(control, nullptr);
        return control;
    }
};

TEST_P(SaverWindowsMonitorPreview, InDebugMode)
{
    const MonitorCase& row = GetParam();
    const HWND control = MakeMonitor(row.monitorStyle);
    ASSERT_NE(control, nullptr);
    SetDebug(TRUE);
    MessageBoxWatcher boxes;
    DebugOutputCapture output;

    const OwnedWindow preview(CreatePreview(control));
    if (row.preview) {
        const HWND inner = GetWindow(control, GW_CHILD);
        ASSERT_NE(inner, nullptr);
        ASSERT_EQ(ClassOf(inner), kMonitorWindowClassName);
        ASSERT_TRUE(preview);
        EXPECT_EQ(GetParent(preview.Get()), inner) << "inside the inner monitor window, not the control";
        EXPECT_EQ(ScreenRectOf(preview.Get()), PreviewPlaceIn(inner));
        ASSERT_EQ(g_creationCount, 1);
        EXPECT_EQ(g_creations[0].kind, SCRKIND_DLGPREVIEW);
        EXPECT_EQ(LinesOf(output, "CreatePreview"), Lines{});
        EXPECT_TRUE(boxes.Seen().empty());
    } else {
        EXPECT_FALSE(preview);
        EXPECT_EQ(g_creationCount, 0);
        EXPECT_EQ(output.Texts(), Lines{kWrongStyleText});
        ASSERT_EQ(boxes.Seen().size(), 1u);
        EXPECT_EQ(DescribeBox(boxes.Seen()[0]), std::string(kWrongStyleText) + " | Programming error | no icon | OK");
        EXPECT_EQ(boxes.Seen()[0].owner, parent_.Get()) << "owned by the control's top-level window";
    }
}

TEST_P(SaverWindowsMonitorPreview, OutsideDebugModeNothingIsShown)
{
    const MonitorCase& row = GetParam();
    const HWND control = MakeMonitor(row.monitorStyle);
    ASSERT_NE(control, nullptr);
    MessageBoxWatcher boxes;
    DebugOutputCapture output;

    const OwnedWindow preview(CreatePreview(control));
    EXPECT_EQ(static_cast<bool>(preview), row.preview);
    if (preview) {
        EXPECT_EQ(GetParent(preview.Get()), GetWindow(control, GW_CHILD));
    }
    EXPECT_EQ(g_creationCount, row.preview ? 1 : 0);
    EXPECT_TRUE(output.Lines().empty());
    EXPECT_TRUE(boxes.Seen().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Styles, SaverWindowsMonitorPreview,
    ::testing::Values(MonitorCase{"Preview", MS_PREVIEW, true},
                      MonitorCase{"PreviewWithCornerBits", MS_PREVIEW | MS_CTOPLEFTNOW | MS_CBOTLEFTNEV, true},
                      MonitorCase{"Nothing", MS_NOTHING, false},
                      MonitorCase{"Corners", MS_CORNERS | MS_CTOPRIGHTNEV, false},
                      MonitorCase{"BothTypeBits", MS_TYPEMASK, false}),
    RowName<MonitorCase>);

TEST_F(SaverWindowsCreatePreview, AMonitorWithoutItsInnerWindowIsAnInternalError)
{
    const HWND control = CreateWindowExA(0, kMonitorClassName, "", WS_CHILD | WS_VISIBLE | MS_PREVIEW, 20, 20, 200,
                                         180, parent_.Get(), nullptr, ThisModule(), nullptr);
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(DestroyWindow(GetWindow(control, GW_CHILD)));
    SetDebug(TRUE);
    MessageBoxWatcher boxes;
    DebugOutputCapture output;

    EXPECT_EQ(CreatePreview(control), nullptr);
    EXPECT_EQ(output.Texts(), Lines{"CreatePreview: Internal error. No monitor-window window could be found."});
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(DescribeBox(boxes.Seen()[0]),
              "CreatePreview: No monitor-window window could be found. | Internal error | no icon | OK");
    EXPECT_EQ(boxes.Seen()[0].owner, parent_.Get());
    EXPECT_EQ(g_creationCount, 0);
}

// A class whose name differs from the monitor control's only in case. Class
// names are looked up without regard to case, so the framework's global
// "ZorvikMonitorClass" and this one can only live side by side as a local
// class of a module of its own: windows made with that module's instance
// find it first and report its own spelling.
TEST_F(SaverWindowsCreatePreview, AClassNamedLikeTheMonitorInAnotherCaseIsAPlainWindow)
{
    const HINSTANCE otherModule = GetModuleHandleA("kernel32.dll");
    ASSERT_NE(otherModule, nullptr);
    WNDCLASSA lookalike{};
    lookalike.lpfnWndProc = ParentProc;
    lookalike.hInstance = otherModule;
    lookalike.lpszClassName = "zorvikmonitorclass";
    ASSERT_NE(RegisterClassA(&lookalike), 0);
    const HWND window = CreateWindowExA(0, "zorvikmonitorclass", "", WS_CHILD | WS_VISIBLE | WS_BORDER | MS_CORNERS, 20,
                                        20, 200, 150, parent_.Get(), nullptr, otherModule, nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(ClassOf(window), "zorvikmonitorclass");
    ASSERT_EQ(GetWindow(window, GW_CHILD), nullptr);
    SetDebug(TRUE);
    MessageBoxWatcher boxes;

    const OwnedWindow preview(CreatePreview(window));
    ASSERT_TRUE(preview);
    EXPECT_EQ(GetParent(preview.Get()), window);
    EXPECT_EQ(ScreenRectOf(preview.Get()), PreviewPlaceIn(window));
    EXPECT_TRUE(boxes.Seen().empty());
    ASSERT_EQ(g_creationCount, 1);
    EXPECT_EQ(g_creations[0].kind, SCRKIND_DLGPREVIEW);
}

// ---------------------------------------------------------------------------
// The creation record's life: freed exactly once, whether or not a window
// took it, and never when the framework did not make it.

struct RecordLifeCase {
    const char* name;
    bool classRegistered;
    ClientCreation creation;
    bool windowMade;
    int creates;           // WM_CREATEs the client saw
    bool claimedAtCreate;  // the record was gone once DefSaverProc had WM_CREATE
};
class SaverWindowsRecordLife : public SaverWindowsTest, public ::testing::WithParamInterface<RecordLifeCase> {
protected:
    void SetUp() override
    {
        SaverWindowsTest::SetUp();
        // The framework's own bookkeeping of pending records may allocate a
        // record-sized block the first time and keep it; settle that first.
        { const PendingCreateParams settle(SCRKIND_FULL); }
    }
};

TEST_P(SaverWindowsRecordLife, TheRecordIsFreedExactlyOnce)
{
    const RecordLifeCase& row = GetParam();
    if (!row.classRegistered) {
        ASSERT_TRUE(UnregisterClassA(kSaverClassName, ThisModule()));
    }
    g_clientCreation = row.creation;
    const LedgerCounts before = Ledger();

    const OwnedWindow saver(MainMakeSaver());
    const LedgerCounts after = Ledger();
    EXPECT_EQ(static_cast<bool>(saver), row.windowMade);
    EXPECT_EQ(after.made - before.made, 1) << "one record per request";
    EXPECT_EQ(after.live, before.live) << "the record outlived its request";
    EXPECT_EQ(after.strayFrees, before.strayFrees) << "the record was freed twice";
    ASSERT_EQ(g_creationCount, row.creates);
    if (row.creates) {
        EXPECT_NE(g_creations[0].record, nullptr);
        EXPECT_FALSE(IsLive(g_creations[0].record));
    }
    if (row.claimedAtCreate) {
        EXPECT_EQ(g_creations[0].liveAfter, before.live) << "DefSaverProc frees the record at WM_CREATE";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, SaverWindowsRecordLife,
    ::testing::Values(
        RecordLifeCase{"Created", true, ClientCreation::PassOn, true, 1, true},
        RecordLifeCase{"ClassNotRegistered", false, ClientCreation::PassOn, false, 0, false},
        RecordLifeCase{"RefusedAtNcCreate", true, ClientCreation::RefuseNcCreate, false, 0, false},
        RecordLifeCase{"FailedAfterDefSaverProc", true, ClientCreation::FailAfterDefault, false, 1, true},
        RecordLifeCase{"CreateAnsweredByTheClient", true, ClientCreation::AnswerItself, true, 1, false}),
    RowName<RecordLifeCase>);

// A client's own window of a class whose procedure is DefSaverProc, with a
// record of its own as creation parameter: the framework did not make it, so
// WM_CREATE leaves it to the client.
TEST_F(SaverWindowsTest, AClientsOwnRecordIsLeftAlone)
{
    WNDCLASSA ownClass{};
    ownClass.lpfnWndProc = DefSaverProc;
    ownClass.hInstance = ThisModule();
    ownClass.lpszClassName = "SaverWindowsOwnRecord";
    ASSERT_NE(RegisterClassA(&ownClass), 0);
    auto* own = new SaverCreateParams{0, SCRKIND_DLGPREVIEW};
    const LedgerCounts before = Ledger();

    const OwnedWindow window(CreateWindowExA(0, "SaverWindowsOwnRecord", "own", WS_CHILD | WS_VISIBLE, 0, 0, 50, 40,
                                             parent_.Get(), nullptr, ThisModule(), own));
    ASSERT_TRUE(window);
    const LedgerCounts after = Ledger();
    EXPECT_EQ(after.live, before.live);
    EXPECT_EQ(after.strayFrees, before.strayFrees);
    // A record freed behind the client's back is not touched again.
    const bool ownLive = IsLive(own);
    ASSERT_TRUE(ownLive) << "the framework freed a record it did not make";
    EXPECT_EQ(own->reserved, 0);
    EXPECT_EQ(own->kind, SCRKIND_DLGPREVIEW);
    delete own;
}

}  // namespace
