// Who may seal an installation's logs when several host processes use it.
//
// Every process whose logging writes into an installation folder holds a
// shared lock on the folder's "visor_sucesos.lock" for as long as its logging
// is configured there. A finalisation seals the running log and rotates the
// daily logs only when it can turn that into the exclusive lock at once, that
// is when no other process is logging into the folder; otherwise it leaves
// them, with its own records, to the last process that finalises. So seals
// never interleave, no record is sealed twice or lost with a running log
// deleted under a writer, and no process waits for another longer than one
// seal takes.
//
// Process-wide, as the logging configuration is: drive it from one thread.
#pragma once

#include <string_view>

namespace orvane {

class LogSession {
  public:
    // Joins the folder's session once this process's logging is configured
    // there (leaving the session of another folder it was logging into);
    // waits while another process is sealing, at most `waitMilliseconds`.
    static void Join(std::string_view installationFolder, int waitMilliseconds);
    // True when this process may seal the folder's logs now; it then holds
    // the session alone until Leave.
    static bool TakeOver(std::string_view installationFolder);
    // Ends this process's part in the session it holds.
    static void Leave();

    // The lock file's name in the installation folder.
    static constexpr const char* kLockFile = "visor_sucesos.lock";
};

}  // namespace orvane
