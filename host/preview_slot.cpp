#include "host/preview_slot.h"

#include "host/host_logic.h"
#include "host/host_system.h"

#include <algorithm>
#include <cstdint>

namespace host {

namespace {

// The processes (other than this one) whose windows sit in the area, with
// the windows; each process once.
struct AreaWindows {
    std::vector<HWND> windows;
    std::vector<DWORD> processes;
};

AreaWindows WindowsIn(HWND area)
{
    AreaWindows found;
    for (HWND child = GetWindow(area, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        found.windows.push_back(child);
        DWORD process = 0;
        GetWindowThreadProcessId(child, &process);
        if (process == 0 || process == GetCurrentProcessId())
            continue;
        bool known = false;
        for (DWORD id : found.processes)
            known = known || id == process;
        if (!known)
            found.processes.push_back(process);
    }
    return found;
}

// Waits for every process to end, at most `limitMs`, answering the messages
// sent to this thread meanwhile: a preview that closes tells its parent, the
// area, and waits for the answer.
void WaitForEnd(const std::vector<HANDLE>& processes, DWORD limitMs)
{
    const DWORD start = GetTickCount();
    for (HANDLE process : processes) {
        for (;;) {
            const DWORD elapsed = GetTickCount() - start;
            if (elapsed >= limitMs)
                return;
            const DWORD woke = MsgWaitForMultipleObjects(1, &process, FALSE, limitMs - elapsed, QS_SENDMESSAGE);
            if (woke != WAIT_OBJECT_0 + 1)
                break;
            MSG message;
            PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }
}

}  // namespace

const char* AreaNoteText(AreaNote note)
{
    switch (note) {
    case AreaNote::None:
        return "";
    case AreaNote::Starting:
        return "Starting the preview...";
    case AreaNote::NotStarted:
        return "This screen saver could not be started.";
    case AreaNote::Ended:
        return "The preview has ended.";
    case AreaNote::Missing:
        return "This screen saver shows no preview.";
    }
    return "";
}

PreviewVerdict JudgePreview(const PreviewLook& look)
{
    if (look.hasWindow)
        return {AreaNote::None, false, false};
    if (look.processEnded)
        return {AreaNote::Ended, false, true};
    if (look.sawWindow) {
        if (look.sinceWindowGoneMs >= kPreviewEndLimitMs)
            return {AreaNote::Ended, true, true};
        return {AreaNote::Ended, false, false};
    }
    if (look.sinceStartMs >= kPreviewMissingMs)
        return {AreaNote::Missing, false, false};
    return {AreaNote::Starting, false, false};
}

bool PreviewSlot::Start(const std::string& path)
{
    End();
    process_.Reset(StartSaver(path, PreviewCommand(path, reinterpret_cast<std::uintptr_t>(area_))));
    startTick_ = GetTickCount();
    windowGoneTick_ = 0;
    sawWindow_ = false;
    Note(process_ ? AreaNote::Starting : AreaNote::NotStarted);
    return static_cast<bool>(process_);
}

void PreviewSlot::End()
{
    EndAllBut(nullptr);
    Note(AreaNote::None);
}

void PreviewSlot::EndAllBut(HWND keep)
{
    const AreaWindows inside = WindowsIn(area_);
    DWORD kept = 0;
    if (keep)
        GetWindowThreadProcessId(keep, &kept);
    std::vector<OwnedHandle> owners;
    std::vector<HANDLE> processes;
    const bool endOwn = process_ && (!kept || GetProcessId(process_.Get()) != kept);
    if (endOwn)
        processes.push_back(process_.Get());
    for (DWORD id : inside.processes) {
        if (id == kept)
            continue;
        OwnedHandle process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id));
        if (!process)
            continue;
        processes.push_back(process.Get());
        owners.push_back(std::move(process));
    }
    // A preview window ends its own run when it closes.
    for (HWND window : inside.windows) {
        if (window != keep)
            PostMessageA(window, WM_CLOSE, 0, 0);
    }
    WaitForEnd(processes, kPreviewEndLimitMs);
    for (HANDLE process : processes) {
        if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process, 1);
            WaitForEnd({process}, kPreviewEndLimitMs);
        }
    }
    if (endOwn)
        process_.Reset();
    known_.clear();
    if (keep)
        known_.push_back(keep);
}

void PreviewSlot::Watch()
{
    const AreaWindows inside = WindowsIn(area_);
    HWND newest = nullptr;
    for (HWND window : inside.windows) {
        if (std::find(known_.begin(), known_.end(), window) == known_.end())
            newest = window;
    }
    if (newest && inside.windows.size() > 1)
        EndAllBut(newest);
    else
        known_ = inside.windows;
    if (!process_)
        return;
    const DWORD now = GetTickCount();
    const bool hasWindow = GetWindow(area_, GW_CHILD) != nullptr;
    if (hasWindow) {
        sawWindow_ = true;
        windowGoneTick_ = 0;
    } else if (sawWindow_ && windowGoneTick_ == 0) {
        windowGoneTick_ = now;
    }
    const PreviewLook look = {hasWindow, WaitForSingleObject(process_.Get(), 0) != WAIT_TIMEOUT, sawWindow_,
                              now - startTick_, windowGoneTick_ ? now - windowGoneTick_ : 0};
    const PreviewVerdict verdict = JudgePreview(look);
    if (verdict.endProcess)
        TerminateProcess(process_.Get(), 1);
    if (verdict.forget)
        process_.Reset();
    Note(verdict.note);
}

void PreviewSlot::Note(AreaNote note)
{
    if (note == note_)
        return;
    note_ = note;
    SetWindowTextA(area_, AreaNoteText(note));
    InvalidateRect(area_, nullptr, TRUE);
}

}  // namespace host
