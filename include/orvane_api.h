// Export marker of the controller library, and the free functions that
// hosts and tests call besides the Transaction class.
#pragma once

#include <stdint.h>

#if defined(_WIN32)
#if defined(ORVANE_CONTROLLER_BUILD)
#define ORVANE_API __declspec(dllexport)
#else
#define ORVANE_API __declspec(dllimport)
#endif
#else
#define ORVANE_API __attribute__((visibility("default")))
#endif

extern "C" {
// Names the folder searched first for the outside modules (qemo_winipcfg,
// qemo_common, orvane_ws_receptor), for the whole process; NULL or "" clears
// it. The automation server does the same on Windows with the library search
// path; hosts such as the command-line tool call this to point at an
// installation folder.
ORVANE_API void OrvaneSetModuleFolder(const char* folder);

// For tests: every file operation of the controller first asks `hook`
// (operation codes and signature in faulthook.h); a non-zero answer makes the
// operation fail as the system would. NULL removes the hook. Process-wide.
typedef int (*OrvaneFaultHook)(int operation, const char* path);
ORVANE_API void OrvaneSetFaultHook(OrvaneFaultHook hook);

// For tests: the bytes that the controller's heap memory tracker holds now
// (every live block, headers and guards included).
ORVANE_API int64_t OrvaneHeapAllocated(void);
}
