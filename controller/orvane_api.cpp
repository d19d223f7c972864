#include "orvane_api.h"

#include "faulthook.h"
#include "platform/platform.h"

extern "C" void OrvaneSetModuleFolder(const char* folder) {
    orvane::platform::SetExtraModuleFolder(folder == nullptr ? std::string() : std::string(folder));
}

extern "C" void OrvaneSetFaultHook(OrvaneFaultHook hook) {
    orvane::shared::SetFaultHook(hook);
}
