// One program that a test starts and watches from outside: through its
// windows, the input queue and its exit code. Whatever happens in the test,
// the owner ends what it started.
#pragma once

#include "support/test_constants.h"

#include <windows.h>

#include <optional>
#include <string>

class ProgramRun {
public:
    // Starts `program` (a path; quoted on the command line) with `arguments`
    // behind it, in `folder` (empty: the test's current folder). With
    // `wholeLine`, that is the whole command line instead and `program` only
    // says which file runs.
    ProgramRun(const std::string& program, const std::string& arguments = {}, const std::string& folder = {},
               const char* wholeLine = nullptr);
    // Takes over a process the caller started in its own way (under a
    // debugger, say); the thread handle is closed at once.
    explicit ProgramRun(const PROCESS_INFORMATION& started);
    // Ends the program by force when it still runs.
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool Started() const { return process_ != nullptr; }
    DWORD StartError() const { return startError_; }
    DWORD Id() const { return id_; }
    HANDLE Process() const { return process_; }
    bool Running() const;

    // Waits up to `ms` while answering this thread's messages (a preview's
    // parent or an owner may live here); false as soon as the program ends.
    bool StillRunningAfter(DWORD ms) const;

    // Looks at `find` every poll until it answers something, while the
    // program runs; after the cap, or once the program ended, one last look.
    template <typename Find>
    auto WaitFor(Find find, DWORD capMs = testbed::kWindowCapMs) const -> decltype(find())
    {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < capMs) {
            if (auto found = find())
                return found;
            if (!StillRunningAfter(testbed::kPollMs))
                break;
        }
        return find();
    }

    // A top-level window of the program with that class and title (null:
    // any), visible unless told otherwise; null when none came in time.
    HWND WaitForWindow(const char* className, const char* title, bool visibleOnly = true,
                       DWORD capMs = testbed::kWindowCapMs) const;

    // The exit code once the program has ended within the cap.
    std::optional<DWORD> WaitForExit(DWORD capMs = testbed::kExitCapMs) const;

    // Presses and releases a key through the input queue, as a person does:
    // it reaches whichever window has the focus.
    // The key is held for a while, as a hand holds it: a program that looks
    // at its key state between messages would miss a press and release that
    // arrive together.
    bool PressKey(WORD key) const;
    // The same, once `window` is in the foreground; false when it did not come there.
    bool PressKeyIn(HWND window, WORD key) const;

    // Ends the program by force when it still runs; true when it had to.
    bool End();

private:
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
    DWORD startError_ = 0;
};

// Runs a program to its end, answering this thread's messages meanwhile;
// its exit code, or nothing when it did not start or did not end within the
// cap (then it is ended by force).
std::optional<DWORD> RunToEnd(const std::string& program, const std::string& arguments,
                              DWORD capMs = testbed::kExitCapMs, const std::string& folder = {});

// One key through the input queue, down or up.
bool SendKey(WORD key, bool down);
