// A test hook that makes chosen file operations fail, so that tests can walk
// every write path through each of its failures and check that nothing is
// lost. The controller's platform layer and the file code of each module ask
// it before every file operation; in production no hook is set and the cost
// is one test of a pointer.
//
// The hook is process-wide within one binary: each library that links this
// code (the controller, each module) holds its own, set through that
// library's own exported setter (OrvaneSetFaultHook in orvane_api.h for the
// controller, OrvaneModuleSetFaultHook in each module). Not thread-safe: set
// it before the calls it should affect.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* The file operations a hook can make fail. */
enum OrvaneFileOperation {
    ORVANE_FILE_OPEN = 1,
    ORVANE_FILE_READ,
    ORVANE_FILE_WRITE,
    ORVANE_FILE_SYNC,
    ORVANE_FILE_CLOSE,
    ORVANE_FILE_RENAME,
    ORVANE_FILE_REMOVE,
    ORVANE_FILE_CREATE_FOLDER,
    ORVANE_FILE_FIND,
    ORVANE_FILE_TRUNCATE,
    ORVANE_FILE_LOCK
};

/* Returns non-zero to make the operation on `path` fail (path may be empty
   when the operation works on an open file). */
typedef int (*OrvaneFaultHook)(int operation, const char* path);

#ifdef __cplusplus
} /* extern "C" */

namespace orvane::shared {

void SetFaultHook(OrvaneFaultHook hook);
// True when a hook is set and asks this operation to fail.
bool FaultInjected(int operation, const char* path);

}  // namespace orvane::shared
#endif
