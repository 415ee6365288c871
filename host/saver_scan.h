// The look through the folders for savers, on a thread of its own beside
// the window, which is ready for input meanwhile. When it is done it posts
// its message to the window; the window then takes the result, which only
// a finished scan gives (anyone may post the message too).
#pragma once

#include "framework/owned.h"
#include "host/host_logic.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host {

class SaverScan {
public:
    // Starts the scan of the usual folders and `extra` files; `done` is
    // posted to `notify` at its end.
    SaverScan(std::vector<std::string> extra, HWND notify, UINT done);
    ~SaverScan();
    SaverScan(const SaverScan&) = delete;
    SaverScan& operator=(const SaverScan&) = delete;

    // The savers found, once, after the scan has ended; unset before.
    std::optional<std::vector<SaverEntry>> Take();

private:
    struct Shared {
        std::vector<std::string> extra;
        std::vector<SaverEntry> found;
        HWND notify = nullptr;
        UINT done = 0;
        std::atomic<bool> finished{false};
    };
    static DWORD WINAPI Run(void* parameter);

    // The thread owns one reference, the scan the other: whichever ends last frees it.
    std::shared_ptr<Shared> shared_;
    OwnedHandle thread_;
    bool taken_ = false;
};

}  // namespace host
