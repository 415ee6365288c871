#include "host/saver_scan.h"

#include "host/host_system.h"

namespace host {

SaverScan::SaverScan(std::vector<std::string> extra, HWND notify, UINT done) : shared_(std::make_shared<Shared>())
{
    shared_->extra = std::move(extra);
    shared_->notify = notify;
    shared_->done = done;
    auto* reference = new std::shared_ptr<Shared>(shared_);
    thread_.Reset(CreateThread(nullptr, 0, Run, reference, 0, nullptr));
    if (!thread_) {
        delete reference;
        shared_->finished = true;  // nothing found: the list keeps what it knows
        PostMessageA(notify, done, 0, 0);
    }
}

// The thread is not waited for: a scan of a slow share would hold the
// window's end; its reference keeps what it writes alive.
SaverScan::~SaverScan() = default;

DWORD WINAPI SaverScan::Run(void* parameter)
{
    const std::unique_ptr<std::shared_ptr<Shared>> shared(static_cast<std::shared_ptr<Shared>*>(parameter));
    Shared& scan = **shared;
    scan.found = FindSavers(scan.extra);
    scan.finished = true;
    PostMessageA(scan.notify, scan.done, 0, 0);
    return 0;
}

std::optional<std::vector<SaverEntry>> SaverScan::Take()
{
    if (taken_ || !shared_->finished)
        return std::nullopt;
    taken_ = true;
    thread_.Reset();
    return std::move(shared_->found);
}

}  // namespace host
