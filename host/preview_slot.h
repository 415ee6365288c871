// The one preview that runs inside the host's preview area: started by the
// host for the saver the user selected, or placed there by a saver started
// with "/p Tevrin". Ending a preview never waits: its windows are told to
// close and its process is watched at each look; one that has not ended
// kPreviewEndLimitMs later is ended.
#pragma once

#include "framework/owned.h"
#include "host/host_logic.h"

#include <windows.h>

#include <string>
#include <vector>

namespace host {

class PreviewSlot {
public:
    explicit PreviewSlot(HWND area) : area_(area) {}

    // Ends the preview that runs and starts `path` with the preview option
    // and the area. ERROR_SUCCESS, or why the saver did not start.
    DWORD Start(const std::string& path);
    // Ends the preview that runs, if any, and shows `note` meanwhile.
    void End(AreaNote note = AreaNote::None);

    // Looks at the area and the processes; called a few times a second.
    // A preview window of another program that arrives in the area takes
    // the place of the one that ran; its process is returned (0: none came).
    DWORD Watch();

    // True while a process of an ended preview has not ended yet.
    bool Ending() const { return !ending_.empty(); }
    // True while a preview runs or is starting.
    bool Running() const { return static_cast<bool>(process_); }
    AreaNote Note() const { return note_; }

private:
    struct EndingProcess {
        OwnedHandle process;
        DWORD id;
        DWORD sinceTick;
        bool terminated;
    };

    void SetNote(AreaNote note);
    // Moves the running preview to the ending ones and tells its windows.
    void LetGo();
    bool IsEnding(DWORD id) const;
    void CloseWindowsOf(DWORD id) const;

    HWND area_;
    OwnedHandle process_;
    DWORD processId_ = 0;
    bool sawWindow_ = false;
    AreaNote note_ = AreaNote::None;
    int windowsSeen_ = 0;  // windows in the area at the last look
    std::vector<EndingProcess> ending_;
};

}  // namespace host
