// The one preview that runs inside the host's preview area: started by the
// host for the saver the user selected, or placed there by a saver started
// with "/p Tevrin". Ending a preview never waits: its windows are told to
// close and its process is watched at each look. Only a process the host
// started itself is ended by force, kPreviewEndLimitMs after it was told;
// a window of another program is only ever told to close, since any
// program can put a window into the area.
#pragma once

#include "framework/owned.h"
#include "host/host_logic.h"

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace host {

class PreviewSlot {
public:
    explicit PreviewSlot(HWND area) : area_(area) {}

    // Ends the preview that runs and starts `path` with the preview option
    // and the area. ERROR_SUCCESS, or why the saver did not start.
    DWORD Start(const std::string& path);
    // Ends the preview that runs, if any, and shows `note` meanwhile
    // (`file`: the saver a SaverGone note names).
    void End(AreaNote note = AreaNote::None, std::string_view file = {});

    // Looks at the area and the processes; called a few times a second.
    // A preview window of another program that arrives in the area takes
    // the place of the one that ran; its process is returned (0: none came).
    DWORD Watch();

    // True while a process of an ended preview is still watched.
    bool Ending() const { return !ending_.empty(); }

private:
    struct Watched {
        OwnedHandle process;  // SYNCHRONIZE, and PROCESS_TERMINATE when started here
        DWORD id = 0;
        bool startedHere = false;
    };
    struct EndingProcess {
        Watched watched;
        DWORD sinceTick;
        bool forced;
    };

    void SetNote(AreaNote note, std::string_view file = {});
    // Moves the running preview to the ending ones and tells its windows.
    void LetGo();
    bool IsEnding(DWORD id) const;
    void CloseWindowsOf(DWORD id) const;

    HWND area_;
    Watched running_;
    bool sawWindow_ = false;
    AreaNote note_ = AreaNote::None;
    int windowsSeen_ = 0;  // windows in the area at the last look
    std::vector<EndingProcess> ending_;
};

}  // namespace host
