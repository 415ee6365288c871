#include "host/host_window.h"

#include "config/desktop_settings.h"
#include "host/dpi_measures.h"
#include "host/host_system.h"
#include "host/preview_area.h"
#include "resources/zorvik_res.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>

namespace host {

namespace {

// Messages the host posts itself. Anyone may post them too: each only makes
// the host look at what it keeps in its own memory.
constexpr UINT kSaversFoundMessage = WM_APP + 1;
constexpr UINT kOpenPendingMessage = WM_APP + 2;
static_assert(kHostQuestion == WM_APP + 3);

constexpr UINT_PTR kWatchTimer = 1;
constexpr UINT kWatchPeriodMs = 100;
// The start's preview, once the window has waited for input the first time.
constexpr UINT_PTR kFirstPreviewTimer = 2;
// How long a closing host waits for its previews beyond their own limit.
constexpr DWORD kClosingSlackMs = 2000;
constexpr std::size_t kMostPendingFiles = 8;

constexpr DWORD kHostStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kHostExStyle = WS_EX_CONTROLPARENT;
constexpr char kNoneName[] = "(None)";
constexpr char kNoPasswordDialog[] = "This system has no password dialog for screen savers.";

// The one host window of this process, known from this process's memory.
HostWindow* g_window;

// True when a control's notification came from this thread: not sent by
// another thread or program (the queue filter has dropped posted ones).
bool FromThisThread()
{
    return InSendMessageEx(nullptr) == ISMEX_NOSEND;
}

bool SessionRuns(const OwnedHandle& process)
{
    return process && WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT;
}

// The first visible top-level window of a process.
struct ProcessWindow {
    DWORD process;
    HWND found;
};

BOOL CALLBACK FindVisibleWindow(HWND window, LPARAM parameter)
{
    auto& wanted = *reinterpret_cast<ProcessWindow*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != wanted.process || !IsWindowVisible(window))
        return TRUE;
    wanted.found = window;
    return FALSE;
}

// A visible top-level window of that process, brought to the front.
void Front(DWORD process)
{
    ProcessWindow search = {process, nullptr};
    EnumWindows(FindVisibleWindow, reinterpret_cast<LPARAM>(&search));
    if (!search.found)
        return;
    // The last window it made active: its dialog rather than its owner.
    HWND popup = GetLastActivePopup(search.found);
    SetForegroundWindow(popup ? popup : search.found);
}

std::string Quoting(const char* before, const std::string& name, const char* after)
{
    return before + ("\"" + name + "\"") + after;
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (g_window && g_window->Window() == window)
        return g_window->Handle(message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

// --- Making the window -------------------------------------------------------------

bool HostWindow::Register(HINSTANCE instance)
{
    WNDCLASSA hostClass = {};
    hostClass.lpfnWndProc = HostProc;
    hostClass.hInstance = instance;
    hostClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_FRAMEWORK));
    hostClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // the arrow
    hostClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    hostClass.lpszClassName = kHostClass;
    return RegisterClassA(&hostClass) && RegisterPreviewArea(instance);
}

HostWindow::HostWindow(HINSTANCE instance, const std::string& wantedPath)
    : instance_(instance), wantedPath_(wantedPath), monitor_(instance)
{
}

HostWindow::~HostWindow()
{
    if (main_ && IsWindow(main_))
        DestroyWindow(main_);
    if (g_window == this)
        g_window = nullptr;
}

std::unique_ptr<HostWindow> HostWindow::Make(HINSTANCE instance, const std::string& wantedPath)
{
    if (g_window)
        return nullptr;
    std::unique_ptr<HostWindow> made(new HostWindow(instance, wantedPath));
    if (!made->Create())
        return nullptr;
    return made;
}

bool HostWindow::Create()
{
    main_ = CreateWindowExA(kHostExStyle, kHostClass, kHostTitle, kHostStyle, CW_USEDEFAULT, CW_USEDEFAULT, 100,
                            100, nullptr, nullptr, instance_, nullptr);
    if (!main_)
        return false;
    g_window = this;
    if (!MakeControls(main_, instance_, kAreaClass, controls_))
        return false;
    defaultButton_ = controls_.okButton;
    preview_ = std::make_unique<PreviewSlot>(controls_.area);
    TakeFont(DpiOf(main_));
    // The reason beside a greyed Password button: a tool of the main window
    // over the button's place, since a disabled button hears no mouse.
    tooltip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, main_, nullptr,
                               instance_, nullptr);

    // The stored values, and the savers known without looking through the
    // folders: the current choice and the file named on the command line.
    stored_ = ReadDesktopValues();
    std::vector<SaverEntry> known;
    for (const std::string& path : {stored_.saver, wantedPath_}) {
        if (path.empty())
            continue;
        const std::string full = FullPath(path);
        if (auto name = SaverName(full))
            known.push_back({full, *name});
    }
    std::vector<SaverEntry> ordered = OrderedSavers(std::move(known));
    if (!wantedPath_.empty() && IndexOfPath(ordered, wantedPath_))
        shown_.saver = FullPath(wantedPath_);
    else if (stored_.saver.empty())
        shown_.saver = std::string();  // none chosen: "(None)"
    else if (auto index = IndexOfPath(ordered, FullPath(stored_.saver)))
        shown_.saver = ordered[*index].path;
    // Otherwise the stored choice is a file that has gone: nothing selected,
    // and the area says which.
    shown_.minutes = stored_.minutes;
    shown_.secure = stored_.secure;
    FillList(std::move(ordered));
    SendMessageA(controls_.spin, UDM_SETPOS32, 0, static_cast<LPARAM>(stored_.minutes));
    SetWindowTextA(controls_.minutesEdit, std::to_string(stored_.minutes).c_str());
    SetStatus("");
    ShowKeptValues();
    LayOutAndFit(false);
    return true;
}

void HostWindow::Show(int show, bool forAPreview)
{
    SetTimer(main_, kWatchTimer, kWatchPeriodMs, nullptr);
    ShowWindow(main_, show == SW_HIDE ? SW_SHOWNORMAL : show);
    UpdateWindow(main_);
    SetFocus(controls_.list);
    // The shown saver's preview at once, as soon as the window is ready for
    // input: starting a saver takes about as long as the window itself, and
    // a timer's message comes only once the queue is empty. Without a saver
    // the area says so now. A saver that started the host with "/p Tevrin"
    // puts its own preview in the area instead.
    if (!forAPreview) {
        if (shown_.saver && !shown_.saver->empty()) {
            firstPreviewDue_ = true;
            SetTimer(main_, kFirstPreviewTimer, USER_TIMER_MINIMUM, nullptr);
        } else {
            PreviewShown();
        }
    }
    scan_ = std::make_unique<SaverScan>(std::vector<std::string>{stored_.saver, wantedPath_}, main_,
                                        kSaversFoundMessage);
}

// --- Messages ---------------------------------------------------------------------------

LRESULT HostWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        // Only what this thread's own controls say.
        if (FromThisThread())
            Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_TIMER:
        Timer(wParam);
        return 0;
    case WM_COPYDATA:
        return CopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case kOpenPendingMessage:
        OpenPending();
        return 0;
    case kSaversFoundMessage:
        SaversFound();
        return 0;
    case kHostQuestion:
        return static_cast<LRESULT>(kHostAnswer);
    case DM_GETDEFID:
        return MAKELRESULT(DefaultId(), DC_HASDEFID);
    case WM_ACTIVATE:
        Activated(LOWORD(wParam) != WA_INACTIVE);
        return 0;
    case WM_NEXTDLGCTL:
        NextControl(wParam, lParam);
        return 0;
    case WM_DPICHANGED:
        // The rectangle is read only from the system's own send on this thread.
        DpiChanged(FromThisThread() ? reinterpret_cast<const RECT*>(lParam) : nullptr);
        return 0;
    case WM_PAINT:
        Paint();
        return 0;
    case WM_CLOSE:
        CloseAsked();
        return 0;
    case WM_DESTROY:
        Destroyed();
        return 0;
    }
    return DefWindowProcA(main_, message, wParam, lParam);
}

void HostWindow::Command(int id, int code, HWND control)
{
    const Controls& c = controls_;
    // Enter and Escape name OK and Cancel by their numbers; every other
    // notice comes from one of this window's own controls, known by handle.
    if (!control && (id == kOkButton || id == kCancelButton) && code == BN_CLICKED)
        control = id == kOkButton ? c.okButton : c.cancelButton;
    if (control == c.list) {
        if (code == CBN_SELCHANGE)
            SaverSelected();
        else if (code == CBN_SETFOCUS)
            FocusMoved(control);
        return;
    }
    if (control == c.minutesEdit) {
        if (code == EN_CHANGE)
            MinutesEdited();
        else if (code == EN_SETFOCUS)
            FocusMoved(control);
        return;
    }
    if (code == BN_SETFOCUS) {
        FocusMoved(control);
        return;
    }
    // The buttons tell of their focus, and so they tell a second click in
    // quick succession as a double click: it counts as a click all the same.
    const bool clicked = code == BN_CLICKED || code == BN_DOUBLECLICKED;
    if (!clicked || !control)
        return;
    const auto window = reinterpret_cast<std::uintptr_t>(main_);
    if (control == c.okButton) {
        Ok();
    } else if (control == c.cancelButton) {
        BeginClosing();
    } else if (control == c.applyButton) {
        Apply();
    } else if (control == c.secureCheck) {
        SecureToggled();
    } else if (control == c.settingsButton) {
        OpenSettings();
    } else if (control == c.previewButton) {
        StartWith("/s");
    } else if (control == c.passwordButton) {
        StartWith("/a " + std::to_string(window));
    }
}

void HostWindow::Timer(WPARAM id)
{
    if (id == kFirstPreviewTimer) {
        KillTimer(main_, kFirstPreviewTimer);
        if (firstPreviewDue_ && !closing_)
            PreviewShown();
        return;
    }
    if (id != kWatchTimer)
        return;
    if (const DWORD arrived = preview_->Watch(); arrived && !closing_)
        PreviewArrived(arrived);
    if (closing_ &&
        (!preview_->Ending() || GetTickCount() - closingTick_ >= kPreviewEndLimitMs + kClosingSlackMs))
        DestroyWindow(main_);
}

BOOL HostWindow::CopyData(const COPYDATASTRUCT* record)
{
    // From a second start, or from anyone: checked before it is kept, and
    // opened once this send is over.
    if (!record || pendingFiles_.size() >= kMostPendingFiles)
        return FALSE;
    const std::optional<std::string> path =
        PathFromCopyData(static_cast<std::uint32_t>(record->dwData), record->lpData, record->cbData);
    if (!path)
        return FALSE;
    pendingFiles_.push_back(*path);
    PostMessageA(main_, kOpenPendingMessage, 0, 0);
    return TRUE;
}

void HostWindow::OpenPending()
{
    std::vector<std::string> files = std::move(pendingFiles_);
    pendingFiles_.clear();
    for (const std::string& file : files)
        OpenFile(file);
}

void HostWindow::SaversFound()
{
    // Only a finished scan has left its results.
    if (!scan_)
        return;
    std::optional<std::vector<SaverEntry>> found = scan_->Take();
    if (!found)
        return;
    scan_.reset();
    // Savers adopted meanwhile (a preview that arrived, a file handed over)
    // stay listed.
    for (std::size_t i = 1; i < savers_.size(); ++i)
        found->push_back(savers_[i]);
    FillList(OrderedSavers(std::move(*found)));
    // A longer name widens the list, and the window with it.
    LayOutAndFit(false);
}

void HostWindow::Activated(bool active)
{
    if (!active) {
        const HWND focus = GetFocus();
        if (focus && IsChild(main_, focus))
            focus_ = focus;
        return;
    }
    const bool kept = focus_ && IsChild(main_, focus_) && IsWindowEnabled(focus_);
    SetFocus(kept ? focus_ : controls_.list);
}

void HostWindow::NextControl(WPARAM wParam, LPARAM lParam)
{
    // The dialog keys (Tab, the underlined letters) move the focus through
    // here, as in a dialog; it only ever moves the focus to a child.
    const HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                       : GetNextDlgTabItem(main_, GetFocus(), wParam != 0);
    if (!target || !IsChild(main_, target))
        return;
    SetFocus(target);
    if (SendMessageA(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessageA(target, EM_SETSEL, 0, -1);
}

void HostWindow::DpiChanged(const RECT* suggested)
{
    const UINT dpi = DpiOf(main_);
    if (dpi == font_.dpi)
        return;
    TakeFont(dpi);
    FillList(std::vector<SaverEntry>(savers_.begin() + 1, savers_.end()));
    LayOutAndFit(suggested == nullptr);
    if (suggested)
        SetWindowPos(main_, nullptr, suggested->left, suggested->top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(main_, nullptr, TRUE);
}

void HostWindow::Paint()
{
    PaintScope paint(main_);
    monitor_.Draw(paint.Dc(), monitorAt_, font_.dpi, GetSysColor(COLOR_BTNFACE));
}

void HostWindow::Destroyed()
{
    KillTimer(main_, kWatchTimer);
    ended_ = true;
    PostQuitMessage(0);
}

// --- What the user does -------------------------------------------------------------

void HostWindow::SaverSelected()
{
    const LRESULT index = SendMessageA(controls_.list, CB_GETCURSEL, 0, 0);
    if (index < 0 || static_cast<std::size_t>(index) >= savers_.size())
        return;
    shown_.saver = savers_[static_cast<std::size_t>(index)].path;
    SetStatus(StatusAfterChange(shown_));
    UpdateControls();
    PreviewShown();
}

void HostWindow::MinutesEdited()
{
    char text[32] = {};
    GetWindowTextA(controls_.minutesEdit, text, sizeof text);
    shown_.minutes = MinutesFromText(text);
    SetStatus(StatusAfterChange(shown_));
    UpdateControls();
}

void HostWindow::SecureToggled()
{
    shown_.secure = !shown_.secure;
    SendMessageA(controls_.secureCheck, BM_SETCHECK, shown_.secure ? BST_CHECKED : BST_UNCHECKED, 0);
    SetStatus(StatusAfterChange(shown_));
    UpdateControls();
}

void HostWindow::Ok()
{
    switch (StepForOk(stored_, shown_)) {
    case OkStep::SayMinutes:
        SetStatus(kMinutesStatus);
        SendMessageA(main_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(controls_.minutesEdit), TRUE);
        return;
    case OkStep::ApplyAndClose:
        if (!Apply())
            return;
        break;
    case OkStep::Close:
        break;
    }
    BeginClosing();
}

// Closing with changes asks first.
void HostWindow::CloseAsked()
{
    if (asking_ || closing_)
        return;
    if (shown_.minutes && !CanApply(stored_, shown_)) {
        BeginClosing();
        return;
    }
    asking_ = true;
    const int answer = MessageBoxA(main_, "Apply the changes to the screen saver settings before closing?",
                                   kHostTitle, MB_YESNOCANCEL | MB_ICONQUESTION);
    asking_ = false;
    if (answer == IDCANCEL || answer == 0)
        return;
    if (answer == IDYES && StepForOk(stored_, shown_) == OkStep::SayMinutes) {
        SetStatus(kMinutesStatus);
        return;
    }
    if (answer == IDYES && !Apply())
        return;
    BeginClosing();
}

// True when the values were written (or nothing needed writing).
bool HostWindow::Apply()
{
    if (!shown_.minutes) {
        SetStatus(kMinutesStatus);
        return false;
    }
    if (!CanApply(stored_, shown_))
        return true;
    const LONG error = ApplyDesktopValues(shown_);
    if (error != ERROR_SUCCESS) {
        SetStatus("The settings could not be saved (error " + std::to_string(error) + ").");
        return false;
    }
    stored_.minutes = *shown_.minutes;
    stored_.secure = shown_.secure;
    if (shown_.saver)
        stored_.saver = *shown_.saver;
    SetStatus("The settings were applied.");
    UpdateControls();
    return true;
}

void HostWindow::OpenSettings()
{
    // One settings session at a time: a second press brings the running one
    // to the front (its saver may still show its demo first).
    if (SessionRuns(settingsSession_)) {
        Front(GetProcessId(settingsSession_.Get()));
        return;
    }
    settingsSession_.Reset();
    if (!shown_.saver || shown_.saver->empty())
        return;
    AllowSetForegroundWindow(ASFW_ANY);
    desktop::SaverStart start =
        desktop::StartSaver(*shown_.saver, "/c:" + std::to_string(reinterpret_cast<std::uintptr_t>(main_)));
    if (!start.process) {
        SayNotStarted(*shown_.saver, start.error);
        return;
    }
    settingsSession_ = std::move(start.process);
}

void HostWindow::StartWith(const std::string& option)
{
    if (!shown_.saver || shown_.saver->empty())
        return;
    // The saver may put its own window in front.
    AllowSetForegroundWindow(ASFW_ANY);
    const desktop::SaverStart start = desktop::StartSaver(*shown_.saver, option);
    if (!start.process)
        SayNotStarted(*shown_.saver, start.error);
}

void HostWindow::FocusMoved(HWND control)
{
    // As in a dialog: a push button with the focus is the default one, and
    // OK is again when the focus is elsewhere.
    const Controls& c = controls_;
    const bool pushButton = control == c.settingsButton || control == c.previewButton ||
                            control == c.passwordButton || control == c.okButton || control == c.cancelButton ||
                            control == c.applyButton;
    SetDefaultButton(pushButton ? control : c.okButton);
}

// --- What the window shows --------------------------------------------------------------

void HostWindow::UpdateControls()
{
    // Whether the shown saver has a password dialog, looked at once per saver.
    const std::string saver = shown_.saver.value_or(std::string());
    if (passwordCheckedFor_ != saver) {
        passwordCheckedFor_ = saver;
        passwordDialog_ = !saver.empty() && SaverHasPasswordDialog(saver);
        ExplainPassword();
    }
    const ControlStates states = EnabledControls(stored_, shown_, passwordDialog_);
    const HWND focus = GetFocus();
    const Controls& c = controls_;
    EnableWindow(c.applyButton, states.apply);
    EnableWindow(c.settingsButton, states.settings);
    EnableWindow(c.previewButton, states.settings);
    EnableWindow(c.passwordButton, states.password);
    for (HWND control : {c.waitLabel, c.minutesEdit, c.spin, c.minutesLabel, c.secureCheck})
        EnableWindow(control, states.wait);
    // A control that went grey with the focus hands it on, as the keyboard
    // would otherwise have nowhere to go: Apply to OK, the others onwards.
    if (focus && IsChild(main_, focus) && !IsWindowEnabled(focus)) {
        const HWND next = focus == c.applyButton ? c.okButton : GetNextDlgTabItem(main_, focus, FALSE);
        SendMessageA(main_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next ? next : c.okButton), TRUE);
    }
}

// Puts the controls in line with what the host keeps: another program may
// have changed what they show.
void HostWindow::ShowKeptValues()
{
    const std::optional<std::size_t> index = shown_.saver ? IndexOfPath(savers_, *shown_.saver) : std::nullopt;
    SendMessageA(controls_.list, CB_SETCURSEL, index ? static_cast<WPARAM>(*index) : static_cast<WPARAM>(-1), 0);
    SendMessageA(controls_.secureCheck, BM_SETCHECK, shown_.secure ? BST_CHECKED : BST_UNCHECKED, 0);
    UpdateControls();
}

void HostWindow::SetStatus(const std::string& text)
{
    if (text == statusText_)
        return;
    statusText_ = text;
    SetWindowTextA(controls_.status, text.c_str());
}

// Fills the list from the savers known; the shown choice stays selected.
void HostWindow::FillList(std::vector<SaverEntry> savers)
{
    savers.insert(savers.begin(), SaverEntry{"", kNoneName});
    savers_ = std::move(savers);
    SendMessageA(controls_.list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(controls_.list, CB_RESETCONTENT, 0, 0);
    for (const SaverEntry& saver : savers_)
        SendMessageA(controls_.list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(saver.name.c_str()));
    SendMessageA(controls_.list, WM_SETREDRAW, TRUE, 0);
    SendMessageA(controls_.list, CB_SETDROPPEDWIDTH, DroppedWidth(font_, savers_), 0);
    ShowKeptValues();
}

// Adds a saver file to the list when it is a program and not listed yet;
// its index, or none.
std::optional<std::size_t> HostWindow::Adopt(const std::string& path)
{
    if (auto index = IndexOfPath(savers_, path))
        return index;
    const std::optional<std::string> name = SaverName(path);
    if (!name)
        return std::nullopt;
    std::vector<SaverEntry> savers(savers_.begin() + 1, savers_.end());
    savers.push_back({path, *name});
    FillList(OrderedSavers(std::move(savers)));
    return IndexOfPath(savers_, path);
}

void HostWindow::OpenFile(const std::string& path)
{
    const std::optional<std::size_t> index = Adopt(path);
    if (!index) {
        SetStatus(Quoting("", FileTitle(path), " is not a screen saver."));
        return;
    }
    shown_.saver = savers_[*index].path;
    ShowKeptValues();
    PreviewShown();
}

void HostWindow::PreviewShown()
{
    firstPreviewDue_ = false;
    if (!shown_.saver || shown_.saver->empty()) {
        preview_->End(NoteWithoutSaver(shown_, stored_), stored_.saver);
        return;
    }
    const DWORD error = preview_->Start(*shown_.saver);
    if (error != ERROR_SUCCESS)
        SayNotStarted(*shown_.saver, error);
}

// A preview of another program arrived in the area: its saver is the one
// selected now.
void HostWindow::PreviewArrived(DWORD process)
{
    const std::string path = ProcessPath(process);
    if (path.empty())
        return;
    if (const std::optional<std::size_t> index = Adopt(path)) {
        shown_.saver = savers_[*index].path;
        ShowKeptValues();
    }
}

void HostWindow::SayNotStarted(const std::string& path, DWORD error)
{
    const std::optional<std::size_t> index = IndexOfPath(savers_, path);
    const std::string name = index ? savers_[*index].name : FileTitle(path);
    const std::string after = " (error " + std::to_string(error) + ").";
    SetStatus(Quoting("Could not start ", name, after.c_str()));
}

// Ends the previews and closes the window once they have gone.
void HostWindow::BeginClosing()
{
    if (closing_)
        return;
    closing_ = true;
    closingTick_ = GetTickCount();
    ShowWindow(main_, SW_HIDE);
    // The preview ends before its area goes, so that its saver ends as a
    // preview ends: by its window closing.
    preview_->End();
    if (!preview_->Ending())
        DestroyWindow(main_);
}

int HostWindow::DefaultId() const
{
    const Controls& c = controls_;
    const std::pair<HWND, int> buttons[] = {{c.settingsButton, kSettingsButton}, {c.previewButton, kPreviewButton},
                                            {c.passwordButton, kPasswordButton}, {c.okButton, kOkButton},
                                            {c.cancelButton, kCancelButton},     {c.applyButton, kApplyButton}};
    for (const auto& [button, id] : buttons) {
        if (button == defaultButton_)
            return id;
    }
    return kOkButton;
}

void HostWindow::SetDefaultButton(HWND button)
{
    if (button == defaultButton_)
        return;
    SendMessageA(defaultButton_, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    defaultButton_ = button;
    SendMessageA(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

void HostWindow::TakeFont(UINT dpi)
{
    font_ = MakeDialogFont(dpi);
    SetFont(controls_, font_.font.Get(), IsWindowVisible(main_) != FALSE);
    SetAreaFont(controls_.area, font_.font.Get());
}

// Places the controls and sizes the window around them, where it stands
// (or around its centre).
void HostWindow::LayOutAndFit(bool keepCentre)
{
    const SIZE client = LayOut(controls_, font_, monitor_, savers_, monitorAt_);
    RECT frame = {0, 0, client.cx, client.cy};
    FrameAround(frame, kHostStyle, kHostExStyle, font_.dpi);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT now = {};
    GetWindowRect(main_, &now);
    if (keepCentre) {
        const int x = (now.left + now.right - width) / 2;
        const int y = (now.top + now.bottom - height) / 2;
        SetWindowPos(main_, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        SetWindowPos(main_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ExplainPassword();
    InvalidateRect(main_, nullptr, TRUE);
}

// The tooltip over a greyed Password button says why it is greyed. Its one
// tool follows the button's place and is active only while it has
// something to say; it is never taken away and made again, which would
// lose a pointer already resting there.
void HostWindow::ExplainPassword()
{
    if (!tooltip_)
        return;
    TOOLINFOA tool = {};
    tool.cbSize = sizeof tool;
    tool.hwnd = main_;
    tool.uId = kPasswordButton;
    GetWindowRect(controls_.passwordButton, &tool.rect);
    MapWindowPoints(nullptr, main_, reinterpret_cast<POINT*>(&tool.rect), 2);
    if (!passwordTool_) {
        tool.uFlags = TTF_SUBCLASS;
        tool.hinst = instance_;
        tool.lpszText = const_cast<char*>(kNoPasswordDialog);
        passwordTool_ = SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool)) != FALSE;
    } else {
        SendMessageA(tooltip_, TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&tool));
    }
    const bool chosen = passwordCheckedFor_ && !passwordCheckedFor_->empty();
    SendMessageA(tooltip_, TTM_ACTIVATE, chosen && !passwordDialog_, 0);
}

}  // namespace host
