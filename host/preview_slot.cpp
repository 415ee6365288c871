#include "host/preview_slot.h"

#include "config/desktop_settings.h"

#include <cstdint>

namespace host {

namespace {

DWORD ProcessOfWindow(HWND window)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process;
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
    processId_ = GetProcessId(start.process.Get());
    process_ = std::move(start.process);
    sawWindow_ = false;
    SetNote(AreaNote::Starting);
    return ERROR_SUCCESS;
}

void PreviewSlot::End(AreaNote note)
{
    LetGo();
    // Windows of programs the host never knew of go too.
    for (HWND child = GetWindow(area_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const DWORD id = ProcessOfWindow(child);
        if (id != 0 && id != GetCurrentProcessId() && !IsEnding(id)) {
            OwnedHandle process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id));
            if (process)
                ending_.push_back({std::move(process), id, GetTickCount(), false});
        }
        PostMessageA(child, WM_CLOSE, 0, 0);
    }
    SetNote(note);
}

void PreviewSlot::LetGo()
{
    if (!process_)
        return;
    CloseWindowsOf(processId_);
    ending_.push_back({std::move(process_), processId_, GetTickCount(), false});
    processId_ = 0;
    sawWindow_ = false;
}

bool PreviewSlot::IsEnding(DWORD id) const
{
    for (const EndingProcess& process : ending_) {
        if (process.id == id)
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
    // The ending processes: gone, or told again, or ended at the limit.
    for (auto it = ending_.begin(); it != ending_.end();) {
        if (WaitForSingleObject(it->process.Get(), 0) != WAIT_TIMEOUT) {
            it = ending_.erase(it);
            continue;
        }
        if (!it->terminated && now - it->sinceTick >= kPreviewEndLimitMs) {
            TerminateProcess(it->process.Get(), 1);
            it->terminated = true;
        } else if (!it->terminated) {
            // Its window may come only now (a saver that showed something
            // full screen first).
            CloseWindowsOf(it->id);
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
        if (id == processId_)
            hasWindow = true;
        else
            arrived = id;
    }
    // A window that went leaves the area to paint (its line may show now).
    if (windows != windowsSeen_) {
        windowsSeen_ = windows;
        RedrawWindow(area_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
    if (arrived) {
        OwnedHandle process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, arrived));
        if (process) {
            LetGo();
            process_ = std::move(process);
            processId_ = arrived;
            sawWindow_ = true;
            hasWindow = true;
        } else {
            arrived = 0;
        }
    }

    if (!process_)
        return arrived;
    sawWindow_ = sawWindow_ || hasWindow;
    const PreviewLook look = {hasWindow, WaitForSingleObject(process_.Get(), 0) != WAIT_TIMEOUT, sawWindow_};
    const PreviewVerdict verdict = JudgePreview(look);
    if (verdict.forget) {
        process_.Reset();
        processId_ = 0;
    }
    SetNote(verdict.note);
    return arrived;
}

void PreviewSlot::SetNote(AreaNote note)
{
    if (note == note_)
        return;
    note_ = note;
    // The wide form: the notes are UTF-8, and other programs read the text.
    wchar_t text[128] = {};
    MultiByteToWideChar(CP_UTF8, 0, AreaNoteText(note), -1, text, 128);
    SetWindowTextW(area_, text);
    // The area and whatever preview is in it paint again: no line stays
    // behind a preview that came.
    RedrawWindow(area_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

}  // namespace host
