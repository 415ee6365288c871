// The one preview that runs inside the host's preview area: started by the
// host for the saver the user selected, or placed there by a saver started
// with "/p Tevrin". Ending it closes the preview windows inside the area and
// waits for their processes; a process that does not end within a few
// seconds of its window closing is ended.
#pragma once

#include "framework/owned.h"

#include <windows.h>

#include <string>
#include <vector>

namespace host {

// How long a preview process may take to end once its window has closed.
constexpr DWORD kPreviewEndLimitMs = 3000;
// How long a started saver may take to make its preview before the area
// says that none came. (It keeps running: a saver may show something first.)
constexpr DWORD kPreviewMissingMs = 5000;

// The line the area shows while it holds no preview.
enum class AreaNote { None, Starting, NotStarted, Ended, Missing };
const char* AreaNoteText(AreaNote note);

// What the slot should do on a look at its preview, as a value: `hasWindow`
// whether the area holds a window, `processEnded` whether the started
// process has ended, `sawWindow` whether the area held one since the start,
// and the milliseconds since the start and since the window went.
struct PreviewLook {
    bool hasWindow;
    bool processEnded;
    bool sawWindow;
    DWORD sinceStartMs;
    DWORD sinceWindowGoneMs;  // 0 while it has not gone
};
struct PreviewVerdict {
    AreaNote note;
    bool endProcess;    // end the process now
    bool forget;        // the process has ended: let it go
    bool operator==(const PreviewVerdict&) const = default;
};
PreviewVerdict JudgePreview(const PreviewLook& look);

class PreviewSlot {
public:
    explicit PreviewSlot(HWND area) : area_(area) {}

    // Ends the preview that runs (the host's own or one placed in the area by
    // another program) and starts `path` with the preview option and the
    // area. False when the saver could not be started.
    bool Start(const std::string& path);
    // Ends the preview that runs, if any, and waits for its processes.
    void End();
    // Looks at the preview; called a few times a second. A preview window
    // that another program puts into the area while one runs takes its
    // place: the one that ran before is ended.
    void Watch();

    bool Running() const { return static_cast<bool>(process_); }

private:
    void Note(AreaNote note);
    // Ends every preview but the one of window `keep` (null: all of them).
    void EndAllBut(HWND keep);

    HWND area_;
    OwnedHandle process_;
    DWORD startTick_ = 0;
    DWORD windowGoneTick_ = 0;
    bool sawWindow_ = false;
    AreaNote note_ = AreaNote::None;
    std::vector<HWND> known_;  // the preview windows the area held at the last look
};

}  // namespace host
