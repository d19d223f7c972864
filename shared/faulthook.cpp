/*
 * Stores the hook that SetFaultHook sets; FaultInjected consults it and passes a null path on as
 * an empty string.
 */
#include "faulthook.h"

namespace orvane::shared {

namespace {
OrvaneFaultHook g_hook = nullptr;
}  // namespace

void SetFaultHook(OrvaneFaultHook hook) {
    g_hook = hook;
}

bool FaultInjected(int operation, const char* path) {
    return g_hook != nullptr && g_hook(operation, path == nullptr ? "" : path) != 0;
}

}  // namespace orvane::shared
