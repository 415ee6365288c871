#include "host/preview_slot.h"

#include "config/desktop_settings.h"
#include "host/preview_area.h"

#include <cstdint>

namespace host {

namespace {

DWORD ProcessOfWindow(HWND window)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process;
}

bool Exited(HANDLE process)
{
    return WaitForSingleObject(process, 0) != WAIT_TIMEOUT;
}

}  // namespace

DWORD PreviewSlot::Start(const std::string& path)
{
    LetGo();
    desktop::SaverStart start =
        desktop::StartSaver(path, "/p " + std::to_string(reinterpret_cast<std::uintptr_t>(area_)));
    if (!start.process) {
        SetNote(AreaNote::NotStarted);
        return start.error;
    }
    running_.id = GetProcessId(start.process.Get());
    running_.process = std::move(start.process);
    running_.startedHere = true;
    sawWindow_ = false;
    SetNote(AreaNote::Starting);
    return ERROR_SUCCESS;
}

void PreviewSlot::End(AreaNote note, std::string_view file)
{
    LetGo();
    // Windows of programs the host never knew of are told to close too; they
    // are watched for a while, never ended by force.
    for (HWND child = GetWindow(area_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const DWORD id = ProcessOfWindow(child);
        if (id != 0 && id != GetCurrentProcessId() && !IsEnding(id)) {
            OwnedHandle process(OpenProcess(SYNCHRONIZE, FALSE, id));
            if (process)
                ending_.push_back({{std::move(process), id, false}, GetTickCount(), false});
        }
        PostMessageA(child, WM_CLOSE, 0, 0);
    }
    SetNote(note, file);
}

void PreviewSlot::LetGo()
{
    if (!running_.process)
        return;
    CloseWindowsOf(running_.id);
    ending_.push_back({std::move(running_), GetTickCount(), false});
    running_ = {};
    sawWindow_ = false;
}

bool PreviewSlot::IsEnding(DWORD id) const
{
    for (const EndingProcess& ending : ending_) {
        if (ending.watched.id == id)
            return true;
    }
    return false;
}

void PreviewSlot::CloseWindowsOf(DWORD id) const
{
    // A preview window ends its own run when it closes.
    for (HWND child = GetWindow(area_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ProcessOfWindow(child) == id)
            PostMessageA(child, WM_CLOSE, 0, 0);
    }
}

DWORD PreviewSlot::Watch()
{
    const DWORD now = GetTickCount();
    for (auto it = ending_.begin(); it != ending_.end();) {
        const EndingLook look = {Exited(it->watched.process.Get()), it->watched.startedHere, it->forced,
                                 now - it->sinceTick};
        switch (NextEndingStep(look)) {
        case EndingStep::Forget:
            it = ending_.erase(it);
            continue;
        case EndingStep::TellAgain:
            // Its window may come only now (a saver that showed something
            // full screen first).
            CloseWindowsOf(it->watched.id);
            break;
        case EndingStep::Force:
            TerminateProcess(it->watched.process.Get(), 1);
            it->forced = true;
            break;
        case EndingStep::Wait:
            break;
        }
        ++it;
    }

    // The area's windows: the running preview's, and any other program's,
    // which takes its place.
    bool hasWindow = false;
    DWORD arrived = 0;
    int windows = 0;
    for (HWND child = GetWindow(area_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        ++windows;
        const DWORD id = ProcessOfWindow(child);
        if (id == 0 || id == GetCurrentProcessId() || IsEnding(id))
            continue;
        if (id == running_.id)
            hasWindow = true;
        else
            arrived = id;
    }
    // A window that came or went: the area paints all of itself again, plain
    // under a window that came, with its line where one went.
    if (windows != windowsSeen_) {
        windowsSeen_ = windows;
        RepaintArea(area_);
    }
    if (arrived) {
        // Watched, never owned: the host did not start it.
        OwnedHandle process(OpenProcess(SYNCHRONIZE, FALSE, arrived));
        if (process) {
            LetGo();
            running_ = {std::move(process), arrived, false};
            sawWindow_ = true;
            hasWindow = true;
        } else {
            arrived = 0;
        }
    }

    if (!running_.process)
        return arrived;
    sawWindow_ = sawWindow_ || hasWindow;
    const PreviewVerdict verdict = JudgePreview({hasWindow, Exited(running_.process.Get()), sawWindow_});
    if (verdict.forget)
        running_ = {};
    SetNote(verdict.note);
    return arrived;
}

void PreviewSlot::SetNote(AreaNote note, std::string_view file)
{
    if (note == note_ && note != AreaNote::SaverGone)
        return;
    note_ = note;
    ShowAreaNote(area_, note, file);
}

}  // namespace host
