/*
 * C entry points that pass a module folder and a fault hook down, and report the tracked heap
 * total.
 */
#include "orvane_api.h"

#include "faulthook.h"
#include "heapmemtracker.h"
#include "platform/platform.h"

extern "C" void OrvaneSetModuleFolder(const char* folder) {
    // A null folder is passed as the empty string.
    orvane::platform::SetExtraModuleFolder(folder == nullptr ? "" : folder);
}

extern "C" void OrvaneSetFaultHook(OrvaneFaultHook hook) {
    orvane::shared::SetFaultHook(hook);
}

extern "C" int64_t OrvaneHeapAllocated(void) {
    using orvane::HeapMemTracker;
    // Ended is checked first because Instance may not be called once the tracker has ended; the
    // total then reads 0.
    return HeapMemTracker::Ended() ? 0 : HeapMemTracker::Instance().Allocated();
}
