// What a command's result means for the one who runs it: the exit status,
// a word for scripts, and a sentence for people. The exit statuses are part
// of the command's contract (documented in the README and in --help).
#pragma once

#include <string>

namespace orvane::cli {

enum ExitStatus {
    kExitSuccess = 0,
    // The service refused the request (its CODE|MESSAGE is the answer).
    kExitRefused = 1,
    kExitUsage = 2,
    // The request did not reach the service: nothing was sent; fix the cause
    // and run it again.
    kExitNotSent = 3,
    // The request may have reached the service: query before sending again.
    kExitMaybeSent = 4,
    // The installation was refused (or `check` found it does not work).
    kExitInstallation = 5,
    // A command without a request failed (init, encrypt, decrypt, proxy;
    // verify-log: a file could not be read).
    kExitFailed = 6,
    // verify-log: a block does not match its signature line, a file is not a
    // sealed log, or unsealed bytes follow the last signature line.
    kExitAltered = 7,
};

// The outcome words of --json, one per exit status.
const char* OutcomeWord(ExitStatus status);

struct Verdict {
    ExitStatus status;
    std::string explanation;  // empty for a success
};

// The verdict on a send or a query that returned `r` with an answer whose
// code (the text before "|", when the answer has that form) is
// `answerCode`. `what` names the request for the sentence ("the send of
// T-1"); `isSend` adds the advice to query a send that may have arrived.
Verdict JudgeRequest(int r, const std::string& answerCode, const std::string& what, bool isSend);

// The tool's own message for a code whose answer the component leaves as
// the host passed it (the ZIP check's other findings); nullptr for others.
const char* MessageForEmptyAnswer(int r);

}  // namespace orvane::cli
