// Tevrin's main window: the monitor picture with the preview area, the list
// of savers with Settings and Preview, the wait and the password check, the
// status line, Password, OK, Cancel and Apply. It is not a dialog (its
// class is the host's name, which savers look for), but the keyboard works
// as in one: the loop hands it IsDialogMessage, and it keeps the default
// button itself.
//
// Other programs on the desktop can send and post anything to these windows
// and change their state. So the values to apply live in this process's
// memory and change only on notifications that the controls send on this
// thread; what the queue filter drops never reaches it.
#pragma once

#include "framework/owned.h"
#include "host/host_layout.h"
#include "host/host_logic.h"
#include "host/monitor_picture.h"
#include "host/preview_slot.h"
#include "host/saver_scan.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host {

constexpr char kHostTitle[] = "Tevrin";

class HostWindow {
public:
    // Registers the window classes of the host; false when the system refused.
    static bool Register(HINSTANCE instance);
    // The host window of this process, made hidden with its controls and the
    // stored values (`wantedPath`, a saver to select, is a full path or
    // empty); null when it could not be made. One lives at a time.
    static std::unique_ptr<HostWindow> Make(HINSTANCE instance, const std::string& wantedPath);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND Window() const { return main_; }
    // Shows the window with the focus on the list, starts the first preview
    // (none when a saver's "/p Tevrin" started the host: its preview comes)
    // and the look for savers.
    void Show(int show, bool forAPreview);
    // The dialog keys (Tab, the underlined letters, Enter, Escape).
    bool DialogKey(MSG& message) const { return IsDialogMessageA(main_, &message) != FALSE; }
    // True once the host destroyed its window: the quit that follows is its own.
    bool Ended() const { return ended_; }

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

private:
    HostWindow(HINSTANCE instance, const std::string& wantedPath);
    bool Create();

    // The window's messages.
    void Command(int id, int code, HWND control);
    void Timer(WPARAM id);
    BOOL CopyData(const COPYDATASTRUCT* record);
    void OpenPending();
    void SaversFound();
    void Activated(bool active);
    void NextControl(WPARAM wParam, LPARAM lParam);
    void DpiChanged(const RECT* suggested);
    void Paint();
    void Destroyed();

    // What the user does.
    void SaverSelected();
    void MinutesEdited();
    void SecureToggled();
    void Ok();
    void CloseAsked();
    bool Apply();
    void OpenSettings();
    void StartWith(const std::string& option);
    void FocusMoved(HWND control);

    // What the window shows.
    void UpdateControls();
    void ShowKeptValues();
    void SetStatus(const std::string& text);
    void FillList(std::vector<SaverEntry> savers);
    std::optional<std::size_t> Adopt(const std::string& path);
    void OpenFile(const std::string& path);
    void PreviewShown();
    void PreviewArrived(DWORD process);
    void SayNotStarted(const std::string& path, DWORD error);
    void BeginClosing();
    void SetDefaultButton(HWND button);
    int DefaultId() const;
    void TakeFont(UINT dpi);
    void LayOutAndFit(bool keepCentre);
    void ExplainPassword();

    HINSTANCE instance_;
    std::string wantedPath_;
    HWND main_ = nullptr;
    bool ended_ = false;
    Controls controls_;
    HWND tooltip_ = nullptr;
    bool passwordTool_ = false;  // the tooltip knows the Password button's place
    MonitorPicture monitor_;
    DialogFont font_;
    POINT monitorAt_ = {};
    HWND focus_ = nullptr;  // the control that had the focus when the window was left
    HWND defaultButton_ = nullptr;  // the push button that Enter presses

    std::vector<SaverEntry> savers_;  // the list: "(None)" first, then the savers
    ShownValues shown_;               // what the controls said on this thread
    DesktopValues stored_;
    bool passwordDialog_ = false;     // the shown saver has a password dialog to show
    std::optional<std::string> passwordCheckedFor_;  // the saver it was looked at for
    std::string statusText_;

    bool closing_ = false;
    bool asking_ = false;           // the question before closing is up
    bool firstPreviewDue_ = false;  // the start's preview waits for its timer
    DWORD closingTick_ = 0;
    std::unique_ptr<PreviewSlot> preview_;
    std::unique_ptr<SaverScan> scan_;
    OwnedHandle settingsSession_;   // the saver's settings, while they run
    std::vector<std::string> pendingFiles_;
};

}  // namespace host
