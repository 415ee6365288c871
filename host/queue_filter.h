// The one place where the host's thread turns messages from its queue into
// nothing: a hook that every loop of the thread passes (the host's own, a
// message box's, a menu's), deciding by host::DroppedFromQueue alone.
#pragma once

#include "framework/owned.h"

#include <windows.h>

namespace host {

// Installed on the calling thread for the life of the owner; empty when the
// system refused the hook.
using QueueFilter = Owned<HHOOK, UnhookWindowsHookEx>;
QueueFilter FilterThisThreadsQueue();

}  // namespace host
